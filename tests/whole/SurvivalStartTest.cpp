// A survival café started by clicks in a game that has played nothing before: the first stage
// offers no upgrade (no button, and a click where it would be opens nothing), and the café's first
// client is drawn anew by every start of the program and by every run within one. Two starts with
// other seeds, and a second run after leaving the first through the escape menu, each meet
// another first client.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/widgets/QCCandyWidget.h"
#include "game/app/QCEngine3.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::WholeGameKit;

// The client the café's first event brings: who comes, their wishes and when.
std::string FirstClient(const QCBoard_Game3& board) {
    const std::vector<LevelEvent*>& events = board.events.Events();
    if (events.empty() || events.front() == nullptr) {
        return "(none)";
    }
    const LevelEvent& first = *events.front();
    std::string text = first.event + " wants";
    for (const std::string& wish : first.orderNames) {
        text += " " + wish;
    }
    return text + " at " + std::to_string(first.time) + " s";
}

// From the main menu: café 1 started; its first client. Before play the first stage shows no
// upgrade button and a click where it stands opens nothing.
std::string StartCafeOne(WholeGameKit& k) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    wholetest::StartSurvivalCafe(k, 1);
    if (::testing::Test::HasFatalFailure()) {
        return "";
    }
    const std::string first = FirstClient(board);
    EXPECT_EQ(board.stageCounter, 1);
    EXPECT_TRUE(board.pendingUpgradeKinds.empty());
    EXPECT_TRUE(k.Shows("game/left_survival_part"));
    EXPECT_FALSE(k.Shows("game/left_survival_part/upgrade_btn"));
    EXPECT_FALSE(k.Shows("game/left_survival_part/upgrade_back"));
    EXPECT_TRUE(k.Click(board.hud->upgradeButton));
    EXPECT_TRUE(k.Updates(30));
    EXPECT_FALSE(board.upgradeScreen->visible) << "an empty upgrade screen opened";
    EXPECT_TRUE(board.CanPlay());
    return first;
}

// A fresh game with the run seed `seed`: a first player, café 1; its first client.
std::string FreshStart(uint32_t seed, std::string* secondRun = nullptr) {
    WholeGameKit kit;
    kit.SeedWith(seed);
    std::string first;
    kit.Play([&](WholeGameKit& k) {
        ASSERT_TRUE(k.CreateFirstProfile(u"Rhea"));
        first = StartCafeOne(k);
        if (secondRun != nullptr && !::testing::Test::HasFailure()) {
            ASSERT_NO_FATAL_FAILURE(wholetest::LeaveDayToMainMenu(k));
            *secondRun = StartCafeOne(k);
        }
    });
    return first;
}

TEST(SurvivalStart, AFreshGameOffersNoUpgradeAndEveryStartAndRunMeetsItsOwnFirstClient) {
    std::string secondRun;
    const std::string one = FreshStart(1, &secondRun);
    ASSERT_FALSE(HasFailure());
    const std::string two = FreshStart(2);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(one, two) << "two starts of the program";
    EXPECT_NE(one, secondRun) << "two runs in one start";
}

} // namespace
