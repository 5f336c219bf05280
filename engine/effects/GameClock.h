#pragma once
// The play clock and the deadlines measured on it.
//
// Rules kept here:
// - `GameClock` counts seconds of play since the last ResetGameClock; the play board advances it
//   once per play frame by `FrameSeconds` (the frame's milliseconds / 1000 as a float), never by
//   measured time, so every run adds exactly the same floats.
// - A `Countdown` is a deadline on that clock. Every live countdown is entered in one global list
//   by its constructor and leaves it in its destructor (the list owns nothing), so that
//   ResetGameClock reaches each of them and sets its deadline to 0: after a reset none runs.
// - A countdown runs while GameClock < deadline; one started for 0 seconds is not running.
// - Main thread only, no locks.

#include <cstddef>

extern float GameClock;
extern float FrameSeconds;

// GameClock += FrameSeconds.
void AdvanceGameClock();
// GameClock = 0, then every live countdown's deadline = 0.
void ResetGameClock();

class Countdown {
public:
    Countdown();
    // A copy is a new entry of the list with the same deadline.
    Countdown(const Countdown& other);
    Countdown& operator=(const Countdown& other);
    ~Countdown();

    // deadline = GameClock + seconds.
    void Start(float seconds);
    // deadline += seconds.
    void Extend(float seconds);
    // deadline = 0 (what ResetGameClock does to every countdown).
    void Clear() { deadline_ = 0.0f; }
    // deadline - GameClock; negative once expired.
    float Remaining() const;
    // GameClock < deadline.
    bool IsRunning() const;
    float Deadline() const { return deadline_; }

    // How many countdowns are alive (for tests of the list).
    static size_t LiveCount();

private:
    float deadline_ = 0.0f;
    size_t slot_ = 0; // position in the global list
};
