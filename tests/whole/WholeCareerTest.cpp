// One whole career of the sample played by the scripted player from the first day after the
// tutorial to day 59 through the three cafés, by the career book's buttons: each day served to
// its end and its goal (a day that missed it played again from the book), the upgrade taken on the
// days that offer one, the debriefing's next button to the following day, the comic pages before the days that have them, and the final
// comic after the last day. The profile ends with every day passed and every upgrade bought.
// The game's clock is the headless host's virtual one; the drawn frames are few.
#include <gtest/gtest.h>

#include <string>

#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

// Serving rounds a day may take (a round serves every waiting client or waits 20 updates).
constexpr int kTurnsPerDay = 400;
// Tries a day may take: the scripted player serves one client at a time and now and then misses
// a goal, as a player does.
constexpr int kAttempts = 2;

int UpgradesBought(const ProfileRecord& profile) {
    int count = 0;
    for (uint8_t level : profile.upgrades.levels) {
        count += level;
    }
    return count;
}

TEST(WholeCareer, EveryDayFromTheSecondToTheLastIsPlayedToItsGoalThroughTheThreeCafes) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // Half a million updates take four minutes in the plain build and more than the test's
    // fifteen in a checked one. The checked builds start every level from the menus instead
    // (EveryDay), with the same code paths and threads.
    GTEST_SKIP() << "the whole career runs in the plain build (scripts/test)";
#endif
    WholeGameKit kit;
    int lost = 0;
    int upgradesTaken = 0;
    int replays = 0;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Ada"));
        // Fifty-eight days are a long run: a frame every two seconds of play is enough.
        k.DrawOneIn(200);
        // Day 1, the tutorial, is played step by step by its own test.
        game.prefs.GetProfile().careerDay = 2;
        game.prefs.GetProfile().bestMoney[1] = 70;
        ASSERT_TRUE(game.prefs.Save());
        ASSERT_NO_FATAL_FAILURE(wholetest::OpenCareerBookAtCurrentDay(k));
        const char* button = "play_button";
        for (int day = 2; day <= 59; ++day) {
            SCOPED_TRACE("day " + std::to_string(day));
            const int upgradesBefore = UpgradesBought(game.prefs.GetProfile());
            // A day whose goal was missed is played again, as the book offers it.
            for (int attempt = 1; attempt <= kAttempts; ++attempt) {
                ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, button));
                ASSERT_EQ(board.loadedLevel, day);
                CafePlayer player(k);
                ASSERT_NO_FATAL_FAILURE(wholetest::FinishDay(k, player, kTurnsPerDay));
                lost += player.lost;
                if (game.prefs.GetProfile().bestMoney[day] >= board.goalMoney) {
                    break;
                }
                ++replays;
                ASSERT_LT(attempt, kAttempts)
                        << "the day's goal was not reached; " << player.payments.size()
                        << " payments, " << player.lost << " clients lost";
                button = "play_button";
            }
            const ProfileRecord& profile = game.prefs.GetProfile();
            upgradesTaken += UpgradesBought(profile) - upgradesBefore;
            if (day < 59) {
                ASSERT_EQ(profile.careerDay, day + 1);
                button = "next_button";
            }
        }
        // After the last day the final comic closes the career and leads to the main menu.
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("career_menu/comix/next_button"); }, 500));
        ASSERT_TRUE(k.Updates(20));
        ASSERT_TRUE(k.Click("career_menu/comix/next_button"));
        ASSERT_TRUE(k.UpdateUntil([&] { return k.Shows("main_menu/career"); }, 500));
    });
    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    const ProfileRecord& profile = stored.GetProfile();
    for (int day = 2; day <= 59; ++day) {
        EXPECT_GT(profile.bestMoney[day], 0) << "day " << day;
    }
    // Days 2, 3, 7, 12, 18, 25, 32 and 40 each offered an upgrade, and one was taken each time.
    EXPECT_EQ(upgradesTaken, 8);
    RecordProperty("clients_lost", lost);
    RecordProperty("days_replayed", replays);
    EXPECT_LE(replays, 6) << "the days are within the scripted player's reach";
}

} // namespace
