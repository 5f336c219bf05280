#pragma once
// A scripted player for a café in play: it looks at the clients, the workers and the boss's hands
// and clicks the scene's pick items as a player would, one errand at a time, through the kit's
// mouse input. It takes orders, carries coffee and the workers' products to the clients who
// want them, starts idle workers for wanted products, washes broken workers and throws away what
// nobody wants any more. Between errands it waits until the boss stands still with nothing
// queued.

#include <functional>
#include <string>

namespace wholetest {

class WholeGameKit;

class SurvivalPlayer {
public:
    explicit SurvivalPlayer(WholeGameKit& kit) : kit_(kit) {}

    // Clicks the next errand's pick item when the boss is free; false when it waited.
    bool Step();
    // Runs the café, a step every fifth update, until `done` holds (checked before each step), at
    // most `limit` updates; false when the limit was reached or the game ended.
    bool PlayUntil(const std::function<bool()>& done, int limit);
    // Serving off: the player stops taking orders and carrying, so clients run out of patience.
    bool serving = true;
    // Clicks sent so far.
    int clicks = 0;

private:
    std::string NextErrand() const;

    WholeGameKit& kit_;
};

} // namespace wholetest
