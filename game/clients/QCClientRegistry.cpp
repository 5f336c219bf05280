/*
 * Keeps the level's clients in shared lists and moves them from parked to present when a level
 * event calls for one. A spawn takes the front of the kind's idle list, prepares it through
 * BringIn and then sets its first state, which counts as the arrival. The lists hold plain
 * pointers and own nothing, so clients have to take themselves out when they leave or are
 * destroyed. The same lists serve the name lookups and the patience changes that reach the whole
 * café.
 */
#include "game/clients/QCClientRegistry.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/board/LevelEvent.h"
#include "engine/scene/ItemRegistry.h"
#include "game/cafe/QIStatSrc.h"
#include "game/clients/ClientParams.h"
#include "game/clients/QCClientSit.h"
#include "game/clients/QCClientStand.h"
#include "platform/win32/DebugOutput.h"

namespace {

struct Registries {
    std::map<std::string, QCClient*> byName;
    std::set<QCClient*> present;
    std::deque<QCClientStand*> standIdle;
    std::deque<QCClientSit*> sitIdle;
    std::set<QCClientSit*> sitActive;
};

// Built on first use, so the lists exist however early the first client registers.
Registries& Reg() {
    static Registries registries;
    return registries;
}

// prefix + the part of `name` after `namePrefix`, as the 128-byte lookups build it.
std::string Linked(const char* prefix, const std::string& name, size_t namePrefix) {
    // The name must be at least namePrefix characters long, which callers ensure by testing the
    // prefix first. "client_place2" with 12 leaves "2", so the prefix "client" gives "client2".
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s%s", prefix, name.c_str() + namePrefix);
    return buffer;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Takes the client that a spawn picked into the café with the event's orders.
void BringIn(QCClient* client, LevelEvent* event, size_t cursor, float patience) {
    // Everything here precedes the spawner's SetState, so the kind's step finds the patience, the
    // skin and the orders already in place.
    client->EnterCafe();
    client->patience = patience;
    client->SetSkin(event->event, true);
    client->KeepEvent(event, cursor);
}

} // namespace

namespace client_registry {

// emplace does not overwrite, so the first client of a name keeps the entry.
void Register(QCClient* client) { Reg().byName.emplace(client->name, client); }

void Unregister(QCClient* client) {
    auto found = Reg().byName.find(client->name);
    // The pointer is compared too, so a second client of the same name cannot remove the first
    // one's entry.
    if (found != Reg().byName.end() && found->second == client) {
        Reg().byName.erase(found);
    }
}

void EnterPresent(QCClient* client) { Reg().present.insert(client); }
void LeavePresent(QCClient* client) { Reg().present.erase(client); }
const std::set<QCClient*>& Present() { return Reg().present; }
std::deque<QCClientStand*>& StandIdle() { return Reg().standIdle; }
std::deque<QCClientSit*>& SitIdle() { return Reg().sitIdle; }
size_t SitClientCount() { return Reg().sitActive.size(); }

void SetSitClientActive(QCClientSit* client, bool active) {
    if (active) {
        Reg().sitActive.insert(client);
    } else {
        Reg().sitActive.erase(client);
    }
}

} // namespace client_registry

QCClient* FindClient(const std::string& name) {
    auto found = Reg().byName.find(name);
    return found == Reg().byName.end() ? nullptr : found->second;
}

bool AnyClientInCafe() { return !Reg().present.empty(); }

void ChangeAllClientsPatience(int kind, float amount) {
    if (kind != 1 && kind != 2) {
        return;
    }
    const std::vector<QCClient*> clients(Reg().present.begin(), Reg().present.end());
    for (QCClient* client : clients) {
        // Membership is tested before the pointer is used, so a client that left or was destroyed
        // earlier in the walk is not touched.
        if (Reg().present.count(client) != 0 && client->HasStatus()) {
            client->ChangePatience(kind == 1 ? amount : -amount);
        }
    }
}

bool SpawnClientForEvent(LevelEvent* event, float patience) {
    if (event == nullptr) {
        return false;
    }
    // Tested before looking for a free client, so an unknown type is dropped at once even when no
    // client is parked.
    if (FindClientParams(event->event) == nullptr) {
        win32::OutputDebugStringA(("Level event names client type \"" + event->event +
                                   "\" without a \"clients/client\" record; it is dropped.\n")
                                          .c_str());
        return true;
    }
    return SpawnStandClient(event, 0, patience);
}

bool SpawnStandClient(LevelEvent* event, size_t cursor, float patience) {
    auto& idle = Reg().standIdle;
    // Only the front is looked at: while its pause runs, the clients parked behind it wait as
    // well.
    if (event == nullptr || idle.empty() || idle.front()->spawnPause.IsRunning()) {
        return false;
    }
    // The pointer is copied first, because EnterCafe takes the client off the list and front()
    // would then name another one or nothing.
    QCClientStand* client = idle.front();
    BringIn(client, event, cursor, patience);
    client->SetState(ClientState::Waiting);
    return true;
}

bool SpawnSitClient(LevelEvent* event, size_t cursor, float patience) {
    auto& idle = Reg().sitIdle;
    if (event == nullptr || idle.empty()) {
        return false;
    }
    QCClientSit* client = idle.front();
    BringIn(client, event, cursor, patience);
    // A seated client starts Busy, not Waiting; SetState treats both as an arrival when the old
    // state is Away.
    client->SetState(ClientState::Busy);
    return true;
}

QCItem* FindPlaceOwner(const QCItem* place) {
    if (place == nullptr) {
        return nullptr;
    }
    const std::string& name = place->name;
    // The three prefixes exclude each other, so the order of the tests does not matter:
    // "client_sit_place3" does not begin with "client_place" and leads to "client_sit3". A worker
    // must be active and offer a status to count, while a client is returned whatever its state.
    if (StartsWith(name, "table")) {
        QCItem* worker = FindItem(Linked("worker", name, 5));
        return worker != nullptr && worker->active && dynamic_cast<QIStatSrc*>(worker) != nullptr
                       ? worker
                       : nullptr;
    }
    if (StartsWith(name, "client_place")) {
        return FindClient(Linked("client", name, 12));
    }
    if (StartsWith(name, "client_sit_place")) {
        return FindClient(Linked("client_sit", name, 16));
    }
    return nullptr;
}
