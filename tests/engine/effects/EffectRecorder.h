#pragma once
// A recording table of effect functions for the engine tests: each function notes its name and
// what it was handed (an EffectFrame for timer controls, the QCEffect for "call" messages), and
// a test may give a function an extra action to run inside the call.
#include <functional>
#include <string>
#include <vector>

#include "engine/effects/EffectFunctions.h"
#include "engine/effects/QCTimer.h"

namespace enginetest {

struct RecordedCall {
    std::string name;
    int kind = 0;
    int id = 0;
    float value = 0.0f;
    QCEffect* effect = nullptr;
    int userValue = 0;
};

class EffectRecorder {
public:
    // Fills the table with the recording functions "FrameA", "FrameB", "FrameC", "Interrupt"
    // (frame functions) and "RenderPSFunc", "CallB" (called with the effect), and "Either".
    EffectRecorder();
    ~EffectRecorder();

    std::vector<RecordedCall> calls;
    // Runs inside "Interrupt" with its frame.
    std::function<void(EffectFrame&)> onInterrupt;

    // The recorded (name, value) pairs, for compact expectations.
    std::vector<std::pair<std::string, float>> Trace() const;
    void Clear() { calls.clear(); }

    static EffectRecorder* current;
};

} // namespace enginetest
