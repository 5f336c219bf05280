#include "engine/effects/GameClock.h"

#include <vector>

float GameClock = 0.0f;
float FrameSeconds = 0.0f;

namespace {

// Every live countdown; a leaving countdown's place is taken by the last one, so entering and
// leaving cost O(1) and the order of the list carries no meaning.
std::vector<Countdown*>& LiveCountdowns() {
    static std::vector<Countdown*> live;
    return live;
}

} // namespace

void AdvanceGameClock() { GameClock += FrameSeconds; }

void ResetGameClock() {
    GameClock = 0.0f;
    for (Countdown* countdown : LiveCountdowns()) {
        countdown->Clear();
    }
}

Countdown::Countdown() {
    std::vector<Countdown*>& live = LiveCountdowns();
    slot_ = live.size();
    live.push_back(this);
}

Countdown::Countdown(const Countdown& other) : Countdown() { deadline_ = other.deadline_; }

Countdown& Countdown::operator=(const Countdown& other) {
    deadline_ = other.deadline_;
    return *this;
}

Countdown::~Countdown() {
    std::vector<Countdown*>& live = LiveCountdowns();
    Countdown* last = live.back();
    live[slot_] = last;
    last->slot_ = slot_;
    live.pop_back();
}

void Countdown::Start(float seconds) { deadline_ = GameClock + seconds; }

void Countdown::Extend(float seconds) { deadline_ += seconds; }

float Countdown::Remaining() const { return deadline_ - GameClock; }

bool Countdown::IsRunning() const { return GameClock < deadline_; }

size_t Countdown::LiveCount() { return LiveCountdowns().size(); }
