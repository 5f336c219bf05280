#include "tests/whole/CafePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/media/CursorManager.h"
#include "engine/scene/ItemRegistry.h"
#include "game/app/QCEngine3.h"
#include "game/clients/ClientParams.h"
#include "game/clients/QCClient.h"
#include "game/clients/QCClientRegistry.h"
#include "game/play/QCBoard_Game3.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"
#include "game/staff/WorkerParams.h"

namespace wholetest {

std::vector<QCClient*> PresentClients() {
    std::vector<QCClient*> clients(client_registry::Present().begin(),
                                   client_registry::Present().end());
    std::sort(clients.begin(), clients.end(),
              [](const QCClient* a, const QCClient* b) { return a->name < b->name; });
    return clients;
}

namespace {

// The café's workers, by their scene names (every café has three of them at these tables).
const char* const kWorkers[] = {"worker01", "worker02", "worker03", "worker04"};
// The tray that hands out a product of its own.
constexpr const char* kMachine = "coffeemachine";

} // namespace

QCWorker* MakerOf(const std::string& product) {
    for (const char* name : kWorkers) {
        QCWorker* worker = FindWorker(name);
        if (worker != nullptr && worker->active && worker->params != nullptr &&
            worker->params->product == product && worker->table != nullptr) {
            return worker;
        }
    }
    return nullptr;
}

bool HandCursorShows(QCEngine3& game) {
    const CursorManager* cursors = game.Cursors();
    return cursors != nullptr && cursors->Current() == cursors->Find("active");
}

bool CafePlayer::Holds(const std::string& product) const {
    const QCBoss* boss = SceneBoss();
    return boss != nullptr && (boss->GetFirstItem() == product || boss->GetSecondItem() == product);
}

bool CafePlayer::ClickUntil(const std::string& item, const std::function<bool()>& done, int limit) {
    for (int spent = 0; spent < limit;) {
        if (!k.ClickItem(item)) {
            return false;
        }
        // A click can be lost (something over the item took it): when the boss still stands
        // with nothing to do four seconds after it (longer than a client thinks), the item is
        // clicked again.
        int waited = 0;
        const bool ended = k.UpdateUntil(
                [&] {
                    const QCBoss* boss = SceneBoss();
                    return done() || (++waited > 400 && boss != nullptr && !boss->IsBusy() &&
                                      boss->targets.empty());
                },
                limit - spent);
        spent += waited;
        if (done()) {
            return true;
        }
        if (!ended) {
            return false;
        }
    }
    return done();
}

bool CafePlayer::DayOver() const {
    const QCBoard_Game3& board = *k.Game().gameBoard;
    return !board.playing || board.endCountdownRunning;
}

void CafePlayer::Wash(QCWorker& worker) {
    // The wash from the stand into the second hand, then to the table.
    ASSERT_TRUE(ClickUntil(
            "wash_stand", [&] { return SceneBoss()->GetSecondItem() == QCBoss::WASH; }, 1500))
            << "the boss never took the wash";
    ASSERT_TRUE(ClickUntil(
            worker.table->name, [&] { return worker.state != WorkerState::Broken; }, 2000))
            << worker.name << " was never washed";
    ++washes;
}

void CafePlayer::Fetch(const std::string& product, const std::string& wish) {
    if (product == "0100") {
        ASSERT_TRUE(ClickUntil(
                kMachine, [&] { return Holds(product) || Holds(wish); }, 1500))
                << "the boss never took " << product;
        return;
    }
    QCWorker* worker = MakerOf(product);
    ASSERT_NE(worker, nullptr) << "no worker makes " << product;
    const std::string pick = worker->table->name;
    // A worker may break down before or while it works: it is washed and started again.
    for (int attempt = 0; attempt < 3 && worker->state != WorkerState::Ready; ++attempt) {
        if (worker->state == WorkerState::Broken) {
            Wash(*worker);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
        if (worker->state == WorkerState::Idle) {
            // The boss reaches the table and the worker starts.
            ASSERT_TRUE(ClickUntil(
                    pick, [&] { return worker->state != WorkerState::Idle; }, 1500))
                    << worker->name << " never started; the boss stands at "
                    << SceneBoss()->currentPoint;
        }
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    return worker->state == WorkerState::Ready ||
                           worker->state == WorkerState::Broken || DayOver();
                },
                2000))
                << worker->name << " never finished; state " << static_cast<int>(worker->state)
                << ", work left " << worker->workCountdown.Remaining() << " s, can play "
                << k.Game().gameBoard->CanPlay() << ", pauses " << k.Game().gameBoard->pauseCount
                << ", escape menu " << k.Shows("escape_menu/quit");
    }
    if (DayOver()) {
        // The last client left while its product was made: nothing is left to serve.
        return;
    }
    ASSERT_EQ(worker->state, WorkerState::Ready) << worker->name << " kept breaking down";
    // Carried off: the worker is idle again and the boss holds the product, or the pair it made
    // with what he held.
    ASSERT_TRUE(ClickUntil(
            pick,
            [&] { return worker->state == WorkerState::Idle && (Holds(product) || Holds(wish)); },
            1500))
            << "the boss never carried " << product << " from " << pick << "; hands \""
            << SceneBoss()->GetFirstItem() << "\" and \"" << SceneBoss()->GetSecondItem()
            << "\", worker state " << static_cast<int>(worker->state);
    ++carriedFromWorkers;
}

void CafePlayer::ThrowAwayUnless(const std::string& wish) {
    // One visit to the trash bin throws away one thing, the second hand's first.
    auto unwanted = [&] {
        const std::string first = SceneBoss()->GetFirstItem();
        const std::string second = SceneBoss()->GetSecondItem();
        return (!first.empty() && first != wish) || !second.empty();
    };
    for (int visit = 0; visit < 2 && unwanted() && !DayOver(); ++visit) {
        const std::string hands = SceneBoss()->GetFirstItem() + "+" + SceneBoss()->GetSecondItem();
        ASSERT_TRUE(ClickUntil(
                "trash_bin",
                [&] {
                    return SceneBoss()->GetFirstItem() + "+" + SceneBoss()->GetSecondItem() !=
                                   hands ||
                           DayOver();
                },
                1500))
                << "the boss never threw away " << hands << "; he stands at "
                << SceneBoss()->currentPoint << ", busy " << SceneBoss()->IsBusy() << ", "
                << SceneBoss()->targets.size() << " targets, can play "
                << k.Game().gameBoard->CanPlay();
        ++thrownAway;
    }
}

void CafePlayer::Serve(QCClient& client) {
    QCItem* placeItem = client.GetPlace();
    ASSERT_NE(placeItem, nullptr) << client.name;
    const std::string place = placeItem->name;
    auto waiting = [&] { return client.state == ClientState::Waiting && client.visible; };
    auto gone = [&] { return client.state == ClientState::Away || !client.visible; };
    if (client.held.empty()) {
        // Free hands first: what was made for a client who left is of no use.
        ThrowAwayUnless("");
        // The client thinks for a moment, then tells its wish.
        ASSERT_TRUE(ClickUntil(
                place, [&] { return gone() || DayOver() || (waiting() && !client.held.empty()); },
                1500))
                << client.name << " never told its wish; state " << static_cast<int>(client.state)
                << ", hands \"" << SceneBoss()->GetFirstItem() << "\" and \""
                << SceneBoss()->GetSecondItem() << "\"";
    }
    if (client.params == nullptr) {
        return;
    }
    // Kept now: a client that leaves lets go of its record.
    const ClientParams prices = *client.params;
    QCBoard_Game3& board = *k.Game().gameBoard;
    while (waiting() && !client.held.empty()) {
        const std::string wish = client.held;
        ThrowAwayUnless(wish);
        // The machine's coffee first: a worker's product taken at a table joins it into a pair.
        if (wish[1] == '1' && !Holds(wish)) {
            Fetch("0100", wish);
        }
        for (size_t bit : {0u, 2u, 3u}) {
            if (wish[bit] == '1' && !Holds(wish) && waiting()) {
                std::string product = "0000";
                product[bit] = '1';
                Fetch(product, wish);
            }
        }
        if (::testing::Test::HasFatalFailure() || DayOver()) {
            return;
        }
        if (!waiting() || client.held != wish) {
            // The client ran out of patience while its wish was made; it goes to the next one.
            ++lost;
            return;
        }
        ASSERT_TRUE(Holds(wish)) << "the boss does not hold " << wish;
        ASSERT_TRUE(k.ClickItem(place));
        // The payment comes in the frame the wish is handed over; its band is that of the
        // patience the frame before.
        int before = board.money;
        float patience = client.patience;
        bool left = false;
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    if (board.money < before) {
                        // Another client left angry and took its loss.
                        before = board.money;
                    }
                    if (board.money != before) {
                        return true;
                    }
                    if (!waiting()) {
                        left = true;
                        return true;
                    }
                    patience = client.patience;
                    return false;
                },
                1500))
                << client.name << " never paid for " << wish;
        if (left) {
            ++lost;
            return;
        }
        const ClientSettings& bands = ClientSettingsOf();
        const int band = patience > bands.greenLevel ? 0 : patience > bands.yellowLevel ? 1 : 2;
        payments.push_back({client.name, wish, board.money - before, prices.money[band]});
        ASSERT_TRUE(k.Updates(2));
    }
}

void CafePlayer::ServeUntilTheDayEnds(int turns) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    for (int turn = 0; turn < turns && board.playing && !board.endCountdownRunning; ++turn) {
        bool served = false;
        for (QCClient* client : PresentClients()) {
            if (!DayOver() && client_registry::Present().count(client) != 0 && client->visible &&
                client->state == ClientState::Waiting) {
                Serve(*client);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                served = true;
            }
        }
        if (!served && !k.Updates(20)) {
            return;
        }
    }
}

} // namespace wholetest
