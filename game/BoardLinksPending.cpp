// Stand-ins for the parts of the café that are not built yet (see game/BoardLinks.h): nothing to
// load, nobody in the café, no screen. Each part's owner removes its functions from here when it
// defines them in its own source.
#include "game/BoardLinks.h"

// Workers.
void LoadWorkersConfig(const XmlNode&) {}
void ClearWorkersConfig() {}
void AddStaminaToWorkers(int, float) {}
void ClearWorkerLinks() {}
bool FindWorkerOverrideFields(const std::string&, WorkerOverrideFields&) { return false; }
void ForEachWorkerOverrideFields(const std::function<void(WorkerOverrideFields&)>&) {}

// Clients.
void LoadClientsConfig(const XmlNode&) {}
void ClearClientsConfig() {}
bool AnyClientInCafe() { return false; }
bool SpawnClientForEvent(LevelEvent*, float) { return false; }
void ChangeAllClientsPatience(int, float) {}
bool FindClientOverrideFields(const std::string&, ClientOverrideFields&) { return false; }
void ForEachClientOverrideFields(const std::function<void(ClientOverrideFields&)>&) {}

// Products and popups.
void LoadPeriodItemsConfig(const XmlNode&) {}
void ClearPeriodItemsConfig() {}
void ShowBonusPopup(QCItem*, int, const std::u16string&) {}

// Boss.
void LoadPersParams(const XmlNode&) {}
void ClearPersParams() {}
bool FindPersOverrideFields(const std::string&, BossOverrideFields&) { return false; }
void ForEachPersOverrideFields(
        const std::function<void(const std::string&, BossOverrideFields&)>&) {}

// Mini-game.
QCMiniGame* CreateMiniGame(QBoard_Hud*, QCEngine*, const XmlNode&) { return nullptr; }
void MiniGameClear(QCMiniGame*) {}
void MiniGameAddItem(QCMiniGame*, int, uint8_t, bool) {}
void MiniGameAddRandomItem(QCMiniGame*, int) {}
void MiniGameEnableItem(QCMiniGame*, int) {}
void MiniGameLoadParams(QCMiniGame*, const XmlNode&) {}

// Screens.
QCDialog* CreateEscapeMenu(QCEngine*, const XmlNode&) { return nullptr; }
QCDialog* CreateUpgradeScreen(QCCandyWidget*, QCEngine*, const XmlNode&) { return nullptr; }
QCDialog* CreateBriefing(QCCandyWidget*, QCEngine*, const XmlNode&) { return nullptr; }
void ShowDebriefing(int, int, int) {}
