// The game from its start to the main menu on the sample café: the splash shows and ends on its
// own, the main menu opens the name dialog for a first player, and a name typed there becomes the
// stored profile; the name dialog with the typed name, the main menu, the career book turning in
// over it and the career book at rest look as their golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCEditWidget.h"
#include "game/app/QCEngine3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Splash.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

// The contrast of two colours of a frame (0x..RRGGBB), 1 to 21, as WCAG 2.1 measures it.
double Contrast(uint32_t a, uint32_t b) {
    auto luminance = [](uint32_t rgb) {
        auto linear = [](uint32_t channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) +
               0.0722 * linear(rgb & 0xFF);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(WholeStart, TheSplashEndsOnItsOwnAndTheMainMenuAsksForAFirstName) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.UpdateUntil([&] { return game.loadingHandled; }, 1000));
        ASSERT_TRUE(k.Updates(2));
        EXPECT_TRUE(game.splashBoard->visible);
        EXPECT_TRUE(k.Shows("splash/page_01"));

        ASSERT_TRUE(k.UntilMainMenu());
        EXPECT_TRUE(k.Shows("menu_bg"));
        // No player yet: the name dialog is open and cannot be cancelled.
        EXPECT_TRUE(k.Shows("main_menu/create_profile"));
        EXPECT_TRUE(game.mainMenuBoard->cancelButton->disabled);
        EXPECT_FALSE(game.prefs.profileLoaded);
    });
}

TEST(WholeStart, ANameTypedInTheDialogBecomesTheStoredProfile) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.UntilMainMenu());
        // Escape cannot leave the dialog while no player exists.
        k.Press(win32::VK_ESCAPE);
        ASSERT_TRUE(k.Updates(5));
        EXPECT_TRUE(k.Shows("main_menu/create_profile"));

        k.Type(u"Mira");
        ASSERT_TRUE(k.Updates(5));
        EXPECT_EQ(game.mainMenuBoard->nameEntry->Text(), u"Mira");
        // The name sits in the field's text area (once the screen has faded in).
        ASSERT_TRUE(k.Updates(100));
        k.ExpectFrameMatchesGolden("name_dialog");
        // The caret after the name, shown in this frame and hidden in the next blink's: the
        // pixels that differ are a bar 2 pixels wide in the box's highlight colour, which stands
        // out from the field under it by at least 3:1 (as the parts of a control need).
        QCEditWidget* entry = game.mainMenuBoard->nameEntry;
        ASSERT_TRUE(entry->CaretVisible());
        const host::Frame shown = k.Frame();
        ASSERT_TRUE(k.UpdateUntil([&] { return !entry->CaretVisible(); }, 60));
        ASSERT_TRUE(k.Updates(2));
        const host::Frame hidden = k.Frame();
        ASSERT_EQ(shown.width, 800);
        ASSERT_EQ(hidden.width, 800);
        const Dovra::IntRect box = entry->GetScreenRect();
        int caretPixels = 0, caretColumns = 0;
        double faintest = 21;
        for (int x = box.x; x < box.x + box.width; ++x) {
            int inColumn = 0;
            for (int y = box.y; y < box.y + box.height; ++y) {
                if (shown.At(x, y) != hidden.At(x, y)) {
                    faintest = std::min(faintest, Contrast(shown.At(x, y), hidden.At(x, y)));
                    ++inColumn;
                }
            }
            caretPixels += inColumn;
            caretColumns += inColumn > 0;
        }
        EXPECT_EQ(caretColumns, 2);
        EXPECT_GE(caretPixels, 2 * 20) << "a bar as high as the name's font";
        EXPECT_GE(faintest, 3.0) << "the caret against the field under it";

        // Shift+Home selects the name: the letters, in their selected colour, read on the
        // highlight by at least 4.5:1, and the highlight stands out from the field.
        k.PressWith({win32::VK_SHIFT}, win32::VK_HOME);
        ASSERT_TRUE(k.Updates(12));
        ASSERT_EQ(entry->Anchor(), 4);
        ASSERT_EQ(entry->Caret(), 0);
        const host::Frame selected = k.Frame();
        // What the selection changed: mostly the highlight, and the letters drawn over it.
        std::map<uint32_t, int> colours;
        const uint32_t field = hidden.At(box.x + box.width - 6, box.y + box.height / 2);
        for (int x = box.x; x < box.x + box.width; ++x) {
            for (int y = box.y; y < box.y + box.height; ++y) {
                if (selected.At(x, y) != hidden.At(x, y)) {
                    ++colours[selected.At(x, y) & 0xFFFFFFu];
                }
            }
        }
        uint32_t highlight = 0;
        int most = 0;
        for (const auto& [colour, count] : colours) {
            if (count > most) {
                most = count;
                highlight = colour;
            }
        }
        // The letters: the colour, common enough to be glyphs rather than their smoothed edges,
        // that stands out most from the highlight.
        uint32_t letters = highlight;
        for (const auto& [colour, count] : colours) {
            if (count >= 20 && Contrast(colour, highlight) > Contrast(letters, highlight)) {
                letters = colour;
            }
        }
        EXPECT_GE(most, 4 * 20) << "the name's selection is filled";
        EXPECT_GE(Contrast(highlight, field), 3.0) << "the highlight against the field";
        EXPECT_GE(Contrast(letters, highlight), 4.5) << "selected letters on the highlight";
        k.Press(win32::VK_END);
        k.Press(win32::VK_RETURN);
        // The dialog's hide effect takes a quarter of a second.
        ASSERT_TRUE(k.Updates(40));
        EXPECT_FALSE(k.Shows("main_menu/create_profile"));
        EXPECT_TRUE(k.Shows("main_menu/main_menu_dlg/career"));
        EXPECT_TRUE(game.prefs.profileLoaded);
        EXPECT_EQ(game.prefs.GetProfile().Name(), u"Mira");
        // The menu page at rest, the pointer away from every button.
        k.MoveTo(790, 590);
        ASSERT_TRUE(k.Updates(60));
        k.ExpectFrameMatchesGolden("main_menu");
    });

    // Read back from the disk by the player data code alone.
    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    ASSERT_TRUE(stored.profileLoaded);
    EXPECT_EQ(stored.GetProfile().Name(), u"Mira");
    EXPECT_EQ(stored.GetProfile().careerDay, 1);
}

TEST(WholeStart, TheCareerBookTurnsInOnTheBookAsDrawn) {
    WholeGameKit kit;
    kit.Play([](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        k.MoveTo(790, 590);
        ASSERT_TRUE(k.Click("main_menu/main_menu_dlg/career"));
        ASSERT_TRUE(k.UpdateUntil([&] { return game.mainMenuBoard->IsTurning(); }, 20));
        // Half way: the new spread covers the right half of the book, under the cover's frame,
        // with the turning sheet on its fold.
        ASSERT_TRUE(k.Updates(34));
        k.ExpectFrameMatchesGolden("career_turn_half");
        ASSERT_TRUE(k.UpdateUntil([&] { return !game.mainMenuBoard->IsTurning(); }, 100));
        ASSERT_TRUE(k.Updates(30));
        EXPECT_TRUE(k.Shows("career_menu/career_dlg/right_page/play_button"));
        k.ExpectFrameMatchesGolden("career_book");
    });
}

} // namespace
