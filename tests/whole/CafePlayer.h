#pragma once
// A player of the sample cafés for the whole-game tests: serves clients by clicks on the scene
// through the kit (orders taken at the client's place, standing or seated, the machine's coffee,
// the workers' products made and carried, pairs and more joined at a table, a broken worker
// washed first), and notes every payment beside the money of the client's patience band. A client
// that runs out of patience while its wish is made is counted as lost, and what the boss carried
// for it is thrown away before the next wish.
#include <functional>
#include <string>
#include <vector>

#include "tests/whole/WholeGameKit.h"

class QCClient;
class QCEngine3;
class QCWorker;

namespace wholetest {

// The clients in the café, in name order so that every run takes the same turns.
std::vector<QCClient*> PresentClients();
// The worker that makes a product in the level in play, or null.
QCWorker* MakerOf(const std::string& product);
// The pointer shows the hand a scene item under it chose.
bool HandCursorShows(QCEngine3& game);

struct Payment {
    std::string client;
    std::string wish;
    int paid = 0;
    int bandMoney = 0; // the client's money for the band of its patience as it was served
};

class CafePlayer {
public:
    explicit CafePlayer(WholeGameKit& kit) : k(kit) {}

    // Clicks a scene item and runs updates until `done` holds, at most `limit`; a click that the
    // boss never acts on is made again. False when the limit was reached.
    bool ClickUntil(const std::string& item, const std::function<bool()>& done, int limit);
    // The day has ended (or its closing countdown runs): nobody is left to serve.
    bool DayOver() const;
    // Whether the boss holds the product in either hand.
    bool Holds(const std::string& product) const;
    // Gets the product into the boss's hands: from the machine, or made by its worker (washed
    // when broken, started when idle) and carried from the table; `wish` is what it may join.
    void Fetch(const std::string& product, const std::string& wish);
    // The wash from the stand to the worker's table.
    void Wash(QCWorker& worker);
    // Throws into the trash bin what the boss holds, unless it is `wish` in his first hand.
    void ThrowAwayUnless(const std::string& wish);
    // Takes the order of a waiting client and serves its wishes until it moves on.
    void Serve(QCClient& client);
    // Serves every waiting client until the day's end starts or `turns` rounds went by.
    void ServeUntilTheDayEnds(int turns);

    WholeGameKit& k;
    std::vector<Payment> payments;
    int carriedFromWorkers = 0;
    int washes = 0;
    int thrownAway = 0;
    int lost = 0; // clients that left before their wish was handed over
};

} // namespace wholetest
