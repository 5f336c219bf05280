// Stand-ins for the parts of the café that are not built yet (see game/BoardLinks.h): nothing to
// load, nobody in the café, no screen. Each part's owner removes its functions from here when it
// defines them in its own source.
#include "game/BoardLinks.h"
#include "game/UpgradeCatalogue.h"
#include "game/WorkerParams.h"

// Workers.
void AddStaminaToWorkers(int, float) {}
// The worker types' running numbers are known; the worker bound to a type joins when the workers
// are built.
bool FindUpgradeWorker(const std::string& name, UpgradeWorkerLink& link) {
    const WorkerParams* params = FindWorkerParams(name, nullptr);
    if (params == nullptr) {
        return false;
    }
    link.number = params->number;
    link.worker = nullptr;
    return true;
}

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

// Screens.
QCDialog* CreateEscapeMenu(QCEngine*, const XmlNode&) { return nullptr; }
