/*
 * Turns a client's patience into a bar point, a colour and a face, polled from the linked source
 * each frame. ApplyLevelSettings must have linked the client before Activate reads its status.
 * Update compares the results with the last point, face and patience, so animations and blink
 * events start only on a change, while the colour is written every frame.
 */
#include "game/cafe/QCStatus_HP_Client.h"

#include <cstdio>

#include "engine/scene/QCItemPart.h"
#include "game/cafe/QCClientLinks.h"
#include "game/cafe/QCStatus_Common.h"
#include "game/cafe/QIStatSrc.h"

void QCStatus_HP_Client::ApplyLevelSettings(const XmlNode& node) {
    QCItem::ApplyLevelSettings(node);
    StatusLink link = LinkStatusPerson(*this, "status_hp_client", "client");
    client = link.person;
    source = link.source;
    barPart = FindPart("status_hp_client", 0);
    backPart = FindPart("status_hp_client_back", 0);
    facePart = FindPart("status_hp_client_smile", 0);
    for (auto& part : parts) part->LoadFrameImages();
}

void QCStatus_HP_Client::Activate(bool on) {
    if (!on) {
        return;
    }
    shown = source != nullptr && source->HasStatus();
    SetVisible(shown);
    if (backPart != nullptr) {
        backPart->PlayAnim("idle", false);
    }
    // Starting from 100 lets a client whose patience is already below the red level trigger the
    // blink on the first update; -1 and the empty face match no real value, so that update also
    // plays both animations.
    lastPatience = 100.0f;
    lastPoint = -1;
    lastFace.clear();
}

void QCStatus_HP_Client::Update() {
    QCItem::Update();
    if (!active) {
        return;
    }
    float patience = 0.0f;
    // The order matters: source is tested before it is used, and patience holds a real value only
    // once GetStatValue has answered true.
    if (source == nullptr || !source->HasStatus() || !source->GetStatValue(patience)) {
        if (shown) {
            shown = false;
            Show(false);
        }
        return;
    }
    if (!shown) {
        shown = true;
        Show(true);
    }
    const StatBands bands = source->GetStatBands();
    const float g = bands.green;
    const float y = bands.yellow;
    const float r = bands.red;
    // With g = 70 and y = 40, green1 is 80, green2 is 90 and yellow1 is 55, so a patience of 85
    // shows point 5 and one of 50 shows point 2.
    const float green2 = g + 2.0f * (100.0f - g) / 3.0f;
    const float green1 = g + (100.0f - g) / 3.0f;
    const float yellow1 = y + (g - y) / 2.0f;
    uint32_t color = status_color::RED;
    std::string face = "redidle";
    int point = patience >= r ? 1 : 0;
    if (patience >= g) {
        color = status_color::GREEN;
        face = "greenidle";
        point = patience >= green2 ? 6 : patience >= green1 ? 5 : 4;
    } else if (patience >= y) {
        color = status_color::YELLOW;
        face = "yellowidle";
        point = patience >= yellow1 ? 3 : 2;
    }
    // Freeze replaces only colour and face; the point still follows the patience.
    if (cafe::FreezeActive()) {
        color = status_color::FREEZE;
        face = "freezeidle";
    }
    if (barPart != nullptr) {
        barPart->color = color;
    }
    if (lastPatience > r && patience < r) {
        SendEvent("on_blink_hp");
    } else if (lastPatience < r && patience > r) {
        SendEvent("off_blink_hp");
    }
    if (point != lastPoint) {
        lastPoint = point;
        char animation[32];
        std::snprintf(animation, sizeof animation, "point0%didle", point);
        if (barPart != nullptr) {
            barPart->PlayAnim(animation, false);
        }
    }
    if (face != lastFace) {
        if (facePart != nullptr) {
            facePart->PlayAnim(face, false);
        }
        lastFace = face;
    }
    lastPatience = patience;
}

std::unique_ptr<QCItem> CreateStatusHPClient() { return std::make_unique<QCStatus_HP_Client>(); }
