#include "tests/whole/SurvivalPlayer.h"

#include <algorithm>
#include <vector>

#include "engine/scene/QCPickItem.h"
#include "game/cafe/GameTables.h"
#include "game/clients/QCClient.h"
#include "game/clients/QCClientRegistry.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "game/staff/WorkerParams.h"
#include "tests/whole/CafePlayer.h"
#include "tests/whole/WholeGameKit.h"

namespace wholetest {
namespace {

// The café's workers and the trays that hand out a product, by their scene names.
const char* const kWorkers[] = {"worker01", "worker02", "worker03", "worker04"};
const char* const kSources[] = {"coffeemachine"};

bool Waiting(const QCClient* client) {
    return client->state == ClientState::Waiting && client->GetPlace() != nullptr;
}

} // namespace

std::string SurvivalPlayer::NextErrand() const {
    auto* boss = dynamic_cast<QCBoss*>(BossInstance);
    if (boss == nullptr) {
        return "";
    }
    const std::string first = boss->GetFirstItem();
    const std::string second = boss->GetSecondItem();
    const std::vector<QCClient*> clients = PresentClients();

    // Whatever the boss carries goes to a client who wants it.
    for (QCClient* client : clients) {
        if (Waiting(client) && !client->held.empty() &&
            (client->held == first || client->held == second)) {
            return client->GetPlace()->name;
        }
    }
    // New clients give their order.
    for (QCClient* client : clients) {
        if (Waiting(client) && client->held.empty()) {
            return client->GetPlace()->name;
        }
    }
    // A product nobody wants any more is thrown away.
    if (!first.empty() && first != QCBoss::WASH) {
        return "trash_bin";
    }
    // Broken workers are washed first: the wash from the stand, then to the table.
    for (const char* name : kWorkers) {
        QCWorker* worker = FindWorker(name);
        if (worker != nullptr && worker->active && worker->state == WorkerState::Broken &&
            worker->table != nullptr) {
            return second == QCBoss::WASH ? worker->table->name : "wash_stand";
        }
    }
    // The first wanted product: from a tray, or from its worker's table when it is ready, or the
    // worker is started on it.
    for (QCClient* client : clients) {
        if (!Waiting(client) || client->held.empty()) {
            continue;
        }
        for (const char* source : kSources) {
            const QCPickItem* tray = FindPickItem(source);
            if (tray != nullptr && tray->active && tray->held == client->held) {
                return source;
            }
        }
        for (const char* name : kWorkers) {
            QCWorker* worker = FindWorker(name);
            if (worker == nullptr || !worker->active || worker->params == nullptr ||
                worker->params->product != client->held || worker->table == nullptr) {
                continue;
            }
            if (worker->state == WorkerState::Ready || worker->state == WorkerState::Idle) {
                return worker->table->name;
            }
        }
    }
    return "";
}

bool SurvivalPlayer::Step() {
    auto* boss = dynamic_cast<QCBoss*>(BossInstance);
    if (!serving || boss == nullptr || boss->IsBusy() || !boss->targets.empty()) {
        return false;
    }
    const std::string errand = NextErrand();
    if (errand.empty() || !kit_.ClickItem(errand)) {
        return false;
    }
    ++clicks;
    return true;
}

bool SurvivalPlayer::PlayUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; i += 5) {
        if (done()) {
            return true;
        }
        Step();
        if (!kit_.Updates(5)) {
            return false;
        }
    }
    return done();
}

} // namespace wholetest
