#pragma once
// One step of a built-in tutorial script, and the scripts the game has (by key: the career day).
// A step runs when the event it awaits is reported, or, awaiting none (0), when the delay of the
// step before it is over. Running it changes what the player may click and which game events are
// held back, shows and hides the HUD's hint pages, may click an object itself, feeds scripted items
// to the mini-game and enables one of them. Lists of events end at the first 0, lists of object
// names at the first null.

#include <cstdint>
#include <set>
#include <string>

struct TutorialStep {
    int32_t awaits = 0;
    float delay = 0.0f;
    int32_t showPage = 0;
    int32_t hidePage = 0;
    int32_t blockEvents[4] = {};
    int32_t unblockEvents[4] = {};
    const char* blockObjects[16] = {};
    const char* unblockObjects[16] = {};
    const char* click = nullptr;
    int32_t feed = 0;
    bool background = false;
    int32_t enable = 0;
};

struct TutorialScriptData {
    int32_t key = 0;
    const TutorialStep* steps = nullptr;
    int32_t stepCount = 0;
    const int32_t* itemTypes = nullptr;
    const uint8_t* itemFlags = nullptr;
    int32_t itemCount = 0;
};

// The script of that key, or null when the key has none (only career day 1 has one).
const TutorialScriptData* FindTutorialScript(int32_t key);

// The objects a script controls: every name it holds back, lets through or clicks itself. A click
// on any other object is never held back while the script runs.
std::set<std::string> ScriptObjects(const TutorialScriptData& script);
