// Workers: the work cycle at the table, tidiness and breakdowns, washing and the clean bonus, the
// soiling tint, the state table and its animations, hovering, and damaged scenes.
#include <gtest/gtest.h>

#include <set>

#include "engine/effects/GameClock.h"
#include "engine/scene/ItemRegistry.h"
#include "game/staff/WorkerParams.h"
#include "platform/win32/DebugOutput.h"
#include "tests/game/staff/StaffSceneKit.h"

using namespace stafftest;

namespace {

class Workers : public StaffScene {
protected:
    // The café is loaded anew for each test, so a test may change states, tidiness and even
    // parameter records without affecting the next one.
    void SetUp() override {
        StaffScene::SetUp();
        LoadCafe();
    }
    // The worker's remaining work time in seconds.
    static float Remaining(const QCWorker* worker) { return worker->workCountdown.Remaining(); }
};

// ---- The work cycle ----

TEST_F(Workers, TheBossStartsAWorkerWhoseProductWaitsOnTheTableUntilTaken) {
    ASSERT_EQ(cook->state, WorkerState::Idle);
    EXPECT_TRUE(Reach("table1"));
    EXPECT_EQ(cook->state, WorkerState::Working);
    EXPECT_FLOAT_EQ(cook->GetWorkProgress(), 1.0f);
    EXPECT_TRUE(boss->held.empty()) << "starting a worker takes nothing visible";

    // After 5 of 10 s the progress is 0.5, so it counts down from 1. At 9.99 s the cook still
    // works, with about 0.1 of its tidiness left, and the next 0.02 s take it past the end.
    Play(5.0f);
    EXPECT_NEAR(cook->GetWorkProgress(), 0.5f, 1e-3f);
    Play(4.99f);
    EXPECT_EQ(cook->state, WorkerState::Working);
    Play(0.02f);
    EXPECT_EQ(cook->state, WorkerState::Ready);
    EXPECT_EQ(cook->held, "1000");
    // Outside work the progress is -1, which sets "no work" apart from the 0 of a work that is
    // just done.
    EXPECT_EQ(cook->GetWorkProgress(), -1.0f);
    std::string content;
    EXPECT_TRUE(cook->GetBubbleContent(content));
    // The bubble names the product type from the configuration, while the table holds the product
    // code "1000".
    EXPECT_EQ(content, "coffee");

    // The same handshake has a second meaning now: at a ready worker it moves the product into the
    // boss's hand and sends the worker back to idle.
    EXPECT_TRUE(Reach("table1"));
    EXPECT_EQ(boss->held, "1000");
    EXPECT_TRUE(cook->held.empty());
    EXPECT_EQ(cook->state, WorkerState::Idle);
}

TEST_F(Workers, TheSpeedUpgradeShortensTheWorkTime) {
    struct Case {
        int speedLevel;
        float finishesAfter;
    };
    // Without this the first run of 10 s would use up the full 100 of tidiness and the second
    // would start with nothing left. The change is made in the shared record and lasts until the
    // tables are cleared.
    cook->params->tidinessDown = 0.0f;
    for (const Case& c : {Case{0, 10.0f}, Case{1, 5.0f}}) {
        if (c.speedLevel != 0) {
            BuyUpgrade("cook", "speed");
        }
        cook->ApplyUpgrade("");
        EXPECT_EQ(cook->speedUpgradeLevel, c.speedLevel);
        EXPECT_EQ(cook->upgradePart1->visible, c.speedLevel != 0);
        // The field is written directly to choose the starting point; the SetState that follows
        // then takes the step from idle to working and starts the countdown.
        cook->state = WorkerState::Idle;
        cook->SetState(WorkerState::Working);
        // The finish is bracketed by 0.05 s on each side: with the upgrade, 10 x 0.5 = 5 s, the
        // cook still works at 4.95 s and is ready at 5.05 s.
        Play(c.finishesAfter - 0.05f);
        EXPECT_EQ(cook->state, WorkerState::Working) << c.speedLevel;
        Play(0.1f);
        EXPECT_EQ(cook->state, WorkerState::Ready) << c.speedLevel;
    }
}

TEST_F(Workers, AWorkTimeOfZeroIsAWorkAlreadyDone) {
    // A missing "work_time", or a bought speed upgrade without "upgrade_work_speed".
    struct Case {
        const char* what;
        float workTime, speedFactor;
        bool upgrade;
    };
    cook->params->tidinessDown = 0.0f;
    // The cases reach a time of zero or less by different ways: a work time of 0, 10 x 0 through
    // the bought upgrade, and -4.
    for (const Case& c :
         {Case{"no work time", 0.0f, 0.5f, false}, Case{"no speed factor", 10.0f, 0.0f, true},
          Case{"a negative time", -4.0f, 0.5f, false}}) {
        SCOPED_TRACE(c.what);
        cook->params->workTime = c.workTime;
        cook->params->upgradeWorkSpeed = c.speedFactor;
        cook->speedUpgradeLevel = c.upgrade ? 1 : 0;
        // The product of the case before is taken off the table, so the "1000" found below was
        // made in this round.
        cook->held.clear();
        cook->state = WorkerState::Idle;
        cook->SetState(WorkerState::Working);
        // Remaining over total would be 0 / 0 here. The answer has to be 0, a finished work, and
        // the state moves to ready with the next frame.
        EXPECT_EQ(cook->GetWorkProgress(), 0.0f); // not a number before: the bubble froze
        Play(0.01f);
        EXPECT_EQ(cook->state, WorkerState::Ready);
        EXPECT_EQ(cook->held, "1000");
    }
}

TEST_F(Workers, ABusyWorkerRefusesTheBossWithoutWash) {
    cook->SetState(WorkerState::Working);
    EXPECT_FALSE(Reach("table1"));
    cook->state = WorkerState::Broken;
    EXPECT_FALSE(Reach("table1"));
    // Another walker never counts.
    int shared = 0;
    // An idle cook would accept the boss, so the refusal below depends on who is asking and not on
    // the state.
    cook->state = WorkerState::Idle;
    EXPECT_FALSE(cook->Interact(baker, true, &shared));
}

// ---- Tidiness and breakdowns ----

TEST_F(Workers, TidinessFallsOnlyWhileWorking) {
    Play(2.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, 100.0f) << "idle";
    cook->SetState(WorkerState::Working);
    Play(2.0f);
    // Two seconds at 10 a second take 20 off the 100. The tolerance of 0.05 is half of what one
    // frame of 0.01 s costs.
    EXPECT_NEAR(cook->tidiness, 80.0f, 0.05f) << "working";
    // Ending the countdown early lets the next frame finish the work, with no need to play the
    // remaining 8 s.
    cook->workCountdown.Clear();
    Play(0.01f);
    ASSERT_EQ(cook->state, WorkerState::Ready);
    // The value is taken after the finishing frame, as that frame may still have cost some
    // tidiness.
    const float ready = cook->tidiness;
    Play(2.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, ready) << "ready";
}

TEST_F(Workers, TheFreezeBonusStopsTheFallButNotCleaning) {
    // The freeze of 3 s covers the first 2 s of work completely, so nothing is lost in them.
    board->freezeCountdown.Start(3.0f);
    cook->SetState(WorkerState::Working);
    Play(2.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, 100.0f);
    cook->tidiness = 40.0f;
    AddStaminaToWorkers(1, 10.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, 50.0f);
    // One second of the freeze is left here, so of these 2 s just the second one counts: 50 - 10 =
    // 40.
    Play(2.0f);
    EXPECT_NEAR(cook->tidiness, 40.0f, 0.05f) << "falls again once the freeze is over";
}

TEST_F(Workers, TheTidinessUpgradeSlowsTheFall) {
    BuyUpgrade("cook", "tidiness");
    cook->ApplyUpgrade("");
    EXPECT_TRUE(cook->upgradePart2->visible);
    cook->SetState(WorkerState::Working);
    Play(2.0f);
    // The upgrade factor 0.5 turns the loss of 10 a second into 5, so 2 s cost 10.
    EXPECT_NEAR(cook->tidiness, 90.0f, 0.05f);
}

TEST_F(Workers, EachBreakdownIsCountedOnce) {
    baker->SetState(WorkerState::Working);
    // At 50 a second the 100 of tidiness are gone after 2 s, well before the baker's 5 s of work
    // are done.
    Play(2.0f);
    ASSERT_EQ(baker->state, WorkerState::Broken);
    EXPECT_EQ(board->achievementCounters.workerBreakdowns, 1);
    // The cycle sets the broken state again when "switch_idle" ends.
    baker->OnAnimFinished(baker->FindPart("worker_up", 0), "switch_idle");
    EXPECT_EQ(baker->currentAnim, "idle_broken_workplace");
    EXPECT_EQ(board->achievementCounters.workerBreakdowns, 1);
    // The clean bonus sets the broken baker to work again, and a further 2 s at 50 a second break
    // it once more. That is a new breakdown and is counted, unlike the repeated state above.
    AddStaminaToWorkers(1, 100.0f);
    Play(2.0f);
    EXPECT_EQ(baker->state, WorkerState::Broken);
    EXPECT_EQ(board->achievementCounters.workerBreakdowns, 2);
}

TEST_F(Workers, ABreakdownKeepsTheRemainingWorkTime) {
    // The baker works 5 s and loses 50 tidiness a second: it breaks at 2 s with 3 s left.
    baker->SetState(WorkerState::Working);
    Play(2.0f);
    ASSERT_EQ(baker->state, WorkerState::Broken);
    EXPECT_FLOAT_EQ(baker->tidiness, 0.0f);
    EXPECT_NEAR(Remaining(baker), 3.0f, 0.02f);
    // The 4 s are longer than the 3 s of work left, so a countdown that ran on while broken would
    // have ended here.
    Play(4.0f);
    EXPECT_EQ(baker->state, WorkerState::Broken);
    EXPECT_NEAR(Remaining(baker), 3.0f, 0.02f) << "the rest does not run down while broken";

    // Without the wash in the second hand a broken worker refuses the boss.
    boss->SetSecondItem("wash");
    EXPECT_TRUE(Reach("table2"));
    EXPECT_EQ(baker->state, WorkerState::Working);
    EXPECT_FLOAT_EQ(baker->tidiness, 100.0f);
    // After 1.9 s there are 100 - 95 = 5 points left; the next 0.2 s pass the breaking point.
    Play(1.9f);
    EXPECT_EQ(baker->state, WorkerState::Working);
    // Cleaned to 100, it breaks again after another 2 s, before its 3 s are done.
    Play(0.2f);
    EXPECT_EQ(baker->state, WorkerState::Broken);
    // Of the 3 s left at the first breakdown the second spell used 2. The tolerance is wider than
    // before, since two breakdowns have added their frame error.
    EXPECT_NEAR(Remaining(baker), 1.0f, 0.03f);
}

TEST_F(Workers, AWorkerCleanedWithThreeSecondsLeftFinishesThreeSecondsLater) {
    cook->SetState(WorkerState::Working);
    Play(7.0f);
    // At 10 a second 0.5 points last 0.05 s, so the cook breaks at about 7.05 s with 2.95 s of its
    // work left. The rest of the 0.1 s passes while it is broken.
    cook->tidiness = 0.5f;
    Play(0.1f);
    ASSERT_EQ(cook->state, WorkerState::Broken);
    const float left = Remaining(cook);
    ASSERT_NEAR(left, 2.95f, 0.02f);
    // The pause is longer than the time left, which shows that the wait for the boss costs no work
    // time.
    Play(3.0f);
    boss->SetSecondItem("wash");
    ASSERT_TRUE(Reach("table1"));
    // The wash gives 100 points, enough for 10 s, so the cook finishes without another breakdown.
    // The check again stands 0.05 s on either side of the end.
    Play(left - 0.05f);
    EXPECT_EQ(cook->state, WorkerState::Working);
    Play(0.1f);
    EXPECT_EQ(cook->state, WorkerState::Ready);
}

TEST_F(Workers, WashingSetsTidinessTo100InEveryState) {
    for (WorkerState from :
         {WorkerState::Idle, WorkerState::Broken, WorkerState::Ready, WorkerState::Working}) {
        cook->state = from;
        cook->tidiness = 37.0f;
        boss->SetSecondItem("wash");
        // With the wash in hand the reach does nothing but clean: an idle worker is not started
        // and a ready one keeps its product.
        EXPECT_TRUE(Reach("table1")) << int(from);
        EXPECT_FLOAT_EQ(cook->tidiness, 100.0f) << int(from);
        EXPECT_TRUE(boss->secondHand.empty()) << "the wash is used up";
        EXPECT_EQ(cook->cleaning->currentAnim, "activation");
        EXPECT_TRUE(cook->cleaning->visible);
        // A broken worker goes back to work; for the other states the wash leaves the state as it
        // was.
        const WorkerState expected = from == WorkerState::Broken ? WorkerState::Working : from;
        EXPECT_EQ(cook->state, expected) << int(from);
        // The part is hidden again, so that the next round proves that the wash itself shows it.
        cook->cleaning->Show(false);
    }
}

TEST_F(Workers, TheCleanBonusRaisesEveryActiveWorkerAndRestartsTheBroken) {
    cook->tidiness = 50.0f;
    baker->state = WorkerState::Broken;
    baker->tidiness = 0.0f;
    // The first argument is the kind of bonus. Kind 2 must leave the cook at 50, which makes the
    // 80 below the work of the second call alone.
    AddStaminaToWorkers(2, 30.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, 50.0f) << "only kind 1 cleans";
    AddStaminaToWorkers(1, 30.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, 80.0f);
    EXPECT_FLOAT_EQ(baker->tidiness, 30.0f);
    // A broken worker restarts with any gain, here with 30 points, and need not be filled to 100;
    // the idle cook stays idle.
    EXPECT_EQ(baker->state, WorkerState::Working);
    EXPECT_EQ(cook->state, WorkerState::Idle);
    EXPECT_EQ(baker->cleaning->currentAnim, "activation");
    // 80 + 30 would be 110 and is cut to 100.
    AddStaminaToWorkers(1, 30.0f);
    EXPECT_FLOAT_EQ(cook->tidiness, 100.0f) << "capped";
}

TEST_F(Workers, SoilingFadesInAsTidinessFalls) {
    struct Case {
        float tidiness;
        uint32_t alpha;
    };
    // The alpha is the missing tidiness scaled to 255 and rounded: at 50 it is 127.5, so 128, and
    // at 8.4 it is 91.6 x 2.55 = 233.58, so 234.
    const Case cases[] = {{100.0f, 0}, {50.0f, 128}, {8.4f, 234}, {0.0f, 255}};
    for (const Case& c : cases) {
        cook->tidiness = 100.0f;
        // Tidiness is changed by a difference, so each case starts from 100 and subtracts: for 8.4
        // the step is -91.6.
        cook->ChangeTidiness(c.tidiness - 100.0f);
        for (QCItemPart* part : {cook->soilingTable, cook->soilingFloor, cook->soilingFront}) {
            ASSERT_NE(part, nullptr);
            // The alpha sits in the top byte above a white tint, so the soiling fades without
            // changing its colours.
            EXPECT_EQ(part->color, c.alpha << 24 | 0x00FFFFFFu) << c.tidiness << " " << part->name;
        }
    }
    EXPECT_EQ(cook->soilingFront->name, "soiling_front02") << "the second name serves";
}

TEST_F(Workers, TidinessStaysWithin0And100) {
    // The return value is the new tidiness after the cut: 130 becomes 100, then -30 becomes 0, and
    // a further loss stays at 0.
    EXPECT_FLOAT_EQ(cook->ChangeTidiness(30.0f), 100.0f);
    EXPECT_FLOAT_EQ(cook->ChangeTidiness(-130.0f), 0.0f);
    EXPECT_FLOAT_EQ(cook->ChangeTidiness(-1.0f), 0.0f);
}

// ---- The state table ----

TEST_F(Workers, SetStateFollowsItsTable) {
    struct Case {
        WorkerState from;
        WorkerState kind;
        const char* animation; // "idle_red" (played first) when the step plays nothing
    };
    // Each row is one step of the state machine. Where "idle_red" is expected the step changes the
    // state silently and leaves the running animation alone, as from working to idle.
    const Case cases[] = {
            {WorkerState::Idle, WorkerState::Idle, "idle_green"},
            {WorkerState::Ready, WorkerState::Idle, "ready_green_end"},
            {WorkerState::Broken, WorkerState::Idle, "idle_red"},
            {WorkerState::Working, WorkerState::Idle, "idle_red"},
            {WorkerState::Broken, WorkerState::Broken, "idle_broken_workplace"},
            {WorkerState::Working, WorkerState::Broken, "switch_idle"},
            {WorkerState::Idle, WorkerState::Broken, "idle_red"},
            {WorkerState::Ready, WorkerState::Ready, "ready_green_action"},
            {WorkerState::Working, WorkerState::Ready, "switch_idle"},
            {WorkerState::Idle, WorkerState::Ready, "idle_red"},
            {WorkerState::Idle, WorkerState::Working, "switch_work"},
            {WorkerState::Broken, WorkerState::Working, "switch_work"},
            {WorkerState::Ready, WorkerState::Working, "ready_green_end"},
    };
    for (const Case& c : cases) {
        // The marker animation is started first, since otherwise an animation left by the row
        // before could pass for one that this step played.
        cook->PlayAnim("idle_red", false);
        cook->state = c.from;
        cook->SetState(c.kind);
        EXPECT_EQ(cook->currentAnim, c.animation) << int(c.from) << " -> " << int(c.kind);
        // The new state is taken over in each row, also where no animation belongs to the step.
        EXPECT_EQ(cook->state, c.kind);
    }
}

TEST_F(Workers, FinishingPutsTheProductOnTheTableAndReadyRestartsTheClock) {
    cook->state = WorkerState::Working;
    // A different code lies on the table, so the "1000" below must have been put there by the step
    // to ready.
    cook->held = "0000";
    cook->SetState(WorkerState::Ready);
    EXPECT_EQ(cook->held, "1000");
    // The clock moves on without a frame being played. Work that starts from ready gets its full
    // 10 s, and nothing of the 3 s is taken off.
    GameClock += 3.0f;
    cook->SetState(WorkerState::Working);
    EXPECT_FLOAT_EQ(Remaining(cook), 10.0f);
}

TEST_F(Workers, AWorkingWorkerCyclesThroughTheCookingAnimations) {
    cook->SetState(WorkerState::Working);
    QCItemPart* up = cook->FindPart("worker_up", 0);
    ASSERT_NE(up, nullptr);
    // The end of an animation is reported by hand, so the cycle can be followed without playing
    // the strips.
    cook->OnAnimFinished(up, "switch_work");
    std::set<std::string> seen;
    // Each round reports the end of whatever is playing. Sixty rounds leave room for all four
    // animations to come up, and the comparison of sets also fails on any fifth one.
    for (int i = 0; i < 60; ++i) {
        seen.insert(cook->currentAnim);
        cook->OnAnimFinished(up, cook->currentAnim);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"cooking_idle", "cooking_process_01",
                                           "cooking_process_02", "cooking_process_03"}));
    // Back from "ready_green_end" the next animation is "switch_work".
    cook->PlayAnim("ready_green_end", false);
    cook->OnAnimFinished(up, "ready_green_end");
    EXPECT_EQ(cook->currentAnim, "switch_work");
    // Other parts do not drive the cycle.
    cook->OnAnimFinished(cook->FindPart("worker_upgrade_1", 0), "switch_work");
    // If the upgrade part were listened to, the reported end of "switch_work" would have moved the
    // worker on to a cooking animation.
    EXPECT_EQ(cook->currentAnim, "switch_work");
}

TEST_F(Workers, HoveringAnIdleWorkerHoldsTheDirectAnimationAndAReadyOneShowsItsProduct) {
    cook->SetHovered({0, 0}, true);
    EXPECT_EQ(cook->currentAnim, "direct_character");
    EXPECT_TRUE(cook->hoverFlag);
    cook->SetHovered({0, 0}, false);
    // Leaving the worker clears the hover flag but not the direct flag, so the two must not be
    // treated as one.
    EXPECT_TRUE(cook->directFlag);
    EXPECT_FALSE(cook->hoverFlag);

    baker->state = WorkerState::Ready;
    baker->SetHovered({0, 0}, true);
    EXPECT_EQ(baker->currentAnim, "ready_green_action");
}

TEST_F(Workers, StatusAnswersFollowTheState) {
    struct Case {
        WorkerState state;
        bool hasStatus;
        const char* content;
        const char* style;
    };
    // The idle worker is the odd one: it has no status and no bubble content, yet it still answers
    // for the style, with an empty text.
    const Case cases[] = {{WorkerState::Idle, false, "", ""},
                          {WorkerState::Broken, true, "broken", "broken"},
                          {WorkerState::Ready, true, "coffee", "worker"},
                          {WorkerState::Working, true, "working", "worker"}};
    for (const Case& c : cases) {
        cook->state = c.state;
        // Both texts are new in each round, so an answer that writes nothing cannot pass with the
        // text of the row before.
        std::string content;
        std::string style;
        EXPECT_EQ(cook->HasStatus(), c.hasStatus);
        // The expected answer is derived from the row: there is content exactly when the text in
        // the table is not empty.
        EXPECT_EQ(cook->GetBubbleContent(content), *c.content != '\0');
        EXPECT_EQ(content, c.content);
        EXPECT_TRUE(cook->GetBubbleStyle(style));
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(cook->IsBusy(),
                  c.state == WorkerState::Broken || c.state == WorkerState::Working);
    }
    std::string product;
    // The last row left the cook working, so the product can be asked for before it is finished.
    EXPECT_TRUE(cook->GetProduct(product));
    EXPECT_EQ(product, "1000");
    float value = 0.0f;
    EXPECT_TRUE(cook->GetStatValue(value));
    EXPECT_FLOAT_EQ(value, 100.0f);
}

TEST_F(Workers, RegistryFindsWorkersByName) {
    EXPECT_EQ(FindWorker("worker1"), cook);
    EXPECT_EQ(FindWorker("worker2"), baker);
    EXPECT_EQ(FindWorker("worker3"), nullptr);
    // The table is found through the worker's name: "worker1" belongs to "table1".
    EXPECT_EQ(cook->FindTable(), FindItem("table1"));
}

// ---- Damaged scenes ----

class DamagedWorkerScenes : public StaffScene {};

TEST_F(DamagedWorkerScenes, AWorkerMissingItsDataIsRefusedWithALogLine) {
    struct Case {
        const char* what;
        std::u16string objects;
        std::u16string level;
        const char* logged;
    };
    const std::u16string worker =
            u"<object class=\"worker\" name=\"worker1\"><part name=\"worker_up\"/></object>";
    const std::u16string cookLevel = u"<object name=\"worker1\" skin=\"cook\"/>"
                                     u"<object name=\"table1\"/>";
    // Each row leaves out one thing a worker cannot do without: its table, the soiling part of the
    // table or of the floor, or a skin with a record. The last text is what the log has to
    // contain.
    const Case cases[] = {
            {"no table", worker, cookLevel, "no table item \"table1\""},
            {"no soiling table part",
             worker + u"<object class=\"pickable\" name=\"table1\">"
                      u"<part name=\"soiling_floor01\"/></object>",
             cookLevel, "no soiling parts"},
            {"no soiling floor part",
             worker + u"<object class=\"pickable\" name=\"table1\">"
                      u"<part name=\"soiling_table1\"/></object>",
             cookLevel, "no soiling parts"},
            {"no parameters for the skin",
             worker + u"<object class=\"pickable\" name=\"table1\">"
                      u"<part name=\"soiling_table1\"/><part name=\"soiling_floor02\"/></object>",
             u"<object name=\"worker1\" skin=\"juggler\"/><object name=\"table1\"/>",
             "no worker parameters named \"juggler\""},
            {"no skin at all",
             worker + u"<object class=\"pickable\" name=\"table1\">"
                      u"<part name=\"soiling_table1\"/><part name=\"soiling_floor02\"/></object>",
             u"<object name=\"worker1\"/><object name=\"table1\"/>", "no worker parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied first, so a message of an earlier case cannot satisfy this one.
        win32::ClearDebugOutputLog();
        LoadObjects(c.objects, c.level);
        QCWorker* worker1 = Worker("worker1");
        ASSERT_NE(worker1, nullptr);
        // A refused worker stays in the registry as an item but is not active, so code that finds
        // it by name has to look at this flag.
        EXPECT_FALSE(worker1->active);
        EXPECT_TRUE(Logged(c.logged)) << win32::DebugOutputLog();
        // A refused worker is never updated, cleaned or counted.
        Play(1.0f);
        AddStaminaToWorkers(1, 10.0f);
        float value = 0.0f;
        EXPECT_FALSE(worker1->GetStatValue(value));
        // The items are removed completely before the next row, because the rows use the same
        // names "worker1" and "table1".
        DeactivateItems();
        UnloadLevelItems();
        DeleteItems();
    }
}

TEST_F(DamagedWorkerScenes, AWorkerWithoutTheOptionalPartsWorks) {
    // This worker has no parts at all, and its table has neither a front nor a cleaning part. The
    // soiling of table and floor is all that is required.
    LoadObjects(u"<object class=\"worker\" name=\"worker1\"/>"
                u"<object class=\"pickable\" name=\"table1\"><part name=\"soiling_table1\"/>"
                u"<part name=\"soiling_floor02\"/></object>",
                u"<object name=\"worker1\" skin=\"cook\"/><object name=\"table1\"/>");
    QCWorker* worker1 = Worker("worker1");
    ASSERT_NE(worker1, nullptr);
    EXPECT_TRUE(worker1->active);
    EXPECT_EQ(worker1->soilingFront, nullptr);
    EXPECT_EQ(worker1->cleaning, nullptr);
    // These calls would touch the missing parts, upgrade pictures and cleaning animation, so they
    // have to cope with null there.
    worker1->ApplyUpgrade("");
    AddStaminaToWorkers(1, 10.0f);
    worker1->SetState(WorkerState::Working);
    // The extra 0.1 s takes the clock past the cook's 10 s of work.
    Play(10.1f);
    EXPECT_EQ(worker1->state, WorkerState::Ready);
}

} // namespace
