#pragma once
// The scripted tutorial, owned by the play board; the board, the clients, the workers and the
// tray report events to it and ask it before they act.
//
// Rules kept here:
// - Only a key with a built-in script (game/play/TutorialStep.h: career day 1) runs one; every
//   other day and every survival run plays with all events and objects allowed.
// - A step that awaits an event runs when that event comes, even while the previous step's delay
//   runs; a step that awaits none (0) runs when the delay is over, or at once when the hint page
//   the last step showed has been closed (a page without a widget counts as closed).
// - While a script runs, the blocked event numbers are held back by whoever asks
//   IsEventAllowed, and clicks on blocked object names are ignored by the board.
// - When the last step has run, or play stops (Clear), no script runs and everything is allowed.
// - Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/effects/GameClock.h"
#include "game/play/TutorialStep.h"

class QBoard_Hud;
class TutorialStage;

// The events reported to the tutorial, and the same numbers for what it may hold back.
enum TutorialEvent : int32_t {
    TUTORIAL_CLIENT_SPAWNED = 1, // held back: clients' patience does not fall
    TUTORIAL_BOSS_SENT = 2,      // a click was accepted and the boss sent there
    TUTORIAL_CLIENT_PAID = 3,    // held back: workers' tidiness does not fall
    TUTORIAL_CLIENT_READY = 4,   // held back: a worker's work does not progress
    TUTORIAL_TRAY_USED = 5,      // held back: level events do not spawn clients
    TUTORIAL_MINIGAME_PAID = 6,  // held back: the mini-game is not fed
    TUTORIAL_WORK_STARTED = 7,
    TUTORIAL_WORK_FINISHED = 8,
};

class TutorialScript {
public:
    // Acts on the HUD and the play board (Game3Instance).
    explicit TutorialScript(QBoard_Hud* hud);
    // Acts on the given stage (not owned), such as a test's recorder.
    explicit TutorialScript(TutorialStage* stage);
    ~TutorialScript();
    TutorialScript(const TutorialScript&) = delete;
    TutorialScript& operator=(const TutorialScript&) = delete;

    // Clears everything, then starts the script of that key (the career day), running its first
    // step, when the game has one.
    void Load(int key);
    // No script, both sets empty.
    void Clear();
    // Every play frame: runs a step that awaits no event once the delay is over or the shown hint
    // page was closed.
    void Update();
    // An event reported by the game; the index of the step it ran, or -1.
    int OnEvent(int event);
    bool IsEventAllowed(int event) const;
    bool IsObjectAllowed(const std::string& name) const;
    // The next scripted mini-game item's type (its flag byte into `flag`), or -1 when no script
    // runs or none is left.
    int NextScriptedItem(uint8_t& flag);

    bool HasScript() const { return script_ != nullptr; }
    // The index of the step that runs next.
    int NextStep() const { return nextStep_; }

private:
    void RunStep(int index);

    std::unique_ptr<TutorialStage> ownStage_;
    TutorialStage* stage_ = nullptr;
    const TutorialScriptData* script_ = nullptr;
    int nextStep_ = 0;
    int nextItem_ = 0;
    int lastShownPage_ = 0;
    Countdown stepDelay_;
    std::set<int32_t> blockedEvents_;
    std::set<std::string> blockedObjects_;
};
