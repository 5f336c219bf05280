// What the pointer and the buttons show when a screen changes under a still pointer, with the
// input a player gives through the host: the hand cursor a scene item chose goes when the café is
// covered or hidden under the pointer and comes back over the item; a button that a board enables
// draws its label in the enabled colour before the pointer ever passes over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/widgets/QCButton.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/MemoryImage.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/staff/QCBoss.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::HandCursorShows;
using wholetest::WholeGameKit;

// The widget under the pointer is a button (which shows the hand cursor of its own).
bool OverButton(QCEngine3& game) {
    return dynamic_cast<QCButton*>(game.widgetManager->overWidget) != nullptr;
}

// The pointer moved onto a scene item and left resting there: true when the item chose the hand.
bool RestOnItem(WholeGameKit& k, const std::string& item) {
    return k.MoveToItem(item) && k.Updates(3) && HandCursorShows(k.Game());
}

// Starts the day or run whose play button `play` names and closes its briefing; false on failure.
bool PlayPastTheBriefing(WholeGameKit& k, const std::string& play) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    if (!k.Click(play) || !k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 2000) ||
        !k.Updates(50)) {
        return false;
    }
    k.Press(win32::VK_ESCAPE);
    return k.UpdateUntil([&] { return !board.briefing->visible; }, 200) &&
           k.UpdateUntil([&] { return board.CanPlay(); }, 100);
}

// A new player who has passed day 1 opens the career book and plays day 2 past its briefing;
// false on failure.
bool PlayDayTwo(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    if (!k.CreateFirstProfile(u"Nell")) {
        return false;
    }
    game.prefs.GetProfile().careerDay = 2;
    game.prefs.GetProfile().bestMoney[1] = 70;
    return k.Click("main_menu/career") &&
           k.UpdateUntil(
                   [&] { return game.careerBoard->visible && !game.mainMenuBoard->IsTurning(); },
                   300) &&
           k.Updates(40) && PlayPastTheBriefing(k, "career_menu/play_button");
}

TEST(WholePointer, TheEscapeMenuOverTheCafeTakesThePointerAndItsHandCursor) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(PlayDayTwo(k));

        ASSERT_TRUE(RestOnItem(k, "wash_stand")) << "the item under the pointer chose the hand";

        // The escape menu covers the café under the still pointer.
        k.Press(win32::VK_ESCAPE);
        ASSERT_TRUE(k.UpdateUntil([&] { return board.escapeMenu->visible; }, 100));
        ASSERT_TRUE(k.Updates(50));
        ASSERT_FALSE(OverButton(game));
        EXPECT_NE(game.widgetManager->overWidget, &board) << "the café kept the pointer";
        EXPECT_FALSE(HandCursorShows(game)) << "the escape menu kept the café's hand cursor";

        // Closed again: the café is under the pointer and the item chooses the hand again.
        k.Press(win32::VK_ESCAPE);
        ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
        ASSERT_TRUE(k.Updates(3));
        EXPECT_TRUE(HandCursorShows(game));
    });
}

// The stack of trays on the left is only a picture: it holds nothing for the boss, so the pointer
// over it shows no hand and a click on it sends the boss nowhere, where the wash stand above it
// does both.
TEST(WholePointer, TheStackOfTraysTakesNoClick) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(PlayDayTwo(k));
        const QCBoss* boss = SceneBoss();
        ASSERT_NE(boss, nullptr);

        // The middle of the trays' picture (drawn from (20, 400), 80 x 56).
        k.MoveTo(60, 428);
        ASSERT_TRUE(k.Updates(3));
        EXPECT_FALSE(HandCursorShows(game)) << "the trays chose the hand";
        k.ClickAt(60, 428);
        ASSERT_TRUE(k.Updates(100));
        EXPECT_TRUE(boss->targets.empty());
        EXPECT_EQ(boss->currentPoint, "start") << "the boss walked to the trays";

        ASSERT_TRUE(RestOnItem(k, "wash_stand"));
        ASSERT_TRUE(k.ClickItem("wash_stand"));
        EXPECT_TRUE(k.UpdateUntil([&] { return boss->currentPoint == "wash_stand"; }, 300));
    });
}

TEST(WholePointer, TheScreenAfterARunEndedUnderThePointerShowsNoHandCursor) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Nell"));
        ASSERT_TRUE(k.Click("main_menu/survival"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !game.mainMenuBoard->visible; }, 300));
        ASSERT_TRUE(k.Updates(40));
        ASSERT_TRUE(PlayPastTheBriefing(k, "survival_menu/play_button"));
        ASSERT_TRUE(RestOnItem(k, "wash_stand"));

        // The run ends with the pointer still on the item: the café is hidden under it.
        for (int i = 0; i <= QCBoard_Game3::SURVIVAL_LIVES; ++i) {
            board.LoseLife();
        }
        ASSERT_TRUE(k.UpdateUntil([&] { return !board.visible; }, 600));
        ASSERT_TRUE(k.UpdateUntil(
                [&] { return k.Shows("hiscores/close") || k.Shows("survival_menu/play_button"); },
                600));
        ASSERT_TRUE(k.Updates(50));
        ASSERT_FALSE(OverButton(game));
        EXPECT_FALSE(HandCursorShows(game))
                << "the screen after the run kept the café's hand cursor";
    });
}

// The brightest red of a button's rendered label (its opaque pixels): the sample's buttons draw
// their labels white while enabled and grey (0xB0) while disabled, over darker glyph shading.
int BrightestLabelRed(QCButton& button) {
    Dovra::MemoryImage* image = button.TextImage();
    if (image == nullptr) {
        return -1;
    }
    int brightest = 0;
    const uint32_t* pixels = image->GetPixels();
    for (int i = 0; i < image->width * image->height; ++i) {
        if ((pixels[i] >> 24) == 0xFF) {
            brightest = std::max(brightest, int((pixels[i] >> 16) & 0xFF));
        }
    }
    return brightest;
}

TEST(WholeLabels, DeleteIsDrawnUsableOnceASecondProfileExistsWithoutThePointerOverIt) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_MainMenu& menu = *game.mainMenuBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Ada"));
        ASSERT_TRUE(k.OpenProfilePage());
        QCButton* remove = menu.deleteButton;
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(remove->IsVisibleWithParents());
        ASSERT_TRUE(remove->disabled) << "the only profile cannot be deleted";
        const int grey = 0xB0;
        EXPECT_GT(BrightestLabelRed(*remove), 0x60) << "no label drawn";
        EXPECT_LE(BrightestLabelRed(*remove), grey);

        ASSERT_TRUE(k.Click("main_menu/select_profile/create"));
        ASSERT_TRUE(k.UpdateUntil([&] { return menu.nameDialog->visible; }, 100));
        ASSERT_TRUE(k.Updates(30));
        k.Type(u"Bo");
        k.Press(win32::VK_RETURN);
        ASSERT_TRUE(k.UpdateUntil([&] { return !menu.nameDialog->visible; }, 200));
        ASSERT_TRUE(k.Updates(30));
        ASSERT_FALSE(remove->disabled) << "a second profile can be deleted";
        ASSERT_NE(game.widgetManager->overWidget, remove) << "the pointer never passed over it";
        EXPECT_GE(BrightestLabelRed(*remove), 0xE0)
                << "the label kept the grey of the disabled button";
    });
}

} // namespace
