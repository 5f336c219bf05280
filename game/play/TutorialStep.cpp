/*
 * Holds the tutorial as constant data and finds it by key. Fields a step leaves out stay zero or
 * null, which TutorialScript reads as "nothing to do" and as the end of a list. A typical lesson
 * unblocks one object, awaits event 2, then blocks the object again in the step that event runs.
 * Blocking an event number does not stop a step from awaiting it: the first step blocks 1 and the
 * second awaits 1. No step unblocks 1, so it stays held back until the closing step, which awaits
 * 1, has run and the script is cleared.
 */
#include "game/play/TutorialStep.h"

#include <iterator>

namespace {

// Career day 1: the boss takes an order, a worker makes it, the boss serves and washes a table;
// then the script clicks a round of objects by itself and teaches the mini-game. The objects the
// day starts with blocked are the ones it lets through one at a time.
constexpr TutorialStep kDayOneSteps[] = {
        {.blockEvents = {1, 6, 4, 3},
         .blockObjects = {"client_place02", "client_place03", "client_place04", "trash_bin", "tray",
                          "wash_stand", "table01", "table03", "table04"}},
        {.awaits = 1, .showPage = 1, .blockEvents = {5}, .unblockObjects = {"client_place02"}},
        {.awaits = 2, .hidePage = 1, .blockObjects = {"client_place02"}},
        {.awaits = 4, .delay = 3.0f, .showPage = 2},
        {.showPage = 4, .hidePage = 2, .unblockObjects = {"table01"}},
        {.awaits = 2,
         .showPage = 5,
         .hidePage = 4,
         .blockObjects = {"table01"},
         .unblockObjects = {"table04"}},
        {.awaits = 2,
         .showPage = 6,
         .hidePage = 5,
         .blockObjects = {"table04"},
         .unblockObjects = {"table03"}},
        {.awaits = 2,
         .delay = 3.0f,
         .showPage = 7,
         .hidePage = 6,
         .unblockEvents = {4, 3, 2},
         .blockObjects = {"table03"}},
        {.hidePage = 7},
        {.awaits = 8, .showPage = 8, .unblockObjects = {"table01"}},
        {.awaits = 2,
         .showPage = 9,
         .hidePage = 8,
         .blockObjects = {"table01"},
         .unblockObjects = {"client_place02"}},
        {.awaits = 2, .hidePage = 9, .blockObjects = {"client_place02"}},
        {.awaits = 3, .delay = 3.0f, .showPage = 10},
        {.showPage = 11, .hidePage = 10, .unblockObjects = {"wash_stand"}},
        {.awaits = 2,
         .showPage = 12,
         .hidePage = 11,
         .blockObjects = {"wash_stand"},
         .unblockObjects = {"table01"}},
        {.awaits = 2, .hidePage = 12, .unblockEvents = {5}, .blockObjects = {"table01"}},
        {.awaits = 1, .showPage = 13, .blockEvents = {5}, .unblockObjects = {"client_place03"}},
        {.awaits = 2, .hidePage = 13, .blockObjects = {"client_place03"}},
        {.awaits = 4, .delay = 0.1f, .showPage = 14},
        {.showPage = 15, .unblockObjects = {"table04"}},
        {.awaits = 2,
         .showPage = 16,
         .hidePage = 15,
         .blockObjects = {"table04"},
         .unblockObjects = {"table03"}},
        {.awaits = 2, .delay = 0.1f, .hidePage = 16, .blockObjects = {"table03"}},
        {.delay = 0.1f, .showPage = 17, .hidePage = 14, .unblockObjects = {"client_place03"}},
        {.showPage = 18},
        {.awaits = 2, .delay = 0.1f, .hidePage = 17, .blockObjects = {"client_place03"}},
        {.delay = 5.0f, .hidePage = 18, .background = true},
        {.unblockEvents = {5, 6}, .background = true},
        {.awaits = 1, .blockEvents = {5}, .background = true},
        {.unblockEvents = {5}, .background = true},
        {.awaits = 1, .blockEvents = {5}, .background = true},
        {.unblockEvents = {5}, .background = true},
        {.awaits = 1, .delay = 5.0f, .showPage = 19, .blockEvents = {5}, .background = true},
        {.showPage = 20,
         .hidePage = 19,
         .unblockObjects = {"table01"},
         .click = "table01",
         .background = true},
        {.awaits = 2, .delay = 0.3f, .blockObjects = {"table01"}, .background = true},
        {.unblockObjects = {"table04"}, .click = "table04", .background = true},
        {.awaits = 2, .delay = 0.3f, .blockObjects = {"table04"}, .background = true},
        {.unblockObjects = {"table03"}, .click = "table03", .background = true},
        {.awaits = 2, .delay = 0.3f, .blockObjects = {"table03"}, .background = true},
        {.unblockObjects = {"client_place04"}, .click = "client_place04", .background = true},
        {.awaits = 2, .delay = 0.3f, .blockObjects = {"client_place04"}, .background = true},
        {.unblockObjects = {"client_place03"}, .click = "client_place03", .background = true},
        {.awaits = 2, .delay = 0.3f, .blockObjects = {"client_place03"}, .background = true},
        {.unblockObjects = {"client_place02"}, .click = "client_place02", .background = true},
        {.awaits = 2,
         .delay = 5.0f,
         .showPage = 21,
         .hidePage = 20,
         .blockObjects = {"client_place02"},
         .feed = 4,
         .enable = 2},
        {.awaits = 6, .delay = 2.0f, .showPage = 22, .hidePage = 21},
        {.showPage = 23, .hidePage = 22, .enable = 2},
        {.awaits = 6, .delay = 3.0f, .showPage = 24, .hidePage = 23},
        {.hidePage = 24,
         .unblockEvents = {2, 5},
         .unblockObjects = {"client_place02", "client_place03", "client_place04", "trash_bin",
                            "tray", "wash_stand", "table01", "table03", "table04"}},
        {.awaits = 1},
};

// Coin, coin, clean, coin, clean, clean, happy, clean; every one arrives disabled.
constexpr int32_t kDayOneItemTypes[] = {0, 0, 1, 0, 1, 1, 3, 1};
// Runs parallel to the types and must have as many entries, since itemCount is measured on the
// types alone. The steps feed four items, types 0, 0, 1, 0; if the row was empty before, the
// enable = 2 in the same step reaches the third of them, of type 1. The other four are left for
// further calls of NextScriptedItem while the script runs.
constexpr uint8_t kDayOneItemFlags[] = {0, 0, 0, 0, 0, 0, 0, 0};

// The counts come from std::size, so adding a step or an item type needs no number changed here.
// Step order does matter, because the cursor moves strictly forward and a step awaiting an event
// that does not come holds up everything after it. The tables have static lifetime, so
// TutorialScript can keep a plain pointer to an entry.
constexpr TutorialScriptData kScripts[] = {
        {1, kDayOneSteps, static_cast<int32_t>(std::size(kDayOneSteps)), kDayOneItemTypes,
         kDayOneItemFlags, static_cast<int32_t>(std::size(kDayOneItemTypes))},
};

// Taking the array by reference keeps its size of 16 in the type, so a full list without a null
// still ends at the right place.
void AddNames(const char* const (&names)[16], std::set<std::string>& out) {
    for (const char* name : names) {
        if (name == nullptr) {
            break;
        }
        out.insert(name);
    }
}

} // namespace

// Returns the first entry with that key: 1 gives the day-one script, 2 gives null. The result
// points into the constant table, so the caller neither frees it nor has to copy it.
const TutorialScriptData* FindTutorialScript(int32_t key) {
    for (const TutorialScriptData& script : kScripts) {
        if (script.key == key) {
            return &script;
        }
    }
    return nullptr;
}

// Walks all the steps rather than the opening one, so a name that first appears in a later step is
// still found. The set merges repeats: table01 is blocked, unblocked and clicked several times but
// returned once, and the day-one script yields nine names in all.
std::set<std::string> ScriptObjects(const TutorialScriptData& script) {
    std::set<std::string> names;
    for (int32_t i = 0; i < script.stepCount; ++i) {
        const TutorialStep& step = script.steps[i];
        AddNames(step.blockObjects, names);
        AddNames(step.unblockObjects, names);
        if (step.click != nullptr) {
            names.insert(step.click);
        }
    }
    return names;
}
