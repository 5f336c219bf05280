// The play board's upgrade catalogue and levels: its operations hand the catalogue the levels in
// use (the survival run's or the current profile's), the café and the skin names of the level.
#include "game/play/QBoard_Hud.h"
#include "game/play/QCBoard_Game3.h"
#include "game/player/QCPref.h"

void QCBoard_Game3::LoadUpgradeCatalogue(const XmlNode& root) { upgradeCatalogue.Load(root); }

uint8_t QCBoard_Game3::ResolveUpgradeSlot(UpgradeRecord& record) {
    return upgradeCatalogue.ResolveSlot(record, CurrentUpgradeLevels());
}

void QCBoard_Game3::ApplyUpgrades() {
    upgradeCatalogue.ApplyUpgrades(CurrentUpgradeLevels(), GetCafeLevel(), upgradeSkin);
}

uint8_t QCBoard_Game3::GetUpgradeLevel(const std::string& object, const std::string& name) const {
    return upgradeCatalogue.GetLevel(object, name);
}

void QCBoard_Game3::SetUpgradeLevel(UpgradeRecord& record, uint8_t level) {
    upgradeCatalogue.SetLevel(record, level, upgradeSkin, defaultSkin);
}

int QCBoard_Game3::ListOfferedUpgrades(std::vector<UpgradeRecord*>& list) {
    const int32_t kind =
            UpgradeCatalogue::TakeOfferKind(survival, pendingUpgradeKinds, dayUpgradeKind);
    if (survival && pendingUpgradeKinds.empty() && hud != nullptr) {
        hud->ShowUpgradeButton(false);
    }
    return upgradeCatalogue.ListOffered(kind, GetCafeLevel(), list);
}

UpgradeLevels& QCBoard_Game3::CurrentUpgradeLevels() {
    QCPref* prefs = Prefs();
    if (survival || prefs == nullptr) {
        return survivalUpgradeLevels;
    }
    return prefs->GetProfile().upgrades;
}
