#pragma once
// The level's clients: by name (ClientRegistry), the clients in the café (PresentClientSet, by
// object address) and the parked clients of each kind (first in, first out), with spawning and
// the lookups other characters use.
//
// Rules kept here:
// - SpawnStandClient takes the first parked standing client unless its spawn pause still runs
//   (the first arrival of a level is never delayed); SpawnSitClient takes the first parked seated
//   client. Both answer false when none can come, and nothing changes then.
// - SpawnClientForEvent refuses nothing for want of data silently: an event naming a client type
//   without a parameter record is dropped (answered true, so the level's events move on and the
//   day can end) with a line in the debugger log, and no client comes.
// - Walks over the present clients work on a copy, so a client that leaves during the walk does
//   not disturb it.
// - Main thread only; filled while the level loads.

#include <cstddef>
#include <deque>
#include <set>
#include <string>

class LevelEvent;
class QCClient;
class QCClientStand;
class QCClientSit;
class QCItem;

QCClient* FindClient(const std::string& name);
// True while a client is in the café.
bool AnyClientInCafe();
// Kind 1 adds, kind 2 subtracts `amount` patience of every present client with a status; other
// kinds do nothing.
void ChangeAllClientsPatience(int kind, float amount);
// A standing client comes for the event's orders from the first; false when none can come now.
bool SpawnClientForEvent(LevelEvent* event, float patience);
bool SpawnStandClient(LevelEvent* event, size_t cursor, float patience);
bool SpawnSitClient(LevelEvent* event, size_t cursor, float patience);
// The person at a place item: the active worker of a "table", the client of a "client_place" or
// a "client_sit_place" (by the name's suffix); null otherwise.
QCItem* FindPlaceOwner(const QCItem* place);

namespace client_registry {
// Appends the client to the end of its idle list unless it is there already; true when appended.
template <typename Client>
bool Park(std::deque<Client*>& idle, Client* client) {
    for (Client* parked : idle) {
        if (parked == client) {
            return false;
        }
    }
    idle.push_back(client);
    return true;
}

void Register(QCClient* client);
void Unregister(QCClient* client);
void EnterPresent(QCClient* client);
void LeavePresent(QCClient* client);
const std::set<QCClient*>& Present();
std::deque<QCClientStand*>& StandIdle();
std::deque<QCClientSit*>& SitIdle();
// Seated clients that can ever be called in this level (active and parked or present).
size_t SitClientCount();
void SetSitClientActive(QCClientSit* client, bool active);
} // namespace client_registry
