#pragma once
// A tray (class key "tray"): a pick-up object whose product text comes from its "thing"
// attribute. The boss decides by the tray's name what it takes (game/QCBoss); reaching any tray
// reports tutorial event 5.
//
// Rules kept here:
// - It plays "idle" when activated and again whenever an animation of it finishes; one flag
//   shared by every tray keeps those calls from starting again inside themselves.

#include <memory>

#include "engine/scene/QCPickItem.h"

class QCTray : public QCPickItem {
public:
    void Activate(bool on) override;
    void OnAnimFinished(QCItemPart* part, const std::string& animation) override;
    void Load(const XmlNode& node) override;
    bool Interact(QCItem* walker, bool testOnly, void* context) override;

    int activated = 0;

private:
    void BackToIdle();
};

std::unique_ptr<QCItem> CreateTray();
