// The profile page of the sample café as a player meets it, through the host's keys, clicks and
// wheel: eleven players made in the name box are all reached by the list's scroll bar (its arrows
// and the wheel), the eleventh is chosen and deleted; a name with letters beyond ASCII is typed,
// shown, stored and greeted on the menu page after a restart. The profile page scrolled to its
// end and the greeting look as their golden pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCEditWidget.h"
#include "engine/widgets/QCList.h"
#include "engine/widgets/QCScrollBar.h"
#include "engine/widgets/QCText.h"
#include "framework/base/StringHelpers.h"
#include "game/app/QCEngine3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

std::u16string PlayerName(int number) {
    return u"Player " + Dovra::Widen((number < 10 ? "0" : "") + std::to_string(number));
}

// Back on the menu page through "select" (the list's chosen line becomes the player).
bool SelectChosen(WholeGameKit& k) {
    QCBoard_MainMenu& menu = *k.Game().mainMenuBoard;
    return k.Click("main_menu/select_profile/select") &&
           k.UpdateUntil([&] { return menu.IsTurning(); }, 50) &&
           k.UpdateUntil([&] { return !menu.IsTurning(); }, 300) && k.Updates(10);
}

// A name typed into the box the page's "create" opens, then Enter.
bool CreateByNameBox(WholeGameKit& k, const std::u16string& name) {
    QCBoard_MainMenu& menu = *k.Game().mainMenuBoard;
    if (!k.Click("main_menu/select_profile/create") ||
        !k.UpdateUntil([&] { return menu.nameDialog->visible; }, 100) || !k.Updates(30)) {
        return false;
    }
    k.Type(name);
    k.Press(win32::VK_RETURN);
    return k.UpdateUntil([&] { return !menu.nameDialog->visible; }, 200) && k.Updates(10);
}

// The screen point of a list row's middle.
void ClickRow(WholeGameKit& k, QCList& list, int row) {
    const Dovra::IntRect& r = list.GetScreenRect();
    k.ClickAt(r.x + 60, r.y + row * list.lineSpacing + list.lineSpacing / 2);
}

std::vector<std::u16string> StoredNames(const std::string& prefPath) {
    QCPref stored;
    stored.SetFilePath(prefPath);
    std::vector<std::u16string> names;
    if (!stored.Load()) {
        return names;
    }
    std::vector<ProfileRecord> profiles;
    stored.ListProfiles(profiles);
    for (const ProfileRecord& p : profiles) {
        names.push_back(p.Name());
    }
    return names;
}

TEST(WholeProfiles, ElevenPlayersAreReachedByTheScrollArrowsAndTheWheel) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_MainMenu& menu = *game.mainMenuBoard;
        ASSERT_TRUE(k.CreateFirstProfile(PlayerName(1)));
        ASSERT_TRUE(k.OpenProfilePage());
        for (int n = 2; n <= 11; ++n) {
            ASSERT_TRUE(CreateByNameBox(k, PlayerName(n))) << n;
        }
        QCList& list = *menu.profileList;
        QCScrollBar* bar = list.ScrollBar();
        ASSERT_NE(bar, nullptr) << "the profile list has no scroll bar";
        ASSERT_EQ(list.Items().size(), 11u);
        // Nine rows show (the ninth cut): two lines more than fit, and the cut one.
        EXPECT_EQ(bar->maximum, 3);
        // The new player is current, on its bar in view at the end of the list.
        EXPECT_EQ(game.prefs.GetProfile().Name(), PlayerName(11));
        EXPECT_EQ(list.GetSelectedIndex(), 10);
        EXPECT_EQ(bar->position, 3);
        EXPECT_TRUE(bar->sliderButton->IsVisibleWithParents());

        // The up arrow, four times: three lines up, the fourth press stays at the top.
        for (int press = 0; press < 4; ++press) {
            ASSERT_TRUE(k.Click(bar->upButton));
            ASSERT_TRUE(k.Updates(5));
        }
        EXPECT_EQ(bar->position, 0);
        EXPECT_EQ(list.TopLine(), 0);
        EXPECT_FALSE(bar->upButton->disabled);
        // The first row is the first player: chosen and selected.
        ClickRow(k, list, 0);
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(list.GetSelectedIndex(), 0);
        ASSERT_TRUE(SelectChosen(k));
        EXPECT_EQ(game.prefs.GetProfile().Name(), PlayerName(1));

        // Back on the page: the down arrow three times brings the eleventh to row 7.
        ASSERT_TRUE(k.OpenProfilePage());
        EXPECT_EQ(bar->position, 0);
        for (int press = 0; press < 3; ++press) {
            ASSERT_TRUE(k.Click(bar->downButton));
            ASSERT_TRUE(k.Updates(5));
        }
        EXPECT_EQ(bar->position, 3);
        EXPECT_EQ(list.TopLine(), 3);
        ClickRow(k, list, 7);
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(list.GetSelectedIndex(), 10);
        ASSERT_TRUE(SelectChosen(k));
        EXPECT_EQ(game.prefs.GetProfile().Name(), PlayerName(11));

        // Once more, by the wheel alone: the page opens with the current player in view; three
        // notches up reach the top, five down stop at the end.
        ASSERT_TRUE(k.OpenProfilePage());
        EXPECT_EQ(bar->position, 3);
        const Dovra::IntRect& r = list.GetScreenRect();
        k.WheelAt(r.x + 60, r.y + 100, 3);
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(bar->position, 0);
        EXPECT_EQ(list.TopLine(), 0);
        k.WheelAt(r.x + 60, r.y + 100, -5);
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(bar->position, 3);
        EXPECT_EQ(list.TopLine(), 3);
        // The eleven players scrolled to the end, the eleventh current (checked, on its bar).
        k.MoveTo(r.x + 60, r.y + 240);
        ASSERT_TRUE(k.Updates(20));
        k.ExpectFrameMatchesGolden("profiles_eleven_scrolled");

        // The eleventh deleted: chosen on row 7, Delete, and yes in the box.
        ClickRow(k, list, 7);
        ASSERT_TRUE(k.Updates(5));
        ASSERT_EQ(list.GetSelectedIndex(), 10);
        ASSERT_TRUE(k.Click("main_menu/select_profile/delete"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_2button/btn_yes"); }, 200));
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("dialogbox_2button/btn_yes"));
        ASSERT_TRUE(k.UpdateUntil([&] { return list.Items().size() == 10u; }, 200));
        ASSERT_TRUE(k.Updates(10));
        for (const std::u16string& name : list.Items()) {
            EXPECT_NE(name, PlayerName(11));
        }
        // Ten lines in nine rows: one line to scroll, the position inside the range.
        EXPECT_EQ(bar->maximum, 2);
        EXPECT_LE(bar->position, 2);
    });
    const std::vector<std::u16string> names = StoredNames(kit.PrefPath());
    ASSERT_EQ(names.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(names[static_cast<size_t>(n - 1)], PlayerName(n));
    }
}

TEST(WholeProfiles, ANameWithAccentedLettersIsKeptAndGreetedAfterARestart) {
    // Letters of Latin-1 and Latin Extended-A, as a Swedish or Polish keyboard types them.
    const std::u16string name = u"\u00c5sa Zo\u00eb \u0141ukasz";
    std::string folder;
    {
        WholeGameKit kit;
        folder = kit.DataFolder();
        kit.Play([&](WholeGameKit& k) {
            QCEngine3& game = k.Game();
            ASSERT_TRUE(k.UntilMainMenu());
            k.Type(name);
            ASSERT_TRUE(k.Updates(5));
            // Every letter is kept by the entry, so its font draws each.
            EXPECT_EQ(game.mainMenuBoard->nameEntry->Text(), name);
            k.Press(win32::VK_RETURN);
            ASSERT_TRUE(k.UpdateUntil(
                    [&] {
                        return game.prefs.profileLoaded && !game.mainMenuBoard->nameDialog->visible;
                    },
                    200));
            EXPECT_EQ(game.prefs.GetProfile().Name(), name);
        });
    }
    const std::vector<std::u16string> names = StoredNames(folder + "/pref.dat");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], name);

    WholeGameKit again(folder);
    again.Play([&](WholeGameKit& k) {
        ASSERT_TRUE(k.UntilMainMenu());
        EXPECT_EQ(k.Game().prefs.GetProfile().Name(), name);
        auto* greeting = dynamic_cast<QCText*>(k.Find("main_menu/main_menu_dlg/greeting"));
        ASSERT_NE(greeting, nullptr);
        ASSERT_TRUE(k.Updates(100));
        EXPECT_TRUE(greeting->IsVisibleWithParents());
        EXPECT_EQ(greeting->ResolvedText(), name);
        k.MoveTo(790, 590);
        ASSERT_TRUE(k.Updates(60));
        k.ExpectFrameMatchesGolden("main_menu_accented_name");
    });
}

} // namespace
