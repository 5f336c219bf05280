#pragma once
// The tutorial's stage in the game: hint pages and the background on the HUD, clicks through the
// play board's click queue, items on the board's mini-game row.

#include "game/play/TutorialStage.h"

class QBoard_Hud;

class HudTutorialStage : public TutorialStage {
public:
    explicit HudTutorialStage(QBoard_Hud* hud) : hud_(hud) {}

    void ShowHintPage(int page, bool show) override;
    bool IsHintPageShown(int page) override;
    void ShowBackground(bool show) override;
    void ClickObject(const std::string& name) override;
    void AddMiniGameItem(int type, bool enabled) override;
    void EnableMiniGameItem(int n) override;

private:
    QBoard_Hud* hud_;
};
