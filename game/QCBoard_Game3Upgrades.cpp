// The play board's upgrade catalogue and levels. So far only the look-up of a bought level and the
// choice of the levels record are built; loading the catalogue, resolving and applying slots and
// the offer list come with the upgrade screens.
#include "game/QCBoard_Game3.h"
#include "game/QCPref.h"

void QCBoard_Game3::LoadUpgradeCatalogue(const XmlNode&) {}

uint8_t QCBoard_Game3::ResolveUpgradeSlot(UpgradeRecord& record) {
    return record.slot != nullptr ? *record.slot : 0;
}

void QCBoard_Game3::ApplyUpgrades() {}

uint8_t QCBoard_Game3::GetUpgradeLevel(const std::string& object, const std::string& name) const {
    for (const auto* list : {&functionalUpgrades, &visualUpgrades}) {
        for (const std::unique_ptr<UpgradeRecord>& record : *list) {
            if (record->object == object && record->name == name) {
                return record->slot != nullptr ? *record->slot : 0;
            }
        }
    }
    return 0;
}

void QCBoard_Game3::SetUpgradeLevel(UpgradeRecord& record, uint8_t level) {
    if (record.slot != nullptr) {
        *record.slot = level;
    }
}

int QCBoard_Game3::ListOfferedUpgrades(std::vector<UpgradeRecord*>& list) {
    list.clear();
    return 0;
}

UpgradeLevels& QCBoard_Game3::CurrentUpgradeLevels() {
    QCPref* prefs = Prefs();
    if (survival || prefs == nullptr) {
        return survivalUpgradeLevels;
    }
    return prefs->GetProfile().upgrades;
}
