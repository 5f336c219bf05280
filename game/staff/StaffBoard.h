#pragma once
// What the boss and the workers ask of the play board beyond what the clients ask too
// (game/cafe/QCClientLinks.h): the speed bonus, the bought upgrades, the chain bonus and the
// worker-breakdown achievement. Without a play board the bonus is off, nothing is bought and the
// reports go nowhere. The play board defines them (game/play/StaffBoard.cpp).

#include <string>

class QCItem;

namespace staff {

// The speed bonus holds: the boss draws its afterimage trail.
bool SpeedBonusRunning();
// The bought level of the upgrade (object, name); 0 when not bought.
int UpgradeLevel(const std::string& object, const std::string& name);
// The chain bonus: kind 1 counts an action with the item, kind 0 resets the chain.
void ChainEvent(int kind, QCItem* item);
// A worker broke down: the day's breakdown counter grows and the HUD's no-breakdown achievement
// icon goes.
void ReportBreakdown();

} // namespace staff
