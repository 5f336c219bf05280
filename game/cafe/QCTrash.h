#pragma once
// The trash bin (class key "trash_bin"): the boss throws one carried thing into it per visit (the
// boss empties its hand, game/QCBoss); the bin plays "activation" and goes back to "idle" when
// that finishes.
//
// Rules kept here:
// - Only a walker named "boss" that holds something in either hand may use it.
// - One flag shared by every trash bin keeps its animation calls from starting again inside
//   themselves.

#include <memory>

#include "engine/scene/QCPickItem.h"

class QCTrash : public QCPickItem {
public:
    void Activate(bool on) override;
    void OnAnimFinished(QCItemPart* part, const std::string& animation) override;
    bool Interact(QCItem* walker, bool testOnly, void* context) override;

    int activated = 0;

private:
    void Play(const std::string& animation, int flag);
};

std::unique_ptr<QCItem> CreateTrash();
