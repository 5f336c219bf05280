/*
 * Keeps a tray in its idle animation, takes its product text from the scene node, and reports the
 * tutorial event when the boss reaches it.
 */
#include "game/cafe/QCTray.h"

#include "engine/scene/SceneXml.h"
#include "game/cafe/GameTables.h"
#include "game/cafe/QCClientLinks.h"

namespace {

// The longest "thing" text a tray keeps.
constexpr int THING_SIZE = 260;

bool& TrayAnimRunning() {
    static bool running = false;
    return running;
}

} // namespace

void QCTray::BackToIdle() {
    bool& running = TrayAnimRunning();
    if (running) {
        return;
    }
    // Set before PlayAnim, so a finish reported from inside that call returns above and does not
    // recurse.
    running = true;
    PlayAnim("idle", false);
    activated = 0;
    running = false;
}

void QCTray::Activate(bool on) {
    QCPickItem::Activate(on);
    if (on) {
        BackToIdle();
    }
}

void QCTray::OnAnimFinished(QCItemPart* part, const std::string& animation) {
    QCItem::OnAnimFinished(part, animation);
    BackToIdle();
}

void QCTray::Load(const XmlNode& node) {
    QCPickItem::Load(node);
    held = SceneAttrText(node, u"thing", THING_SIZE);
}

bool QCTray::Interact(QCItem* walker, bool testOnly, void*) {
    // The null test comes first because a null walker would equal BossInstance while there is no
    // boss.
    if (walker == nullptr || walker != BossInstance) {
        return false;
    }
    // A test ends here, so only a real visit reports the event.
    if (testOnly) {
        return true;
    }
    cafe::TutorialEvent(5);
    return false;
}

std::unique_ptr<QCItem> CreateTray() { return std::make_unique<QCTray>(); }
