/*
 * Takes a whole-game test from one resting place to the next by clicks: main menu, open career
 * book, running day, and back. Each route starts where another leaves off, and its steps follow
 * one pattern: click, wait for a state within a limit of updates, then let some more updates pass
 * before the next click. A failed step is a fatal gtest assertion, which returns only from the
 * function it stands in. Callers therefore have to wrap these routes in ASSERT_NO_FATAL_FAILURE,
 * or check HasFatalFailure, before going on.
 */
#include "tests/whole/CareerRoute.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/QCCandyWidget.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/TutorialScript.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CafePlayer.h"

namespace wholetest {

namespace {

// The book can be visible while a page still turns, and the turn is tracked by the main menu's
// board, so both boards are asked.
bool BookAtRest(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    return game.careerBoard->visible && !game.mainMenuBoard->IsTurning();
}

} // namespace

// Needs the main menu with no player made yet. It ends with day 1 running and the briefing gone
// from the screen.
void StartFirstDay(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
    ASSERT_TRUE(k.Click("main_menu/career"));
    ASSERT_TRUE(k.UpdateUntil([&] { return BookAtRest(k); }, 300));
    ASSERT_TRUE(k.Updates(40));
    ASSERT_TRUE(k.Click("career_menu/right_page/play_button"));
    // Exactly three comic pages are expected: with fewer, the wait for the missing page's button
    // runs out; with more, the wait for the briefing after the loop does.
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    return k.Shows("career_menu/comix/next_button") &&
                           !game.mainMenuBoard->IsTurning();
                },
                300))
                << "comic page " << page;
        ASSERT_TRUE(k.Updates(5));
        ASSERT_TRUE(k.Click("career_menu/comix/next_button"));
        // Gives the click time to act; otherwise the next round's wait could pass at once on the
        // page just left.
        ASSERT_TRUE(k.Updates(5));
    }
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 1000));
    ASSERT_TRUE(k.Updates(50));
    QCBoard_Game3& board = *game.gameBoard;
    ASSERT_EQ(board.loadedLevel, 1);
    ASSERT_TRUE(board.tutorial->HasScript());
    EXPECT_EQ(board.tutorial->NextStep(), 1) << "the first step ran as the day loaded";
    ASSERT_TRUE(k.Click("game/briefingdlg/start"));
    ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
    // Play can begin while the briefing is still on the screen, so its disappearance is waited for
    // separately.
    ASSERT_TRUE(k.UpdateUntil([&] { return !k.Shows("game/briefingdlg"); }, 300));
}

// The book may open on a passed day, for example on day 5 when the career day is 6. The route
// relies on the "current_day" button being shown and times out if it is not.
void OpenCareerBookAtCurrentDay(WholeGameKit& k) {
    ASSERT_TRUE(k.Click("main_menu/career"));
    ASSERT_TRUE(k.UpdateUntil([&] { return BookAtRest(k) && k.Shows("career_menu/current_day"); },
                              400));
    ASSERT_TRUE(k.Updates(20));
    ASSERT_TRUE(k.Click("career_menu/current_day"));
    ASSERT_TRUE(k.Updates(5));
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return BookAtRest(k) && k.Shows("career_menu/right_page/play_button"); }, 400));
    ASSERT_TRUE(k.Updates(20));
}

// `button` is a widget name below the right page, such as "play_button" or "next_button". The book
// must already be open and offer it.
void StartDayFromTheBook(WholeGameKit& k, const char* button) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    ASSERT_TRUE(k.Click(std::string("career_menu/right_page/") + button));
    // Comic pages come before some days; each is turned on by its next button.
    for (int page = 0; page < 4; ++page) {
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    return k.Shows("game/briefingdlg/start") ||
                           (k.Shows("career_menu/comix/next_button") &&
                            !game.mainMenuBoard->IsTurning());
                },
                1500))
                << "neither a comic page nor the briefing came";
        if (k.Shows("game/briefingdlg/start")) {
            break;
        }
        ASSERT_TRUE(k.Updates(5));
        ASSERT_TRUE(k.Click("career_menu/comix/next_button"));
        ASSERT_TRUE(k.Updates(5));
    }
    // Met at once when the loop broke off at the briefing. After four comic pages the loop ends
    // without having looked for it, and this wait does.
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 1500));
    ASSERT_TRUE(k.Updates(50));
    ASSERT_TRUE(k.Click("game/briefingdlg/start"));
    ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
}

void LeaveDayToMainMenu(WholeGameKit& k) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    k.Press(win32::VK_ESCAPE);
    // The streamed values are read only if the wait fails.
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("escape_menu/quit"); }, 200))
            << "playing " << board.playing << ", can play " << board.CanPlay() << ", closing "
            << board.endCountdownRunning << ", briefing " << board.briefing->visible << ", upgrade "
            << k.Shows("game/upgrade_dialog/upgrade");
    ASSERT_TRUE(k.Updates(30));
    ASSERT_TRUE(k.Click("escape_menu/quit"));
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_2button/btn_yes"); }, 200));
    ASSERT_TRUE(k.Updates(20));
    ASSERT_TRUE(k.Click("dialogbox_2button/btn_yes"));
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return k.Shows("main_menu/career") && !game.mainMenuBoard->IsTurning(); }, 400));
    // The menu fades in before it answers clicks.
    ASSERT_TRUE(k.Updates(100));
}

// `cafe` becomes part of the widget names: 2 gives "survival_menu/cafe2_small_photo", then
// "survival_menu/cafe2_photo" once it is chosen. Asking for the café already chosen fails at the
// first wait, as its small photo is hidden.
void StartSurvivalCafe(WholeGameKit& k, int cafe) {
    QCEngine3& game = k.Game();
    ASSERT_TRUE(k.Click("main_menu/survival"));
    // The café's small photo chooses it (its button is hidden while it is the chosen one).
    const std::string button = "survival_menu/cafe" + std::to_string(cafe) + "_small_photo";
    // In the failure message, photo -1 means that no such widget was found, 0 that it is hidden.
    ASSERT_TRUE(
            k.UpdateUntil([&] { return k.Shows(button) && !game.mainMenuBoard->IsTurning(); }, 400))
            << "survival board visible " << game.survivalBoard->visible << ", photo "
            << (k.Find(button) ? k.Find(button)->visible : -1) << ", career day "
            << game.prefs.GetProfile().careerDay;
    ASSERT_TRUE(k.Updates(20));
    ASSERT_TRUE(k.Click(button));
    ASSERT_TRUE(k.UpdateUntil(
            [&] {
                return k.Shows("survival_menu/cafe" + std::to_string(cafe) + "_photo") &&
                       !game.mainMenuBoard->IsTurning();
            },
            400));
    ASSERT_TRUE(k.Updates(10));
    ASSERT_TRUE(k.Click("survival_menu/play_button"));
    ASSERT_NO_FATAL_FAILURE(StartFromTheBriefing(k));
}

// Waits on the board itself, not on a widget path. `playing` is already true under the briefing,
// while CanPlay() turns true only after "start".
void StartFromTheBriefing(WholeGameKit& k) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return board.playing && board.briefing != nullptr && board.briefing->visible; },
            2000));
    ASSERT_TRUE(k.Updates(50));
    ASSERT_TRUE(k.Click(board.briefing->FindChild("start")));
    ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
}

// Needs a running career day. `turns` limits the rounds of serving; if they run out early, the day
// is left to end by itself within the next wait.
void FinishDay(WholeGameKit& k, CafePlayer& player, int turns) {
    QCEngine3& game = k.Game();
    QCBoard_Game3& board = *game.gameBoard;
    player.ServeUntilTheDayEnds(turns);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // The day closes; an upgrade day asks first and shows its screen.
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return k.Shows("dialogbox_1button/btn_yes") || game.careerBoard->visible; },
            6000))
            << "the day never ended";
    if (k.Shows("dialogbox_1button/btn_yes")) {
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/upgrade_dialog/upgrade"); }, 500));
        ASSERT_TRUE(k.Updates(30));
        // No tray is clicked first, so the upgrade the screen has already chosen is taken.
        ASSERT_TRUE(k.Click("game/upgrade_dialog/upgrade"));
    }
    ASSERT_TRUE(k.UpdateUntil([&] { return game.careerBoard->visible; }, 500));
    // The debriefing counts the day's score up; the book then offers the next day (or the day
    // again), or the final comic after the last.
    auto offered = [&](const char* path) {
        // A button can be shown and still be disabled, so both are checked, after the null check.
        QCCandyWidget* button = k.Find(path);
        return button != nullptr && k.Shows(path) && !button->disabled;
    };
    ASSERT_TRUE(k.UpdateUntil(
            [&] {
                return !board.playing && !game.mainMenuBoard->IsTurning() &&
                       (offered("career_menu/right_page/next_button") ||
                        offered("career_menu/right_page/play_button") ||
                        offered("career_menu/comix/next_button"));
            },
            3000));
    ASSERT_TRUE(k.Updates(20));
}

} // namespace wholetest
