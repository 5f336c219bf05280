#pragma once
// A status bubble over a worker or a client (class key "status_bubble"): its part
// "status_bubble" plays the bubble's style, its part "status_production" the content (a product
// mask, "ready", "think", "scandal", "broken", "working" or a worker's product type).
//
// Rules kept here:
// - "status_bubble_worker" + suffix links to "worker" + suffix, "status_bubble_client" + suffix to
//   "client" + suffix (game/cafe/QCStatus_Common.h).
// - It shows while its person has a status and content, and hides when the status ends or the
//   content changes to something other than "scandal" (and shows again with the new content on a
//   later frame). The last content never becomes "scandal", so a scandal that ends with the same
//   wish does not hide the bubble.
// - A scandal shakes it ("shake_start" / "shake_stop") and drops its highlight; it is highlighted
//   ("product_highlight" / "hide_product_highlight", style + "_active") exactly while the boss
//   carries the product it shows.
// - Over a working worker the production animation shows the share of the work done.

#include <memory>
#include <string>

#include "engine/scene/QCItem.h"

class QIStatSrc;

class QCStatus_Bubble : public QCItem {
public:
    void Activate(bool on) override;
    void ApplyLevelSettings(const XmlNode& node) override;
    void Update() override;

    QCItem* person = nullptr;
    QIStatSrc* source = nullptr;
    QCItemPart* bubblePart = nullptr;
    QCItemPart* productionPart = nullptr;
    bool shown = false;
    std::string lastContent;
    bool highlighted = false;
    bool shaking = false;

private:
    void Refresh(const std::string& content);
    void FollowWork();
    bool workerBubble = false;
};

std::unique_ptr<QCItem> CreateStatusBubble();
