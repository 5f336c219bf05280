#pragma once
// A client of the café: a scene item that waits at its place with a patience from 0 to 100 that
// falls while it waits, a wish (the product mask of its current order, kept in the item's `held`),
// the further orders of the level event that brought it, and a small state machine. The standing
// and the seated kinds (game/clients/QCClientStand.h, game/clients/QCClientSit.h) derive from it;
// the shared registries and spawning are in game/clients/QCClientRegistry.h.
//
// Rules kept here:
// - States (ClientState): 0 away (hidden, parked in its kind's idle list), 1 waiting for its wish,
//   2 thinking (standing) or eating (seated), 3 served and moving on to a table (standing).
//   SetState is the only way the state changes; a SetState reached while one runs is ignored
//   (one flag for the base, one for each kind).
// - Patience stays within 0 and 100; below 0 it becomes 0 and the client is no longer
//   satisfied: on its next frame it pays the loss once and leaves. While the tutorial holds back
//   event 1 it does not fall; while the freeze bonus runs only rises apply and the scandal lock
//   is extended by the frame.
// - Payment by band: above the green level the green money, above the yellow level the yellow
//   money, else the red money; the bonus patience is added after a payment.
// - A scandal breaks out when the patience is at or below the type's scandal level and the
//   scandal lock does not run: every present client with a status loses "scandal_effect" (the
//   scandalous one too) and the lock starts again. The lock also starts at arrival.
// - A client leaves the café (PresentClientSet) when it becomes invisible while active, and is
//   parked at the end of its idle list then (never twice).
// - A client whose level has no place item for it is never parked, so never called; the
//   debugger log says so.
// - The kept level event holds one reference, released when the client leaves, is deactivated
//   or is destroyed.
// - Main thread only (the play board's update).

#include <cstddef>
#include <string>

#include "engine/effects/GameClock.h"
#include "engine/scene/QCItem.h"
#include "game/cafe/QIStatSrc.h"

class LevelEvent;
struct ClientParams;

enum class ClientState : unsigned { Away = 0, Waiting = 1, Busy = 2, MovingOn = 3 };

// What TakeNextOrder finds.
enum class NextOrder : int { None = 0, Product = 1, Sit = 2 };

class QCClient : public QCItem, public QIStatSrc {
public:
    QCClient();
    ~QCClient() override;

    // QCItem
    void SetVisible(bool value) override;
    void Activate(bool on) override;
    void OnAnimFinished(QCItemPart* part, const std::string& animation) override;
    bool IsBusy() const override { return state == ClientState::Busy; }
    bool IsMoving() const override { return false; }
    void SetHovered(const Dovra::IntPoint& mouse, bool on) override;
    void ApplyLevelSettings(const XmlNode& node) override;
    void OnLevelUnload() override;
    void Load(const XmlNode& node) override;
    void Unload() override;
    void Update() override;
    // The boss reaching the client's place: takes the order or serves the wish.
    bool Interact(QCItem* walker, bool testOnly, void* context) override;

    // The kind's own step of the change (ChangeKindState), then the step both kinds share; a
    // step reached again while it runs (for any client of that kind) is ignored.
    void SetState(ClientState kind);
    virtual void EnterCafe();
    virtual void LeaveCafe();
    virtual QCItem* GetPlace() const = 0;
    virtual bool IsUnderCursor() const { return IsHovered(); }
    // The wish equals first, or first is "super", or the wish equals second, or second is
    // "super".
    virtual bool WantsProduct(const std::string& first, const std::string& second) const;

    // QIStatSrc
    bool HasStatus() const override { return state != ClientState::Away; }
    bool GetStatValue(float& value) const override;
    bool GetProduct(std::string&) const override { return false; }
    StatBands GetStatBands() const override;

    // The new patience.
    float ChangePatience(float delta);
    void Pay();
    // The order at the cursor; unless peeking a product order becomes the wish and the cursor
    // moves on.
    NextOrder TakeNextOrder(bool peek);
    // What a served client does next (peeks at the next order).
    virtual NextOrder PeekNextOrder() { return TakeNextOrder(true); }
    bool HasSitOrderAhead() const;
    // The item named prefix + the part of this client's name after ownPrefix.
    QCItem* FindLinkedItem(const std::string& prefix, const std::string& ownPrefix) const;
    // Holds the event (one reference) with the cursor at `cursor`; a held one is released first.
    void KeepEvent(LevelEvent* event, size_t cursor);
    void ReleaseEvent();
    bool IsInCafe() const { return inCafe; }

    ClientState state = ClientState::Away;
    ClientParams* params = nullptr;
    LevelEvent* keptEvent = nullptr;
    size_t orderCursor = 0;
    QCItem* place = nullptr;
    QCItemPart* moneyPart = nullptr;
    bool satisfied = true;
    float patience = 100.0f;
    // Decision time (standing) or eating time (seated).
    Countdown actionCountdown;
    // While it runs no new scandal can break out.
    Countdown scandalCountdown;
    // While it runs the bubble shows "scandal".
    Countdown scandalBubbleCountdown;

protected:
    // The kind's step of SetState, run before the shared one while `state` is still the old one.
    virtual void ChangeKindState(ClientState kind) = 0;
    // The guard of the kind's step: one flag for every client of the kind.
    virtual bool& KindStateRunning() = 0;
    // Takes the client off its kind's idle list (activation off, entering the café).
    virtual void LeaveIdleList() = 0;
    // The end of a visit: no wish, hidden (so it leaves the café), no parameters, its event
    // released.
    void EndVisit();
    // The band animation: "idle_green", "idle_yellow" or "discontent".
    void PlayBandAnim();
    // The bubble content both kinds share: "scandal" while the scandal bubble runs, the wish (or
    // "ready" when it is empty) while waiting; false otherwise.
    bool GetWaitingBubbleContent(std::string& content) const;
    // Takes the parameters of the client's type and registers its idle animations.
    void BindParams();
    void SetNotInCafe() { inCafe = false; }

private:
    bool inCafe = false;
};

// What the client kinds share about animation names.
namespace client_anim {
inline const std::string DIRECT_GREEN = "direct_green";
inline const std::string DIRECT_YELLOW = "direct_yellow";
inline const std::string SCANDAL = "scandal";
} // namespace client_anim
