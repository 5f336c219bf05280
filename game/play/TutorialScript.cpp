/*
 * Moves a cursor, nextStep_, through a constant step table. Load picks the table, OnEvent decides
 * whether the step at the cursor may run, and RunStep carries it out on the blocked sets and the
 * stage. Update covers the passing of time by calling OnEvent with 0, so the conditions for
 * running a step are tested in one place.
 */
#include "game/play/TutorialScript.h"

#include "game/play/HudTutorialStage.h"
#include "game/play/TutorialStage.h"

TutorialScript::TutorialScript(QBoard_Hud* hud)
    : ownStage_(std::make_unique<HudTutorialStage>(hud)), stage_(ownStage_.get()) {}

TutorialScript::TutorialScript(TutorialStage* stage) : stage_(stage) {}

// Defined here because the header only forward-declares TutorialStage, and unique_ptr needs the
// complete type to delete it.
TutorialScript::~TutorialScript() = default;

void TutorialScript::Load(int key) {
    Clear();
    script_ = FindTutorialScript(key);
    if (script_ != nullptr) {
        OnEvent(0);
    }
}

int TutorialScript::OnEvent(int event) {
    if (script_ == nullptr) {
        return -1;
    }
    const int32_t awaits = script_->steps[nextStep_].awaits;
    if (awaits != 0 && event != awaits) {
        return -1;
    }
    if (awaits == 0 && stepDelay_.IsRunning()) {
        return -1;
    }
    // Kept in a local because Clear, after the last step, resets nextStep_ to 0 while the caller
    // still gets the index that ran.
    const int index = nextStep_;
    RunStep(index);
    stepDelay_.Start(script_->steps[index].delay);
    ++nextStep_;
    if (nextStep_ >= script_->stepCount) {
        Clear();
    }
    return index;
}

void TutorialScript::Update() {
    if (script_ == nullptr) {
        return;
    }
    if (stepDelay_.IsRunning()) {
        // A delay behind a hint page lasts only as long as the page is open.
        const bool pageClosed = lastShownPage_ != 0 && !stage_->IsHintPageShown(lastShownPage_);
        if (!pageClosed) {
            return;
        }
    }
    // A closed page can end the wait early; unless the delay is cleared, OnEvent would still
    // refuse a step that awaits 0.
    stepDelay_.Clear();
    OnEvent(0);
}

bool TutorialScript::IsEventAllowed(int event) const {
    return script_ == nullptr || blockedEvents_.count(event) == 0;
}

bool TutorialScript::IsObjectAllowed(const std::string& name) const {
    return script_ == nullptr || blockedObjects_.count(name) == 0;
}

int TutorialScript::NextScriptedItem(uint8_t& flag) {
    if (script_ == nullptr || nextItem_ >= script_->itemCount) {
        return -1;
    }
    flag = script_->itemFlags[nextItem_];
    return script_->itemTypes[nextItem_++];
}

void TutorialScript::Clear() {
    script_ = nullptr;
    nextStep_ = 0;
    nextItem_ = 0;
    lastShownPage_ = 0;
    stepDelay_.Clear();
    blockedEvents_.clear();
    blockedObjects_.clear();
}

void TutorialScript::RunStep(int index) {
    const TutorialStep& step = script_->steps[index];
    // A list that fills all four places, such as {1, 6, 4, 3}, has no closing 0 and ends with the
    // array.
    for (int32_t event : step.blockEvents) {
        if (event == 0) {
            break;
        }
        blockedEvents_.insert(event);
    }
    for (int32_t event : step.unblockEvents) {
        if (event == 0) {
            break;
        }
        blockedEvents_.erase(event);
    }
    for (const char* name : step.blockObjects) {
        if (name == nullptr) {
            break;
        }
        blockedObjects_.insert(name);
    }
    for (const char* name : step.unblockObjects) {
        if (name == nullptr) {
            break;
        }
        blockedObjects_.erase(name);
    }
    // Set even when it is 0, so that a page from an earlier step cannot cut this step's delay
    // short.
    lastShownPage_ = step.showPage;
    if (step.showPage != 0) {
        stage_->ShowHintPage(step.showPage, true);
    }
    if (step.hidePage != 0) {
        stage_->ShowHintPage(step.hidePage, false);
    }
    if (step.click != nullptr) {
        stage_->ClickObject(step.click);
    }
    for (int32_t fed = 0; fed < step.feed; ++fed) {
        uint8_t flag = 0;
        const int32_t type = NextScriptedItem(flag);
        if (type < 0) {
            break;
        }
        stage_->AddMiniGameItem(type, flag != 0);
    }
    // Comes after feeding so that a step can enable an item it has just added. As 0 means none, a
    // step cannot enable row position 0.
    if (step.enable != 0) {
        stage_->EnableMiniGameItem(step.enable);
    }
    stage_->ShowBackground(step.background);
}
