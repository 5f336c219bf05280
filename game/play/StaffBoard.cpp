/*
 * Connects the staff code to the play board for the speed bonus, upgrade levels, rush chain events
 * and breakdown reports. Without a board the queries answer false or 0 and the reports are
 * dropped.
 */
#include "game/staff/StaffBoard.h"

#include "engine/widgets/QCCandyWidget.h"
#include "game/play/AchievementParams.h"
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"

namespace staff {

bool SpeedBonusRunning() {
    return Game3Instance != nullptr && Game3Instance->speedCountdown.IsRunning();
}

int UpgradeLevel(const std::string& object, const std::string& name) {
    return Game3Instance != nullptr ? Game3Instance->GetUpgradeLevel(object, name) : 0;
}

void ChainEvent(int kind, QCItem* item) {
    if (Game3Instance != nullptr) {
        Game3Instance->bonus.HandleEvent(kind, item);
    }
}

void ReportBreakdown() {
    if (Game3Instance == nullptr) {
        return;
    }
    // The breakdown is counted even without a HUD; hiding the icon again on later breakdowns is
    // harmless.
    ++Game3Instance->achievementCounters.workerBreakdowns;
    if (Game3Instance->hud != nullptr) {
        if (QCCandyWidget* icon = Game3Instance->hud->AchievementIcon(ACHIEVEMENT_NO_BREAKDOWN)) {
            icon->Hide();
        }
    }
}

} // namespace staff
