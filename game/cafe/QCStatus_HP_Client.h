#pragma once
// A client's patience bar (class key "status_hp_client"): "status_hp_client" + suffix links to
// "client" + suffix. Its part "status_hp_client" shows one of seven points ("point00idle" to
// "point06idle") in the band's colour, "status_hp_client_smile" the band's face and
// "status_hp_client_back" its background.
//
// Rules kept here:
// - With the client levels g, y, r: at or above g green (points 4 to 6 by thirds of the rest up
//   to 100), at or above y yellow (points 2 and 3 by halves), else red (point 1 at or above r,
//   else 0). While the freeze bonus runs the colour and face are the freeze ones.
// - Falling below r sends "on_blink_hp" once; rising above r again "off_blink_hp" once.
// - It shows while its client has a status, and hides when that ends.

#include <memory>
#include <string>

#include "engine/scene/QCItem.h"

class QIStatSrc;

class QCStatus_HP_Client : public QCItem {
public:
    void Activate(bool on) override;
    void ApplyLevelSettings(const XmlNode& node) override;
    void Update() override;

    QCItem* client = nullptr;
    QIStatSrc* source = nullptr;
    QCItemPart* barPart = nullptr;
    QCItemPart* backPart = nullptr;
    QCItemPart* facePart = nullptr;
    float lastPatience = 100.0f;
    bool shown = false;
    int lastPoint = -1;
    std::string lastFace;
};

std::unique_ptr<QCItem> CreateStatusHPClient();
