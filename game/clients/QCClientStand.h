#pragma once
// A client who waits standing at the bar (class key "client"). A level event brings it in; the
// boss takes its order (it thinks for the decision time, then wishes its next order), serves its
// wishes, and when its orders say "sit" it hands itself over to the first parked seated client.
//
// Rules kept here:
// - Its place is the item "client_place" + the suffix of its name after "client"; the place's
//   parts "bar" (shown while the client is in) and "client_money" (the payment's animation).
// - A client that leaves is parked at the end of the standing idle list and cannot be called
//   again for "client_pause" seconds; at level start every pause is 0.
// - In state 3 it seats the first parked seated client with its own event, order cursor and
//   patience, then leaves ("go_sitting"); while none is parked it tries again every frame. A
//   level without any seated client cannot seat it: it leaves at once, with a line in the
//   debugger log, so the day can still end.

#include <string>

#include "engine/effects/GameClock.h"
#include "game/clients/QCClient.h"

class QCClientStand : public QCClient {
public:
    QCClientStand();
    ~QCClientStand() override;

    void Activate(bool on) override;
    void Update() override;
    void LeaveCafe() override;
    QCItem* GetPlace() const override;

    bool GetBubbleContent(std::string& content) const override;
    bool GetBubbleStyle(std::string& style) const override;

    QCItemPart* barPart = nullptr;
    Countdown spawnPause;

protected:
    void ChangeKindState(ClientState kind) override;
    bool& KindStateRunning() override;
    void LeaveIdleList() override;
};

std::unique_ptr<QCItem> CreateClientStand();
