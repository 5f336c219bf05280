#pragma once
// The play board: the full-screen widget on which a level is played. The game derives its own
// board from it and fills the hooks (the last block of operations below).
//
// Rules kept here:
// - Loading: StartLevel stops play, hides the board, shows the game's load screen and starts the
//   level-loading thread, which runs LoadLevel (unload the previous level, read the level document
//   "cfg\l<N>.xml" or "cfg\e<N>.xml" and the scene document its "doc" names, the items, the
//   z-order, the survival stages, the walk graphs of every navigator, the event queue, then
//   OnLevelConfig) and sets the framework's
//   loadingDone. The engine's loop step then calls OnLevelLoaded on the main thread, exactly once
//   per load: it joins the thread, hides the load screen, shows the board and starts the level.
//   A missing document or element skips only the steps that need it; the load always completes.
// - From StartLevel until OnLevelLoaded the level's state (items, z-order, event queue, stages,
//   clicks, hovered item, money) belongs to the loading thread: no play frame, hover, click or
//   draw of the main thread touches it, even while an "onhide" effect keeps the board visible.
//   The widget tree stays the main thread's: the loading thread (LoadLevel with its hooks,
//   OnLevelUnload and OnLevelConfig among them) moves, shows, hides, enables or reorders no widget
//   of the live tree; what the level needs of the board's widgets (the HUD, the mini-game row) is
//   set at the hand-over (OnLevelLoaded, the game's OnLevelStart).
//   A second StartLevel during a load waits for the first load to end; Shutdown and the
//   destructor wait for a running load, so no thread is left behind.
// - The loading thread draws the level's random parts (a survival level's first client and its
//   orders) from its own C run time generator, which it seeds first with the application's
//   WorkerThreadSeed of the number of levels this board loaded before: every start of the program
//   and every load in one run draws anew, and a demo's playback, with the recorded seed and the
//   recorded loads in order, draws what the recording drew.
// - The play frame (UpdatePlay, at the end of every update while CanPlay): FrameSeconds := the
//   update period / 1000, event time, game clock, the due event (UpdateEvents), the active items,
//   OnFrame, the queued clicks oldest first (clicks queued by the hook go in the same frame), then
//   the end of the level: IsLevelOver starts a countdown of 2 s of game clock, after which
//   EndLevel runs. Without CanPlay FrameSeconds is 0.
// - Hover scans the pick items in name order: the first pickable one under the cursor is the
//   hovered item (cursor "active"), every visible one gets its hover state. A left press queues a
//   click on the hovered item when it is visible, active and hit at the press point; the game sees
//   it in the next play frame.
// - Money never goes below 0; in survival losses are ignored and reaching the stage goal moves to
//   the next stage once per AddMoney.
// - Pauses nest: 0 -> 1 pauses the sound group "game" and calls OnPause; 1 -> 0 resumes it and
//   calls OnResume. A resume without a pause does nothing, so it can never cancel a later pause.
// - Drawing: the item parts in z-order (the board's own textures are not drawn); the children of
//   the board after them.
// - Frame images of the previous level's parts are kept (DeferImageRelease) until the next level
//   has loaded its own, so an image both use is not read twice.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/board/LevelEventQueue.h"
#include "engine/board/WalkNavigator.h"
#include "engine/effects/GameClock.h"
#include "engine/widgets/QCDialog.h"

class QCItem;
class QCPickItem;
class LevelEvent;
class ZOrderManager;

namespace Dovra {
class SharedImageHandle;
} // namespace Dovra

// Survival: the items that join the level when the stage counter reaches `num`.
struct StageEntry {
    int32_t num = 0;
    std::vector<QCItem*> items; // not owned, in the order of the "object" children
};

class QCBoard_Game : public QCDialog {
public:
    // How long the end of a level waits, in seconds of game clock.
    static constexpr float END_DELAY = 2.0f;

    QCBoard_Game();
    ~QCBoard_Game() override;

    // The widget: the board's update runs the play frame after the widget's own work; the draw
    // is the parts in z-order.
    void Update() override;
    void Draw(Dovra::Graphics* g) override;
    void OnKeyUp(int) override {}
    void OnMouseMove(int x, int y) override;
    // The pointer left the board (moved off it, or the board was hidden or covered under it):
    // the hand cursor its hovered item chose goes back to the normal one.
    void OnMouseLeave() override;
    void OnMouseButtonDown(int x, int y, int button, int clicks) override;
    void OnMouseDrag(int, int) override {}
    void OnBeforeShow() override;
    void OnBeforeHide() override;
    void AcquireImages() override {}
    void ReleaseImages() override {}

    // Loading and taking over a level.
    virtual void LoadLevel(int level, bool survival);
    virtual void OnLevelLoaded();
    // The last load found no level to play: its document or its scene is missing, is no
    // well-formed XML or lacks its top element. Set by LoadLevel, read once the load is over.
    bool LevelUnreadable() const { return levelUnreadable; }

    // The game's hooks; only IsLevelOver has a default (the event queue is finished).
    virtual bool IsLevelOver();
    virtual void OnLevelStart() = 0;
    virtual void OnLevelEnd() = 0;
    virtual void OnStopPlay() = 0;
    // On the level-loading thread; the nodes must not be kept.
    virtual void OnLevelConfig(const XmlNode& sceneRoot, const XmlNode& level) = 0;
    virtual void OnLevelUnload() = 0;
    virtual void OnItemClicked(QCPickItem* item) = 0;
    virtual void OnFrame() = 0;
    virtual void OnGameConfig(const XmlNode& root) = 0;
    // On the main thread, instead of the level's start, when the level could not be read: the
    // board stays hidden and nothing plays. By default nothing more happens.
    virtual void OnLevelUnreadable(int level, bool survival);
    virtual void OnClearGameData() = 0;
    virtual void OnMoneyChanged() = 0;
    virtual void OnStageChanged() = 0;
    // True: the event was used and the queue moves on; false: it is offered again next frame.
    virtual bool OnLevelEvent(LevelEvent* event) = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
    // The due event to the game, at most one per frame.
    virtual void UpdateEvents();

    // "cfg\cfg.xml" to OnGameConfig.
    void LoadGameConfig();
    void StartLevel(int level, bool survival);
    void NextLevel();
    void RestartLevel();
    void StopPlay();
    void EndLevel();
    void PauseGame();
    void ResumeGame();
    // The money after adding `amount`.
    int AddMoney(int amount);
    void NextStage();
    // In [0, 1], for the HUD: the share of the fixed events taken, or the way to the stage goal.
    float GetLevelProgress() const;
    void ClickItem(QCPickItem* item);
    // A name that no pick item has does nothing.
    void ClickItemByName(const std::string& name);
    void DeferImageRelease(const Dovra::SharedImageHandle& image);
    // Releases the deferred images, oldest first.
    void FreeDeferredImages();
    // Waits for a running load, unloads the level, releases the deferred images and the game's
    // configuration; called while every engine service still exists.
    virtual void Shutdown();

    // Playing, not paused, the application active and the board visible.
    bool CanPlay() const;
    void UpdatePlay();
    void UpdateHover(int x, int y);
    void OnMouseDownPlay(int x, int y);
    void DrawParts(Dovra::Graphics* g);
    void ResetLevel();
    void UnloadLevel();
    void LoadStages(const XmlNode& level);

    bool IsLoading() const { return loading; }
    size_t DeferredImageCount() const { return deferredImages.size(); }
    const std::vector<QCPickItem*>& ClickQueue() const { return clickQueue; }
    const std::vector<StageEntry>& Stages() const { return stages; }

    bool playing = false;
    int32_t pauseCount = 0;
    int32_t loadedLevel = 0;
    bool endCountdownRunning = false;
    Countdown endCountdown;
    int32_t requestedLevel = 0;
    bool requestedSurvival = false;
    bool survival = false;
    int32_t stageCounter = 1;
    size_t stageCursor = 0;
    bool stagesLeft = true;
    QCPickItem* hoveredItem = nullptr;
    int32_t money = 0;
    int32_t stageStartMoney = 0;
    LevelEventQueue events;
    // A walker moved since the last draw: the next draw rebuilds the z-order.
    std::atomic<bool> zOrderDirty{false};
    // One navigator per name of the engine's walker table, made by the constructor; loaded with
    // each level and cleared when it unloads.
    std::map<std::string, std::unique_ptr<WalkNavigator>> navigators;

    // The walk navigator of that walker, or null when the board has none for the name.
    WalkNavigator* FindNavigator(const std::string& walkerName) const;

protected:
    std::unique_ptr<ZOrderManager> zOrder;

private:
    // The body of the level-loading thread; `seed` seeds its C run time generator first.
    void LevelLoadingThreadProc(int level, bool survival, uint32_t seed);
    // Waits for the level-loading thread when one was started.
    void JoinLoadingThread();

    std::vector<StageEntry> stages;
    std::vector<QCPickItem*> clickQueue;
    std::vector<std::unique_ptr<Dovra::SharedImageHandle>> deferredImages;
    // Set when a level-loading thread starts, cleared when its level was taken over; the engine's
    // loop step reads it.
    std::atomic<bool> loading{false};
    std::thread loadingThread;
    // Level loads this board started (main thread): the number of the next one.
    uint32_t levelLoadsStarted = 0;
    // Written by the loading thread, read on the main thread after the join.
    bool levelUnreadable = false;
};

// The current play board: set by its constructor, cleared by its destructor.
extern QCBoard_Game* GameBoardInstance;
