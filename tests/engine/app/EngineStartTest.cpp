// The engine starting headless from the archives next to this test program (packed by tools/
// from tests/data/startup): archives and services at construction, the documents read on the
// loading thread while the main loop runs, the input blocker, the focus pause, the hand-over of a
// loaded level, and a quit while loading.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/QCEngine.h"
#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/media/CursorManager.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/MusicManager.h"
#include "engine/media/QCFont.h"
#include "engine/media/SoundBank.h"
#include "engine/media/SquallDevice.h"
#include "engine/widgets/QCDialog.h"
#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "framework/core/WidgetManager.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Module.h"
#include "tests/core/BlockFont.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/engine/media/AudioTestKit.h"
#include "tests/support/WaitUntil.h"

namespace {

// An engine that lets a test act on each update and records which threads ran its hooks.
class TestEngine : public QCEngine {
public:
    TestEngine() { windowedMode = true; }

    void RunUpdate() override {
        QCEngine::RunUpdate();
        // Updates after the loading is handled: how many come before it is the loading
        // thread's affair.
        if (loadingHandled) {
            ++updates;
        }
        if (onUpdate) {
            onUpdate(*this);
        }
    }
    void LoadInBackground() override {
        loadThread = std::this_thread::get_id();
        if (waitForMainLoop) {
            // The thread starts just before the main loop; loading goes on once the loop runs.
            mainLoopRanBeforeLoading =
                    tovina::test::WaitUntil([this] { return running.load(); }, 30);
        }
        if (holdLoadingUntilQuit) {
            // Loading outlasts the updates until the quit.
            tovina::test::WaitUntil([this] { return quitting.load(); }, 30);
        }
        QCEngine::LoadInBackground();
        loadReturned = true;
    }
    void OnLoadingFinished() override {
        finishedThread = std::this_thread::get_id();
        cursorDrawingBeforeFinish = cursorManager->IsDrawingEnabled();
        QCEngine::OnLoadingFinished();
    }

    std::function<void(TestEngine&)> onUpdate;
    int updates = 0; // since the loading was handled
    bool waitForMainLoop = false;
    bool holdLoadingUntilQuit = false;
    std::thread::id loadThread;
    std::thread::id finishedThread;
    std::atomic<bool> loadReturned{false};
    bool mainLoopRanBeforeLoading = false;
    bool cursorDrawingBeforeFinish = true;
};

// A full-screen widget below the blocker that counts the clicks it gets.
class ClickProbe : public Dovra::Widget {
public:
    void OnMouseButtonDown(int, int, int, int) override { ++clicks; }
    int clicks = 0;
};

std::string ExecutableFolder() {
    char exe[260] = {};
    win32::GetModuleFileNameA(nullptr, exe, sizeof exe);
    return std::filesystem::path(exe).parent_path().string();
}

TEST(EngineStart, ConstructionMountsTheArchivesAndCreatesEveryServiceEmpty) {
    auto engine = std::make_unique<TestEngine>();
    EXPECT_EQ(GetEngine(), engine.get());
    EXPECT_EQ(std::filesystem::current_path().string(), ExecutableFolder());
    ASSERT_NE(engine->pakInterface, nullptr);
    EXPECT_EQ(Dovra::FindPakInterface(), engine->pakInterface.get());
    // Each archive's own document is there; the later archive's document of the same name
    // replaced the earlier one's.
    for (const char* name : {"cfg\\loc.xml", "cfg\\ui.xml", "properties\\resources.xml"}) {
        Dovra::PakFile* file = Dovra::PakOpen(name, "rb");
        EXPECT_NE(file, nullptr) << name;
        Dovra::PakClose(file);
    }
    EXPECT_EQ(engine->productName, "Vorlan1");
    EXPECT_EQ(engine->productVersion, "1.0");
    EXPECT_EQ(engine->registryKey, "Qeldar Games\\Vorlan1");
    EXPECT_TRUE(engine->windowTitle.empty());
    EXPECT_EQ(engine->screenWidth, 800);
    EXPECT_EQ(engine->screenHeight, 600);

    ASSERT_NE(engine->cursorManager, nullptr);
    ASSERT_NE(SquallDeviceInstance, nullptr);
    ASSERT_NE(engine->soundBank, nullptr);
    ASSERT_NE(engine->musicManager, nullptr);
    ASSERT_NE(engine->imageRegistry, nullptr);
    ASSERT_NE(engine->fonts, nullptr);
    ASSERT_NE(engine->locTable, nullptr);
    ASSERT_NE(engine->textVariables, nullptr);
    ASSERT_NE(engine->particleSystems, nullptr);
    EXPECT_EQ(engine->imageRegistry->engine, engine.get());
    EXPECT_EQ(engine->fonts->engine, engine.get());
    EXPECT_EQ(engine->musicManager->Count(), 0u);
    EXPECT_EQ(engine->soundBank->Count(), 0u);
    EXPECT_EQ(engine->locTable->Count(), 0u);

    ASSERT_NE(InputBlocker, nullptr);
    EXPECT_FALSE(InputBlocker->visible);
    EXPECT_EQ(InputBlocker->width, 800);
    EXPECT_EQ(InputBlocker->height, 600);
    EXPECT_TRUE(engine->widgetManager->HasChild(InputBlocker));

    engine.reset();
    EXPECT_EQ(GetEngine(), nullptr);
    EXPECT_EQ(InputBlocker, nullptr);
    EXPECT_EQ(SquallDeviceInstance, nullptr);
    EXPECT_EQ(Dovra::FindPakInterface(), nullptr);
}

TEST(EngineStart, DocumentsAreReadOnTheLoadingThreadWhileTheMainLoopRuns) {
    TestEngine engine;
    enginetest::CallLog calls;
    std::vector<std::thread::id> loadedOn;
    squall::SetCallTrace([&](const std::string& line) {
        calls.calls.push_back({0, line});
        if (line.rfind("SQUALL_Sample_LoadFile", 0) == 0) {
            loadedOn.push_back(std::this_thread::get_id());
        }
    });
    engine.Initialize();
    ASSERT_FALSE(engine.quitting);
    EXPECT_NE(EffectDefinitions(), nullptr);
    EXPECT_TRUE(SquallDevice::Ready());
    EXPECT_EQ(calls.Lines(), (std::vector<std::string>{
                                     "SQUALL_Init(32)", "SQUALL_SetSpeakerMode(3)",
                                     "SQUALL_SetFileCallbacks()", "SQUALL_SetMemoryCallbacks()"}));

    engine.waitForMainLoop = true;
    engine.onUpdate = [](TestEngine& e) {
        if (e.loadingHandled && e.updates > 5) {
            e.Quit();
        }
    };
    engine.Run();

    std::thread::id main = std::this_thread::get_id();
    EXPECT_NE(engine.loadThread, main);
    EXPECT_EQ(engine.finishedThread, main);
    EXPECT_TRUE(engine.mainLoopRanBeforeLoading);
    // mod.pak's "cfg\cfg.xml" replaced data.pak's.
    EXPECT_EQ(engine.musicManager->Count(), 2u);
    EXPECT_NE(engine.musicManager->Find("main_menu"), nullptr);
    EXPECT_NE(engine.musicManager->Find("level1"), nullptr);
    EXPECT_EQ(engine.soundBank->Count(), 3u);
    EXPECT_EQ(engine.soundBank->GroupId("ui"), 1);
    EXPECT_EQ(engine.soundBank->Find("serve")->path, "snd\\serve.ogg");
    // The sound samples were loaded on the loading thread (the music only when first played).
    EXPECT_EQ(loadedOn, std::vector<std::thread::id>(3, engine.loadThread));
    // Textures, fonts and cursors of "cfg\ui.xml"; the cursor images were decoded on the loading
    // thread, one decode per registry entry in use.
    EXPECT_EQ(engine.imageRegistry->Count(), 3u);
    EXPECT_FALSE(engine.imageRegistry->Find("ground").IsEmpty());
    EXPECT_NE(engine.fonts->Find("Arial14"), nullptr);
    EXPECT_NE(engine.fonts->Find("Title"), nullptr);
    EXPECT_EQ(FindFont("Title"), engine.fonts->Find("Title"));
    EXPECT_EQ(engine.cursorManager->Count(), 3u);
    EXPECT_EQ(engine.imageRegistry->decodeCount, 2);
    ASSERT_NE(engine.cursorManager->Find("active"), nullptr);
    EXPECT_EQ(engine.cursorManager->Find("active")->hotSpotX, 4);
    EXPECT_NE(engine.cursorManager->Find("active")->image.Entry()->GetImage(), nullptr);
    EXPECT_EQ(engine.cursorManager->Current(), engine.cursorManager->Find("normal"));
    // The custom cursor is drawn only once loading has finished.
    EXPECT_FALSE(engine.cursorDrawingBeforeFinish);
    EXPECT_TRUE(engine.cursorManager->IsDrawingEnabled());
    EXPECT_FALSE(engine.loadingThread.joinable());
}

TEST(EngineStart, TheInputBlockerTakesTheClicksMeantForTheWidgetsBelow) {
    TestEngine engine;
    auto* probe = new ClickProbe();
    probe->SetBounds(0, 0, 800, 600);
    engine.widgetManager->AddChild(probe);
    Dovra::WidgetManager& manager = *engine.widgetManager;

    auto click = [&](int x, int y) {
        manager.HandleMouseMove(x, y);
        manager.HandleMouseDown(x, y, 1);
        manager.HandleMouseUp(x, y, 1);
    };
    click(100, 100);
    EXPECT_EQ(probe->clicks, 1);

    ShowInputBlocker();
    EXPECT_TRUE(InputBlocker->visible);
    EXPECT_EQ(manager.children.back(), InputBlocker);
    click(110, 110);
    EXPECT_EQ(probe->clicks, 1);
    EXPECT_EQ(InputBlocker->clicksTaken, 1);

    // No nesting: two shows and one hide leave it hidden.
    ShowInputBlocker();
    HideInputBlocker();
    EXPECT_FALSE(InputBlocker->visible);
    click(120, 120);
    EXPECT_EQ(probe->clicks, 2);
}

TEST(EngineStart, TheBlockerAndTheFontsGoWithTheEngine) {
    {
        TestEngine engine;
        ASSERT_NE(InputBlocker, nullptr);
        engine.fonts->Add("Arial14", std::make_unique<widgettest::BlockFont>(8, 12, 16));
        EXPECT_NE(FindFont("Arial14"), nullptr);
        EXPECT_EQ(FindFont("Arial15"), nullptr);
    }
    // Without an engine there is no blocker to show or hide and no font to find.
    EXPECT_EQ(InputBlocker, nullptr);
    EXPECT_EQ(GetEngine(), nullptr);
    ShowInputBlocker();
    HideInputBlocker();
    EXPECT_EQ(InputBlocker, nullptr);
    EXPECT_EQ(FindFont("Arial14"), nullptr);
}

TEST(EngineStart, LosingTheFocusPausesAllSoundAndRegainingItResumes) {
    TestEngine engine;
    SquallDeviceInstance->Init(engine.invisibleWindow);
    enginetest::CallLog calls;
    engine.OnFocusLost();
    engine.OnFocusGained();
    EXPECT_EQ(calls.Lines(), (std::vector<std::string>{"SQUALL_Pause(1)", "SQUALL_Pause(0)"}));
}

TEST(EngineStart, ALoadedLevelIsHandedOverOnceOnTheMainThread) {
    TestEngine engine;
    engine.Initialize();
    auto* board = new enginetest::StubGameBoard();
    engine.widgetManager->AddChild(board);
    EXPECT_EQ(GameBoardInstance, board);
    EXPECT_EQ(board->width, 800);

    // The level-loading thread is still working: nothing is handed over.
    board->holdLoad = true;
    board->StartLevel(1, false);
    ASSERT_TRUE(tovina::test::WaitUntil([&] { return board->loadStarted.load(); }, 30));
    engine.DoLoopIteration(nullptr);
    EXPECT_EQ(board->handOvers, 0);
    EXPECT_TRUE(board->IsLoading());
    EXPECT_TRUE(engine.loadingInProgress);

    board->holdLoad = false;
    ASSERT_TRUE(tovina::test::WaitUntil([&] { return engine.loadingDone.load(); }, 30));
    engine.DoLoopIteration(nullptr);
    engine.DoLoopIteration(nullptr);
    EXPECT_EQ(board->handOvers, 1);
    EXPECT_FALSE(board->IsLoading());
    EXPECT_FALSE(engine.loadingInProgress);
    EXPECT_NE(board->loadThread, std::this_thread::get_id());
    // This engine has no level documents: the hand-over tells the game once instead of starting
    // an empty level.
    EXPECT_EQ(std::count(board->calls.begin(), board->calls.end(), "OnLevelUnreadable"), 1);
    EXPECT_FALSE(board->visible);
    EXPECT_FALSE(board->playing);
}

TEST(EngineStart, QuittingWhileLoadingWaitsForTheLoadingThread) {
    auto engine = std::make_unique<TestEngine>();
    engine->Initialize();
    engine->holdLoadingUntilQuit = true;
    engine->onUpdate = [](TestEngine& e) { e.Quit(); };
    engine->Run();
    EXPECT_TRUE(engine->loadReturned);
    EXPECT_FALSE(engine->loadingThread.joinable());
    EXPECT_FALSE(engine->loadingHandled);
    engine.reset();
    EXPECT_EQ(GetEngine(), nullptr);
}

TEST(EngineStart, MissingDocumentsLeaveTheServicesEmptyAndAreLogged) {
    TestEngine engine;
    // Without archives the documents are looked for on the disk, where there are none.
    engine.pakInterface.reset();
    win32::ClearDebugOutputLog();
    std::thread([&] { engine.LoadInBackground(); }).join();
    EXPECT_EQ(engine.musicManager->Count(), 0u);
    EXPECT_EQ(engine.soundBank->Count(), 0u);
    EXPECT_EQ(engine.imageRegistry->Count(), 0u);
    EXPECT_EQ(engine.cursorManager->Current(), nullptr);
    std::string log = win32::DebugOutputLog();
    EXPECT_NE(log.find("cfg\\cfg.xml: cannot be opened"), std::string::npos) << log;
    EXPECT_NE(log.find("cfg\\ui.xml: cannot be opened"), std::string::npos) << log;
}

} // namespace
