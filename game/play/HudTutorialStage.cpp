/*
 * Forwards tutorial requests either to the HUD given at construction or to the global play board,
 * and drops a request whose target is null. The HUD pointer is borrowed, so the HUD must outlive
 * this object.
 */
#include "game/play/HudTutorialStage.h"

#include "game/base/BoardLinks.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"

void HudTutorialStage::ShowHintPage(int page, bool show) {
    if (hud_ != nullptr) {
        hud_->ShowHintPage(page, show);
    }
}

bool HudTutorialStage::IsHintPageShown(int page) {
    return hud_ != nullptr && hud_->IsHintPageShown(page);
}

void HudTutorialStage::ShowBackground(bool show) {
    if (hud_ != nullptr && hud_->tutorialBackground != nullptr) {
        hud_->tutorialBackground->SetVisible(show);
    }
}

void HudTutorialStage::ClickObject(const std::string& name) {
    if (Game3Instance != nullptr) {
        Game3Instance->ClickItemByName(name);
    }
}

void HudTutorialStage::AddMiniGameItem(int type, bool enabled) {
    if (Game3Instance != nullptr) {
        // The arguments are type, then the enabled flag as 1 or 0.
        MiniGameAddItem(Game3Instance->miniGame, type, enabled ? 1 : 0, false);
    }
}

void HudTutorialStage::EnableMiniGameItem(int n) {
    if (Game3Instance != nullptr) {
        MiniGameEnableItem(Game3Instance->miniGame, n);
    }
}
