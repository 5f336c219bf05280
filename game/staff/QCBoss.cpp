/*
 * Moves products between the boss's two hands and the objects it reaches, and keeps its animation,
 * step sound and drawn parts in line with what it carries. A reach comes through Interact, first
 * as a test and then for real; the real call changes the hands, reports to the chain and ends by
 * replaying the animation for the new load. Update turns the start of a walk into the moving
 * state, while OnEvent handles arrival and the end of a wash. AfterUpdate then draws both hands
 * from the current animation name, so the hands and the animation must be settled before it runs.
 * Activate binds the parts and the persons record that the rest relies on.
 */
#include "game/staff/QCBoss.h"

#include "engine/base/EngineHelpers.h"
#include "engine/base/EngineServices.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/media/SoundBank.h"
#include "engine/scene/ZOrderManager.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCClientLinks.h"
#include "game/clients/Products.h"
#include "game/clients/QCClient.h"
#include "game/staff/PersParams.h"
#include "game/staff/QCWorker.h"
#include "game/staff/StaffBoard.h"
#include "game/staff/WorkerParams.h"
#include "platform/win32/DebugOutput.h"

namespace {

constexpr int CHAIN_RESET = 0;
constexpr int CHAIN_ADD = 1;

void Report(const std::string& line) { win32::OutputDebugStringA((line + "\n").c_str()); }

// "super_material" is listed by itself because it does not begin with "material".
bool IsMaterialSource(const QCItem& target) {
    return target.name == "coffeemachine" || target.NameStartsWith("material") ||
           target.name == "super_material";
}

// A four-character mask with no "00" in it.
bool IsFullMask(const std::string& text) {
    return text.size() == 4 && text.find("00") == std::string::npos;
}

// The animation a hand's parts follow: the two-handed names become the name of that hand alone.
std::string HandSuffix(const std::string& animation, int hand) {
    // With "boss_move_full_second" playing, hand 0 follows "boss_move_full" and hand 1
    // "boss_move_second". Other names describe a single load and pass through unchanged.
    if (animation == "boss_idle_full_second") {
        return hand == 0 ? "boss_idle_full" : "boss_idle_second";
    }
    if (animation == "boss_move_full_second") {
        return hand == 0 ? "boss_move_full" : "boss_move_second";
    }
    return animation;
}

// Plays the animation unless the part already plays it, so a carried thing keeps moving.
void PlayOnPart(QCItemPart* part, const std::string& animation) {
    if (part->currentAnim != animation) {
        part->PlayAnim(animation, false);
    }
}

} // namespace

QCBoss::QCBoss() {
    // Without services or sound the channel stays null, which is why each use of it checks first.
    if (GetServices() != nullptr && GetServices()->Sounds()) {
        steps = GetServices()->Sounds()->CreateChannel("boss_steps");
    }
}

QCBoss::~QCBoss() {
    // The pointer is cleared only if it still names this boss, so destroying an old one does not
    // unpublish its successor.
    if (BossInstance == this) {
        BossInstance = nullptr;
    }
}

// The tests run in order of preference: add to the first hand, fill an empty second hand, then
// swap. An empty first hand takes the mask without asking whether the product is wanted; combining
// with a carried product needs both a possible and a wanted result. The worker asks the same
// function before it hands over, so a change here alters both sides.
BossHand QCBoss::ChooseHand(const std::string& first, const std::string& second,
                            const std::string& mask) {
    if (first.empty() ||
        (CanCombineProducts(first, mask) && IsProductWanted(CombineProducts(first, mask)))) {
        return BossHand::First;
    }
    if (second.empty()) {
        return BossHand::Second;
    }
    // A swap pushes the first hand's product into the second hand, and a full product is not moved
    // that way. With "0102" in the first hand the answer here is None; "0100" still contains "00",
    // so the swap stays possible.
    if (!IsFullMask(first) && CanCombineProducts(second, mask) &&
        IsProductWanted(CombineProducts(second, mask))) {
        return BossHand::Swap;
    }
    return BossHand::None;
}

// Any state other than 1 is treated as idle. With both hands empty the idle name is drawn at
// random, so two calls in a row can differ.
std::string QCBoss::HandsAnimation(int forMoveState) const {
    const bool first = !held.empty();
    const bool second = !secondHand.empty();
    if (forMoveState == 1) {
        if (first) {
            return second ? "boss_move_full_second" : "boss_move_full";
        }
        return second ? "boss_move_second" : "boss_move_empty";
    }
    if (first) {
        return second ? "boss_idle_full_second" : "boss_idle_full";
    }
    if (second) {
        return "boss_idle_second";
    }
    return RandomInt(0, 1) == 0 ? "boss_idle_empty1" : "boss_idle_empty2";
}

// Passing the current state again is allowed and useful: Interact does so to replay the animation
// after the hands have changed. Values other than 0 and 1 are stored without any other effect.
void QCBoss::SetMoveState(int newState) {
    if (newState == 1) {
        PlayAnim(HandsAnimation(1), true);
        if (steps) {
            steps->Play();
        }
    } else if (newState == 0) {
        if (orientation != "b") {
            SetOrientation("b", false);
        }
        PlayAnim(HandsAnimation(0), true);
        if (steps) {
            steps->Stop();
        }
    }
    moveState = newState;
}

void QCBoss::Update() {
    QCMoveItem::Update();
    // A pending delayed event, such as the end of a wash, holds the flag back, so the walking
    // animation does not start during the wait. When movement stops only the flag falls here; the
    // idle state is set by the target-reached event.
    if (!HasPendingEvent() && IsMoving() != movingFlag) {
        movingFlag = IsMoving();
        if (movingFlag) {
            SetMoveState(1);
        }
    }
    // The running bonus is tested first, so with the upgrade bought as well the trail uses 600 and
    // not 500.
    if (staff::SpeedBonusRunning()) {
        SetTrail(true, 600.0f, 0.01f);
    } else if (staff::UpgradeLevel("boss", "speed") != 0) {
        SetTrail(true, 500.0f, 0.01f);
    } else {
        SetTrail(false, 0.0f, 0.0f);
    }
}

void QCBoss::OnEvent(int code) {
    if (code == EVENT_TARGET_REACHED) {
        SetMoveState(0);
    } else if (code == EVENT_WASH_DONE) {
        // With the flag lowered, a boss that is already on its way differs from it at the next
        // Update, which then starts the walking animation and the steps.
        movingFlag = false;
    }
}

// With a base speed of 200 and a speed bonus of 1.5, the upgraded boss walks at 300. Without a
// record the base speed stands.
float QCBoss::GetMoveSpeed() const {
    const float speed = QCMoveItem::GetMoveSpeed();
    if (pers != nullptr && staff::UpgradeLevel("boss", "speed") != 0) {
        return speed * pers->speedBonus;
    }
    return speed;
}

void QCBoss::BindPersonDef() {
    // Cleared first, so that a binding which finds fewer parts does not keep a pointer from an
    // earlier one.
    for (QCItemPart*& part : heldParts) part = nullptr;
    bodyPart = nullptr;
    QCMoveItem::BindPersonDef();
    int slot = 0;
    for (auto& part : parts) {
        // The order found here fixes the meaning of each slot: AfterUpdate passes 0 and 1 for the
        // first hand, 2 and 3 for the second. A fifth part of that name is ignored.
        if (part->name == "held_items" && slot < HELD_PART_COUNT) {
            heldParts[slot++] = part.get();
            part->LoadFrameImages();
            part->Show(false);
        } else if (part->name == "boss" && bodyPart == nullptr) {
            bodyPart = part.get();
        }
    }
    if (slot < HELD_PART_COUNT || bodyPart == nullptr) {
        Report("boss \"" + name + "\": needs four \"held_items\" parts and a \"boss\" part; " +
               "carried things are not drawn");
    }
    pers = FindPersParams(name);
    if (pers == nullptr) {
        Report("boss \"" + name + "\": no persons parameters of that name");
    }
}

void QCBoss::DrawHand(const std::string& text, QCItemPart* plate, QCItemPart* product, int hand) {
    if (text.empty()) {
        plate->Show(false);
        product->Show(false);
        return;
    }
    // The part's animation name is the product text joined to the hand's body animation. Carrying
    // "0100" in hand 1 during "boss_move_full_second" plays "0000boss_move_second" on the plate
    // and "0100boss_move_second" on the product.
    const std::string suffix = HandSuffix(currentAnim, hand);
    plate->Show(true);
    plate->SetSkin("");
    plate->SetOrientation(orientation, false);
    PlayOnPart(plate, "0000" + suffix);
    product->SetSkin("");
    product->SetOrientation(orientation, false);
    product->Show(true);
    PlayOnPart(product, text + suffix);
    // The wash item is drawn without a plate, so the plate shown above is hidden again.
    if (text == WASH) {
        plate->Show(false);
    }
}

void QCBoss::AfterUpdate() {
    // A single missing part skips the drawing of both hands, because DrawHand uses its part
    // pointers unchecked.
    for (QCItemPart* part : heldParts) {
        if (part == nullptr) {
            return;
        }
    }
    DrawHand(held, heldParts[0], heldParts[1], 0);
    DrawHand(secondHand, heldParts[2], heldParts[3], 1);
    if (bodyPart != nullptr && ZOrderManagerInstance != nullptr) {
        for (QCItemPart* part : heldParts) ZOrderManagerInstance->AttachInFront(bodyPart, part);
    }
    if (GameBoardInstance != nullptr) {
        GameBoardInstance->zOrderDirty = true;
    }
}

void QCBoss::Activate(bool on) {
    if (!on) {
        if (steps) {
            steps->Stop();
        }
        QCMoveItem::Activate(false);
        return;
    }
    Show(true);
    // Binding must come before the idle settings below, since it looks up the record they are read
    // from.
    BindPersonDef();
    movingFlag = false;
    const PersParams none;
    // Without a persons record the defaults apply, so the stop frame and both restart times are 0.
    const PersParams& record = pers != nullptr ? *pers : none;
    for (const char* idle : {"boss_idle_empty1", "boss_idle_empty2", "boss_idle_full",
                             "boss_idle_second", "boss_idle_full_second"}) {
        SetIdleAnim(idle, record.idleStopFrame, record.idleRestartMin, record.idleRestartMax);
    }
    held.clear();
    RefreshAnim("");
    SetMoveState(0);
    QCMoveItem::Activate(true);
}

void QCBoss::OnLevelUnload() {
    QCMoveItem::OnLevelUnload();
    held.clear();
}

void QCBoss::PlayRandomVariant(const std::string& animation) {
    // A copy: the name may be the item's own idle name, which the parts' calls can change.
    const std::string copy = animation;
    QCItem::PlayRandomVariant(copy);
}

bool QCBoss::ReachMaterial(QCItem* target, bool testOnly) {
    // This check stands before the test answer, so a refused test already resets the chain.
    if (!held.empty() && !secondHand.empty()) {
        staff::ChainEvent(CHAIN_RESET, target);
        return false;
    }
    if (testOnly) {
        return true;
    }
    if (held.empty()) {
        held = target->held;
    } else {
        secondHand = target->held;
    }
    staff::ChainEvent(CHAIN_ADD, target);
    cafe::PlaySound("boss_take_item");
    return false;
}

bool QCBoss::ReachTrash(QCItem* target, bool testOnly) {
    // The second hand is emptied first; the first hand is thrown away only when the second holds
    // nothing, so one visit removes one item.
    std::string* hand = !secondHand.empty() ? &secondHand : (!held.empty() ? &held : nullptr);
    if (hand == nullptr) {
        return false;
    }
    if (testOnly) {
        return true;
    }
    hand->clear();
    staff::ChainEvent(CHAIN_RESET, target);
    cafe::PlaySound("make_trash");
    return false;
}

// The test stores the worker's state in remembered, and the real call reads it back. By then the
// worker's own reach may have turned Broken into Working, so its current state no longer tells
// whether a breakdown was cleaned.
bool QCBoss::ReachTable(QCItem* target, bool testOnly, int* remembered) {
    auto* worker = dynamic_cast<QCWorker*>(PlaceOwnerOf(target));
    if (worker == nullptr || !worker->active || worker->params == nullptr) {
        return false;
    }
    if (secondHand == WASH) {
        if (testOnly) {
            if (remembered != nullptr) {
                *remembered = static_cast<int>(worker->state);
            }
            return true;
        }
        if (remembered != nullptr && *remembered == static_cast<int>(WorkerState::Broken)) {
            PostDelayedEvent(pers != nullptr ? pers->washTime : 0.0f, EVENT_WASH_DONE);
        }
        staff::ChainEvent(CHAIN_RESET, worker);
        secondHand.clear();
        return false;
    }
    // While the worker's mask can still take its own product there is nothing to collect. The
    // visit then counts as starting the work, and the mask becomes "0000", to which the finished
    // product is added later.
    if (CanCombineProducts(worker->held, worker->params->product)) {
        if (testOnly) {
            return true;
        }
        staff::ChainEvent(CHAIN_ADD, worker);
        worker->held = "0000";
        return false;
    }
    if (testOnly) {
        return true;
    }
    // Both texts are copied because the cases overwrite the hands. In a swap with A in the first
    // hand and B in the second, the first becomes B combined with the mask, and A survives only in
    // oldFirst until it is stored in the second.
    const std::string mask = worker->held;
    const std::string oldFirst = held;
    switch (ChooseHand(held, secondHand, mask)) {
    case BossHand::First:
        held = CombineProducts(held, mask);
        break;
    case BossHand::Second:
        secondHand = mask;
        break;
    case BossHand::Swap:
        held = CombineProducts(secondHand, mask);
        secondHand = oldFirst;
        break;
    case BossHand::None:
        staff::ChainEvent(CHAIN_RESET, worker);
        return false;
    }
    worker->held.clear();
    staff::ChainEvent(CHAIN_ADD, worker);
    cafe::PlaySound("boss_take_item");
    return false;
}

bool QCBoss::ReachClientPlace(QCItem* target, bool testOnly) {
    auto* client = dynamic_cast<QCClient*>(PlaceOwnerOf(target));
    if (client == nullptr) {
        return false;
    }
    if (!client->visible) {
        staff::ChainEvent(CHAIN_RESET, client);
        return false;
    }
    // A client holding nothing accepts the visit whatever the boss carries; one with a held text
    // must want something from the two hands.
    if (!client->held.empty() && !client->WantsProduct(held, secondHand)) {
        return false;
    }
    if (testOnly) {
        return true;
    }
    staff::ChainEvent(CHAIN_ADD, client);
    return false;
}

// In a test, true means the boss would act on the target and nothing is taken yet. A real call
// returns false even after acting. The context is an int shared by both calls, or null, and only
// the table step uses it.
bool QCBoss::Interact(QCItem* target, bool testOnly, void* context) {
    if (target == nullptr) {
        return false;
    }
    int* remembered = static_cast<int*>(context);
    bool answer = false;
    if (IsMaterialSource(*target)) {
        // A take answers the test; for real (or with both hands full) the wash stand's step
        // follows, which no material source matches, so the call ends.
        answer = ReachMaterial(target, testOnly);
    } else if (target->name == "wash_stand") {
        if (testOnly) {
            return true;
        }
        staff::ChainEvent(CHAIN_RESET, target);
        // A full second hand keeps its product: the visit still resets the chain, but no wash item
        // is taken.
        if (secondHand.empty()) {
            secondHand = target->held;
            cafe::PlaySound("boss_take_item");
        }
    } else if (target->NameStartsWith("trash_bin")) {
        answer = ReachTrash(target, testOnly);
    } else if (target->NameStartsWith("tray")) {
        // The tray's own reach acts.
    } else if (target->NameStartsWith("table")) {
        answer = ReachTable(target, testOnly, remembered);
    } else if (target->NameStartsWith("client_place") ||
               target->NameStartsWith("client_sit_place")) {
        answer = ReachClientPlace(target, testOnly);
    }
    if (answer) {
        return true;
    }
    // The hands may have changed, so the current state is applied again to pick the matching
    // animation.
    SetMoveState(moveState);
    return false;
}

std::unique_ptr<QCItem> CreateBoss() { return std::make_unique<QCBoss>(); }

void PublishBoss(QCItem* item) { BossInstance = item; }

// The cast gives null both when no boss is published and when the published item is of another
// class.
QCBoss* SceneBoss() { return dynamic_cast<QCBoss*>(BossInstance); }
