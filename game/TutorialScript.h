#pragma once
// The tutorial controller as the play board, the clients, the workers and the tray use it. Which
// events it holds back and which objects clicks may not reach come from a script of steps; without
// a script everything is allowed. The built-in day-1 script is not part of this class yet: Load
// finds no script for any key, so every query allows and every event is ignored.

#include <cstdint>
#include <set>
#include <string>

class QBoard_Hud;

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
    explicit TutorialScript(QBoard_Hud* hud) : hud(hud) {}

    // Clears everything, then takes the script of that key (the career day) when there is one.
    void Load(int key);
    // No script, both sets empty.
    void Clear();
    // Every play frame.
    void Update();
    // An event reported by the game; the number of the step it ran, or -1.
    int OnEvent(int event);
    bool IsEventAllowed(int event) const;
    bool IsObjectAllowed(const std::string& name) const;
    // The next scripted mini-game item's type (its flag byte into `flag`), or -1 when no script
    // runs or none is left.
    int NextScriptedItem(uint8_t& flag);

    bool HasScript() const { return scriptLoaded; }

private:
    QBoard_Hud* hud;
    bool scriptLoaded = false;
    std::set<int32_t> blockedEvents;
    std::set<std::string> blockedObjects;
};
