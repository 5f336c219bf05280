/*
 * Puts small recording functions into the engine's table of effect functions, so that tests can
 * see which were called and with what. The table holds plain functions without an object, so they
 * find the recorder through the static current pointer and append to its calls. The constructor
 * sets that pointer and fills the table; the destructor undoes both. Only one recorder should live
 * at a time, since a second takes over the pointer and destroying either empties the table.
 */
#include "tests/engine/effects/EffectRecorder.h"

#include "engine/effects/QCEffect.h"

namespace enginetest {

EffectRecorder* EffectRecorder::current = nullptr;

namespace {

template <int N>
int RecordFrame(void* argument) {
    static const char* const names[] = {"FrameA", "FrameB", "FrameC", "Interrupt"};
    auto* frame = static_cast<EffectFrame*>(argument);
    EffectRecorder* recorder = EffectRecorder::current;
    if (recorder != nullptr) {
        recorder->calls.push_back(RecordedCall{names[N], frame->kind, frame->id, frame->value,
                                               frame->effect, frame->userValue});
        // The call is recorded before the extra action runs, so changes the action makes to the
        // frame don't alter the record.
        if (N == 3 && recorder->onInterrupt) {
            recorder->onInterrupt(*frame);
        }
    }
    return 1;
}

template <int N>
int RecordEffect(void* argument) {
    static const char* const names[] = {"RenderPSFunc", "CallB", "Either"};
    if (EffectRecorder::current != nullptr) {
        // Only the name and the effect are filled in; the value stays 0, and Trace shows it so.
        RecordedCall call;
        call.name = names[N];
        call.effect = static_cast<QCEffect*>(argument);
        EffectRecorder::current->calls.push_back(call);
    }
    return 1;
}

} // namespace

EffectRecorder::EffectRecorder() {
    current = this;
    ClearEffectFunctions();
    RegisterEffectFunction("FrameA", RecordFrame<0>, EffectArg::Frame);
    RegisterEffectFunction("FrameB", RecordFrame<1>, EffectArg::Frame);
    RegisterEffectFunction("FrameC", RecordFrame<2>, EffectArg::Frame);
    RegisterEffectFunction("Interrupt", RecordFrame<3>, EffectArg::Frame);
    RegisterEffectFunction("RenderPSFunc", RecordEffect<0>, EffectArg::Effect);
    RegisterEffectFunction("CallB", RecordEffect<1>, EffectArg::Effect);
    RegisterEffectFunction("Either", RecordEffect<2>, EffectArg::Either);
}

EffectRecorder::~EffectRecorder() {
    ClearEffectFunctions();
    current = nullptr;
}

std::vector<std::pair<std::string, float>> EffectRecorder::Trace() const {
    std::vector<std::pair<std::string, float>> out;
    for (const RecordedCall& call : calls) {
        out.emplace_back(call.name, call.value);
    }
    return out;
}

} // namespace enginetest
