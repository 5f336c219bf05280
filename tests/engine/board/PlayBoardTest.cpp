// The play board with stub game hooks on small level and scene documents: a level loaded on its
// own thread and handed over once, play frames, hover and clicks, pauses, money and survival
// stages, the end of a level, images kept across levels, and the loading thread never racing the
// main thread nor outliving a quit.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/TextVarStore.h"
#include "engine/board/LevelEvent.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/effects/GameClock.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "engine/scene/ZOrderManager.h"
#include "framework/render/Graphics.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/engine/scene/SceneTestKit.h"
#include "tests/support/WaitUntil.h"

namespace {

using enginetest::StubGameBoard;

// Runs inside every probe's Load, on the level-loading thread.
std::function<void()> onProbeLoad;

// A pick item that counts its updates, entered under one of the game's class keys.
class ProbeItem : public QCPickItem {
public:
    void Load(const XmlNode& node) override {
        if (onProbeLoad) onProbeLoad();
        QCPickItem::Load(node);
    }
    void Update() override {
        ++updates;
        QCPickItem::Update();
    }
    int updates = 0;
};

std::unique_ptr<QCItem> CreateProbe() { return std::make_unique<ProbeItem>(); }

std::u16string Digits(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Two overlapping pick items "b_table" (0..100) and "a_table" (50..150), a decoration with a part,
// and a probe that joins only at stage 2 in survival.
const char16_t* const kScene =
        u"<root><objects>"
        u"<object class=\"tray\" name=\"b_table\" rgn=\"0 0 100 0 100 100 0 100\"/>"
        u"<object class=\"tray\" name=\"a_table\" rgn=\"50 0 150 0 150 100 50 100\"/>"
        u"<object class=\"item\" name=\"lamp\" pos_x=\"300\" pos_y=\"300\"><part name=\"lamp\" "
        u"order0_x=\"290\" order0_y=\"320\" order1_x=\"300\" order1_y=\"320\" order2_x=\"310\" "
        u"order2_y=\"320\"/></object>"
        u"<object class=\"tray\" name=\"late\" rgn=\"400 400 500 400 500 500 400 500\"/>"
        u"</objects></root>";

std::u16string Level(const std::u16string& body, const std::u16string& doc = u"scene\\s.xml") {
    return u"<level doc=\"" + doc +
           u"\"><objects>"
           u"<object name=\"b_table\"/><object name=\"a_table\"/>"
           u"<object name=\"lamp\" anim=\"idle\"/><object name=\"late\" stop=\"true\"/>"
           u"</objects>" +
           body + u"</level>";
}

class PlayBoard : public enginetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(SetItemClass("tray", CreateProbe));
        enginetest::SaveTestSet("lamp", {enginetest::SheetAnimation("lampidle", 2, 10, 0)});
        enginetest::WriteXml("scene/s.xml", kScene);
        board = std::make_unique<StubGameBoard>();
        FrameSeconds = 0.0f;
    }
    void TearDown() override {
        onProbeLoad = nullptr;
        if (board) {
            board->Shutdown();
            board.reset();
        }
        LevelEventPool::FreeAll();
        SceneTest::TearDown();
    }

    // Writes the level document of career day / survival café 1.
    void WriteLevel(const std::u16string& text, bool survival = false) {
        enginetest::WriteXml(survival ? "cfg/e1.xml" : "cfg/l1.xml", text);
    }

    // Starts the load and runs the engine's loop step until the level is handed over.
    void LoadAndTakeOver(int level = 1, bool survival = false) {
        board->StartLevel(level, survival);
        TakeOver();
    }
    void TakeOver() {
        ASSERT_TRUE(tovina::test::WaitUntil([&] { return engine->loadingDone.load(); }, 30));
        if (engine->loadingDone && board->IsLoading()) {
            board->OnLevelLoaded();
        }
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) board->Update();
    }

    ProbeItem* Probe(const std::string& name) { return dynamic_cast<ProbeItem*>(FindItem(name)); }

    std::unique_ptr<StubGameBoard> board;
};

TEST_F(PlayBoard, ALevelLoadsOnItsOwnThreadAndIsHandedOverOnce) {
    WriteLevel(Level(u"<events_queue><time_point time=\"0.05\" event=\"first\"/>"
                     u"<time_point time=\"0.1\" event=\"second\"/></events_queue>"));
    board->StartLevel(1, false);
    EXPECT_TRUE(board->IsLoading());
    EXPECT_FALSE(board->visible);
    TakeOver();
    TakeOver(); // a second loop step hands nothing over again
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_NE(board->loadThread, std::this_thread::get_id());
    EXPECT_FALSE(board->IsLoading());
    EXPECT_FALSE(engine->loadingInProgress);
    EXPECT_TRUE(board->visible);
    EXPECT_TRUE(board->playing);
    EXPECT_EQ(board->loadedLevel, 1);
    EXPECT_TRUE(board->configHadScene);
    EXPECT_TRUE(board->configHadLevel);
    EXPECT_EQ(board->calls,
              (std::vector<std::string>{"OnLevelConfig", "OnMoneyChanged", "OnLevelStart"}));
    ASSERT_EQ(Items().items.size(), 4u);
    EXPECT_TRUE(Probe("a_table")->active);
    EXPECT_TRUE(Probe("a_table")->visible);
    EXPECT_FALSE(Probe("late")->active);
    EXPECT_EQ(board->events.Events().size(), 2u);
    EXPECT_EQ(ZOrderManagerInstance->GetDrawList(false).size(), 1u);
    EXPECT_EQ(engine->textVariables->Get("money"), u"0");
}

TEST_F(PlayBoard, FramesAdvanceTheClockTheEventsAndTheItems) {
    WriteLevel(Level(u"<events_queue><time_point time=\"0.05\" event=\"first\"/>"
                     u"<time_point time=\"0.1\" event=\"second\"/></events_queue>"));
    LoadAndTakeOver();
    board->acceptEvents = false;
    Frames(10);
    EXPECT_FLOAT_EQ(FrameSeconds, 0.01f);
    EXPECT_NEAR(GameClock, 0.1f, 1e-5f);
    EXPECT_NEAR(board->events.levelTime, 0.1f, 1e-5f);
    EXPECT_EQ(board->frames, 10);
    EXPECT_EQ(Probe("b_table")->updates, 10);
    EXPECT_EQ(Probe("late")->updates, 0) << "inactive items are not updated";
    // Refused events are offered again each frame, from the frame in which they fell due.
    ASSERT_GE(board->offered.size(), 5u);
    EXPECT_EQ(board->offered.front(), "first");
    EXPECT_EQ(board->offered.back(), "first");
    board->offered.clear();
    board->acceptEvents = true;
    Frames(3);
    EXPECT_EQ(board->offered, (std::vector<std::string>{"first", "second"}));
    EXPECT_FLOAT_EQ(board->GetLevelProgress(), 1.0f);
}

TEST_F(PlayBoard, HoverAndClicksReachTheGameInTheNextFrame) {
    WriteLevel(Level(u""));
    LoadAndTakeOver();
    board->levelOver = false;
    // Both tables are under (70, 50): the one whose name sorts first takes hover and click.
    board->OnMouseMove(70, 50);
    EXPECT_EQ(board->hoveredItem, Probe("a_table"));
    EXPECT_TRUE(Probe("a_table")->hovered);
    EXPECT_TRUE(Probe("b_table")->hovered);
    board->OnMouseButtonDown(70, 50, 0, 1);
    board->OnMouseButtonDown(70, 50, 0, 1);
    EXPECT_TRUE(board->clicked.empty());
    EXPECT_EQ(board->ClickQueue().size(), 2u);
    Frames(1);
    EXPECT_EQ(board->clicked, (std::vector<std::string>{"a_table", "a_table"}));
    EXPECT_EQ(Probe("a_table")->clickCount, 2);
    EXPECT_TRUE(board->ClickQueue().empty());

    struct Case {
        const char* name;
        int x, y, button;
    };
    const Case ignored[] = {
            {"right button", 70, 50, 1},
            {"middle button", 70, 50, 2},
            {"press outside the hovered item", 160, 50, 0},
    };
    for (const Case& c : ignored) {
        board->OnMouseButtonDown(c.x, c.y, c.button, 1);
        EXPECT_TRUE(board->ClickQueue().empty()) << c.name;
    }
    // Nothing under the cursor: no hovered item, nothing to click.
    board->OnMouseMove(300, 300);
    EXPECT_EQ(board->hoveredItem, nullptr);
    EXPECT_FALSE(Probe("a_table")->hovered);
    board->OnMouseButtonDown(300, 300, 0, 1);
    EXPECT_TRUE(board->ClickQueue().empty());

    // A click the game queues by name is handled in the same frame as the one it came from.
    board->clicked.clear();
    board->onItemClicked = [](StubGameBoard& b, QCPickItem* item) {
        if (item->name == "b_table") b.ClickItemByName("a_table");
    };
    board->ClickItemByName("b_table");
    board->ClickItemByName("no such item");
    Frames(1);
    EXPECT_EQ(board->clicked, (std::vector<std::string>{"b_table", "a_table"}));
}

TEST_F(PlayBoard, NoPlayWorkWithoutCanPlay) {
    WriteLevel(Level(u""));
    LoadAndTakeOver();
    board->levelOver = false;
    board->OnMouseMove(20, 50);
    ASSERT_EQ(board->hoveredItem, Probe("b_table"));
    struct Case {
        const char* name;
        void (*stop)(StubGameBoard&, QCEngine&);
        void (*restart)(StubGameBoard&, QCEngine&);
    };
    const Case cases[] = {
            {"paused", [](StubGameBoard& b, QCEngine&) { b.PauseGame(); },
             [](StubGameBoard& b, QCEngine&) { b.ResumeGame(); }},
            {"application inactive", [](StubGameBoard&, QCEngine& e) { e.appActive = false; },
             [](StubGameBoard&, QCEngine& e) { e.appActive = true; }},
            {"board hidden", [](StubGameBoard& b, QCEngine&) { b.SetVisible(false); },
             [](StubGameBoard& b, QCEngine&) { b.SetVisible(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click queued before the stop waits in the queue.
        board->OnMouseButtonDown(20, 50, 0, 1);
        board->clicked.clear();
        const int frames = board->frames;
        const float clock = GameClock;
        c.stop(*board, *engine);
        EXPECT_FALSE(board->CanPlay());
        Frames(5);
        board->OnMouseMove(120, 50);
        board->OnMouseButtonDown(120, 50, 0, 1);
        EXPECT_EQ(board->frames, frames);
        EXPECT_EQ(GameClock, clock);
        EXPECT_EQ(FrameSeconds, 0.0f);
        EXPECT_EQ(board->hoveredItem, Probe("b_table")) << "hover keeps its state";
        EXPECT_EQ(board->ClickQueue().size(), 1u);
        c.restart(*board, *engine);
        Frames(1);
        EXPECT_EQ(board->clicked, (std::vector<std::string>{"b_table"}));
    }
}

TEST_F(PlayBoard, PausesNestAndAResumeWithoutAPauseDoesNothing) {
    WriteLevel(Level(u""));
    LoadAndTakeOver();
    board->calls.clear();
    board->PauseGame();
    board->PauseGame();
    board->ResumeGame();
    EXPECT_FALSE(board->CanPlay());
    board->ResumeGame();
    EXPECT_TRUE(board->CanPlay());
    EXPECT_EQ(board->calls, (std::vector<std::string>{"OnPause", "OnResume"}));

    // An unbalanced resume leaves the next pause a real pause.
    board->calls.clear();
    board->ResumeGame();
    board->PauseGame();
    EXPECT_FALSE(board->CanPlay());
    EXPECT_EQ(board->pauseCount, 1);
    EXPECT_EQ(board->calls, (std::vector<std::string>{"OnPause"}));
}

TEST_F(PlayBoard, MoneyNeverGoesBelowZeroAndSurvivalIgnoresLosses) {
    struct Case {
        bool survival;
        std::vector<int> amounts;
        int money;
    };
    const Case cases[] = {
            {false, {30, -50}, 0},
            {true, {30, -50}, 30},
            {false, {30, -10, 5}, 25},
            {false, {2147483647, 10}, 2147483647},
    };
    for (const Case& c : cases) {
        WriteLevel(Level(u"<events_queue><stages><stage points=\"1000000\"/></stages>"
                         u"</events_queue>"),
                   c.survival);
        LoadAndTakeOver(1, c.survival);
        int result = -1;
        for (int amount : c.amounts) result = board->AddMoney(amount);
        EXPECT_EQ(result, c.money);
        EXPECT_EQ(board->money, c.money);
        EXPECT_EQ(engine->textVariables->Get("money"), Digits(c.money));
    }
}

// Stage goals 100 and 250; stage entries numbered 2 (adds "late", which the level leaves out at
// the start, and names an object that does not exist) and 4 (the lamp).
const char16_t* const kSurvival =
        u"<events_queue><stages><stage points=\"100\"/><stage points=\"250\"/></stages>"
        u"</events_queue>"
        u"<stages><stage num=\"2\"><object name=\"late\"/><object name=\"nobody\"/></stage>"
        u"<stage num=\"4\"><object name=\"lamp\"/></stage></stages>";

TEST_F(PlayBoard, SurvivalStagesAdvanceOncePerCallAndAddTheirItems) {
    WriteLevel(Level(kSurvival), true);
    LoadAndTakeOver(1, true);
    ASSERT_EQ(board->Stages().size(), 2u);
    EXPECT_EQ(board->Stages()[0].items.size(), 1u) << "a name without an item is left out";
    EXPECT_EQ(board->stageCounter, 1);
    EXPECT_FALSE(Probe("late")->active);

    struct Step {
        int amount;
        int stage;
        int goal;
        int stageStart;
        bool stagesLeft;
        float progress;
    };
    const Step steps[] = {
            {50, 1, 100, 0, true, 0.5f},
            {250, 2, 250, 100, true, 200 / 150.0f}, // passes two goals: one stage only
            {0, 3, 400, 250, false, 0.0f},          // no entry numbered 3: stages left ends
            {0, 3, 400, 250, false, 0.0f},
            {100, 4, 550, 400, false, 0.0f}, // the entry numbered 4 still adds its items
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.stage);
        board->AddMoney(s.amount);
        EXPECT_EQ(board->stageCounter, s.stage);
        EXPECT_EQ(board->events.GetStageGoal(), s.goal);
        EXPECT_EQ(board->stageStartMoney, s.stageStart);
        EXPECT_EQ(board->stagesLeft, s.stagesLeft);
        EXPECT_FLOAT_EQ(board->GetLevelProgress(), s.progress);
    }
    EXPECT_TRUE(Probe("late")->active);
    EXPECT_TRUE(Probe("late")->visible);
    EXPECT_EQ(board->Count("OnStageChanged"), 3);
    EXPECT_EQ(engine->textVariables->Get("normal"), u"550");
}

TEST_F(PlayBoard, SurvivalProgressIsZeroAtTheStageStartAndForAnEmptySpan) {
    struct Case {
        std::u16string stages;
        int money;
        float progress;
    };
    const Case cases[] = {
            {u"<stage points=\"100\"/>", 0, 0.0f},
            {u"<stage points=\"100\"/>", 99, 0.99f},
            {u"<stage points=\"0\"/>", 0, 0.0f}, // goal 0 reached at the start: stage 2, span 0
            {u"", 0, 0.0f},
    };
    for (const Case& c : cases) {
        WriteLevel(Level(u"<events_queue><stages>" + c.stages + u"</stages></events_queue>"), true);
        LoadAndTakeOver(1, true);
        board->AddMoney(c.money);
        EXPECT_FLOAT_EQ(board->GetLevelProgress(), c.progress);
    }
}

TEST_F(PlayBoard, TheLevelEndsTwoSecondsOfPlayAfterItIsOver) {
    WriteLevel(Level(u""));
    LoadAndTakeOver();
    board->levelOver = false;
    Frames(3);
    board->levelOver = true;
    Frames(1);
    EXPECT_TRUE(board->endCountdownRunning);
    board->OnMouseMove(20, 50);
    // Paused time does not count.
    board->PauseGame();
    Frames(500);
    board->ResumeGame();
    Frames(199);
    EXPECT_EQ(board->Count("OnLevelEnd"), 0);
    Frames(2);
    EXPECT_EQ(board->Count("OnLevelEnd"), 1);
    EXPECT_EQ(board->Count("OnStopPlay"), 1);
    EXPECT_FALSE(board->playing);
    EXPECT_EQ(board->hoveredItem, nullptr);
    const int frames = board->frames;
    Frames(10);
    EXPECT_EQ(board->frames, frames);
    EXPECT_EQ(board->Count("OnLevelEnd"), 1);
}

TEST_F(PlayBoard, DamagedOrMissingDocumentsCompleteTheLoadWithoutALevelToPlay) {
    struct Case {
        const char* name;
        const char* file; // written as cfg/l1.xml, raw bytes
        std::u16string text;
    };
    const Case cases[] = {
            {"no level document", nullptr, u""},
            {"not XML", "cfg/l1.xml", u"<level doc=\"scene\\s.xml\"><objects>"},
            {"no level element", "cfg/l1.xml", u"<other doc=\"scene\\s.xml\"/>"},
            {"no doc attribute", "cfg/l1.xml", u"<level/>"},
            {"doc names no file", "cfg/l1.xml", u"<level doc=\"scene\\none.xml\"/>"},
            {"scene without root", "cfg/l1.xml", u"<level doc=\"scene\\bad.xml\"/>"},
            {"long doc name", "cfg/l1.xml", u"<level doc=\"" + std::u16string(600, u'x') + u"\"/>"},
    };
    enginetest::WriteXml("scene/bad.xml", u"<objects/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(enginetest::ScratchFile("cfg/l1.xml"));
        if (c.file != nullptr) enginetest::WriteXml(c.file, c.text);
        board->handOvers = 0;
        board->calls.clear();
        LoadAndTakeOver();
        // The load completes and is handed over once, but there is no level to play: the game
        // hears of it instead of the level's start, and no empty level starts or ends.
        EXPECT_EQ(board->handOvers, 1);
        EXPECT_FALSE(board->IsLoading());
        EXPECT_TRUE(board->LevelUnreadable());
        EXPECT_FALSE(board->playing);
        EXPECT_FALSE(board->visible);
        EXPECT_EQ(board->loadedLevel, 0);
        EXPECT_TRUE(Items().items.empty());
        const auto& calls = board->calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "OnLevelUnreadable"), calls.end());
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "OnLevelStart"), calls.end());
        Frames(202);
        EXPECT_FALSE(board->playing);
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "OnLevelEnd"), calls.end());
    }
    // A readable level afterwards plays as usual.
    WriteLevel(Level(u""));
    LoadAndTakeOver();
    EXPECT_FALSE(board->LevelUnreadable());
    EXPECT_TRUE(board->playing);
}

TEST_F(PlayBoard, NothingOfTheLevelIsTouchedWhileItLoads) {
    WriteLevel(Level(u""));
    LoadAndTakeOver();
    board->levelOver = false;
    board->OnMouseMove(20, 50);
    board->calls.clear();
    board->holdLoad = true;
    board->StartLevel(1, false);
    ASSERT_TRUE(tovina::test::WaitUntil([&] { return board->loadStarted.load(); }, 30));
    // Play stopped on the main thread before the thread started.
    EXPECT_EQ(board->calls, (std::vector<std::string>{"OnStopPlay"}));
    EXPECT_EQ(board->hoveredItem, nullptr);
    // As if an "onhide" effect kept the board on the screen.
    board->SetVisible(true);
    const int frames = board->frames;
    Frames(3);
    board->OnMouseMove(20, 50);
    board->OnMouseButtonDown(20, 50, 0, 1);
    auto canvas = Canvas(800, 600);
    Dovra::Graphics g(canvas.get());
    board->Draw(&g);
    EXPECT_EQ(board->frames, frames);
    EXPECT_TRUE(board->ClickQueue().empty());
    EXPECT_EQ(board->GetLevelProgress(), 0.0f);
    board->holdLoad = false;
    TakeOver();
    EXPECT_EQ(board->handOvers, 2);
    EXPECT_TRUE(board->playing);
}

TEST_F(PlayBoard, AQuitOrASecondStartDuringALoadWaitsForTheLoadingThread) {
    WriteLevel(Level(u""));
    enginetest::WriteXml("cfg/l2.xml", u"<level doc=\"scene\\s.xml\"><objects>"
                                       u"<object name=\"lamp\"/></objects></level>");
    // A second start while the first load runs: the first ends, then the second loads.
    board->holdLoad = true;
    board->StartLevel(1, false);
    std::thread release([&] {
        tovina::test::WaitUntil([&] { return board->loadStarted.load(); }, 30);
        board->holdLoad = false;
    });
    board->StartLevel(2, false);
    release.join();
    TakeOver();
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_EQ(board->loadedLevel, 2);
    EXPECT_TRUE(FindItem("lamp")->active);
    EXPECT_FALSE(FindItem("a_table")->active);

    // A quit on the load screen: Shutdown waits for the thread, then unloads.
    board->calls.clear();
    board->loadReturned = false;
    board->loadStarted = false;
    board->holdLoad = true;
    board->StartLevel(1, false);
    std::thread quitter([&] {
        tovina::test::WaitUntil([&] { return board->loadStarted.load(); }, 30);
        board->holdLoad = false;
    });
    board->Shutdown();
    quitter.join();
    EXPECT_TRUE(board->loadReturned);
    EXPECT_FALSE(board->IsLoading());
    EXPECT_FALSE(engine->loadingInProgress);
    EXPECT_TRUE(Items().items.empty());
    EXPECT_EQ(board->loadedLevel, 0);
    EXPECT_EQ(board->calls.back(), "OnClearGameData");
}

TEST_F(PlayBoard, ImagesSharedByConsecutiveLevelsAreReadOnce) {
    // Level 1 shows the lamp without a skin (both animations' images), level 2 with skin "b"
    // (only the second image).
    enginetest::SaveTestSet(
            "lamp", {enginetest::SheetAnimation("lampidle", 2, 10, 0),
                     enginetest::SheetAnimation("lampbidle", 2, 10, 0, "images\\other.png")});
    WriteLevel(Level(u""));
    enginetest::WriteXml("cfg/l2.xml", u"<level doc=\"scene\\s.xml\"><objects>"
                                       u"<object name=\"lamp\" skin=\"b\" anim=\"idle\"/>"
                                       u"</objects></level>");
    // The main loop frees unreferenced shared images on every update, also while a level loads:
    // here it runs while the new level's first items load, before the lamp takes its images.
    onProbeLoad = [this] { engine->FreeUnusedSharedImages(); };
    LoadAndTakeOver(1, false);
    EXPECT_EQ(engine->loads["images\\sheet.png"], 1);
    for (int run = 0; run < 3; ++run) {
        board->RestartLevel();
        TakeOver();
    }
    EXPECT_EQ(engine->loads["images\\sheet.png"], 1) << "restarts keep the shared image";
    EXPECT_EQ(engine->loads["images\\other.png"], 1);
    EXPECT_EQ(board->DeferredImageCount(), 0u);
    // Level 2 does not use the first image: it goes once level 2 has loaded.
    LoadAndTakeOver(2, false);
    engine->FreeUnusedSharedImages();
    LoadAndTakeOver(1, false);
    EXPECT_EQ(engine->loads["images\\sheet.png"], 2);
    EXPECT_EQ(engine->loads["images\\other.png"], 1);
    board->UnloadLevel();
    EXPECT_EQ(board->DeferredImageCount(), 2u);
    board->FreeDeferredImages();
    EXPECT_EQ(board->DeferredImageCount(), 0u);
}

TEST_F(PlayBoard, GameConfigurationComesFromTheConfigDocument) {
    // The test archives hold a "cfg\\cfg.xml".
    board->LoadGameConfig();
    EXPECT_EQ(board->Count("OnGameConfig"), 1);
    EXPECT_TRUE(board->configHadScene);
}

} // namespace
