/*
 * Runs a worker through its cycle of idle, working, ready and, when its tidiness reaches 0,
 * broken. Update drives the work countdown and the tidiness, Interact answers the boss, and both
 * change the state mostly through SetState, which also picks animations and sounds. When an
 * animation of the cycle ends, OnAnimFinished calls SetState with the unchanged state, and that
 * repeat moves the animation to its next step. BindLevelData must succeed first, because it finds
 * the parameters and the table whose parts show the soiling. Loaded workers are kept in a registry
 * by name, used for lookup and for raising everyone's tidiness at once.
 */
#include "game/staff/QCWorker.h"

#include <map>

#include "engine/base/EngineHelpers.h"
#include "engine/base/EngineServices.h"
#include "engine/media/SoundBank.h"
#include "engine/scene/ItemRegistry.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCClientLinks.h"
#include "game/clients/Products.h"
#include "game/staff/QCBoss.h"
#include "game/staff/StaffBoard.h"
#include "game/staff/WorkerParams.h"
#include "platform/win32/DebugOutput.h"

namespace {

// The pointers do not own the workers. Load adds an entry, and Unload or the destructor takes it
// out, so a lookup does not return a destroyed worker.
std::map<std::string, QCWorker*>& Registry() {
    static std::map<std::string, QCWorker*> registry;
    return registry;
}

// Set while a worker's SetState runs: a SetState reached from inside it is ignored.
bool settingState = false;

// Tutorial events the worker reports or is held back by.
constexpr int EVENT_IDLE_RECOVERY = 2;
constexpr int EVENT_TIDINESS_FALL = 3;
constexpr int EVENT_WORK_CLOCK = 4;
constexpr int EVENT_WORK_STARTED = 7;
constexpr int EVENT_WORK_FINISHED = 8;

void Refuse(const QCWorker& worker, const std::string& what) {
    win32::OutputDebugStringA(("worker \"" + worker.name + "\" refused: " + what + "\n").c_str());
}

// Lists the animations whose end moves the cycle on. "direct_character" is absent because its end
// is handled separately, with directFlag.
bool IsCycleAnimation(const std::string& animation) {
    static const char* const kCycle[] = {
            "ready_green_begin", "ready_green_end",    "switch_work",        "switch_idle",
            "cooking_idle",      "cooking_process_01", "cooking_process_02", "cooking_process_03"};
    for (const char* name : kCycle) {
        if (animation == name) {
            return true;
        }
    }
    return false;
}

} // namespace

uint32_t SoilingColor(float tidiness) {
    // Single precision: a tidiness of 100 gives exactly 255, so a clean table shows no soiling.
    const int v = static_cast<int>(tidiness * 2.55f);
    // The soiling sits in the top byte and grows as the tidiness falls, while the other bytes stay
    // at FF. A tidiness of 50 gives v = 127, so the top byte is 128 and the result 0x80FFFFFF; a
    // tidiness of 0 gives 0xFFFFFFFF.
    return static_cast<uint32_t>(255 - v) << 24 | 0x00FFFFFFu;
}

QCWorker::QCWorker() = default;

QCWorker::~QCWorker() {
    auto found = Registry().find(name);
    // The entry is compared with this worker because a second one of the same name is not
    // registered, and its end must not remove the first.
    if (found != Registry().end() && found->second == this) {
        Registry().erase(found);
    }
}

// "worker3" gives "3", which leads to the item "table3" and its part "soiling_table3". A name
// without the prefix is used whole.
std::string QCWorker::NameSuffix() const {
    return NameStartsWith("worker") ? name.substr(6) : name;
}

QCItem* QCWorker::FindTable() const { return FindItem("table" + NameSuffix()); }

// The parameters, the table and its table and floor soiling parts are required; the first one
// missing refuses the worker. The front soiling, the cleaning part and both upgrade parts may stay
// null, so their users check them. Parameters are found by skin, not by name.
bool QCWorker::BindLevelData() {
    params = FindWorkerParams(skin, this);
    if (params == nullptr) {
        Refuse(*this, "no worker parameters named \"" + skin + "\"");
        return false;
    }
    table = FindTable();
    if (table == nullptr) {
        Refuse(*this, "no table item \"table" + NameSuffix() + "\"");
        return false;
    }
    soilingTable = table->FindPart("soiling_table" + NameSuffix(), 0);
    soilingFloor = table->FindPart("soiling_floor01", 0);
    // The floor part goes by one of two names, and the second is tried only if the first is
    // absent. The front part below works the same way.
    if (soilingFloor == nullptr) {
        soilingFloor = table->FindPart("soiling_floor02", 0);
    }
    soilingFront = table->FindPart("soiling_front01", 0);
    if (soilingFront == nullptr) {
        soilingFront = table->FindPart("soiling_front02", 0);
    }
    cleaning = table->FindPart("cleaning", 0);
    if (soilingTable == nullptr || soilingFloor == nullptr) {
        Refuse(*this, "its table has no soiling parts");
        return false;
    }
    upgradePart1 = FindPart("worker_upgrade_1", 0);
    upgradePart2 = FindPart("worker_upgrade_2", 0);
    return true;
}

void QCWorker::ApplyLevelSettings(const XmlNode& node) {
    QCItem::ApplyLevelSettings(node);
    if (!BindLevelData()) {
        // Refused: never activated, updated or asked by the table.
        table = nullptr;
        active = false;
        return;
    }
    if (GetServices() != nullptr && GetServices()->Sounds()) {
        beginSound = GetServices()->Sounds()->CreateChannel(params->beginSound);
    }
    for (const char* idle : {"idle_green", "idle_red"}) {
        SetIdleAnim(idle, params->idleStopFrame, params->idleRestartMin, params->idleRestartMax);
    }
    if (cleaning != nullptr) {
        cleaning->LoadFrameImages();
        // Hidden until Restore shows it for the cleaning animation.
        cleaning->Show(false);
    }
}

void QCWorker::OnLevelUnload() {
    QCItem::OnLevelUnload();
    beginSound.reset();
    table = nullptr;
    // These parts belong to the table, another item, so the pointers are not kept beyond the
    // level.
    soilingTable = soilingFloor = soilingFront = cleaning = nullptr;
}

void QCWorker::Load(const XmlNode& node) {
    QCItem::Load(node);
    // Emplace leaves an existing entry alone, so the first worker loaded under a name stays the
    // registered one.
    Registry().emplace(name, this);
}

void QCWorker::Unload() {
    QCItem::Unload();
    auto found = Registry().find(name);
    if (found != Registry().end() && found->second == this) {
        Registry().erase(found);
    }
}

void QCWorker::Activate(bool on) {
    // Switching off does nothing here, and a worker without parameters cannot be started.
    if (!on || params == nullptr) {
        return;
    }
    tidinessUpgradeLevel = 0;
    speedUpgradeLevel = 0;
    held.clear();
    hoverFlag = false;
    state = WorkerState::Idle;
    // A level that overrides the parameters sets the starting tidiness; otherwise the worker
    // starts clean at 100.
    tidiness = params->overridden ? params->startTidiness : 100.0f;
    ApplySoiling();
    PlayAnim("idle_green", false);
    Show(true);
    ApplyUpgrade("");
}

void QCWorker::ApplyUpgrade(const std::string&) {
    // Levels are looked up by skin, so workers that share a skin share their upgrades.
    tidinessUpgradeLevel = staff::UpgradeLevel(skin, "tidiness");
    speedUpgradeLevel = staff::UpgradeLevel(skin, "speed");
    if (upgradePart1 != nullptr) {
        upgradePart1->Show(speedUpgradeLevel != 0);
    }
    if (upgradePart2 != nullptr) {
        upgradePart2->Show(tidinessUpgradeLevel != 0);
    }
}

bool QCWorker::IsBusy() const {
    return state == WorkerState::Broken || state == WorkerState::Working;
}

bool QCWorker::IsFreezeActive() const { return cafe::FreezeActive(); }

// True when the product can no longer be added to the held mask, and also when there are no
// parameters to ask.
bool QCWorker::ProductConflicts() const {
    return params == nullptr || !CanCombineProducts(held, params->product);
}

float QCWorker::GetWorkTime() const {
    if (params == nullptr) {
        return 0.0f;
    }
    // The upgrade factor multiplies the time, so a value below 1 speeds the work up: 10 seconds
    // with a factor of 0.8 become 8.
    return speedUpgradeLevel != 0 ? params->workTime * params->upgradeWorkSpeed : params->workTime;
}

// The result is the share of work still left, not the share done: 4 of 10 seconds remaining gives
// 0.4. Outside the working state it is -1, which no share between 0 and 1 can be mistaken for.
float QCWorker::GetWorkProgress() const {
    if (state != WorkerState::Working) {
        return -1.0f;
    }
    // A work time of 0 or less (a missing "work_time", a speed upgrade without its factor) is a
    // work already done: the worker becomes ready on its next update.
    const float workTime = GetWorkTime();
    // The negated comparison also catches a NaN, which a plain test for 0 or less would let
    // through to the division.
    if (!(workTime > 0.0f)) {
        return 0.0f;
    }
    return workCountdown.Remaining() / workTime;
}

void QCWorker::ApplySoiling() {
    const uint32_t color = SoilingColor(tidiness);
    for (QCItemPart* part : {soilingTable, soilingFloor, soilingFront}) {
        if (part != nullptr) {
            part->color = color;
        }
    }
}

// Keeps the tidiness between 0 and 100 and returns the new value, which callers test. A rise goes
// through at any time; a fall is dropped during a freeze or while the tutorial holds it back, and
// then the old value is returned.
float QCWorker::ChangeTidiness(float delta) {
    if (delta > 0.0f) {
        tidiness = std::min(tidiness + delta, 100.0f);
    } else if (!IsFreezeActive() && cafe::TutorialAllows(EVENT_TIDINESS_FALL)) {
        tidiness = std::max(tidiness + delta, 0.0f);
    }
    ApplySoiling();
    return tidiness;
}

// The action depends on both the old and the new state. Asking for the state the worker is already
// in is not idle work: it plays the next animation of that state. The field changes only after the
// switch, so code called from inside still sees the old state.
void QCWorker::SetState(WorkerState kind) {
    if (settingState) {
        return;
    }
    settingState = true;
    const WorkerState from = state;
    switch (kind) {
    case WorkerState::Idle:
        if (from == WorkerState::Idle) {
            PlayAnim("idle_green", false);
        } else if (from == WorkerState::Ready) {
            PlayAnim("ready_green_end", false);
        }
        break;
    case WorkerState::Broken:
        // Counted on entry only, since the repeats that follow each animation would otherwise
        // report the same breakdown again.
        if (from != WorkerState::Broken) {
            staff::ReportBreakdown();
        }
        if (from == WorkerState::Broken) {
            PlayAnim("idle_broken_workplace", false);
        } else if (from == WorkerState::Working) {
            // When this animation ends, the state is set to Broken once more, and the branch above
            // then plays "idle_broken_workplace".
            PlayAnim("switch_idle", false);
            cafe::PlaySound("worker_broke");
            if (beginSound) {
                beginSound->Pause();
            }
        }
        break;
    case WorkerState::Ready:
        if (from == WorkerState::Ready) {
            PlayAnim("ready_green_action", false);
        } else if (from == WorkerState::Working) {
            // The product joins the mask on this one transition, so the repeats in the ready state
            // do not add it twice.
            held = CombineProducts(held, params != nullptr ? params->product : std::string());
            cafe::PlaySound("worker_finish");
            PlayAnim("switch_idle", false);
            cafe::TutorialEvent(EVENT_WORK_FINISHED);
        }
        break;
    case WorkerState::Working:
        if (from == WorkerState::Idle) {
            workCountdown.Start(GetWorkTime());
            if (beginSound) {
                beginSound->Play();
            }
            cafe::TutorialEvent(EVENT_WORK_STARTED);
            if (beginSound) {
                beginSound->Resume();
            }
            PlayAnim("switch_work", false);
        } else if (from == WorkerState::Broken) {
            // The countdown is not started again here. Update has kept its remaining time
            // unchanged during the breakdown, so the work goes on where it stopped.
            if (beginSound) {
                beginSound->Resume();
            }
            PlayAnim("switch_work", false);
        } else if (from == WorkerState::Ready) {
            PlayAnim("ready_green_end", false);
            workCountdown.Start(GetWorkTime());
        } else if (currentAnim == "ready_green_end") {
            PlayAnim("switch_work", false);
        } else {
            PlayAnim(CookingAnimations[RandomInt(0, COOKING_ANIMATION_COUNT - 1)], false);
        }
        break;
    }
    state = kind;
    settingState = false;
}

void QCWorker::Recover() {
    // An idle or ready worker recovers only while the tutorial holds event 2 back; no script does
    // that in play, so in play only washing and the clean bonus raise the tidiness.
    if (cafe::TutorialAllows(EVENT_IDLE_RECOVERY) || tidiness >= 100.0f || params == nullptr) {
        return;
    }
    const float old = tidiness;
    const float now = ChangeTidiness(params->tidinessUp * FrameSeconds);
    const WorkerSettings& settings = GetWorkerSettings();
    // Comparing with exactly 100 works because ChangeTidiness cuts a rise off at that very value.
    bool refresh = now == 100.0f;
    for (float level :
         {settings.tidinessRedLevel, settings.tidinessYellowLevel, settings.tidinessGreenLevel}) {
        // True when this frame's rise passes a level. With a level of 50, going from 49.9 to 50.1
        // counts, while from 50.1 to 50.3 does not, so the animation restarts once per level and
        // not on each frame.
        refresh = refresh || (old <= level && level < now);
    }
    if (refresh) {
        SetState(state);
    }
}

void QCWorker::Update() {
    QCItem::Update();
    if (!visible || params == nullptr) {
        return;
    }
    switch (state) {
    case WorkerState::Idle:
    case WorkerState::Ready:
        Recover();
        break;
    case WorkerState::Broken:
        // The remaining work time does not run down while broken.
        workCountdown.Extend(FrameSeconds);
        break;
    case WorkerState::Working: {
        // Adding the frame's time back cancels its passing, so the work stands still while the
        // tutorial holds the clock.
        if (!cafe::TutorialAllows(EVENT_WORK_CLOCK)) {
            workCountdown.Extend(FrameSeconds);
        }
        // The finished work is checked before the tidiness falls, so a worker whose time runs out
        // on this frame becomes ready and cannot break on it.
        if (!workCountdown.IsRunning()) {
            SetState(WorkerState::Ready);
        } else if (cafe::TutorialAllows(EVENT_TIDINESS_FALL)) {
            // The upgrade scales the loss per second: a fall of 2 with a factor of 0.5 costs 1
            // point per second. Without the upgrade the factor is 1.
            const float factor = tidinessUpgradeLevel != 0 ? params->upgradeTidinessDown : 1.0f;
            if (ChangeTidiness(-params->tidinessDown * FrameSeconds * factor) <= 0.0f) {
                SetState(WorkerState::Broken);
            }
        }
        break;
    }
    }
}

void QCWorker::Restore(float amount) {
    // The tidiness must rise before the state changes back. A worker returned to work at 0 would
    // break again on its next update.
    ChangeTidiness(amount);
    if (cleaning != nullptr) {
        cleaning->Show(true);
        cleaning->PlayAnim("activation", false);
    }
    if (state == WorkerState::Broken) {
        SetState(WorkerState::Working);
    }
}

// Answers the boss's visit, with testOnly asking whether the worker would act. For real it acts
// and returns false.
bool QCWorker::Interact(QCItem* other, bool testOnly, void*) {
    QCBoss* boss = SceneBoss();
    if (other == nullptr || boss == nullptr || other != boss) {
        return false;
    }
    // The decision rests on the boss's hand as it is now, so this must run before the boss's own
    // table step empties the wash item.
    if (boss->secondHand == QCBoss::WASH) {
        if (testOnly) {
            return true;
        }
        Restore(100.0f);
        cafe::PlaySound("worker_clean");
        return false;
    }
    switch (state) {
    case WorkerState::Idle:
        if (testOnly) {
            return true;
        }
        SetState(WorkerState::Working);
        return false;
    case WorkerState::Ready:
        // The same rule the boss applies when it takes the product, so the worker does not go idle
        // over a product the boss has no hand for.
        if (QCBoss::ChooseHand(boss->held, boss->secondHand, held) == BossHand::None) {
            return false;
        }
        if (testOnly) {
            return true;
        }
        // The state is set directly here. When the animation ends, OnAnimFinished asks for Idle
        // again, and that plays "idle_green".
        PlayAnim("ready_green_end", false);
        state = WorkerState::Idle;
        return false;
    case WorkerState::Broken:
    case WorkerState::Working:
        return false;
    }
    return false;
}

void QCWorker::SetHovered(const Dovra::IntPoint& mouse, bool on) {
    QCItem::SetHovered(mouse, on);
    if (hoverFlag != on) {
        if (state == WorkerState::Idle) {
            if (on && currentAnim != "direct_character") {
                PlayAnim("direct_character", false);
                // The animation is given a stop frame so that it can hold while the mouse stays
                // over the worker; directFlag starts at false for the new run.
                SetStopFrame(params != nullptr ? params->directBreakFrame : 0);
                hoverFlag = on;
                directFlag = false;
                return;
            }
            if (!on && currentAnim == "direct_character") {
                // A set flag means a finish notice has already come, so the held animation is let
                // go. Otherwise the mouse left early, and setting the flag makes the next notice
                // return the worker to idle.
                if (directFlag) {
                    PauseAnims(false);
                } else {
                    directFlag = true;
                }
                RemoveIdleAnim("direct_character");
            }
        } else if (state == WorkerState::Ready && on) {
            PlayAnim("ready_green_action", false);
        }
    }
    hoverFlag = on;
}

void QCWorker::OnAnimFinished(QCItemPart* part, const std::string& animation) {
    QCItem::OnAnimFinished(part, animation);
    // One part speaks for the whole worker; if each part's end counted, a single animation would
    // move the cycle on several times.
    if (part == nullptr || part->name != "worker_up") {
        return;
    }
    if (animation == "direct_character" && state == WorkerState::Idle) {
        // The first notice only sets the flag, and a later one goes back to "idle_green". If the
        // mouse has already left, SetHovered has set the flag and the first notice is enough.
        if (!directFlag) {
            directFlag = true;
        } else {
            SetState(WorkerState::Idle);
        }
    } else if (IsCycleAnimation(animation)) {
        SetState(state);
    }
}

bool QCWorker::HasStatus() const { return state != WorkerState::Idle; }

bool QCWorker::GetStatValue(float& value) const {
    if (!active) {
        // The caller's value is left untouched when the answer is false.
        return false;
    }
    value = tidiness;
    return true;
}

bool QCWorker::GetBubbleContent(std::string& content) const {
    switch (state) {
    case WorkerState::Broken:
        content = "broken";
        break;
    case WorkerState::Ready:
        content = params != nullptr ? params->productType : std::string();
        break;
    case WorkerState::Working:
        content = "working";
        break;
    case WorkerState::Idle:
        content.clear();
        break;
    }
    // A ready worker whose product type is empty gets no bubble, just like an idle one.
    return !content.empty();
}

bool QCWorker::GetBubbleStyle(std::string& style) const {
    if (state == WorkerState::Broken) {
        style = "broken";
    } else if (state == WorkerState::Ready || state == WorkerState::Working) {
        style = "worker";
    } else {
        style.clear();
    }
    // True even for an idle worker, whose style is empty; the caller has to look at the text to
    // tell the difference.
    return true;
}

bool QCWorker::GetProduct(std::string& product) const {
    product = params != nullptr ? params->product : std::string();
    return true;
}

StatBands QCWorker::GetStatBands() const {
    const WorkerSettings& settings = GetWorkerSettings();
    // The values are matched by position: green, yellow, then red.
    return StatBands{settings.tidinessGreenLevel, settings.tidinessYellowLevel,
                     settings.tidinessRedLevel};
}

QCWorker* FindWorker(const std::string& name) {
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}

void AddStaminaToWorkers(int kind, float amount) {
    if (kind != 1) {
        return;
    }
    for (auto& [name, worker] : Registry()) {
        // Workers refused by ApplyLevelSettings are inactive and may lack parts, so they are
        // passed over.
        if (!worker->active) {
            continue;
        }
        // Besides raising the tidiness, this plays the cleaning animation and puts a broken worker
        // back to work.
        worker->Restore(amount);
    }
}

std::unique_ptr<QCItem> CreateWorker() { return std::make_unique<QCWorker>(); }
