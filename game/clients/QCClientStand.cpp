/*
 * Drives a client at the bar through arriving, thinking, wishing and, if its orders say so,
 * handing over to a seated client. Update reacts to the end of the thinking time and to a pending
 * handover; ChangeKindState performs the effects of each transition. The event, `orderCursor` and
 * `patience` describe the visit and have to stay intact until the handover has been made.
 * LeaveCafe then parks the client and starts the pause before its next call.
 */
#include "game/clients/QCClientStand.h"

#include "engine/board/LevelEvent.h"
#include "engine/scene/QCItemPart.h"
#include "game/cafe/QCClientLinks.h"
#include "game/clients/ClientParams.h"
#include "game/clients/Products.h"
#include "game/clients/QCClientRegistry.h"
#include "platform/win32/DebugOutput.h"

QCClientStand::QCClientStand() = default;

QCClientStand::~QCClientStand() { LeaveIdleList(); }

void QCClientStand::LeaveIdleList() { std::erase(client_registry::StandIdle(), this); }

void QCClientStand::Activate(bool on) {
    QCClient::Activate(on);
    if (!on) {
        return;
    }
    SetState(ClientState::Away);
    // Stays null without a place or without that part, which is why each later use tests it.
    barPart = place != nullptr ? place->FindPart("bar", 0) : nullptr;
    if (barPart != nullptr) {
        barPart->Show(false);
    }
    // Every standing client can be called at once when the level starts.
    spawnPause.Clear();
}

void QCClientStand::Update() {
    if (HasStatus()) {
        if (state == ClientState::Busy && !actionCountdown.IsRunning()) {
            SetState(ClientState::Waiting);
        } else if (state == ClientState::MovingOn) {
            // The handover comes before Away, since entering Away ends the visit whose event,
            // cursor and patience are passed on here. If it fails while seated clients exist, the
            // state is left as it is.
            if (SpawnSitClient(keptEvent, orderCursor, patience)) {
                SetState(ClientState::Away);
            } else if (client_registry::SitClientCount() == 0) {
                win32::OutputDebugStringA(("Client \"" + name +
                                           "\" has a \"sit\" order but the level has no "
                                           "seated client; it leaves.\n")
                                                  .c_str());
                SetState(ClientState::Away);
            }
        }
    }
    QCClient::Update();
}

bool& QCClientStand::KindStateRunning() {
    static bool running = false;
    return running;
}

// As in the seated class, `state` is the state being left. A usual visit runs Away, Waiting, Busy
// (thinking), Waiting with a wish, and finally Away or MovingOn.
void QCClientStand::ChangeKindState(ClientState kind) {
    switch (kind) {
    case ClientState::Away:
        if (state == ClientState::Waiting || state == ClientState::MovingOn) {
            EndVisit();
            if (barPart != nullptr) {
                barPart->Show(false);
            }
        }
        break;
    case ClientState::Busy:
        if (state == ClientState::Waiting) {
            // Without parameters the thinking time is 0.
            actionCountdown.Start(params != nullptr ? params->decisionTimeout : 0.0f);
            PlayAnim("idle_thinking", false);
        }
        break;
    case ClientState::MovingOn:
        if (state == ClientState::Waiting) {
            // Takes the "sit" entry itself, so that the cursor Update hands over points beyond it.
            // With orders A, sit, B the seated client goes on with B.
            TakeNextOrder(false);
            PlayBandAnim();
        }
        break;
    case ClientState::Waiting:
        if (state == ClientState::Away) {
            Show(true);
            BindParams();
            // Read after BindParams, so that the parameters bound for this visit are tested.
            // Unless they are overridden, `patience` keeps the value it already has.
            if (params != nullptr && params->overridden) {
                patience = params->startPatience;
            }
            if (barPart != nullptr) {
                barPart->Show(true);
            }
            if (place != nullptr) {
                place->PlayAnim(HasSitOrderAhead() ? "tray" : "pack", true);
            }
            PlayAnim(client_anim::DIRECT_GREEN, true);
            cafe::PlaySound("client_spawn");
        } else {
            // An order is taken only when thinking ends. A client that has just arrived has no
            // wish from this method yet.
            if (state == ClientState::Busy) {
                TakeNextOrder(false);
            }
            PlayBandAnim();
        }
        break;
    }
}

void QCClientStand::LeaveCafe() {
    QCClient::LeaveCafe();
    // The pause starts only when Park reports success, so a refused parking does not restart a
    // running one.
    if (place != nullptr && client_registry::Park(client_registry::StandIdle(), this)) {
        spawnPause.Start(cafe::ClientPause());
    }
}

QCItem* QCClientStand::GetPlace() const { return FindLinkedItem("client_place", "client"); }

bool QCClientStand::GetBubbleContent(std::string& content) const {
    // A running scandal bubble takes precedence over the thinking one.
    if (state == ClientState::Busy && !scandalBubbleCountdown.IsRunning()) {
        content = "think";
        return true;
    }
    return GetWaitingBubbleContent(content);
}

bool QCClientStand::GetBubbleStyle(std::string& style) const {
    if (scandalBubbleCountdown.IsRunning()) {
        // The size test must precede the indexing, because the cursor equals the size once the
        // last order is taken. With orders A, B, something in `held` and the cursor at 1, B is
        // still to come and the style is "multi_client"; at 2 it is "client".
        style = "aggro";
    } else if (keptEvent != nullptr && orderCursor < keptEvent->orderNames.size() &&
               !held.empty() && keptEvent->orderNames[orderCursor] != ORDER_SIT) {
        style = "multi_client";
    } else {
        style = "client";
    }
    return true;
}

std::unique_ptr<QCItem> CreateClientStand() { return std::make_unique<QCClientStand>(); }
