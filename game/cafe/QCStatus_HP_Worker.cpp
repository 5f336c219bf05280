/*
 * Shows a worker's tidiness as a bar point and a colour, read from the linked source each frame.
 * ApplyLevelSettings links the worker, Activate takes the starting tidiness, and Update compares
 * each new reading with the previous one to send blink events and to change the point animation
 * only when needed.
 */
#include "game/cafe/QCStatus_HP_Worker.h"

#include <cmath>
#include <cstdio>

#include "engine/scene/QCItemPart.h"
#include "game/cafe/QCClientLinks.h"
#include "game/cafe/QCStatus_Common.h"
#include "game/cafe/QIStatSrc.h"

// A tidiness of 30 gives 3.6 and so point 4; 0 gives point 0, and the smallest amount above it
// already gives point 1. The cap holds a value above 100 at the last point.
int TidinessPoint(float tidiness) {
    const int point = static_cast<int>(std::ceil(tidiness / 8.333333f));
    return point > QCStatus_HP_Worker::MAX_POINT ? QCStatus_HP_Worker::MAX_POINT : point;
}

void QCStatus_HP_Worker::ApplyLevelSettings(const XmlNode& node) {
    QCItem::ApplyLevelSettings(node);
    StatusLink link = LinkStatusPerson(*this, "status_hp_worker", "worker");
    worker = link.person;
    source = link.source;
    barPart = FindPart("status_hp_worker", 0);
    backPart = FindPart("status_hp_worker_back", 0);
    for (auto& part : parts) part->LoadFrameImages();
    if (NameStartsWith("status_hp_worker")) {
        SetVisible(true);
    }
}

void QCStatus_HP_Worker::Activate(bool on) {
    if (!on) {
        return;
    }
    Show(true);
    // Starting from the current tidiness means that activation alone does not count as crossing
    // the red level; 0 stays when the source gives no value.
    lastTidiness = 0.0f;
    if (source != nullptr) {
        source->GetStatValue(lastTidiness);
    }
    lastPoint = -1;
}

void QCStatus_HP_Worker::Update() {
    QCItem::Update();
    float tidiness = 0.0f;
    if (!active || !visible || source == nullptr || !source->GetStatValue(tidiness)) {
        return;
    }
    if (backPart != nullptr && backPart->currentAnim != "idle") {
        backPart->PlayAnim("idle", false);
    }
    const StatBands bands = source->GetStatBands();
    const int point = TidinessPoint(tidiness);
    uint32_t color = status_color::RED;
    if (cafe::FreezeActive()) {
        color = status_color::FREEZE;
    } else if (tidiness > bands.green) {
        color = status_color::GREEN;
    } else if (tidiness > bands.yellow) {
        color = status_color::YELLOW;
    }
    if (barPart != nullptr) {
        barPart->color = color;
    }
    // The test needs the previous reading, so lastTidiness is updated only after it. A tidiness
    // that stays below the red level sends nothing more.
    if (lastTidiness > bands.red && tidiness <= bands.red) {
        SendEvent("on_blink_hp");
    } else if (lastTidiness < bands.red && tidiness >= bands.red) {
        SendEvent("off_blink_hp");
    }
    lastTidiness = tidiness;
    if (point != lastPoint) {
        lastPoint = point;
        char animation[32];
        // Two digits with a leading zero: 7 gives "point07idle", 12 gives "point12idle".
        std::snprintf(animation, sizeof animation, "point%02didle", point);
        if (barPart != nullptr) {
            barPart->PlayAnim(animation, false);
        }
    }
}

std::unique_ptr<QCItem> CreateStatusHPWorker() { return std::make_unique<QCStatus_HP_Worker>(); }
