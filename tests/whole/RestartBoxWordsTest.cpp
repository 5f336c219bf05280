// The escape menu's Restart asks first, and its box says what a yes starts again, as the player
// reads it: the day in a career day (the first, its tutorial running), the survival game in a
// survival run. Answered Cancel, the box closes and the menu stays over the paused play.
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/base/MessageBoxes.h"
#include "game/base/QCBoard_Confirm2.h"
#include "game/play/QCBoard_Game3.h"
#include "platform/host/TextCodec.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

// From play: the escape menu's Restart clicked; the box's first line as it shows, after which the
// box is answered Cancel and the escape menu closed again.
std::string RestartQuestion(WholeGameKit& k) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    // The briefing fades out before play takes the keys.
    EXPECT_TRUE(k.Updates(50));
    k.Press(win32::VK_ESCAPE);
    EXPECT_TRUE(k.UpdateUntil([&] { return k.Shows("escape_menu/restart"); }, 200));
    EXPECT_TRUE(k.Updates(30));
    EXPECT_TRUE(k.Click("escape_menu/restart"));
    EXPECT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_2button/btn_no"); }, 200));
    EXPECT_TRUE(k.Updates(20));
    const std::string question =
            host::TextCodec::ToUtf8(ConfirmBox2Instance->firstLine->ResolvedText());
    EXPECT_TRUE(k.Click("dialogbox_2button/btn_no"));
    EXPECT_TRUE(k.UpdateUntil([&] { return !k.Shows("dialogbox_2button/btn_no"); }, 200));
    EXPECT_TRUE(board.escapeMenu->visible) << "Cancel leaves the menu over the play";
    k.Press(win32::VK_ESCAPE);
    EXPECT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 200));
    return question;
}

TEST(WholeRestartBox, SaysWhatItRestartsInEachMode) {
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        ASSERT_NO_FATAL_FAILURE(wholetest::OpenCareerBookAtCurrentDay(k));
        ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, "play_button"));
        EXPECT_EQ(RestartQuestion(k), "Restart this day?");
        ASSERT_NO_FATAL_FAILURE(wholetest::LeaveDayToMainMenu(k));

        ASSERT_NO_FATAL_FAILURE(wholetest::StartSurvivalCafe(k, 1));
        EXPECT_EQ(RestartQuestion(k), "Restart this survival game?");
    });
}

} // namespace
