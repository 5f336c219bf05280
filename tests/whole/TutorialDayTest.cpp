// Career day 1 of the sample café with its built-in tutorial, played from the main menu through
// the real board, HUD, clients, boss and workers: the comic before the day, then every one of the
// 49 steps reached in order by the input each asks for (clicks on the named objects, a hint page
// closed, the mini-game's enabled item thrown away), the day played to its end, the debriefing
// (its golden frame, each earned achievement in colour) and the records in pref.dat. Played again
// with a click on every object of the café that the step in play does not let through, before
// each input: none of them sends the boss or runs a step, and the tutorial still ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "engine/widgets/QCCandyWidget.h"
#include "framework/base/IntRect.h"
#include "game/app/QCEngine3.h"
#include "game/clients/QCClient.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/play/QCMiniGame.h"
#include "game/play/TutorialScript.h"
#include "game/play/TutorialStep.h"
#include "game/player/QCPref.h"
#include "game/screens/QCBoard_Career.h"
#include "game/screens/QCBoard_MainMenu.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/CareerRoute.h"
#include "tests/whole/WholeGameKit.h"

namespace {

using wholetest::CafePlayer;
using wholetest::WholeGameKit;

// What the player does so that the tutorial reaches a step: nothing (the step comes with the
// game's own events or a delay), a click on a scene object, a hint page closed, the mini-game's
// enabled item clicked, or a waiting client served (so that a place is free for the next).
enum class Act { Wait, Click, ClosePage, WorkerReady, MiniGame, ServeOne };
struct Move {
    int step; // the step this input makes run
    Act act;
    const char* target;
};

const Move kMoves[] = {
        {1, Act::Wait, "the first client arrives"},
        {2, Act::Click, "client_place02"},
        {3, Act::Wait, "the client tells its wish"},
        {4, Act::ClosePage, "tutorial2"},
        {5, Act::Click, "table01"},
        {6, Act::Click, "table04"},
        {7, Act::Click, "table03"},
        {8, Act::Wait, "the delay"},
        {9, Act::Wait, "a worker finishes"},
        {10, Act::WorkerReady, "worker01"},
        {10, Act::Click, "table01"},
        {11, Act::Click, "client_place02"},
        {12, Act::Wait, "the client pays"},
        {13, Act::Wait, "the delay"},
        {14, Act::Click, "wash_stand"},
        {15, Act::Click, "table01"},
        {16, Act::Wait, "the second client arrives"},
        {17, Act::Click, "client_place03"},
        {18, Act::Wait, "the client tells its wish"},
        {19, Act::Wait, "the delay"},
        {20, Act::Click, "table04"},
        {21, Act::Click, "table03"},
        {23, Act::Wait, "the delays"},
        {24, Act::Click, "client_place03"},
        {26, Act::Wait, "the delays"},
        {32, Act::Wait, "three more clients arrive"},
        {43, Act::Wait, "the tutorial's own clicks"},
        {44, Act::MiniGame, "the enabled item"},
        {45, Act::Wait, "the delay"},
        {46, Act::MiniGame, "the enabled item"},
        {47, Act::Wait, "the delay"},
        {48, Act::ServeOne, "the last client arrives"},
};

// The share of a screen rectangle of the frame drawn in a strong colour (not grey, as the
// pictures of something not earned are).
double ColouredShare(const host::Frame& frame, const Dovra::IntRect& rect) {
    int coloured = 0;
    int all = 0;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, frame.height); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, frame.width); ++x) {
            const uint32_t pixel = frame.At(x, y);
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 80;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(coloured) / all;
}

// Gives the input of every move in turn, `beforeEachMove` first, and waits until the script has
// gone past the move's step, then until it has ended. `seen` gets every step the script stood at
// after an update, in order (49 once it has ended).
void PlayTheTutorial(WholeGameKit& k, const std::function<void()>& beforeEachMove,
                     std::vector<int>& seen) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    TutorialScript& script = *board.tutorial;
    seen = {script.NextStep()};
    auto note = [&] {
        const int next = script.HasScript() ? script.NextStep() : 49;
        if (next != seen.back()) {
            seen.push_back(next);
        }
    };
    CafePlayer player(k);
    for (const Move& move : kMoves) {
        SCOPED_TRACE("step " + std::to_string(move.step) + ": " + move.target);
        if (move.act == Act::MiniGame) {
            // The row comes to rest: its items slide over the café until then.
            ASSERT_TRUE(k.Updates(300));
        }
        ASSERT_NO_FATAL_FAILURE(beforeEachMove());
        note();
        switch (move.act) {
        case Act::Wait:
            break;
        case Act::Click:
            ASSERT_TRUE(k.ClickItem(move.target));
            break;
        case Act::ClosePage:
            ASSERT_TRUE(k.Click("game/hud/" + std::string(move.target)));
            break;
        case Act::WorkerReady: {
            auto* worker = dynamic_cast<QCWorker*>(FindItem(move.target));
            ASSERT_NE(worker, nullptr);
            ASSERT_TRUE(k.UpdateUntil(
                    [&] {
                        note();
                        return worker->state == WorkerState::Ready;
                    },
                    2000));
            continue;
        }
        case Act::ServeOne: {
            bool served = false;
            for (const char* name : {"client02", "client03", "client04"}) {
                auto* client = dynamic_cast<QCClient*>(FindItem(name));
                if (!served && client != nullptr && client->visible &&
                    client->state == ClientState::Waiting) {
                    player.Serve(*client);
                    served = true;
                }
            }
            ASSERT_TRUE(served) << "no client waits";
            break;
        }
        case Act::MiniGame: {
            QCMiniGame* miniGame = board.miniGame;
            ASSERT_NE(miniGame, nullptr);
            // The one enabled item is thrown away.
            QCCandyWidget* enabled = nullptr;
            for (const QCMiniGame::Item& item : miniGame->Row()) {
                if (!item.widget->disabled) {
                    enabled = item.widget;
                }
            }
            ASSERT_NE(enabled, nullptr) << "no enabled item in the row";
            ASSERT_TRUE(k.Click(enabled));
            break;
        }
        }
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    note();
                    return seen.back() > move.step;
                },
                3000))
                << "the tutorial stayed at step " << seen.back();
    }
    ASSERT_TRUE(k.UpdateUntil(
            [&] {
                note();
                return !script.HasScript();
            },
            3000));
}

TEST(WholeTutorial, DayOneRunsEveryTutorialStepInOrderAndEnds) {
    WholeGameKit kit;
    int dayMoney = 0;
    kit.Play([&](WholeGameKit& k) {
        QCEngine3& game = k.Game();
        ASSERT_NO_FATAL_FAILURE(wholetest::StartFirstDay(k));
        QCBoard_Game3& board = *game.gameBoard;
        // Every step the script runs, as seen after each update: never back, never a skip.
        std::vector<int> seen;
        ASSERT_NO_FATAL_FAILURE(PlayTheTutorial(
                k, [] {}, seen));
        // Steps that ran in one update: each one after the first follows at once (it awaits no
        // event and the step before it has no delay, or it awaits the boss sent by the click the
        // step before made itself).
        const TutorialStep* steps = FindTutorialScript(1)->steps;
        for (size_t i = 1; i < seen.size(); ++i) {
            EXPECT_GT(seen[i], seen[i - 1]);
            for (int step = seen[i - 1] + 1; step < seen[i]; ++step) {
                const bool followsAtOnce = steps[step].awaits == 0 && steps[step - 1].delay == 0.0f;
                const bool ownClick = steps[step].awaits == TUTORIAL_BOSS_SENT &&
                                      steps[step - 1].click != nullptr;
                EXPECT_TRUE(followsAtOnce || ownClick)
                        << "step " << step << " ran in the update of step " << step - 1;
            }
        }
        EXPECT_EQ(seen.back(), 49);

        // The rest of the day runs its course: the clients still waiting lose their patience
        // and leave, no event is left, and the day ends.
        EXPECT_GT(board.money, 0) << "the tutorial's clients and chains paid";
        ASSERT_TRUE(k.UpdateUntil([&] { return game.careerBoard->visible; }, 10000));
        ASSERT_TRUE(k.Updates(300));
        dayMoney = board.money;

        // The debriefing, once its splash has gone: each achievement the day earned shows in
        // its colours over its grey back.
        ASSERT_TRUE(k.Updates(200));
        k.MoveTo(790, 590);
        k.ExpectFrameMatchesGolden("day1_debriefing");
        int earned = 0;
        for (int n = 1; n <= 4; ++n) {
            const std::string path =
                    "career_menu/career_dlg/right_page/achievment_bg/ach_" + std::to_string(n);
            if (!k.Shows(path)) {
                continue;
            }
            ++earned;
            EXPECT_TRUE(k.Shows(path + "_bg"));
            EXPECT_GT(ColouredShare(k.Frame(), k.Find(path)->GetScreenRect()), 0.1)
                    << "achievement " << n << " is drawn grey";
        }
        EXPECT_GE(earned, 1) << "a day without a breakdown earns its achievement";
    });

    QCPref stored;
    stored.SetFilePath(kit.PrefPath());
    ASSERT_TRUE(stored.Load()) << stored.ErrorText();
    ASSERT_TRUE(stored.profileLoaded);
    EXPECT_GE(dayMoney, 60) << "the day's goal";
    EXPECT_EQ(stored.GetProfile().careerDay, 2);
    EXPECT_GT(stored.GetProfile().bestMoney[1], 0);
}

// At every step the script stands at, a real click on each object of the café that the step does
// not let through (one the script holds back, or one it never names) reaches the board and does
// nothing: the boss is not sent there and no step that awaits a click runs. The tutorial then
// plays to its end as before.
TEST(WholeTutorial, AClickOnAnObjectTheStepDoesNotNeedDoesNothingAtEveryStep) {
    WholeGameKit kit;
    kit.Play([&](WholeGameKit& k) {
        ASSERT_NO_FATAL_FAILURE(wholetest::StartFirstDay(k));
        TutorialScript& script = *k.Game().gameBoard->tutorial;
        const TutorialScriptData& day = *FindTutorialScript(1);
        const std::set<std::string> controlled = ScriptObjects(day);
        int clicks = 0;
        auto clickOutOfTurn = [&] {
            for (const auto& [name, item] : PickItems()) {
                // An item without a click region (the stack of trays) is one no click reaches.
                if (!script.HasScript() || !item->visible || !item->active ||
                    item->Region() == nullptr ||
                    (controlled.count(name) != 0 && script.IsObjectAllowed(name))) {
                    continue;
                }
                SCOPED_TRACE("a click on " + name + " at step " +
                             std::to_string(script.NextStep()));
                QCBoss* boss = SceneBoss();
                ASSERT_NE(boss, nullptr);
                const auto sent = [&] {
                    return std::count(boss->targets.begin(), boss->targets.end(), item);
                };
                // The boss first reaches the item when an earlier move sent him there: reaching
                // it clears its clicks, which would hide the click below.
                ASSERT_TRUE(k.UpdateUntil([&] { return sent() == 0; }, 1000));
                const int step = script.NextStep();
                const int counted = item->clickCount;
                const auto sentBefore = sent();
                ASSERT_TRUE(k.ClickItem(name));
                // The board takes the click in an update and acts on it at the end of the next.
                ASSERT_TRUE(k.UpdateUntil([&] { return item->clickCount > counted; }, 10))
                        << "the click never reached the board";
                ASSERT_TRUE(k.Updates(1));
                EXPECT_LE(sent(), sentBefore) << "the boss was sent";
                for (int ran = step; script.HasScript() && ran < script.NextStep(); ++ran) {
                    const bool ownClick = ran > 0 && day.steps[ran - 1].click != nullptr;
                    EXPECT_FALSE(day.steps[ran].awaits == TUTORIAL_BOSS_SENT && !ownClick)
                            << "step " << ran << ", which awaits a click, ran";
                }
                ++clicks;
            }
        };
        std::vector<int> seen;
        ASSERT_NO_FATAL_FAILURE(PlayTheTutorial(k, clickOutOfTurn, seen));
        EXPECT_EQ(seen.back(), 49);
        // Eight objects, most of them held back at each of the 32 inputs.
        EXPECT_GT(clicks, 200);
    });
}

} // namespace
