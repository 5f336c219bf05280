// The day-1 tutorial: steps run on their events or when their delays end, blocked events and
// objects are held back while the script runs, hint pages cut delays short, scripted mini-game
// items are fed once each, and play stopping clears everything.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/effects/GameClock.h"
#include "game/play/TutorialScript.h"
#include "game/play/TutorialStage.h"

namespace {

const std::vector<std::string> kNineObjects = {"client_place02", "client_place03", "client_place04",
                                               "trash_bin",      "tray",           "wash_stand",
                                               "table01",        "table03",        "table04"};

// Records what the steps do and plays the HUD's hint pages: a shown page stays shown until a step
// hides it or the test closes it.
class RecordingStage : public TutorialStage {
public:
    void ShowHintPage(int page, bool show) override {
        pages[page] = show;
        if (show) {
            shownPages.push_back(page);
        }
    }
    bool IsHintPageShown(int page) override { return page < 32 && pages[page]; }
    void ShowBackground(bool show) override { background = show; }
    void ClickObject(const std::string& name) override { clicks.push_back(name); }
    void AddMiniGameItem(int type, bool enabled) override {
        items.push_back(type);
        itemsEnabled.push_back(enabled);
    }
    void EnableMiniGameItem(int n) override { enabled.push_back(n); }

    bool pages[32] = {};
    bool background = false;
    std::vector<int> shownPages;
    std::vector<std::string> clicks;
    std::vector<int> items;
    std::vector<bool> itemsEnabled;
    std::vector<int> enabled;
};

class TutorialScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameClock();
        FrameSeconds = 0.01f;
    }
    // Plays frames of 10 ms for that many seconds, updating the script each frame.
    void Play(float seconds) {
        for (float t = 0.0f; t < seconds; t += FrameSeconds) {
            AdvanceGameClock();
            script.Update();
        }
    }
    const TutorialStep& Step(int index) const { return FindTutorialScript(1)->steps[index]; }
    // Brings the script to the given next step by the events each step awaits, waiting out the
    // delays of those that await none.
    void RunUpTo(int next) {
        while (script.HasScript() && script.NextStep() < next) {
            const int index = script.NextStep();
            const int32_t awaits = Step(index).awaits;
            if (awaits != 0) {
                ASSERT_EQ(script.OnEvent(awaits), index);
            } else {
                Play(5.2f);
                ASSERT_GT(script.NextStep(), index) << "step " << index << " never ran";
            }
        }
    }

    RecordingStage stage;
    TutorialScript script{&stage};
};

TEST_F(TutorialScriptTest, OnlyCareerDayOneHasAScriptOfFortyNineStepsEightItemsAndNineObjects) {
    const TutorialScriptData* day1 = FindTutorialScript(1);
    ASSERT_NE(day1, nullptr);
    EXPECT_EQ(day1->stepCount, 49);
    EXPECT_EQ(std::vector<int32_t>(day1->itemTypes, day1->itemTypes + day1->itemCount),
              (std::vector<int32_t>{0, 0, 1, 0, 1, 1, 3, 1}));
    // The objects it controls are the nine it holds back as the day starts.
    EXPECT_EQ(ScriptObjects(*day1),
              std::set<std::string>(kNineObjects.begin(), kNineObjects.end()));
    for (int key : {0, 2, 3, 59}) {
        EXPECT_EQ(FindTutorialScript(key), nullptr) << key;
        script.Load(key);
        EXPECT_FALSE(script.HasScript());
        EXPECT_TRUE(script.IsEventAllowed(5));
        EXPECT_TRUE(script.IsObjectAllowed("tray"));
        uint8_t flag = 7;
        EXPECT_EQ(script.NextScriptedItem(flag), -1);
    }
}

TEST_F(TutorialScriptTest, TheWholeDayReplaysStepByStepAndEndsWithEverythingAllowed) {
    script.Load(1);
    ASSERT_TRUE(script.HasScript());
    // The first step runs on loading: the nine objects and four events are held back.
    EXPECT_EQ(script.NextStep(), 1);
    for (const std::string& name : kNineObjects) {
        EXPECT_FALSE(script.IsObjectAllowed(name)) << name;
    }
    for (int event : {1, 3, 4, 6}) {
        EXPECT_FALSE(script.IsEventAllowed(event)) << event;
    }
    EXPECT_TRUE(script.IsObjectAllowed("boss"));

    while (script.HasScript()) {
        const int index = script.NextStep();
        const int32_t awaits = Step(index).awaits;
        if (awaits != 0) {
            // Any other event leaves the step waiting.
            const int32_t other = awaits == 8 ? 7 : awaits + 1;
            EXPECT_EQ(script.OnEvent(other), -1) << "step " << index;
            EXPECT_EQ(script.OnEvent(0), -1) << "step " << index;
            EXPECT_EQ(script.NextStep(), index);
            ASSERT_EQ(script.OnEvent(awaits), index) << "step " << index;
        } else {
            // The step waits for the last delay (the shown pages stay open here). The frames
            // played after the last step ran count toward its delay: at most 0.05 s.
            const float delay = Step(index - 1).delay;
            if (delay > 0.2f) {
                Play(delay - 0.1f);
                EXPECT_EQ(script.NextStep(), index) << "step " << index << " ran early";
            }
            Play(delay + 0.05f);
            ASSERT_GT(script.NextStep(), index) << "step " << index;
        }
    }
    EXPECT_EQ(script.NextStep(), 0);
    for (const std::string& name : kNineObjects) {
        EXPECT_TRUE(script.IsObjectAllowed(name)) << name;
    }
    for (int event = 1; event <= 8; ++event) {
        EXPECT_TRUE(script.IsEventAllowed(event)) << event;
    }
    // The demonstration round, the hint pages in order, the four fed items arriving disabled and
    // the third item enabled twice.
    EXPECT_EQ(stage.clicks,
              (std::vector<std::string>{"table01", "table04", "table03", "client_place04",
                                        "client_place03", "client_place02"}));
    std::vector<int> pages;
    for (int page = 1; page <= 24; ++page) {
        if (page != 3) {
            pages.push_back(page);
        }
    }
    EXPECT_EQ(stage.shownPages, pages);
    EXPECT_EQ(stage.items, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(stage.itemsEnabled, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(stage.enabled, (std::vector<int>{2, 2}));
    for (int page = 1; page <= 24; ++page) {
        EXPECT_FALSE(stage.pages[page]) << "page " << page << " left open";
    }
    EXPECT_FALSE(stage.background);
}

// What each step leaves blocked, at chosen points of the day.
TEST_F(TutorialScriptTest, EachStepLetsThroughOnlyWhatItTeaches) {
    struct Case {
        int next;
        std::vector<std::string> allowed;
        std::vector<std::string> blocked;
        std::vector<int> allowedEvents;
        std::vector<int> blockedEvents;
    };
    const Case cases[] = {
            {2, {"client_place02"}, {"tray", "table01", "client_place03"}, {2}, {1, 3, 4, 5, 6}},
            {3, {}, {"client_place02", "tray"}, {}, {1, 3, 4, 5, 6}},
            {5, {"table01"}, {"table04", "wash_stand"}, {}, {4}},
            {8, {}, {"table01", "table03", "table04"}, {2, 3, 4}, {1, 5, 6}},
            {16, {}, {"wash_stand", "table01"}, {5}, {1, 6}},
            {27, {}, {"tray"}, {5, 6}, {1}},
            {28, {}, {}, {6}, {1, 5}},
            {48, kNineObjects, {}, {2, 3, 4, 5, 6}, {1}},
    };
    script.Load(1);
    for (const Case& c : cases) {
        RunUpTo(c.next);
        ASSERT_EQ(script.NextStep(), c.next);
        for (const std::string& name : c.allowed) {
            EXPECT_TRUE(script.IsObjectAllowed(name)) << c.next << " " << name;
        }
        for (const std::string& name : c.blocked) {
            EXPECT_FALSE(script.IsObjectAllowed(name)) << c.next << " " << name;
        }
        for (int event : c.allowedEvents) {
            EXPECT_TRUE(script.IsEventAllowed(event)) << c.next << " event " << event;
        }
        for (int event : c.blockedEvents) {
            EXPECT_FALSE(script.IsEventAllowed(event)) << c.next << " event " << event;
        }
    }
}

TEST_F(TutorialScriptTest, ClosingTheShownHintPageCutsTheDelayShort) {
    script.Load(1);
    RunUpTo(4);
    // Step 3 showed page 2 and waits 3 s; closing the page runs step 4 on the next frame.
    ASSERT_TRUE(stage.pages[2]);
    Play(1.0f);
    EXPECT_EQ(script.NextStep(), 4);
    stage.pages[2] = false;
    Play(0.01f);
    EXPECT_EQ(script.NextStep(), 5);
    EXPECT_TRUE(stage.pages[4]);
}

TEST_F(TutorialScriptTest, AStepAwaitingAnEventRunsEvenWhileTheDelayRuns) {
    script.Load(1);
    RunUpTo(33);
    // Step 32 clicked table01 and awaits nothing more; step 33 awaits the accepted click.
    ASSERT_EQ(Step(33).awaits, 2);
    EXPECT_EQ(script.OnEvent(2), 33);
    // Step 33's 0.3 s delay runs; step 34 (awaiting none) waits for it.
    EXPECT_EQ(script.OnEvent(0), -1);
    Play(0.2f);
    EXPECT_EQ(script.NextStep(), 34);
    Play(0.2f);
    EXPECT_EQ(script.NextStep(), 35);
}

TEST_F(TutorialScriptTest, BonusStagesTakeScriptedItemsFirstAndTheFeedStepGetsOnlyWhatIsLeft) {
    script.Load(1);
    RunUpTo(27);
    // Chain bonus stages fire after step 26 and take six of the eight items.
    uint8_t flag = 1;
    for (int32_t want : {0, 0, 1, 0, 1, 1}) {
        EXPECT_EQ(script.NextScriptedItem(flag), want);
        EXPECT_EQ(flag, 0);
    }
    RunUpTo(44);
    EXPECT_EQ(stage.items, (std::vector<int>{3, 1}));
    EXPECT_EQ(script.NextScriptedItem(flag), -1);
}

TEST_F(TutorialScriptTest, StoppingPlayClearsTheScriptAndDayOneStartsAgainFromTheTop) {
    script.Load(1);
    RunUpTo(10);
    script.Clear();
    EXPECT_FALSE(script.HasScript());
    EXPECT_TRUE(script.IsObjectAllowed("tray"));
    EXPECT_TRUE(script.IsEventAllowed(1));
    EXPECT_EQ(script.OnEvent(2), -1);
    script.Update();

    script.Load(1);
    EXPECT_EQ(script.NextStep(), 1);
    EXPECT_FALSE(script.IsObjectAllowed("tray"));
    uint8_t flag = 0;
    EXPECT_EQ(script.NextScriptedItem(flag), 0);
}

TEST_F(TutorialScriptTest, AHintPageWithoutAWidgetNeverHoldsTheScript) {
    // A stage that has no hint pages at all: every page reads as closed.
    class NoPages : public RecordingStage {
    public:
        bool IsHintPageShown(int) override { return false; }
    } bare;
    TutorialScript bareScript(&bare);
    bareScript.Load(1);
    bareScript.OnEvent(1);
    bareScript.OnEvent(2);
    bareScript.OnEvent(4);
    // Step 3 showed page 2 with a 3 s delay; the page is missing, so step 4 runs on the next frame.
    ASSERT_EQ(bareScript.NextStep(), 4);
    AdvanceGameClock();
    bareScript.Update();
    EXPECT_EQ(bareScript.NextStep(), 5);
}

} // namespace
