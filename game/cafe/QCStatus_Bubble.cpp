/*
 * Drives a person's status bubble by polling its source each frame and comparing the answer with
 * what the bubble last showed. ApplyLevelSettings finds the parts and the person, and Activate
 * puts the bubble into the hidden state from which Update may show it. Update then shows, hides,
 * shakes or highlights the bubble, and Refresh replays both part animations when the look changes.
 * The flags shown, highlighted and shaking carry the state between frames, so events go out on a
 * change and not on every frame.
 */
#include "game/cafe/QCStatus_Bubble.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/AnmPlayer.h"
#include "engine/scene/QCItemPart.h"
#include "game/cafe/ProductHands.h"
#include "game/cafe/QCStatus_Common.h"
#include "game/cafe/QIStatSrc.h"

namespace {

const std::string SCANDAL = "scandal";

} // namespace

void QCStatus_Bubble::Activate(bool on) {
    if (!on) {
        return;
    }
    // Both shown and visible are cleared: Update shows the bubble only while visible is off, and
    // with visible on but shown off neither of its branches would run.
    shown = false;
    highlighted = false;
    shaking = false;
    SetVisible(false);
}

void QCStatus_Bubble::ApplyLevelSettings(const XmlNode& node) {
    QCItem::ApplyLevelSettings(node);
    bubblePart = FindPart("status_bubble", 0);
    productionPart = FindPart("status_production", 0);
    workerBubble = NameStartsWith("status_bubble_worker");
    // A name with neither prefix takes the client path too; LinkStatusPerson then returns an empty
    // link, so source is null and Update has nothing to show.
    StatusLink link = workerBubble ? LinkStatusPerson(*this, "status_bubble_worker", "worker")
                                   : LinkStatusPerson(*this, "status_bubble_client", "client");
    person = link.person;
    source = link.source;
}

void QCStatus_Bubble::Update() {
    QCItem::Update();
    if (!active) {
        return;
    }
    std::string content;
    const bool has = source != nullptr && source->GetBubbleContent(content) && source->HasStatus();
    if (visible && shown) {
        const bool isScandal = content == SCANDAL;
        // With lastContent "think", a following "scandal" counts as unchanged and so does "think"
        // after it, while "ready" would hide the bubble.
        const bool changed = content != lastContent && !isScandal;
        if (!has || changed) {
            // Shake and highlight end here so that the later show, which calls Refresh with
            // highlighted off, starts with the plain style.
            shown = false;
            SendEvent("hide_product_highlight");
            SendEvent("shake_stop");
            shaking = false;
            highlighted = false;
            Show(false);
            return;
        }
        if (workerBubble) {
            FollowWork();
        }
        if (isScandal) {
            if (!shaking) {
                SendEvent("shake_start");
                shaking = true;
                if (source->HasStatus()) Refresh(content);
            }
            if (highlighted) {
                SendEvent("hide_product_highlight");
                highlighted = false;
                if (source->HasStatus()) Refresh(content);
            }
            return;
        }
        if (shaking) {
            SendEvent("shake_stop");
            shaking = false;
            Refresh(content);
        }
        const QIProductHands* hands = BossHands();
        // At this point content equals lastContent. The empty check keeps empty content from
        // matching a hand that holds nothing.
        const bool carried =
                hands != nullptr && !lastContent.empty() &&
                (lastContent == hands->GetFirstItem() || lastContent == hands->GetSecondItem());
        if (carried && !highlighted) {
            SendEvent("product_highlight");
            // Set before Refresh, which reads the flag to choose the style.
            highlighted = true;
            Refresh(content);
        } else if (!carried && highlighted) {
            SendEvent("hide_product_highlight");
            highlighted = false;
            Refresh(content);
        }
    } else if (has && !visible) {
        shown = true;
        Show(true);
        Refresh(content);
    }
}

void QCStatus_Bubble::FollowWork() {
    if (productionPart == nullptr || productionPart->Player() == nullptr) {
        return;
    }
    const float progress = source->GetWorkProgress();
    if (progress == -1.0f) {
        productionPart->Player()->LockPhase(false, 0.0f);
    } else {
        // The share done, within the animation: a progress that is no number counts as work done,
        // so the animation's timer never takes a value it cannot leave.
        const float done = std::isnan(progress) ? 1.0f : std::clamp(1.0f - progress, 0.0f, 1.0f);
        // With 0.25 of the work left, done is 0.75, so the animation stands at three quarters.
        productionPart->Player()->LockPhase(true, done);
    }
}

void QCStatus_Bubble::Refresh(const std::string& content) {
    if (content != SCANDAL) {
        lastContent = content;
    }
    if (source == nullptr) {
        return;
    }
    std::string style;
    source->GetBubbleStyle(style);
    if (highlighted) {
        style += "_active";
    }
    if (bubblePart != nullptr) {
        bubblePart->PlayAnim(style, false);
    }
    if (productionPart != nullptr) {
        productionPart->PlayAnim(content, false);
    }
}

std::unique_ptr<QCItem> CreateStatusBubble() { return std::make_unique<QCStatus_Bubble>(); }
