// Escape pressed at every screen of a career day and of a survival run, as the host delivers a
// player's key: it closes the briefing, opens and closes the escape menu over a day in play, and
// does nothing over a screen that holds play (the options over the menu, the end countdown, the
// day's message box, the upgrade screen) or outside play. Each run ends with its result in pref.dat and the next day or
// run playing.
#include <gtest/gtest.h>

#include <string>

#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/screens/QCBoard_Survival.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

bool MenuShows(QCBoard_Game3& board) {
    return board.escapeMenu != nullptr && board.escapeMenu->visible;
}

// Escape pressed, then a few updates for it to travel the host's queue.
void PressEscape(WholeGameKit& k) {
    k.Press(win32::VK_ESCAPE);
    ASSERT_TRUE(k.Updates(5));
}

// Over a day in play: the briefing closes with the first Escape, the menu opens with the next
// (pausing the day) and closes with the one after (play runs again).
void EscapeThroughTheBriefingAndTheMenu(WholeGameKit& k, QCBoard_Game3& board) {
    ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 2000));
    ASSERT_TRUE(k.Updates(50));
    EXPECT_FALSE(board.CanPlay()) << "the briefing holds the day";
    PressEscape(k);
    // The briefing fades out.
    ASSERT_TRUE(k.UpdateUntil([&] { return !board.briefing->visible; }, 200));
    EXPECT_FALSE(MenuShows(board)) << "the first Escape only closes the briefing";
    ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));

    PressEscape(k);
    EXPECT_TRUE(MenuShows(board));
    EXPECT_FALSE(board.CanPlay());
    PressEscape(k);
    EXPECT_FALSE(MenuShows(board));
    EXPECT_EQ(board.pauseCount, 0);
    EXPECT_TRUE(board.CanPlay());
}

// Over a screen that holds play, Escape opens no menu and leaves the screen and its pause as
// they were.
void EscapeIsIgnoredOver(WholeGameKit& k, QCBoard_Game3& board, const std::string& screen) {
    SCOPED_TRACE(screen);
    const int pauses = board.pauseCount;
    PressEscape(k);
    ASSERT_TRUE(k.Updates(20));
    EXPECT_FALSE(MenuShows(board));
    EXPECT_TRUE(k.Shows(screen));
    EXPECT_EQ(board.pauseCount, pauses);
}

TEST(WholeEscape, EscapeAtEveryScreenOfACareerDayKeepsItsResultAndTheNextDayPlays) {
    WholeGameKit kit;
    int dayMoney = 0;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        game.prefs.GetProfile().careerDay = 2;
        game.prefs.GetProfile().bestMoney[1] = 70;
        ASSERT_TRUE(game.prefs.Save());

        PressEscape(k);
        EXPECT_TRUE(game.mainMenuBoard->visible);
        EXPECT_FALSE(MenuShows(board));
        ASSERT_TRUE(k.Click("main_menu/career"));
        ASSERT_TRUE(k.UpdateUntil(
                [&] { return game.careerBoard->visible && !game.mainMenuBoard->IsTurning(); },
                300));
        ASSERT_TRUE(k.Updates(40));
        PressEscape(k);
        EXPECT_TRUE(game.careerBoard->visible);
        EXPECT_FALSE(MenuShows(board)) << "no escape menu outside play";
        ASSERT_TRUE(k.Click("career_menu/play_button"));
        EscapeThroughTheBriefingAndTheMenu(k, board);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());

        // The options over the escape menu hold the focus: Escape leaves both and the pause.
        PressEscape(k);
        ASSERT_TRUE(MenuShows(board));
        ASSERT_TRUE(k.Updates(50));
        ASSERT_TRUE(k.Click("escape_menu/settings"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("options/cancel"); }, 200));
        ASSERT_TRUE(k.Updates(30));
        PressEscape(k);
        ASSERT_TRUE(k.Updates(20));
        EXPECT_TRUE(k.Shows("options/cancel"));
        EXPECT_TRUE(MenuShows(board));
        EXPECT_EQ(board.pauseCount, 1);
        ASSERT_TRUE(k.Click("options/cancel"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !k.Shows("options/cancel"); }, 200));
        ASSERT_TRUE(k.Updates(20));
        PressEscape(k);
        EXPECT_FALSE(MenuShows(board));
        EXPECT_TRUE(board.CanPlay());

        CafePlayer player(k);
        player.ServeUntilTheDayEnds(40);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(k.UpdateUntil([&] { return board.endCountdownRunning; }, 3000));
        dayMoney = board.money;
        EXPECT_GE(dayMoney, 90) << "the day's goal";
        PressEscape(k);
        EXPECT_FALSE(MenuShows(board)) << "the end countdown holds the day";

        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_1button/btn_yes"); }, 1500));
        ASSERT_TRUE(k.Updates(50));
        EscapeIsIgnoredOver(k, board, "dialogbox_1button/btn_yes");
        ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/upgrade_dialog/upgrade"); }, 500));
        ASSERT_TRUE(k.Updates(50));
        EscapeIsIgnoredOver(k, board, "game/upgrade_dialog/upgrade");
        ASSERT_TRUE(k.Click("game/upgrade_dialog/upgrade"));

        // The debriefing in the career book has the day's result.
        ASSERT_TRUE(k.UpdateUntil([&] { return game.careerBoard->visible; }, 500));
        ASSERT_TRUE(k.Updates(400));
        PressEscape(k);
        EXPECT_FALSE(MenuShows(board));
        EXPECT_EQ(board.pauseCount, 0) << "every pause of the day was given back";
        EXPECT_EQ(game.prefs.GetProfile().careerDay, 3);

        // The next day plays.
        ASSERT_TRUE(k.Click("career_menu/right_page/next_button"));
        EscapeThroughTheBriefingAndTheMenu(k, board);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(board.loadedLevel, 3);
        const float clock = board.events.levelTime;
        ASSERT_TRUE(k.Updates(100));
        EXPECT_GT(board.events.levelTime, clock) << "the next day's clock runs";
    });

    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    ASSERT_TRUE(stored.profileLoaded);
    EXPECT_EQ(stored.GetProfile().careerDay, 3);
    EXPECT_GE(stored.GetProfile().bestMoney[2], dayMoney);
    EXPECT_EQ(stored.GetProfile().upgrades.levels[12], 1) << "the upgrade bought at the day's end";
}

TEST(WholeEscape, EscapeAtEveryScreenOfASurvivalRunKeepsItsScoreAndTheNextRunPlays) {
    WholeGameKit kit;
    int finalMoney = -1;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Tess"));
        ASSERT_TRUE(k.Click("main_menu/survival"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !game.mainMenuBoard->visible; }, 300));
        ASSERT_TRUE(k.Updates(40));
        PressEscape(k);
        EXPECT_TRUE(k.Shows("survival_menu/play_button"));
        EXPECT_FALSE(MenuShows(board));
        ASSERT_TRUE(k.Click("survival_menu/play_button"));
        EscapeThroughTheBriefingAndTheMenu(k, board);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_TRUE(board.survival);

        // The first stage's goal paid at once: the second stage offers its upgrade, whose screen
        // holds the run until it is accepted.
        board.AddMoney(board.events.GetStageGoal());
        ASSERT_EQ(board.stageCounter, 2);
        ASSERT_TRUE(
                k.UpdateUntil([&] { return k.Shows("game/left_survival_part/upgrade_btn"); }, 100));
        ASSERT_TRUE(k.Updates(30));
        ASSERT_TRUE(k.Click("game/left_survival_part/upgrade_btn"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/upgrade_dialog/upgrade"); }, 300));
        ASSERT_TRUE(k.Updates(50));
        EscapeIsIgnoredOver(k, board, "game/upgrade_dialog/upgrade");
        ASSERT_TRUE(k.Click("game/upgrade_dialog/upgrade"));
        ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
        PressEscape(k);
        EXPECT_TRUE(MenuShows(board));
        PressEscape(k);
        EXPECT_TRUE(board.CanPlay());

        // The last life lost: Escape during the end countdown opens nothing.
        for (int i = 0; i <= QCBoard_Game3::SURVIVAL_LIVES; ++i) {
            board.LoseLife();
        }
        ASSERT_TRUE(k.UpdateUntil([&] { return board.endCountdownRunning; }, 100));
        finalMoney = board.money;
        PressEscape(k);
        EXPECT_FALSE(MenuShows(board)) << "the end countdown holds the run";
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("hiscores/close"); }, 600));
        ASSERT_TRUE(k.Updates(100));
        PressEscape(k);
        EXPECT_TRUE(k.Shows("hiscores/close"));
        EXPECT_FALSE(MenuShows(board));
        EXPECT_EQ(board.pauseCount, 0) << "every pause of the run was given back";

        // The next run plays.
        ASSERT_TRUE(k.Click("hiscores/close"));
        ASSERT_TRUE(k.UpdateUntil(
                [&] { return k.Shows("main_menu/survival") && !game.mainMenuBoard->IsTurning(); },
                600));
        ASSERT_TRUE(k.Updates(100));
        ASSERT_TRUE(k.Click("main_menu/survival"));
        ASSERT_TRUE(k.UpdateUntil([&] { return !game.mainMenuBoard->visible; }, 300));
        ASSERT_TRUE(k.Updates(40));
        ASSERT_TRUE(k.Click("survival_menu/play_button"));
        EscapeThroughTheBriefingAndTheMenu(k, board);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_EQ(board.lives, QCBoard_Game3::SURVIVAL_LIVES);
    });

    ASSERT_GT(finalMoney, 0);
    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    bool found = false;
    for (const HiScoreEntry& entry : stored.GetScoreTable(true).entries) {
        found = found || (entry.Name() == u"Tess" && entry.score == finalMoney);
    }
    EXPECT_TRUE(found) << "no survival record of the run in pref.dat";
}

} // namespace
