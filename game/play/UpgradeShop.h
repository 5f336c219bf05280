#pragma once
// What the upgrade screen asks of the play board: the entries on offer, buying and returning one,
// and finishing a career day once the choice is made. The play board implements it; tests give
// their own.

#include <cstdint>
#include <vector>

struct UpgradeRecord;

class UpgradeShop {
public:
    // Fills the list with the entries on offer now (0 to 4) and returns their count.
    virtual int ListOfferedUpgrades(std::vector<UpgradeRecord*>& offered) = 0;
    // Buys (1) or returns (0) an entry.
    virtual void SetUpgradeLevel(UpgradeRecord& record, uint8_t level) = 0;
    // The career day is over: the debriefing follows and the player data is saved.
    virtual void FinishDay() = 0;

protected:
    ~UpgradeShop() = default;
};
