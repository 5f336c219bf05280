/*
 * Runs a client's stay on a seat: it eats while `actionCountdown` runs, then waits for its next
 * order or returns to Away. Update notices the end of the countdown and asks for a state through
 * SetState, while ChangeKindState holds the side effects of each transition, picked by the state
 * being left. The place decides whether the client counts as active and whether it is parked when
 * it leaves.
 */
#include "game/clients/QCClientSit.h"

#include "engine/board/LevelEvent.h"
#include "game/clients/ClientParams.h"
#include "game/clients/Products.h"
#include "game/clients/QCClientRegistry.h"
#include "platform/win32/DebugOutput.h"

QCClientSit::QCClientSit() = default;

// The registry holds plain pointers to clients, so this one must be withdrawn from the idle list
// and the active clients here, or the pointers would dangle.
QCClientSit::~QCClientSit() {
    LeaveIdleList();
    client_registry::SetSitClientActive(this, false);
}

void QCClientSit::LeaveIdleList() { std::erase(client_registry::SitIdle(), this); }

void QCClientSit::Activate(bool on) {
    QCClient::Activate(on);
    if (!on) {
        client_registry::SetSitClientActive(this, false);
        return;
    }
    client_registry::SetSitClientActive(this, place != nullptr);
    SetState(ClientState::Away);
}

void QCClientSit::Update() {
    QCClient::Update();
    if (HasStatus() && state == ClientState::Busy && !actionCountdown.IsRunning()) {
        switch (PeekNextOrder()) {
        case NextOrder::None:
            SetState(ClientState::Away);
            break;
        case NextOrder::Product:
            SetState(ClientState::Waiting);
            break;
        // Not expected here: PeekNextOrder moves past "sit" entries before it answers.
        case NextOrder::Sit:
            break;
        }
    }
}

// One flag for the whole class: the local static is shared by all seated clients, and the standing
// class has its own.
bool& QCClientSit::KindStateRunning() {
    static bool running = false;
    return running;
}

// `kind` is the state being entered and `state` still the one being left, so each case tests
// `state` to find the transition.
void QCClientSit::ChangeKindState(ClientState kind) {
    switch (kind) {
    case ClientState::Away:
        if (state == ClientState::Waiting || state == ClientState::Busy) {
            EndVisit();
        }
        break;
    case ClientState::Waiting:
        // The order Update only looked at is consumed on the way out of Busy; re-entering Waiting
        // from Waiting must not take another.
        if (state == ClientState::Busy) {
            TakeNextOrder(false);
        }
        if (state == ClientState::Waiting || state == ClientState::Busy) {
            PlayBandAnim();
        }
        break;
    case ClientState::Busy:
        if (state == ClientState::Away) {
            Show(true);
            BindParams();
        }
        if (state == ClientState::Away || state == ClientState::Waiting) {
            actionCountdown.Start(params != nullptr ? params->eatingTime : 0.0f);
            PlayAnim("eating_process", true);
        }
        break;
    case ClientState::MovingOn:
        break;
    }
}

void QCClientSit::LeaveCafe() {
    QCClient::LeaveCafe();
    if (place != nullptr) {
        client_registry::Park(client_registry::SitIdle(), this);
    }
}

QCItem* QCClientSit::GetPlace() const { return FindLinkedItem("client_sit_place", "client_sit"); }

// TakeNextOrder(true) only looks, so the cursor is moved by hand. With orders A, sit, sit, B and
// the cursor at 1, two passes leave it at 3.
void QCClientSit::SkipSitOrders() {
    while (TakeNextOrder(true) == NextOrder::Sit) {
        win32::OutputDebugStringA(
                ("Seated client \"" + name + "\" skips a \"sit\" order.\n").c_str());
        ++orderCursor;
    }
}

// Not a pure look: skipped "sit" entries stay skipped, because `orderCursor` has moved.
NextOrder QCClientSit::PeekNextOrder() {
    SkipSitOrders();
    return TakeNextOrder(true);
}

bool QCClientSit::GetBubbleContent(std::string& content) const {
    return GetWaitingBubbleContent(content);
}

bool QCClientSit::GetBubbleStyle(std::string& style) const {
    style = scandalBubbleCountdown.IsRunning() ? "aggro" : "small";
    return true;
}

std::unique_ptr<QCItem> CreateClientSit() { return std::make_unique<QCClientSit>(); }
