#pragma once
// The states of the main loop (DovraAppBaseLoop.cpp). Each iteration does the work of its state:
// a round goes messages, update, fractional updates, draw, and starts again with the messages.

namespace Dovra {

enum LoopState : int {
    LOOP_MESSAGES = 0,           // pump window messages; the deferred queue hands out one entry
    LOOP_UPDATE = 1,             // run an update when its time is owed
    LOOP_FRACTIONAL_UPDATES = 2, // the whole updates a refresh step adds up to, then the fraction
    LOOP_DRAW = 3,               // draw, or sleep the rest of the interval
};

// Single stepping: one update and frame at a time. Nothing in this system switches it on.
enum SingleStepMode : int {
    SINGLE_STEP_OFF = 0,
    SINGLE_STEP_NEXT = 1, // run one update and draw one frame
    SINGLE_STEP_HOLD = 2, // stepped: rest one interval per round until the next step is asked
};

} // namespace Dovra
