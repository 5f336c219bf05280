#pragma once
// A worker's tidiness bar (class key "status_hp_worker"): "status_hp_worker" + suffix links to
// "worker" + suffix. Its part "status_hp_worker" shows one of thirteen points ("point00idle" to
// "point12idle": the tidiness / 8.333333 rounded up, at most 12) in the band's colour;
// "status_hp_worker_back" plays "idle".
//
// Rules kept here:
// - With the worker levels G, Y, R: freeze colour while the freeze bonus runs, else green above
//   G, yellow above Y, else red.
// - Falling to R or below sends "on_blink_hp" once; rising to R or above again "off_blink_hp"
//   once.
// - It updates only while visible and while its worker gives a tidiness.

#include <memory>

#include "engine/scene/QCItem.h"

class QIStatSrc;

class QCStatus_HP_Worker : public QCItem {
public:
    static constexpr int MAX_POINT = 12;

    void Activate(bool on) override;
    void ApplyLevelSettings(const XmlNode& node) override;
    void Update() override;

    QCItem* worker = nullptr;
    QIStatSrc* source = nullptr;
    QCItemPart* barPart = nullptr;
    QCItemPart* backPart = nullptr;
    float lastTidiness = 0.0f;
    int lastPoint = -1;
};

// The point a tidiness shows: tidiness / 8.333333 rounded up, at most 12.
int TidinessPoint(float tidiness);

std::unique_ptr<QCItem> CreateStatusHPWorker();
