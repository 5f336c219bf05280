/*
 * Drives a client's visit from arrival to payment. Update drains the patience while the client
 * waits and, once satisfied is false, charges the loss and sends it away; Interact lets the boss
 * take an order or hand over the wished product. Both end in SetState, which runs the derived
 * kind's step first and then the shared step that stores the new state. The current wish sits in
 * held, and the orders still to come are read from keptEvent at orderCursor.
 */
#include "game/clients/QCClient.h"

#include <cstdio>

#include "engine/board/LevelEvent.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItemPart.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/ProductHands.h"
#include "game/cafe/QCClientLinks.h"
#include "game/cafe/QCItemBonus.h"
#include "game/clients/ClientParams.h"
#include "game/clients/Products.h"
#include "game/clients/QCClientRegistry.h"
#include "platform/win32/DebugOutput.h"

namespace {

bool& BaseSetStateRunning() {
    static bool running = false;
    return running;
}

// Starting exactly on the level counts as crossing it, ending exactly on it does not: with level
// 50, going from 50 to 51 crosses and from 49 to 50 does not. This agrees with the bands, which
// begin strictly above their level.
bool CrossedUp(float oldValue, float level, float newValue) {
    return oldValue <= level && level < newValue;
}

// The hands after serving: a second-hand product moves to an empty first hand.
void WriteHandsBack(QIProductHands& hands, std::string first, std::string second) {
    if (first.empty() && !second.empty()) {
        first = std::move(second);
        second.clear();
    }
    hands.SetFirstItem(first);
    hands.SetSecondItem(second);
}

} // namespace

QCClient::QCClient() = default;

QCClient::~QCClient() {
    // The registries hold plain pointers, so the client must be out of them before its memory
    // goes. LeaveIdleList cannot be called here: it is pure virtual in this class and the derived
    // part is already destroyed.
    client_registry::LeavePresent(this);
    client_registry::Unregister(this);
    ReleaseEvent();
}

void QCClient::SetVisible(bool value) {
    if (active && !value) {
        LeaveCafe();
    }
    QCItem::SetVisible(value);
}

void QCClient::Activate(bool on) {
    if (!on) {
        client_registry::LeavePresent(this);
        inCafe = false;
        ReleaseEvent();
        LeaveIdleList();
        return;
    }
    place = GetPlace();
    moneyPart = nullptr;
    if (place == nullptr) {
        win32::OutputDebugStringA(
                ("Client \"" + name + "\" has no place item; it never comes.\n").c_str());
    } else {
        moneyPart = place->FindPart("client_money", 0);
        if (moneyPart != nullptr) {
            moneyPart->LoadFrameImages();
        }
    }
    // The place is looked up before this call because hiding an active client runs the kind's
    // LeaveCafe, and parking depends on having a place.
    SetVisible(false);
    // Assigned directly instead of through SetState, so neither the kind's step nor a leaving
    // animation runs.
    state = ClientState::Away;
}

void QCClient::OnAnimFinished(QCItemPart* part, const std::string& animation) {
    QCItem::OnAnimFinished(part, animation);
    if (part != nullptr && (part->name == "client_stand_up" || part->name == "client_sitting_up") &&
        (animation == client_anim::DIRECT_GREEN || animation == client_anim::SCANDAL ||
         animation == client_anim::DIRECT_YELLOW)) {
        // Setting the same state again lets the kind's step run once more after a one-off
        // animation. For a client that is already waiting, the shared step then has nothing to do.
        SetState(state);
    }
}

void QCClient::SetHovered(const Dovra::IntPoint& mouse, bool on) {
    // Reacts only when the pointer arrives, and not while a greeting already plays, so the
    // greeting is not restarted. Only yellowLevel decides here: any patience above it gets the
    // green greeting.
    if (on && !hovered && state == ClientState::Waiting &&
        currentAnim != client_anim::DIRECT_GREEN && currentAnim != client_anim::DIRECT_YELLOW) {
        PlayAnim(patience > ClientSettingsOf().yellowLevel ? client_anim::DIRECT_GREEN
                                                           : client_anim::DIRECT_YELLOW,
                 false);
    }
    QCItem::SetHovered(mouse, on);
}

void QCClient::ApplyLevelSettings(const XmlNode& node) { QCItem::ApplyLevelSettings(node); }

void QCClient::OnLevelUnload() {
    for (auto& part : parts) part->ReleaseFrameImages();
}

void QCClient::Load(const XmlNode& node) {
    QCItem::Load(node);
    // The registry files the client under the name it has at this moment, so this follows the
    // base's loading. Unregister looks the same name up again, so the name must not change in
    // between.
    client_registry::Register(this);
}

void QCClient::Unload() {
    QCItem::Unload();
    client_registry::Unregister(this);
}

void QCClient::Update() {
    if (HasStatus() && state == ClientState::Waiting && params != nullptr) {
        if (satisfied) {
            const ClientSettings& s = ClientSettingsOf();
            const float oldPatience = patience;
            const float newPatience = ChangePatience(-params->patienceSpeed * FrameSeconds);
            // A fall onto or through a level enters Waiting again, so the kind's step runs for the
            // new band. With yellowLevel 40, going from 40.1 to 40 counts. Rises are handled
            // inside ChangePatience.
            if ((s.redLevel < oldPatience && s.redLevel >= newPatience) ||
                (oldPatience > s.yellowLevel && newPatience <= s.yellowLevel) ||
                (oldPatience > s.greenLevel && newPatience <= s.greenLevel)) {
                SetState(ClientState::Waiting);
            }
            // A client that stays at or below scandalLevel breaks out again each time its lock
            // runs out, because every outbreak starts the lock anew.
            if (params->scandalLevel >= patience && !scandalCountdown.IsRunning()) {
                scandalCountdown.Start(params->scandalTimeout);
                ChangeAllClientsPatience(2, s.scandalEffect);
                scandalBubbleCountdown.Start(s.scandalBubbleTime);
                // When the scandal animation is still playing from an earlier outbreak, it is not
                // restarted and the sound is not repeated.
                if (state == ClientState::Waiting && currentAnim != client_anim::SCANDAL) {
                    PlayAnim(client_anim::SCANDAL, true);
                    cafe::PlaySound("client_scandal");
                }
            }
        } else {
            // The change to Away ends HasStatus, so later frames do not come back here and the
            // loss is charged once.
            Pay();
            SetState(ClientState::Away);
        }
    }
    QCItem::Update();
}

// True is only ever the answer to a test. A real visit returns false even when the order was taken
// or the product served, so the result cannot be used to tell whether something happened.
bool QCClient::Interact(QCItem* walker, bool testOnly, void*) {
    if (walker == nullptr || walker != BossInstance || !HasStatus() ||
        state != ClientState::Waiting) {
        return false;
    }
    if (held.empty()) {
        if (testOnly) {
            return true;
        }
        SetState(ClientState::Busy);
        return false;
    }
    QIProductHands* hands = HandsOfBoss(walker);
    if (hands == nullptr) {
        return false;
    }
    std::string first = hands->GetFirstItem();
    std::string second = hands->GetSecondItem();
    // The first hand is tried first, so "super" there is used up even when the second hand holds
    // the exact wish.
    const bool firstMatches = first == held || first == PRODUCT_SUPER;
    const bool secondMatches = !firstMatches && (second == held || second == PRODUCT_SUPER);
    if (!firstMatches && !secondMatches) {
        // Even without a match, and also during a test, a product held only in the second hand
        // moves to the first.
        WriteHandsBack(*hands, first, second);
        return false;
    }
    if (testOnly) {
        return true;
    }
    (firstMatches ? first : second).clear();
    WriteHandsBack(*hands, first, second);
    // Pay reads params, which EndVisit clears, so the payment comes before any change of state.
    Pay();
    switch (PeekNextOrder()) {
    case NextOrder::None:
        SetState(ClientState::Away);
        break;
    case NextOrder::Product:
        SetState(ClientState::Busy);
        break;
    case NextOrder::Sit:
        SetState(ClientState::MovingOn);
        break;
    }
    return false;
}

// The two guards open and close separately. A call made during the kind's step is dropped whole,
// because it returns before the shared step. A call made during the shared step still runs the
// kind's step, but the state stored is the one of the outer call.
void QCClient::SetState(ClientState kind) {
    bool& kindRunning = KindStateRunning();
    if (kindRunning) {
        return;
    }
    kindRunning = true;
    ChangeKindState(kind);
    kindRunning = false;

    bool& running = BaseSetStateRunning();
    if (running) {
        return;
    }
    running = true;
    // Until the end of this step state still holds the old value, so the branches below compare
    // the old state with the new one.
    if (kind == ClientState::Away) {
        if (state != ClientState::Away) {
            PlayAnim(state == ClientState::MovingOn ? "go_sitting"
                     : satisfied                    ? "go_happy"
                                                    : "go_unhappy",
                     false);
        }
        ReleaseEvent();
    } else if ((kind == ClientState::Waiting || kind == ClientState::Busy) &&
               state == ClientState::Away) {
        scandalCountdown.Start(params != nullptr ? params->scandalTimeout : 0.0f);
        scandalBubbleCountdown.Clear();
        // Without this reset, a client that left unhappy would be charged again in the first
        // waiting frame of its next visit.
        satisfied = true;
    } else if (kind == ClientState::Waiting && state == ClientState::Busy) {
        cafe::PlaySound("client_ready");
        cafe::TutorialEvent(4);
    }
    state = kind;
    running = false;
}

void QCClient::EnterCafe() {
    client_registry::EnterPresent(this);
    inCafe = true;
    // Spawning picks the front of the idle list without removing it; this call takes it off.
    LeaveIdleList();
}

void QCClient::EndVisit() {
    held.clear();
    Show(false);
    params = nullptr;
    ReleaseEvent();
}

void QCClient::LeaveCafe() {
    client_registry::LeavePresent(this);
    inCafe = false;
}

// A client without a wish matches an empty text, since its empty held equals it.
bool QCClient::WantsProduct(const std::string& first, const std::string& second) const {
    return held == first || first == PRODUCT_SUPER || held == second || second == PRODUCT_SUPER;
}

bool QCClient::GetStatValue(float& value) const {
    if (state == ClientState::Away) {
        return false;
    }
    value = patience;
    return true;
}

StatBands QCClient::GetStatBands() const {
    const ClientSettings& s = ClientSettingsOf();
    return StatBands{s.greenLevel, s.yellowLevel, s.redLevel};
}

float QCClient::ChangePatience(float delta) {
    const float oldPatience = patience;
    if (delta < 0.0f && !cafe::TutorialAllows(1)) {
        delta = 0.0f;
    }
    if (cafe::FreezeActive()) {
        if (delta > 0.0f) {
            patience += delta;
        }
        // The scandal lock does not expire while frozen.
        if (scandalCountdown.IsRunning()) {
            scandalCountdown.Extend(FrameSeconds);
        }
    } else {
        patience += delta;
    }
    if (patience > 100.0f) {
        patience = 100.0f;
    } else if (patience < 0.0f) {
        // Only the flag is set here; paying and leaving wait for Update. Landing exactly on 0
        // keeps the client satisfied, while 0.3 minus 0.5 gives -0.2, which is stored as 0 and
        // clears the flag.
        patience = 0.0f;
        satisfied = false;
    }
    const ClientSettings& s = ClientSettingsOf();
    // Only rises refresh the state here; a caller that lowers the patience has to look for
    // crossings itself, as Update does.
    if (patience > oldPatience && (CrossedUp(oldPatience, s.redLevel, patience) ||
                                   CrossedUp(oldPatience, s.yellowLevel, patience) ||
                                   CrossedUp(oldPatience, s.greenLevel, patience))) {
        SetState(state);
    }
    return patience;
}

void QCClient::Pay() {
    int money = 0;
    if (satisfied) {
        const ClientSettings& s = ClientSettingsOf();
        if (params != nullptr) {
            // The band is chosen before the bonus is added. With greenLevel 60, yellowLevel 30,
            // patience 58 and a bonus of 10, the yellow money is paid and the patience ends at 68.
            money = patience > s.greenLevel    ? params->money[int(MoneyBand::Green)]
                    : patience > s.yellowLevel ? params->money[int(MoneyBand::Yellow)]
                                               : params->money[int(MoneyBand::Red)];
            ChangePatience(params->bonusPatience);
        }
        if (moneyPart != nullptr) {
            moneyPart->Show(true);
            moneyPart->PlayAnim("activation", false);
        }
        cafe::PlaySound("client_positiv");
    } else {
        // The loss is negated, so a loss of 20 reaches AddMoney as -20. Without params no money
        // moves, but a life is still lost.
        money = params != nullptr ? -params->loss : 0;
        cafe::PlaySound("client_negativ");
        cafe::LoseLife();
    }
    if (auto* popups = dynamic_cast<QCItemBonus*>(BonusItemInstance)) {
        popups->ShowPopup(PopupKind::Money, this, money, u"");
    }
    cafe::AddMoney(money);
    cafe::TutorialEvent(3);
}

// For the orders "0100", "sit": the first take puts "0100" into held, the second returns Sit and
// leaves held alone, and the third returns None.
NextOrder QCClient::TakeNextOrder(bool peek) {
    if (keptEvent == nullptr || orderCursor >= keptEvent->orderNames.size()) {
        return NextOrder::None;
    }
    const std::string& order = keptEvent->orderNames[orderCursor];
    const NextOrder kind = order == ORDER_SIT ? NextOrder::Sit : NextOrder::Product;
    if (!peek) {
        if (kind == NextOrder::Product) {
            held = order;
        }
        ++orderCursor;
    }
    return kind;
}

bool QCClient::HasSitOrderAhead() const {
    if (keptEvent == nullptr) {
        return false;
    }
    // The order at the cursor counts as ahead, because it has not been taken yet.
    for (size_t i = orderCursor; i < keptEvent->orderNames.size(); ++i) {
        if (keptEvent->orderNames[i] == ORDER_SIT) {
            return true;
        }
    }
    return false;
}

QCItem* QCClient::FindLinkedItem(const std::string& prefix, const std::string& ownPrefix) const {
    // Only the length of ownPrefix is used; the name is not checked to begin with it. For
    // "client2", prefix "client_place" and ownPrefix "client" lead to "client_place2". A name
    // shorter than ownPrefix gives the bare prefix, and results are cut at 127 characters.
    const std::string suffix = name.size() >= ownPrefix.size() ? name.substr(ownPrefix.size()) : "";
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s%s", prefix.c_str(), suffix.c_str());
    return FindItem(buffer);
}

void QCClient::KeepEvent(LevelEvent* event, size_t cursor) {
    ReleaseEvent();
    keptEvent = event;
    orderCursor = cursor;
    if (keptEvent != nullptr) {
        keptEvent->AddRef();
    }
}

void QCClient::ReleaseEvent() {
    if (keptEvent != nullptr) {
        LevelEvent* event = keptEvent;
        // Cleared before the release, so code reached from Release finds no event here and a
        // repeated call does nothing.
        keptEvent = nullptr;
        event->Release();
    }
}

void QCClient::PlayBandAnim() {
    const ClientSettings& s = ClientSettingsOf();
    PlayAnim(patience > s.greenLevel    ? "idle_green"
             : patience > s.yellowLevel ? "idle_yellow"
                                        : "discontent",
             false);
}

bool QCClient::GetWaitingBubbleContent(std::string& content) const {
    if (state == ClientState::Away) {
        return false;
    }
    // Checked before the state, so the scandal bubble also covers a client that is busy or moving
    // on.
    if (scandalBubbleCountdown.IsRunning()) {
        content = client_anim::SCANDAL;
        return true;
    }
    if (state == ClientState::Waiting) {
        content = held.empty() ? "ready" : held;
        return true;
    }
    return false;
}

void QCClient::BindParams() {
    // The skin doubles as the client type, since spawning sets it from the event's text. An
    // unknown type leaves params null, which is why its users test it.
    params = FindClientParams(skin);
    if (params == nullptr) {
        return;
    }
    for (const char* idle : {"idle_green", "idle_yellow", "discontent"}) {
        SetIdleAnim(idle, params->idleStopFrame, params->idleRestartMin, params->idleRestartMax);
    }
}
