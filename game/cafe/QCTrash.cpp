/*
 * Plays the bin's two animations through Play, which also records in activated whether the bin is
 * in use.
 */
#include "game/cafe/QCTrash.h"

#include "game/cafe/ProductHands.h"

namespace {

bool& TrashAnimRunning() {
    static bool running = false;
    return running;
}

} // namespace

void QCTrash::Play(const std::string& animation, int flag) {
    bool& running = TrashAnimRunning();
    if (running) {
        return;
    }
    // Set before PlayAnim: if that call leads back into OnAnimFinished, the nested Play returns at
    // once and "idle" cannot replace "activation".
    running = true;
    PlayAnim(animation, false);
    activated = flag;
    running = false;
}

void QCTrash::Activate(bool on) {
    QCPickItem::Activate(on);
    if (on) {
        Play("idle", 0);
    }
}

void QCTrash::OnAnimFinished(QCItemPart* part, const std::string& animation) {
    QCItem::OnAnimFinished(part, animation);
    Play("idle", 0);
}

bool QCTrash::Interact(QCItem* walker, bool testOnly, void*) {
    auto* hands = dynamic_cast<QIProductHands*>(walker);
    if (walker == nullptr || walker->name != "boss" || hands == nullptr ||
        (hands->GetFirstItem().empty() && hands->GetSecondItem().empty())) {
        return false;
    }
    // A test reports only whether use is possible; the real call plays the animation and answers
    // false.
    if (testOnly) {
        return true;
    }
    Play("activation", 1);
    return false;
}

std::unique_ptr<QCItem> CreateTrash() { return std::make_unique<QCTrash>(); }
