#include "tests/whole/CafePlayer.h"

#include <gtest/gtest.h>

#include "engine/scene/ItemRegistry.h"
#include "game/app/QCEngine3.h"
#include "game/clients/ClientParams.h"
#include "game/clients/QCClient.h"
#include "game/play/QCBoard_Game3.h"
#include "game/staff/QCBoss.h"
#include "game/staff/QCWorker.h"

namespace wholetest {

namespace {

// Where each product of the sample café comes from: the coffee machine, or a worker's table.
struct Source {
    const char* product;
    const char* pick;
    const char* worker; // null for the machine
};
constexpr Source kSources[] = {
        {"0100", "coffeemachine", nullptr},
        {"1000", "table01", "worker01"},
        {"0010", "table03", "worker03"},
        {"0001", "table04", "worker04"},
};

} // namespace

bool CafePlayer::Holds(const std::string& product) const {
    const QCBoss* boss = SceneBoss();
    return boss != nullptr && (boss->GetFirstItem() == product || boss->GetSecondItem() == product);
}

void CafePlayer::Fetch(const std::string& product, const std::string& wish) {
    const Source* source = nullptr;
    for (const Source& s : kSources) {
        if (product == s.product) {
            source = &s;
        }
    }
    ASSERT_NE(source, nullptr) << "no source of " << product;
    if (source->worker == nullptr) {
        ASSERT_TRUE(k.ClickItem(source->pick));
        ASSERT_TRUE(k.UpdateUntil([&] { return Holds(product); }, 1500))
                << "the boss never took " << product;
        return;
    }
    auto* worker = dynamic_cast<QCWorker*>(FindItem(source->worker));
    ASSERT_NE(worker, nullptr) << source->worker;
    if (worker->state == WorkerState::Idle) {
        // The boss reaches the table and the worker starts.
        ASSERT_TRUE(k.ClickItem(source->pick));
        ASSERT_TRUE(k.UpdateUntil([&] { return worker->state == WorkerState::Working; }, 1500))
                << source->worker << " never started; the boss stands at "
                << SceneBoss()->currentPoint;
    }
    ASSERT_TRUE(k.UpdateUntil([&] { return worker->state == WorkerState::Ready; }, 2000))
            << source->worker << " never finished";
    ASSERT_TRUE(k.ClickItem(source->pick));
    // Carried off: the worker is idle again and the boss holds the product, or the pair it made
    // with what he held.
    ASSERT_TRUE(k.UpdateUntil(
            [&] { return worker->state == WorkerState::Idle && (Holds(product) || Holds(wish)); },
            1500))
            << "the boss never carried " << product << " from " << source->pick << "; hands \""
            << SceneBoss()->GetFirstItem() << "\" and \"" << SceneBoss()->GetSecondItem()
            << "\", worker state " << static_cast<int>(worker->state);
    ++carriedFromWorkers;
}

void CafePlayer::Serve(const std::string& clientName) {
    auto* client = dynamic_cast<QCClient*>(FindItem(clientName));
    ASSERT_NE(client, nullptr) << clientName;
    const std::string place = "client_place" + clientName.substr(std::string("client").size());
    if (client->held.empty()) {
        ASSERT_TRUE(k.ClickItem(place));
        ASSERT_TRUE(k.UpdateUntil(
                [&] { return client->state == ClientState::Waiting && !client->held.empty(); },
                1500))
                << clientName << " never told its wish";
    }
    ASSERT_NE(client->params, nullptr);
    // Kept now: a client that leaves lets go of its record.
    const ClientParams prices = *client->params;
    QCBoard_Game3& board = *k.Game().gameBoard;
    while (client->state == ClientState::Waiting && !client->held.empty()) {
        const std::string wish = client->held;
        // The machine's coffee first: a worker's product taken at a table joins it into a pair.
        if (wish[1] == '1' && !Holds(wish)) {
            Fetch("0100", wish);
        }
        for (size_t bit : {0u, 2u, 3u}) {
            if (wish[bit] == '1' && !Holds(wish)) {
                std::string product = "0000";
                product[bit] = '1';
                Fetch(product, wish);
            }
        }
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(Holds(wish)) << "the boss does not hold " << wish;
        ASSERT_TRUE(k.ClickItem(place));
        // The payment comes in the frame the wish is handed over; its band is that of the
        // patience the frame before.
        const int before = board.money;
        float patience = client->patience;
        ASSERT_TRUE(k.UpdateUntil(
                [&] {
                    if (board.money != before) {
                        return true;
                    }
                    patience = client->patience;
                    return false;
                },
                1500))
                << clientName << " never paid for " << wish;
        const ClientSettings& bands = ClientSettingsOf();
        const int band = patience > bands.greenLevel ? 0 : patience > bands.yellowLevel ? 1 : 2;
        payments.push_back({clientName, wish, board.money - before, prices.money[band]});
        ASSERT_TRUE(k.Updates(2));
    }
}

void CafePlayer::ServeUntilTheDayEnds(int turns) {
    QCBoard_Game3& board = *k.Game().gameBoard;
    const char* const kClients[] = {"client02", "client03", "client04"};
    for (int turn = 0; turn < turns && board.playing && !board.endCountdownRunning; ++turn) {
        bool served = false;
        for (const char* name : kClients) {
            auto* client = dynamic_cast<QCClient*>(FindItem(name));
            if (client != nullptr && client->visible && client->state == ClientState::Waiting) {
                Serve(name);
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
