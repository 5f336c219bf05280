// Stand-ins for the parts of the café that are not built yet (see game/BoardLinks.h): nothing to
// load, nobody in the café, no screen. Each part's owner removes its functions from here when it
// defines them in its own source.
#include "game/BoardLinks.h"

// Workers.
void AddStaminaToWorkers(int, float) {}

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
