#pragma once
// A player of the sample café for the whole-game tests: serves clients by clicks on the scene
// through the kit (orders taken at the client's place, the machine's coffee, the workers'
// products made and carried, a pair joined at a table), and notes every payment beside the money
// of the client's patience band.
#include <string>
#include <vector>

#include "tests/whole/WholeGameKit.h"

namespace wholetest {

struct Payment {
    std::string client;
    std::string wish;
    int paid = 0;
    int bandMoney = 0; // the client's money for the band of its patience as it was served
};

class CafePlayer {
public:
    explicit CafePlayer(WholeGameKit& kit) : k(kit) {}

    // Whether the boss holds the product in either hand.
    bool Holds(const std::string& product) const;
    // Gets the product into the boss's hands: from the machine, or made by its worker (started
    // when idle) and carried from the table; `wish` is the pair it may join.
    void Fetch(const std::string& product, const std::string& wish);
    // Takes the order of a waiting client ("client02") and serves its wishes until it moves on.
    void Serve(const std::string& clientName);
    // Serves every waiting client until the day's end starts or `turns` rounds went by.
    void ServeUntilTheDayEnds(int turns);

    WholeGameKit& k;
    std::vector<Payment> payments;
    int carriedFromWorkers = 0;
};

} // namespace wholetest
