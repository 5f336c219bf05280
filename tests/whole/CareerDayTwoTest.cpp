// Career day 2 of the sample café played from the main menu by clicks: the book opens at the day,
// the briefing is closed, every client is served by the boss (coffee from the machine, the
// workers' cakes, sandwiches and juices carried from their tables, a pair made at a table), each
// payment is the money of the client's patience band, the HUD's alarm rings at closing time
// beside "Closed", the day ends with its goal reached, the upgrade is taken, the debriefing shows
// in the book and pref.dat holds the day's result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/QCText.h"
#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

TEST(WholeCareer, DayTwoIsPlayedByClicksToItsGoalAndItsResultIsStored) {
    WholeGameKit kit;
    int dayMoney = 0;
    int dayScore = 0;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_TRUE(k.CreateFirstProfile(u"Mira"));
        // Day 1 passed: day 2 is the current day.
        game.prefs.GetProfile().careerDay = 2;
        game.prefs.GetProfile().bestMoney[1] = 70;
        ASSERT_TRUE(game.prefs.Save());

        ASSERT_TRUE(k.OpenCareerBook());
        ASSERT_TRUE(k.Click("career_menu/play_button"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/briefingdlg/start"); }, 1000));
        ASSERT_TRUE(k.Updates(50));
        QCBoard_Game3& board = *game.gameBoard;
        EXPECT_EQ(board.loadedLevel, 2);
        EXPECT_FALSE(board.CanPlay()) << "the briefing holds the day";
        ASSERT_TRUE(k.Click("game/briefingdlg/start"));
        ASSERT_TRUE(k.UpdateUntil([&] { return board.CanPlay(); }, 100));
        ASSERT_TRUE(k.Updates(50));
        k.ExpectFrameMatchesGolden("day2_start");

        CafePlayer player(k);
        // Clients come in the order of the day's events; each is served as soon as it waits.
        player.ServeUntilTheDayEnds(40);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        for (const wholetest::Payment& p : player.payments) {
            SCOPED_TRACE(p.client + " " + p.wish);
            EXPECT_EQ(p.paid, p.bandMoney);
        }
        EXPECT_EQ(player.payments.size(), 6u);
        EXPECT_GE(player.carriedFromWorkers, 3);
        dayMoney = board.money;
        EXPECT_GE(dayMoney, 90) << "the day's goal";

        // Closing time: the day clock's last frame rings the alarm beside "Closed".
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/hud/alarm"); }, 500));
        auto* alarm = dynamic_cast<QCText*>(k.Find("game/hud/alarm"));
        ASSERT_NE(alarm, nullptr);
        EXPECT_EQ(alarm->ResolvedText(), u"Brrring!");
        EXPECT_TRUE(k.Shows("game/hud/closed"));
        k.ExpectFrameMatchesGolden("day2_closing");

        // The day ends: the upgrade's message box, then the upgrade screen.
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("dialogbox_1button/btn_yes"); }, 1500));
        ASSERT_TRUE(k.Updates(50));
        ASSERT_TRUE(k.Click("dialogbox_1button/btn_yes"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("game/upgrade_dialog/upgrade"); }, 500));
        ASSERT_TRUE(k.Updates(50));
        // Each offered upgrade on its tray with its picture; the first is chosen: its photo, medal
        // and description show.
        k.ExpectFrameMatchesGolden("day2_upgrade");
        ASSERT_TRUE(k.Click("game/upgrade_dialog/upgrade"));

        // The debriefing in the career book, then back at the book's current day.
        ASSERT_TRUE(k.UpdateUntil([&] { return game.careerBoard->visible; }, 500));
        ASSERT_TRUE(k.Updates(400));
        EXPECT_FALSE(board.playing);
        // The book offers the next day.
        EXPECT_TRUE(k.Shows("career_menu/right_page/next_button"));
        EXPECT_EQ(game.prefs.GetProfile().careerDay, 3);
        // No worker broke down and no chain paid: the one achievement of the day.
        EXPECT_EQ(board.achievementCounters.workerBreakdowns, 0);
        dayScore = dayMoney + board.achievementParams.bonusCash;
    });

    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    ASSERT_TRUE(stored.profileLoaded);
    EXPECT_EQ(stored.GetProfile().careerDay, 3);
    const ProfileRecord& profile = stored.GetProfile();
    EXPECT_EQ(profile.bestMoney[2], dayScore);
    EXPECT_EQ(profile.bestMoney[1], 70);
    EXPECT_EQ(profile.expertReached[2], dayMoney >= 140 ? 1 : 0);
    const uint8_t* flags = &profile.achievements[2 * ProfileRecord::ACHIEVEMENTS_PER_DAY];
    EXPECT_EQ(flags[3], 1) << "a day without a breakdown";
    EXPECT_EQ(flags[0] + flags[1] + flags[2], 0);
    // The boss's speed upgrade bought at the day's end.
    EXPECT_EQ(profile.upgrades.levels[12], 1);
}

} // namespace
