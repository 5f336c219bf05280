#pragma once
// A scene item: one object of a level's scene (a table, a client place, the boss, a decoration)
// with a name, a position, an optional effect and its visual parts. The base of every scene
// object of the engine and the game; they override its hooks.
//
// Rules kept here:
// - Load reads "name", "orient", "pos_x", "pos_y", "offs_x", "offs_y", "effect" and one part per
//   child "part" (a second load adds parts). Level settings read "skin", "anim" and "stop".
// - Update (active items only, once per play frame): the effect by FrameSeconds; then, while the
//   item is active and visible, every part, the idle restart and the delayed event.
// - Idle restart: an item whose current animation has an idle entry plays it up to the entry's
//   stop frame, holds there, waits a random time between the entry's restart bounds (RandomFloat),
//   then plays a random variant of it from where it held, and so on.
// - A delayed event falls due in the frame in which its timer reaches 0 or below; OnEvent gets its
//   code once.
// - Show goes through the effect first ("onshow" / "onhide"); without that message the item and
//   its parts set their visible flags.
// - The item owns its parts and its effect. Loaded on the level-loading thread, used on the main
//   thread.

#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/effects/QCIEffect.h"
#include "engine/scene/QCItemPart.h"
#include "framework/base/IntPoint.h"

class QCEffect;

// What an upgrade bought between days changes on an item: its skin.
class QCIUpgrade {
public:
    virtual void ApplyUpgrade(const std::string& skin) = 0;

protected:
    ~QCIUpgrade() = default;
};

struct IdleAnimEntry {
    std::string name;
    int stopFrame = 0;
    float restartMin = 0.0f;
    float restartMax = 0.0f;
};

class QCItem : public QCIEffect, public QCIUpgrade {
public:
    // The code OnEvent receives when a walker reached its target.
    static constexpr int EVENT_TARGET_REACHED = 3;

    QCItem();
    virtual ~QCItem();
    QCItem(const QCItem&) = delete;
    QCItem& operator=(const QCItem&) = delete;

    // QCIEffect: an item takes only visibility and offsets.
    void SetAlpha(float) override {}
    void SetScale(float) override {}
    void SetVisible(bool value) override;
    void SetScalePointX(int) override {}
    void SetScalePointY(int) override {}
    void SetOffsetX(int x) override { offsX = x; }
    void SetOffsetY(int y) override { offsY = y; }

    // Hooks.
    virtual void Activate(bool on);
    virtual bool IsMovable() const { return false; }
    virtual void OnEvent(int code);
    virtual void OnAnimFinished(QCItemPart* part, const std::string& animation);
    virtual bool IsMoving() const { return false; }
    virtual bool IsBusy() const { return false; }
    virtual void SetHovered(const Dovra::IntPoint& mouse, bool on);
    virtual bool IsHovered() const { return hovered; }
    virtual void ApplyLevelSettings(const XmlNode& node);
    virtual void OnLevelUnload();
    virtual void Load(const XmlNode& node);
    virtual void Unload();
    virtual void Update();
    // Asks the person linked to this place (PlaceOwnerOf); false without one.
    virtual bool Interact(QCItem* other, bool testOnly, void* context);
    virtual void PlayRandomVariant(const std::string& animation);
    // QCIUpgrade: SetSkin to the parts, then the current animation again.
    void ApplyUpgrade(const std::string& skin) override;

    bool HasPendingEvent() const { return eventTimer != 0.0f; }
    void PostDelayedEvent(float delay, int code);
    // Copies the block while fewer than 16 are stored; further blocks are dropped.
    void AddPartParams(const PartEffectParams& block);
    // Position + offset + the given offset.
    Dovra::IntPoint GetScreenPos(const Dovra::IntPoint& offset) const;
    bool NameStartsWith(const std::string& prefix) const;
    // The index-th part (from 0) of exactly that name, or null.
    QCItemPart* FindPart(const std::string& partName, int index) const;
    void SetStopFrame(int frame);
    void PauseAnims(bool pause);
    void SendEvent(const std::string& event);
    void Show(bool show);
    void SetSkin(const std::string& newSkin, bool toParts);
    void SetOrientation(const std::string& newOrientation, bool toParts);
    void PlayAnim(const std::string& animation, bool updateOrientation);
    // Plays the animation on every part with the item's skin and orientation (loading their frame
    // images); `longest` (when given) gets the longest part animation in seconds, -1 when none.
    bool RefreshAnim(const std::string& animation, float* longest = nullptr);
    void SetIdleAnim(const std::string& animation, int stopFrame, float restartMin,
                     float restartMax);
    void RemoveIdleAnim(const std::string& animation);
    void StartIdleEntry(const std::string& animation);
    void UpdateIdle();
    // Registers the parts with ZOrderManagerInstance ("held_items" parts are left out).
    void RegisterPartsZOrder();
    void SetMessageEnabled(const std::string& event, bool enabled);
    bool IsMessageEnabled(const std::string& event) const;
    bool HasMessage(const std::string& event) const;

    QCEffect* Effect() const { return effect.get(); }

    // The item's state; the game reads and writes it.
    std::string name;
    std::string held;
    bool visible = false;
    bool active = false;
    bool hovered = false;
    std::string skin;
    std::string orientation;
    std::string currentAnim;
    std::vector<std::unique_ptr<QCItemPart>> parts;
    std::vector<IdleAnimEntry> idleAnims;
    std::string idleAnim;
    bool idleArmed = false;
    float idleTimer = 0.0f;
    std::unique_ptr<QCEffect> effect;
    ItemPartParamTable partParams;
    int posX = 0;
    int posY = 0;
    int offsX = 0;
    int offsY = 0;
    float eventTimer = 0.0f;
    int eventCode = 0;

private:
    const IdleAnimEntry* FindIdleEntry(const std::string& animation) const;
    void ArmIdle(const IdleAnimEntry& entry);
};

// The person linked to a place (a worker to its table, a client to its place): the game supplies
// the lookup; without one no item has a person.
using PlaceOwnerLookup = QCItem* (*)(const QCItem* place);
void SetPlaceOwnerLookup(PlaceOwnerLookup lookup);
QCItem* PlaceOwnerOf(const QCItem* place);
