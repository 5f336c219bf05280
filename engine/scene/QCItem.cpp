/*
 * Runs one scene object built from parts and an optional effect. Load reads the object and makes
 * its parts, ApplyLevelSettings sets skin, first animation and the active flag, and Update then
 * advances the effect, the parts, the idle restart and the delayed event. Animation calls go down
 * to the parts by short name, and a finished animation comes back through OnAnimFinished, which
 * arms the next idle restart. The effects work on live fields through the addresses in partParams,
 * so an item and its parts must stay where they were created.
 */
#include "engine/scene/QCItem.h"

#include <algorithm>

#include "engine/base/EngineHelpers.h"
#include "engine/effects/GameClock.h"
#include "engine/effects/QCEffect.h"
#include "engine/scene/SceneXml.h"
#include "engine/scene/ZOrderManager.h"

namespace {

// A function-local static, so the lookup can be set before this file's other statics would have
// been initialised.
PlaceOwnerLookup& PlaceOwnerLookupSlot() {
    static PlaceOwnerLookup lookup = nullptr;
    return lookup;
}

} // namespace

void SetPlaceOwnerLookup(PlaceOwnerLookup lookup) { PlaceOwnerLookupSlot() = lookup; }

QCItem* PlaceOwnerOf(const QCItem* place) {
    PlaceOwnerLookup lookup = PlaceOwnerLookupSlot();
    return lookup != nullptr ? lookup(place) : nullptr;
}

// The table keeps the address of the flag, not its value, so later changes of `active` are seen
// through it. The deleted copy operations keep that address tied to this object.
QCItem::QCItem() { partParams.activeFlag = &active; }

// Defined here because the header only declares QCEffect, and deleting it through unique_ptr needs
// the full type.
QCItem::~QCItem() = default;

// Hover is dropped on showing as well as on hiding, so an item that reappears is not drawn
// highlighted until SetHovered is called again.
void QCItem::SetVisible(bool value) {
    visible = value;
    hovered = false;
}

// Switching off does nothing in the base class: the item keeps its visibility and animation.
void QCItem::Activate(bool on) {
    if (on) {
        Show(true);
    }
}

void QCItem::OnEvent(int) {}

void QCItem::OnAnimFinished(QCItemPart*, const std::string& animation) {
    if (const IdleAnimEntry* entry = FindIdleEntry(animation)) {
        ArmIdle(*entry);
    }
}

void QCItem::SetHovered(const Dovra::IntPoint&, bool on) { hovered = on; }

void QCItem::ApplyLevelSettings(const XmlNode& node) {
    const std::string newSkin = SceneAttrText(node, u"skin");
    const std::string anim = SceneAttrText(node, u"anim");
    SetSkin(newSkin, true);
    // Every part takes the skin and the orientation and loads its frame images; nothing plays.
    RefreshAnim("");
    // The refresh above has just given the parts their orientation, so it is not passed again. An
    // empty "anim" leaves the item without a newly started animation.
    if (!anim.empty()) {
        PlayAnim(anim, false);
    }
    bool stop = false;
    if (XmlGetAttrBool(node, u"stop", stop) && stop) {
        SetVisible(false);
        active = false;
    } else {
        // Only the active flag is set here. Showing the item is left to Activate(true), which goes
        // through Show and so through the effect.
        active = true;
    }
}

void QCItem::OnLevelUnload() {
    for (auto& part : parts) part->ReleaseFrameImages();
}

void QCItem::Load(const XmlNode& node) {
    name = SceneAttrText(node, u"name");
    // Without the attribute the orientation keeps its earlier value; an attribute that is present
    // but empty clears it.
    if (XmlGetAttributeNode(node, u"orient")) {
        orientation = SceneAttrText(node, u"orient");
    }
    posX = SceneAttrInt(node, u"pos_x");
    posY = SceneAttrInt(node, u"pos_y");
    offsX = SceneAttrInt(node, u"offs_x");
    offsY = SceneAttrInt(node, u"offs_y");

    effect.reset();
    const std::string effectName = SceneAttrText(node, u"effect");
    if (!effectName.empty()) {
        effect = CreateEffect(effectName);
        if (effect) {
            // The effect receives the address of a table that may still be empty. The constructor
            // of each part made below adds its block to that same table through AddPartParams.
            effect->SetParam(EffectParamId::PartTable, &partParams);
            effect->SetParam(EffectParamId::VisibleFlag, &visible);
            effect->SetOwner(this);
        }
    }

    XmlNodeList partNodes = node.selectNodes(u"part");
    for (long i = 0; i < partNodes.length(); ++i) {
        auto part = std::make_unique<QCItemPart>(this);
        part->Load(partNodes.item(i));
        parts.push_back(std::move(part));
    }
}

void QCItem::Unload() {
    parts.clear();
    effect.reset();
}

void QCItem::Update() {
    // The effect runs even while the item is hidden or inactive, because after "onshow" it may be
    // the one that makes the item visible.
    if (effect) {
        effect->Update(FrameSeconds);
    }
    if (!active || !visible) {
        return;
    }
    for (auto& part : parts) part->Update();
    if (idleArmed) {
        UpdateIdle();
    }
    if (eventTimer > 0.0f) {
        eventTimer -= FrameSeconds;
        if (eventTimer <= 0.0f) {
            // The timer is cleared before the hook runs, so OnEvent can post a new event without
            // having it wiped. With a delay of 0.05 and frames of 0.02 seconds the timer goes
            // 0.03, 0.01, then below 0, and the event falls due in the third frame.
            eventTimer = 0.0f;
            OnEvent(eventCode);
        }
    }
}

bool QCItem::Interact(QCItem* other, bool testOnly, void* context) {
    QCItem* person = PlaceOwnerOf(this);
    return person != nullptr && person->Interact(other, testOnly, context);
}

void QCItem::PlayRandomVariant(const std::string& animation) {
    for (auto& part : parts) part->PlayRandomVariant(animation);
}

void QCItem::ApplyUpgrade(const std::string& newSkin) {
    SetSkin(newSkin, true);
    // With no current animation this still loads the images of the new skin, but nothing starts.
    RefreshAnim(currentAnim);
}

// There is one slot: a new event replaces a waiting one. A delay of 0 cancels it, since Update
// counts down only timers above 0.
void QCItem::PostDelayedEvent(float delay, int code) {
    eventTimer = delay;
    eventCode = code;
}

void QCItem::AddPartParams(const PartEffectParams& block) {
    if (partParams.count < ItemPartParamTable::MAX_BLOCKS) {
        partParams.blocks[partParams.count++] = block;
    }
}

Dovra::IntPoint QCItem::GetScreenPos(const Dovra::IntPoint& offset) const {
    return Dovra::IntPoint(posX + offsX + offset.x, posY + offsY + offset.y);
}

bool QCItem::NameStartsWith(const std::string& prefix) const {
    // A name shorter than the prefix compares as unequal, and an empty prefix matches every name.
    return name.compare(0, prefix.size(), prefix) == 0;
}

QCItemPart* QCItem::FindPart(const std::string& partName, int index) const {
    for (const auto& part : parts) {
        // The index goes down only on a name match, because && skips the decrement otherwise. For
        // parts "a", "b", "a" and index 1, the first "a" lowers it to 0, "b" leaves it, and the
        // second "a" is returned.
        if (part->name == partName && index-- == 0) {
            return part.get();
        }
    }
    return nullptr;
}

void QCItem::SetStopFrame(int frame) {
    for (auto& part : parts) part->SetStopFrame(frame);
}

void QCItem::PauseAnims(bool pause) {
    for (auto& part : parts) {
        if (pause) {
            part->PauseAnim();
        } else {
            part->ResumeAnim();
        }
    }
}

void QCItem::SendEvent(const std::string& event) {
    if (effect) {
        effect->SendEvent(event);
    }
    for (auto& part : parts) part->SendEvent(event);
}

void QCItem::Show(bool show) {
    if (effect && effect->SendEvent(show ? "onshow" : "onhide")) {
        // The effect's functions show or hide the item and its parts in their own time.
        return;
    }
    SetVisible(show);
    for (auto& part : parts) part->Show(show);
}

// The item keeps the name as given, while a part may exchange it for another. Without toParts the
// parts learn of it at the next RefreshAnim.
void QCItem::SetSkin(const std::string& newSkin, bool toParts) {
    if (toParts) {
        for (auto& part : parts) part->SetSkin(newSkin);
    }
    skin = newSkin;
}

void QCItem::SetOrientation(const std::string& newOrientation, bool toParts) {
    orientation = newOrientation;
    if (toParts) {
        for (auto& part : parts) part->SetOrientation(newOrientation, true);
    }
}

void QCItem::PlayAnim(const std::string& animation, bool updateOrientation) {
    for (auto& part : parts) {
        if (updateOrientation) {
            part->SetOrientation(orientation, false);
        }
        // Runs for each part that starts the animation, so with an idle entry the wait is drawn
        // again each time and the last draw stands. If no part starts it, the current animation
        // and the idle state remain as they were.
        if (part->PlayAnim(animation, false)) {
            currentAnim = animation;
            idleArmed = false;
            StartIdleEntry(animation);
        }
    }
}

bool QCItem::RefreshAnim(const std::string& animation, float* longest) {
    if (longest != nullptr) {
        *longest = -1.0f;
    }
    bool found = false;
    for (auto& part : parts) {
        // Skin and orientation must be set first: the part builds from them both the names of the
        // images to load and the name of the animation to play.
        part->SetSkin(skin);
        part->SetOrientation(orientation, false);
        part->LoadFrameImages();
        const bool ok = part->PlayAnim(animation, false);
        // A part without a player counts as 0 seconds; an item without parts leaves the -1.
        if (longest != nullptr) {
            *longest = std::max(*longest, part->GetAnimLength());
        }
        // The result is taken into `ok` before this line, so that an earlier success cannot
        // short-circuit the play call of a later part.
        found = found || ok;
    }
    if (found) {
        currentAnim = animation;
        idleArmed = false;
        StartIdleEntry(animation);
    }
    return found;
}

void QCItem::SetIdleAnim(const std::string& animation, int stopFrame, float restartMin,
                         float restartMax) {
    // Keeps one entry per animation name, which FindIdleEntry relies on by returning the first
    // match. New values do not alter a wait that is already running.
    for (IdleAnimEntry& entry : idleAnims) {
        if (entry.name == animation) {
            entry.stopFrame = stopFrame;
            entry.restartMin = restartMin;
            entry.restartMax = restartMax;
            return;
        }
    }
    idleAnims.push_back(IdleAnimEntry{animation, stopFrame, restartMin, restartMax});
}

void QCItem::RemoveIdleAnim(const std::string& animation) {
    std::erase_if(idleAnims, [&](const IdleAnimEntry& entry) { return entry.name == animation; });
    for (auto& part : parts) part->ClearStopFrameOf(animation);
    idleArmed = true;
}

// The pointer leads into the idleAnims vector and is good only until SetIdleAnim or RemoveIdleAnim
// changes that vector.
const IdleAnimEntry* QCItem::FindIdleEntry(const std::string& animation) const {
    for (const IdleAnimEntry& entry : idleAnims) {
        if (entry.name == animation) {
            return &entry;
        }
    }
    return nullptr;
}

// Draws a fresh wait. It happens when an animation with an entry starts and again when it
// finishes, so the later draw replaces what was left of the first.
void QCItem::ArmIdle(const IdleAnimEntry& entry) {
    idleArmed = true;
    idleTimer = RandomFloat(entry.restartMin, entry.restartMax);
    idleAnim = entry.name;
}

void QCItem::StartIdleEntry(const std::string& animation) {
    if (const IdleAnimEntry* entry = FindIdleEntry(animation)) {
        ArmIdle(*entry);
        for (auto& part : parts) part->SetStopFrame(entry->stopFrame);
    }
}

void QCItem::UpdateIdle() {
    idleTimer -= FrameSeconds;
    // A timer at exactly 0 still waits one more frame.
    if (idleTimer >= 0.0f) {
        return;
    }
    const IdleAnimEntry* entry = FindIdleEntry(idleAnim);
    if (entry == nullptr) {
        return;
    }
    // Copied out because PlayRandomVariant is virtual, and an override that changed the idle list
    // would leave `entry` dangling.
    const int stopFrame = entry->stopFrame;
    PlayRandomVariant(idleAnim);
    SetStopFrame(stopFrame);
    // Resuming comes last, so the parts move on with the stop frame for the new round already set.
    PauseAnims(false);
    // Disarmed until OnAnimFinished arms it again; otherwise the timer, now below 0, would start a
    // new variant in every frame.
    idleArmed = false;
}

void QCItem::RegisterPartsZOrder() {
    ZOrderManager* manager = ZOrderManagerInstance;
    if (manager == nullptr) {
        return;
    }
    for (auto& part : parts) {
        if (part->name == "held_items") {
            continue;
        }
        // Overlay parts go to a list call of their own and do not pass on whether the item can
        // move.
        if (part->zover) {
            manager->AddOverlayPart(part.get());
        } else {
            manager->AddPart(part.get(), IsMovable());
        }
    }
}

void QCItem::SetMessageEnabled(const std::string& event, bool enabled) {
    if (effect) {
        effect->SetMessageEnabled(event, enabled);
    }
    for (auto& part : parts) part->SetMessageEnabled(event, enabled);
}

bool QCItem::IsMessageEnabled(const std::string& event) const {
    // Every effect that has the message has it enabled.
    if (effect && effect->HasMessage(event) && !effect->IsMessageEnabled(event)) {
        return false;
    }
    for (const auto& part : parts) {
        // A part without the message has no say. HasMessage is asked first because a part without
        // an effect reports the message as not enabled. When nothing has the message the result is
        // true, so use HasMessage to tell the cases apart.
        if (part->HasMessage(event) && !part->IsMessageEnabled(event)) {
            return false;
        }
    }
    return true;
}

bool QCItem::HasMessage(const std::string& event) const {
    if (effect && effect->HasMessage(event)) {
        return true;
    }
    return std::any_of(parts.begin(), parts.end(),
                       [&](const auto& part) { return part->HasMessage(event); });
}
