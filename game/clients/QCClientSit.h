#pragma once
// A client seated at a table (class key "client_sit"). A standing client whose orders say "sit"
// hands its event, order cursor and patience over to it; it eats for the eating time, then waits
// for its next order or leaves.
//
// Rules kept here:
// - Its place is the item "client_sit_place" + the suffix of its name after "client_sit".
// - A seated client never moves on to another table: a "sit" among its remaining orders is
//   skipped (with a line in the debugger log) where it takes its next order, so it cannot stay
//   eating or served for ever and block the end of the day.

#include <string>

#include "game/clients/QCClient.h"

class QCClientSit : public QCClient {
public:
    QCClientSit();
    ~QCClientSit() override;

    void Activate(bool on) override;
    void Update() override;
    void LeaveCafe() override;
    QCItem* GetPlace() const override;
    NextOrder PeekNextOrder() override;

    bool GetBubbleContent(std::string& content) const override;
    bool GetBubbleStyle(std::string& style) const override;

protected:
    void ChangeKindState(ClientState kind) override;
    bool& KindStateRunning() override;
    void LeaveIdleList() override;

private:
    // Moves the cursor past "sit" entries.
    void SkipSitOrders();
};

std::unique_ptr<QCItem> CreateClientSit();
