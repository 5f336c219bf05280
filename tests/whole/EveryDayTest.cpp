// Every career day and every survival café of the sample starts from the game's own screens and
// plays for a while: the day's café and goal are loaded, clients come and the scripted player
// serves them for their money, and no message box interrupts. The levels are split into shards (a
// café's days each, each survival café) that run side by side. The survival cafés' frames at the
// start are golden: each café has a room of its own (each is the first level of its shard, so its
// frame does not depend on how the levels before it were played).
#include <gtest/gtest.h>

#include <string>

#include "game/app/QCEngine3.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

#if defined(__SANITIZE_THREAD__)
// Under the thread checker a level costs ten times its plain time: every sixth level of a shard
// (its first among them, two a shard) keeps the run within its time, with the same code paths
// and a day of each part of each café.
constexpr int kLevelStride = 6;
#else
constexpr int kLevelStride = 1;
#endif

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

struct Shard {
    const char* name;
    int first;
    int last;
    bool survival;
};

void PrintTo(const Shard& shard, std::ostream* out) { *out << shard.name; }

// Day 1 is the tutorial, played step by step by its own test. A café's days are two shards, so
// that no shard holds up a parallel run.
const Shard kShards[] = {
        {"CafeOneDays", 2, 8, false},      {"CafeOneLaterDays", 9, 15, false},
        {"CafeTwoDays", 16, 25, false},    {"CafeTwoLaterDays", 26, 35, false},
        {"CafeThreeDays", 36, 47, false},  {"CafeThreeLaterDays", 48, 59, false},
        {"SurvivalCafeOne", 1, 1, true},   {"SurvivalCafeTwo", 2, 2, true},
        {"SurvivalCafeThree", 3, 3, true},
};

// Serving rounds a level is played for at most (a round serves every waiting client, or waits 20
// updates when none waits): until the first two clients have paid.
constexpr int kServingTurns = 60;

// Plays the level in play for a while and checks that it runs as a day should.
void PlayForAWhile(WholeGameKit& k, const std::string& what) {
    SCOPED_TRACE(what);
    QCBoard_Game3& board = *k.Game().gameBoard;
    CafePlayer player(k);
    for (int turn = 0; turn < kServingTurns && player.payments.size() < 2; ++turn) {
        player.ServeUntilTheDayEnds(1);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    EXPECT_GE(player.payments.size(), 2u) << "clients came and paid";
    EXPECT_GT(board.money, 0);
    EXPECT_TRUE(board.playing);
    EXPECT_FALSE(k.Shows("dialogbox_1button/btn_yes")) << "a message box interrupted the day";
    for (const wholetest::Payment& p : player.payments) {
        EXPECT_EQ(p.paid, p.bandMoney) << p.client << " " << p.wish;
    }
}

class EveryDay : public ::testing::TestWithParam<Shard> {};

TEST_P(EveryDay, StartsFromTheMenusAndPlaysForAWhile) {
    const Shard& shard = GetParam();
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        QCBoard_Game3& board = *game.gameBoard;
        ASSERT_TRUE(k.CreateFirstProfile(u"Nora"));
        for (int level = shard.first; level <= shard.last; level += kLevelStride) {
            const std::string what =
                    (shard.survival ? "survival café " : "career day ") + std::to_string(level);
            SCOPED_TRACE(what);
            if (shard.survival) {
                // Every café is open once the career reached the third.
                game.prefs.GetProfile().careerDay = 36;
                ASSERT_TRUE(game.prefs.Save());
                ASSERT_NO_FATAL_FAILURE(wholetest::StartSurvivalCafe(k, level));
                ASSERT_TRUE(board.survival);
                ASSERT_TRUE(k.Updates(50));
                k.ExpectFrameMatchesGolden("cafe" + std::to_string(level) + "_survival_start");
            } else {
                game.prefs.GetProfile().careerDay = level;
                ASSERT_TRUE(game.prefs.Save());
                ASSERT_NO_FATAL_FAILURE(wholetest::OpenCareerBookAtCurrentDay(k));
                ASSERT_NO_FATAL_FAILURE(wholetest::StartDayFromTheBook(k, "play_button"));
                ASSERT_FALSE(board.survival);
            }
            EXPECT_EQ(board.loadedLevel, level);
            if (!shard.survival) {
                EXPECT_GT(board.goalMoney, 0);
                EXPECT_GT(board.expertMoney, board.goalMoney);
            }
            ASSERT_NO_FATAL_FAILURE(PlayForAWhile(k, what));
            ASSERT_NO_FATAL_FAILURE(wholetest::LeaveDayToMainMenu(k));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryDay, ::testing::ValuesIn(kShards),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
