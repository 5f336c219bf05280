/*
 * With scriptLoaded false, both permission checks return true before they look at the blocked
 * sets. Load only clears, whatever its key, so it never changes that.
 */
#include "game/TutorialScript.h"

void TutorialScript::Load(int) { Clear(); }

void TutorialScript::Clear() {
    scriptLoaded = false;
    blockedEvents.clear();
    blockedObjects.clear();
}

void TutorialScript::Update() {}

int TutorialScript::OnEvent(int) { return -1; }

bool TutorialScript::IsEventAllowed(int event) const {
    return !scriptLoaded || blockedEvents.count(event) == 0;
}

bool TutorialScript::IsObjectAllowed(const std::string& name) const {
    return !scriptLoaded || blockedObjects.count(name) == 0;
}

int TutorialScript::NextScriptedItem(uint8_t&) { return -1; }
