/*
 * Runs a level from loading to its end and passes what happens to the derived board through hooks.
 * StartLevel hands the level to a worker thread that runs LoadLevel; OnLevelLoaded takes it back
 * on the main thread and ResetLevel starts play. From then on UpdatePlay drives the clock, events,
 * items and queued clicks until the end countdown calls EndLevel. The flags loading and playing
 * decide who may touch the level: CanPlay needs playing set and loading clear, and DrawParts draws
 * nothing while loading is set.
 */
#include "engine/board/QCBoard_Game.h"

#include <cstdio>

#include "engine/base/EngineHelpers.h"
#include "engine/base/EngineServices.h"
#include "engine/base/TextVarStore.h"
#include "engine/board/LevelEvent.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/media/CursorManager.h"
#include "engine/media/SoundBank.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/QCItemPart.h"
#include "engine/scene/QCPickItem.h"
#include "engine/scene/SceneXml.h"
#include "engine/scene/ZOrderManager.h"
#include "framework/base/MersenneTwister.h"
#include "framework/core/SharedImage.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/Threads.h"

QCBoard_Game* GameBoardInstance = nullptr;

namespace {

// The scene document's file name: narrow, at most 259 characters.
constexpr int DOC_NAME_SIZE = 260;
// Stage object names: narrow, at most 127 characters.
constexpr int NAME_SIZE = 128;

} // namespace

QCBoard_Game::QCBoard_Game() : QCDialog(nullptr, GetServices()) {
    GameBoardInstance = this;
    if (engine != nullptr) {
        SetBounds(0, 0, engine->screenWidth, engine->screenHeight);
    }
    // The parts of an unloading level hand their frame images to this board, which releases them
    // once the next level has loaded its own.
    SetFrameImageReleaseSink(
            [this](Dovra::SharedImageHandle&& image) { DeferImageRelease(image); });
    for (int i = 0; i < WALKER_NAME_COUNT; ++i) {
        navigators.emplace(WalkerNames[i], std::make_unique<WalkNavigator>(WalkerNames[i]));
    }
    zOrder = std::make_unique<ZOrderManager>();
    // The manager is also published through a global pointer; the board stays its owner, and the
    // destructor takes the pointer back.
    ZOrderManagerInstance = zOrder.get();
}

WalkNavigator* QCBoard_Game::FindNavigator(const std::string& walkerName) const {
    auto found = navigators.find(walkerName);
    return found == navigators.end() ? nullptr : found->second.get();
}

// The join comes first because the thread works on this object's members, and destroying a
// joinable std::thread ends the program. The sink captured this, so it must go as well. Each
// global is cleared only if it still points to this board's objects, which leaves a newer board's
// pointers alone.
QCBoard_Game::~QCBoard_Game() {
    JoinLoadingThread();
    SetFrameImageReleaseSink(nullptr);
    if (ZOrderManagerInstance == zOrder.get()) {
        ZOrderManagerInstance = nullptr;
    }
    if (GameBoardInstance == this) {
        GameBoardInstance = nullptr;
    }
}

// ---- The widget ----

void QCBoard_Game::Update() {
    QCDialog::Update();
    UpdatePlay();
}

void QCBoard_Game::Draw(Dovra::Graphics* g) { DrawParts(g); }

void QCBoard_Game::OnMouseMove(int x, int y) {
    QCDialog::OnMouseMove(x, y);
    UpdateHover(x, y);
}

void QCBoard_Game::OnMouseLeave() {
    QCDialog::OnMouseLeave();
    // Only the cursor: the hovered item belongs to the loading thread while a level loads, and
    // the next move over the board chooses it again.
    if (engine != nullptr && engine->Cursors()) {
        engine->Cursors()->SetMode("normal");
    }
}

void QCBoard_Game::OnMouseButtonDown(int x, int y, int button, int) {
    // Button 0 is the left one. A press while play is stopped or paused is dropped, not kept for
    // later.
    if (CanPlay() && button == 0) {
        OnMouseDownPlay(x, y);
    }
}

void QCBoard_Game::OnBeforeShow() {
    if (parent != nullptr) {
        parent->MoveFocusTo(this);
    }
}

void QCBoard_Game::OnBeforeHide() {
    if (parent != nullptr) {
        parent->MoveFocusTo(nullptr);
    }
}

// ---- Loading ----

void QCBoard_Game::LoadGameConfig() {
    std::unique_ptr<XmlDocument> config = XmlOpenFile("cfg\\cfg.xml");
    XmlNode root = config ? config->selectSingleNode(u"root") : XmlNode();
    // The hook runs even when the file or its root is missing; it then gets an empty node and has
    // to cope with it.
    OnGameConfig(root);
}

void QCBoard_Game::StartLevel(int level, bool survivalMode) {
    // One load at a time: a load still running ends before the next one starts.
    JoinLoadingThread();
    requestedLevel = level;
    requestedSurvival = survivalMode;
    loading = true;
    if (engine != nullptr) {
        // Reset before the thread starts, because the thread sets this flag when it finishes; a
        // later reset could wipe out the signal of a quick load.
        engine->loadingDone = false;
    }
    // From here the level belongs to the loading thread; play stops now rather than when the
    // board's hiding (which an effect may draw out) ends.
    StopPlay();
    Hide();
    if (engine != nullptr) {
        engine->OnLevelLoadingStarted();
        engine->loadingInProgress = true;
    }
    // A new thread's generator would start where every other level's did.
    const uint32_t load = levelLoadsStarted++;
    const uint32_t seed =
            engine != nullptr ? engine->WorkerThreadSeed(load) : Dovra::DerivedSeed(0, load);
    // The level, mode and seed are passed by value, so the thread doesn't read the request fields.
    loadingThread = std::thread(&QCBoard_Game::LevelLoadingThreadProc, this, requestedLevel,
                                requestedSurvival, seed);
}

void QCBoard_Game::LevelLoadingThreadProc(int level, bool survivalMode, uint32_t seed) {
    win32::srand(seed);
    // COM is initialised per thread, so this thread needs its own call. The documents that
    // LoadLevel opens are its locals and are gone before CoUninitialize.
    win32::CoInitialize(nullptr);
    LoadLevel(level, survivalMode);
    if (engine != nullptr) {
        // Set last, since it announces that LoadLevel has finished with the level's state.
        engine->loadingDone = true;
    }
    win32::CoUninitialize();
}

void QCBoard_Game::JoinLoadingThread() {
    if (loadingThread.joinable()) {
        loadingThread.join();
    }
}

void QCBoard_Game::LoadLevel(int level, bool survivalMode) {
    // The first load finds loadedLevel at 0, so this call does nothing then.
    UnloadLevel();
    loadedLevel = level;
    survival = survivalMode;

    char fileName[32];
    // Level 3 reads cfg\l3.xml in a normal game and cfg\e3.xml in survival.
    std::snprintf(fileName, sizeof fileName, survivalMode ? "cfg\\e%d.xml" : "cfg\\l%d.xml", level);
    std::unique_ptr<XmlDocument> levelDocument = XmlOpenFile(fileName);
    XmlNode levelNode = levelDocument ? levelDocument->selectSingleNode(u"level") : XmlNode();
    std::unique_ptr<XmlDocument> sceneDocument;
    XmlNode sceneRoot;
    if (levelNode) {
        const std::string sceneName = SceneAttrText(levelNode, u"doc", DOC_NAME_SIZE);
        if (!sceneName.empty()) {
            sceneDocument = XmlOpenFile(sceneName.c_str());
        }
        sceneRoot = sceneDocument ? sceneDocument->selectSingleNode(u"root") : XmlNode();
    }
    // Without its level or its scene the day would be an empty café whose end comes at once;
    // the load still ends as usual, and the hand-over tells the game instead of starting it.
    levelUnreadable = !levelNode || !sceneRoot;

    if (sceneRoot) {
        LoadLevelObjects(sceneRoot);
    }
    if (levelNode) {
        // The level's settings go on top of items the scene has just created, so this can't come
        // before LoadLevelObjects.
        ApplyLevelSettingsToItems(levelNode);
    }
    // The previous level's images go only now that the new level's items hold theirs.
    FreeDeferredImages();
    RegisterItemsZOrder();
    if (survivalMode && levelNode) {
        // Stages find their items by name, so the items must exist by now.
        LoadStages(levelNode);
    }
    // Walker names in order: the scene's graph, the pick points, the level's graph.
    for (auto& [walker, navigator] : navigators) {
        navigator->LoadSceneGraph(sceneRoot);
        navigator->AddPickPoints(walker);
        navigator->LoadLevelGraph(levelNode);
    }
    // The mode is set before Load so that the queue already knows which kind of level it reads.
    events.mode = survivalMode ? LevelEventQueue::MODE_GENERATED : LevelEventQueue::MODE_FIXED;
    events.Load(levelNode);
    OnLevelConfig(sceneRoot, levelNode);
}

// Turns each stage's object names into item pointers. A name without an item is skipped, and a
// stage left with no items is still stored. The order of the document is kept, and NextStage
// relies on it, because it compares only the entry at stageCursor with the stage counter.
void QCBoard_Game::LoadStages(const XmlNode& level) {
    XmlNodeList nodes = level.selectNodes(u"stages/stage");
    for (long i = 0; i < nodes.length(); ++i) {
        XmlNode node = nodes.item(i);
        StageEntry entry;
        entry.num = SceneAttrInt(node, u"num");
        XmlNodeList objects = node.selectNodes(u"object");
        for (long k = 0; k < objects.length(); ++k) {
            if (QCItem* item = FindItem(SceneAttrText(objects.item(k), u"name", NAME_SIZE))) {
                entry.items.push_back(item);
            }
        }
        stages.push_back(std::move(entry));
    }
}

void QCBoard_Game::OnLevelLoaded() {
    JoinLoadingThread();
    if (engine != nullptr) {
        engine->loadingInProgress = false;
        engine->OnLevelLoadingFinished();
    }
    if (levelUnreadable) {
        // Copied first because UnloadLevel sets loadedLevel to 0 and the hook still needs the
        // number.
        const int level = loadedLevel;
        const bool survivalLevel = survival;
        // What little was read goes; the board stays hidden and nothing plays.
        UnloadLevel();
        loading = false;
        if (engine != nullptr) {
            engine->loadingDone = true;
        }
        OnLevelUnreadable(level, survivalLevel);
        return;
    }
    Show();
    ResetLevel();
    // Cleared only after ResetLevel, so CanPlay stays false until the clock, items, queue and
    // money have their starting values, although ResetLevel has already set playing.
    loading = false;
    if (engine != nullptr) {
        engine->loadingDone = true;
    }
}

void QCBoard_Game::OnLevelUnreadable(int, bool) {}

void QCBoard_Game::ResetLevel() {
    FrameSeconds = 0.0f;
    endCountdownRunning = false;
    stageCounter = 1;
    stageCursor = 0;
    ResetGameClock();
    ActivateItems();
    // Clicks left in the queue would point to items of the previous level.
    clickQueue.clear();
    if (engine != nullptr && engine->Particles()) {
        engine->Particles()->ResetAll();
    }
    // Comes before AddMoney below, which in survival compares the money with the stage goal of
    // this queue.
    events.Reset();
    money = 0;
    stageStartMoney = 0;
    stagesLeft = true;
    // Adding nothing still runs OnMoneyChanged and writes the "money" text variable, so both start
    // from 0.
    AddMoney(0);
    OnLevelStart();
    // Set after the OnLevelStart hook, so the hook runs while the board doesn't count as playing
    // yet.
    playing = true;
}

// Takes the level apart once: loadedLevel is the guard and drops to 0 first, so a second call, as
// from Shutdown after an unreadable level, returns at once. The stages, z-order and navigators are
// emptied before DeleteItems because stages hold item pointers they don't own. OnLevelUnload comes
// last and must not expect the items to be there.
void QCBoard_Game::UnloadLevel() {
    if (loadedLevel <= 0) {
        return;
    }
    loadedLevel = 0;
    StopPlay();
    stages.clear();
    if (zOrder) {
        zOrder->Clear();
    }
    for (auto& [walker, navigator] : navigators) {
        navigator->ClearSceneGraph();
        navigator->ClearLevelGraph();
        navigator->ClearPickPoints();
    }
    UnloadLevelItems();
    DeleteItems();
    events.Clear();
    OnLevelUnload();
}

void QCBoard_Game::NextLevel() { StartLevel(loadedLevel + 1, survival); }

void QCBoard_Game::RestartLevel() { StartLevel(loadedLevel, survival); }

void QCBoard_Game::Shutdown() {
    // A quit on the load screen: the load ends before anything it uses goes.
    JoinLoadingThread();
    // Still set when no OnLevelLoaded followed the load; the flags that it would have cleared are
    // cleared here.
    if (loading) {
        loading = false;
        if (engine != nullptr) {
            engine->loadingInProgress = false;
        }
    }
    // Unloading can add images to the deferred list, so the list is freed afterwards.
    UnloadLevel();
    FreeDeferredImages();
    OnClearGameData();
}

// ---- Play ----

bool QCBoard_Game::CanPlay() const {
    // A board without an engine counts as active, so the application check can't stop it.
    return playing && pauseCount <= 0 && !loading && visible &&
           (engine == nullptr || engine->appActive);
}

// StartLevel, EndLevel and UnloadLevel all come through here, and the guard lets OnStopPlay run
// once per stretch of play. On the loading thread, UnloadLevel finds playing already false and so
// leaves the items' activation and the hook alone.
void QCBoard_Game::StopPlay() {
    if (!playing) {
        return;
    }
    playing = false;
    hoveredItem = nullptr;
    DeactivateItems();
    OnStopPlay();
}

void QCBoard_Game::EndLevel() {
    StopPlay();
    OnLevelEnd();
}

void QCBoard_Game::UpdatePlay() {
    if (!CanPlay()) {
        // Code that moves things by FrameSeconds stands still while play is stopped.
        FrameSeconds = 0.0f;
        return;
    }
    FrameSeconds = FrameTimeSeconds();
    events.AdvanceTime();
    AdvanceGameClock();
    UpdateEvents();
    UpdateItems();
    OnFrame();
    // Clicks the hook queues while this runs are handled in this frame too.
    for (size_t i = 0; i < clickQueue.size(); ++i) {
        // Indexed access is needed: the hook may push another click, and a growing vector would
        // invalidate iterators and references.
        OnItemClicked(clickQueue[i]);
    }
    clickQueue.clear();
    if (endCountdownRunning) {
        // Once the countdown has started, IsLevelOver is not asked again, so nothing that happens
        // during the delay calls off the end. EndLevel clears playing, so this branch isn't
        // reached again until a level starts.
        if (!endCountdown.IsRunning()) {
            EndLevel();
        }
    } else if (IsLevelOver()) {
        endCountdownRunning = true;
        endCountdown.Start(END_DELAY);
    }
}

bool QCBoard_Game::IsLevelOver() { return events.IsFinished(); }

void QCBoard_Game::UpdateEvents() {
    if (events.IsFinished()) {
        return;
    }
    // The event is only looked at here; it leaves the queue after the hook has accepted it.
    LevelEvent* due = events.PeekDueEvent();
    if (due != nullptr && OnLevelEvent(due)) {
        events.TakeEvent();
    }
}

void QCBoard_Game::UpdateHover(int x, int y) {
    if (!CanPlay()) {
        return;
    }
    const Dovra::IntPoint point{x, y};
    QCPickItem* chosen = nullptr;
    for (const auto& [name, item] : PickItems()) {
        // The loop doesn't stop at the first choice, because the visible items after it still need
        // their hover state, including the loss of it.
        const bool hit = item->HitTest(point);
        if (item->visible) {
            item->SetHovered(point, hit);
        }
        if (chosen == nullptr && item->IsPickable(hit)) {
            chosen = item;
        }
    }
    hoveredItem = chosen;
    if (engine != nullptr && engine->Cursors()) {
        engine->Cursors()->SetMode(chosen != nullptr ? "active" : "normal");
    }
}

void QCBoard_Game::OnMouseDownPlay(int x, int y) {
    QCPickItem* item = hoveredItem;
    // The item was chosen at the last mouse move and may have been hidden, switched off or moved
    // since, so it is tested again at the press point.
    if (item != nullptr && item->visible && item->active && item->HitTest({x, y})) {
        ClickItem(item);
    }
}

// The click count and the sound react at once, while the game's own handling waits in clickQueue
// for UpdatePlay.
void QCBoard_Game::ClickItem(QCPickItem* item) {
    if (item == nullptr) {
        return;
    }
    item->AddClick();
    if (engine != nullptr && engine->Sounds()) {
        engine->Sounds()->Play("click");
    }
    clickQueue.push_back(item);
}

void QCBoard_Game::ClickItemByName(const std::string& name) { ClickItem(FindPickItem(name)); }

void QCBoard_Game::PauseGame() {
    // Two pauses and two resumes take the count through 1, 2, 1, 0; the sound group and hooks
    // react only at the first 1 and the final 0.
    if (++pauseCount != 1) {
        return;
    }
    if (engine != nullptr && engine->Sounds()) {
        engine->Sounds()->PauseGroup("game");
    }
    OnPause();
}

void QCBoard_Game::ResumeGame() {
    // A resume without a pause would leave the count below 0 and swallow the next pause.
    if (pauseCount <= 0) {
        return;
    }
    if (--pauseCount != 0) {
        return;
    }
    if (engine != nullptr && engine->Sounds()) {
        engine->Sounds()->ResumeGroup("game");
    }
    OnResume();
}

// ---- Money and stages ----

int QCBoard_Game::AddMoney(int amount) {
    if (survival && amount < 0) {
        amount = 0;
    }
    // The sum is made in 64 bits so that it can't overflow before it is clamped: 50 with -80 gives
    // -30 and becomes 0, and 2147483000 with 1000 becomes 2147483647.
    const int64_t sum = static_cast<int64_t>(money) + amount;
    money = sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    if (survival && money >= events.GetStageGoal()) {
        // Runs before OnMoneyChanged, so that hook already sees the new stage and goal.
        NextStage();
    }
    OnMoneyChanged();
    if (engine != nullptr && engine->TextVariables()) {
        engine->TextVariables()->SetInt("money", money);
    }
    return money;
}

void QCBoard_Game::NextStage() {
    // The goal just reached becomes the start of the next stage, so it is read before
    // events.NextStage moves on.
    stageStartMoney = events.GetStageGoal();
    ++stageCounter;
    // The counter starts at 1 and has just gone up, so the first stored stage is expected to have
    // num 2. An entry with another number stays at the cursor and brings in no items.
    if (stageCursor >= stages.size()) {
        stagesLeft = false;
    } else if (stages[stageCursor].num == stageCounter) {
        for (QCItem* item : stages[stageCursor].items) {
            item->active = true;
            item->Activate(true);
            item->SendEvent("on_add");
        }
        ++stageCursor;
    } else {
        stagesLeft = false;
    }
    events.NextStage();
    if (engine != nullptr && engine->TextVariables()) {
        engine->TextVariables()->SetInt("normal", events.GetStageGoal());
    }
    OnStageChanged();
}

float QCBoard_Game::GetLevelProgress() const {
    if (loading) {
        return 0.0f;
    }
    if (!survival) {
        return events.GetProgress();
    }
    if (!stagesLeft) {
        return 0.0f;
    }
    // With a stage start of 100, a goal of 300 and 150 in money, the result is 50 / 200 = 0.25.
    // The 64-bit differences can't overflow, and the test below keeps a zero span from being
    // divided by.
    const float span =
            static_cast<float>(static_cast<int64_t>(events.GetStageGoal()) - stageStartMoney);
    if (span > 0.0f && money > stageStartMoney) {
        return static_cast<float>(static_cast<int64_t>(money) - stageStartMoney) / span;
    }
    return 0.0f;
}

// ---- Drawing and images ----

void QCBoard_Game::DrawParts(Dovra::Graphics* g) {
    // While a level loads, the z-order is being emptied and refilled on the other thread.
    if (loading || !zOrder) {
        return;
    }
    // A walker that moved since the last draw has the order rebuilt first.
    for (ZOrderedPart* entry : zOrder->GetDrawList(zOrderDirty.exchange(false))) {
        // The cast is unchecked, so only QCItemPart objects may be registered in this z-order.
        auto* part = static_cast<QCItemPart*>(entry);
        if (part->IsShown()) {
            part->Draw(*g);
        }
    }
}

void QCBoard_Game::DeferImageRelease(const Dovra::SharedImageHandle& image) {
    deferredImages.push_back(std::make_unique<Dovra::SharedImageHandle>(image));
}

void QCBoard_Game::FreeDeferredImages() {
    // Reset one by one from the front, because vector::clear promises no order of destruction.
    for (std::unique_ptr<Dovra::SharedImageHandle>& image : deferredImages) image.reset();
    deferredImages.clear();
}
