/*
 * Runs an item that becomes ready after a random wait, over and over. Update ends the wait with
 * "activation" and marks the item Ready; the end of that animation leads through SetState to
 * "ready". Taking it plays "deactivation" and draws a new wait, and that animation's end leads to
 * "idle". The ranges must be loaded before the items, since Load looks its range up once and keeps
 * the pointer.
 */
#include "game/cafe/QCPeriodItem.h"

#include <map>

#include "engine/base/EngineHelpers.h"
#include "engine/scene/SceneXml.h"
#include "game/cafe/ProductHands.h"
#include "platform/win32/DebugOutput.h"

namespace {

constexpr int THING_SIZE = 260;

std::map<std::string, PeriodParams>& Ranges() {
    static std::map<std::string, PeriodParams> ranges;
    return ranges;
}

bool& SetStateRunning() {
    static bool running = false;
    return running;
}

bool& AnimFinishRunning() {
    static bool running = false;
    return running;
}

} // namespace

void LoadPeriodItemsConfig(const XmlNode& root) {
    ClearPeriodItemsConfig();
    XmlNode section = root ? root.selectSingleNode(u"period_items") : XmlNode();
    if (!section) {
        return;
    }
    XmlNodeList nodes = section.selectNodes(u"period_item");
    for (long i = 0; i < nodes.length(); ++i) {
        XmlNode node = nodes.item(i);
        if (!XmlGetAttributeNode(node, u"name")) {
            continue;
        }
        PeriodParams range;
        XmlGetAttrFloat(node, u"timeout_min", range.timeoutMin);
        XmlGetAttrFloat(node, u"timeout_max", range.timeoutMax);
        // emplace keeps the first range of a name; later duplicates are dropped.
        Ranges().emplace(SceneAttrText(node, u"name"), range);
    }
}

void ClearPeriodItemsConfig() { Ranges().clear(); }

const PeriodParams* FindPeriodParams(const std::string& name) {
    auto found = Ranges().find(name);
    return found == Ranges().end() ? nullptr : &found->second;
}

void QCPeriodItem::Load(const XmlNode& node) {
    QCPickItem::Load(node);
    held = SceneAttrText(node, u"thing", THING_SIZE);
    periodParams = FindPeriodParams(name);
    if (periodParams == nullptr) {
        win32::OutputDebugStringA(("Periodic item \"" + name +
                                   "\" has no \"period_items/period_item\" wait range; it never "
                                   "becomes ready.\n")
                                          .c_str());
    }
}

void QCPeriodItem::StartWait() {
    if (periodParams != nullptr) {
        wait.Start(RandomFloat(periodParams->timeoutMin, periodParams->timeoutMax));
    } else {
        wait.Clear();
    }
}

void QCPeriodItem::Activate(bool on) {
    QCPickItem::Activate(on);
    if (!on) {
        return;
    }
    // Set first so that SetState goes from Waiting to Waiting and plays "idle"; coming from Ready
    // it would play "deactivation" and draw a wait of its own.
    state = PeriodState::Waiting;
    SetState(PeriodState::Waiting);
    StartWait();
}

// Picks the animation from the old state and the new one, so state changes only at the end. The
// flag is shared by all items: a call made while another runs does nothing.
void QCPeriodItem::SetState(PeriodState kind) {
    bool& running = SetStateRunning();
    if (running) {
        return;
    }
    running = true;
    if (kind == PeriodState::Waiting) {
        if (state == PeriodState::Waiting) {
            PlayAnim("idle", false);
        } else {
            PlayAnim("deactivation", false);
            StartWait();
        }
    } else {
        PlayAnim(state == PeriodState::Waiting ? "activation" : "ready", false);
    }
    state = kind;
    running = false;
}

void QCPeriodItem::Update() {
    QCItem::Update();
    // StartWait starts no timer without a range, so periodParams is tested too, or such an item
    // would turn ready.
    if (visible && state == PeriodState::Waiting && periodParams != nullptr && !wait.IsRunning() &&
        !SetStateRunning()) {
        PlayAnim("activation", false);
        state = PeriodState::Ready;
    }
}

void QCPeriodItem::OnAnimFinished(QCItemPart* part, const std::string& animation) {
    bool& running = AnimFinishRunning();
    if (running) {
        return;
    }
    running = true;
    QCItem::OnAnimFinished(part, animation);
    if (animation == "activation" || animation == "deactivation") {
        // Asks for the state already held, which moves from the transition to its resting
        // animation.
        SetState(state);
    }
    running = false;
}

// Needs the boss with at least one empty hand. A test changes nothing and returns true; a real use
// starts the next wait and returns false.
bool QCPeriodItem::Interact(QCItem* walker, bool testOnly, void*) {
    auto* hands = dynamic_cast<QIProductHands*>(walker);
    if (walker == nullptr || walker->name != "boss" || hands == nullptr ||
        (!hands->GetFirstItem().empty() && !hands->GetSecondItem().empty()) ||
        state != PeriodState::Ready) {
        return false;
    }
    if (testOnly) {
        return true;
    }
    SetState(PeriodState::Waiting);
    return false;
}

std::unique_ptr<QCItem> CreatePeriodItem() { return std::make_unique<QCPeriodItem>(); }
