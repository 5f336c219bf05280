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

// Screens.
QCDialog* CreateEscapeMenu(QCEngine*, const XmlNode&) { return nullptr; }
