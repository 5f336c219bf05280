#pragma once
// The timeline of an effect: a length, a direction and a repeat type, with controls at points or
// over ranges. When the timer's time passes a control, the control's function is called with an
// EffectFrame. The rules kept here:
// - Time is a double; lengths and control times are floats; a step is a double. Every comparison
//   and subtraction is done in that mix, so frame counts come out as the arithmetic says.
// - A Tick cuts a step longer than the length into whole periods (or drops them when skipping
//   whole periods) and ends with the rest. A length below 0 is endless: the step is one pass and
//   the timer never finishes or wraps.
// - Advance moves forward or backward by the direction, or by the leg for ping_pong; at the end
//   (or the start, going backward) a usual or self_destructive timer finishes and stays past it,
//   a ping_pong timer bounces and a cycle timer wraps, each with passes for the part beyond.
//   Once finished, the rest of the step is dropped: a finished timer does not move again until
//   Reset.
// - A pass (from, to) walks the active controls in the order they were added. Points fire their
//   progress call when lying in the pass; ranges follow the begin/progress/end tables (the first
//   matching row applies) and keep an "inside" flag. Calls are gathered first and made after the
//   walk, in the order gathered; a control changed by a called function counts from the next pass.
// - SetSettings with a new length marks the timer interrupted: the rest of the current step
//   (further periods, the wrap's pass, the remainder) is dropped.
// - Nothing here owns the effect; the effect owns its timers. Main thread only.

#include <cstdint>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/effects/EffectFunctions.h"

class QCEffect;

// What an effect function of a timer control receives; valid only during the call.
struct EffectFrame {
    int kind = 0; // 1 point, 2 range
    int id = 0;
    QCEffect* effect = nullptr;
    int userValue = 0;
    // A range: the progress (0 at begin, 1 at end); a point: the time at which the pass ended.
    float value = 0.0f;
};

namespace TimerControlKind {
enum : int { Point = 1, Range = 2, FunctionValid = 4 };
}

struct TimerControl {
    // 1 point, 2 range; in a record handed to AddControl, bit 4 says the function is valid.
    int kindFlags = 0;
    int id = 0;
    float startTime = 0.0f;
    float endTime = 0.0f;
    EffectFunction function = nullptr;
    QCEffect* effect = nullptr;
    int userValue = 0;
    bool active = false;
    bool inside = false;
};

namespace TimerFlag {
enum : int { Length = 1, Direction = 2, Type = 4, SkipWholePeriods = 0x10000 };
}
namespace TimerDirection {
enum : int { None = 0, Forward = 1, Backward = 2 };
}
namespace TimerType {
enum : int { None = 0, Usual = 1, SelfDestructive = 2, Cycle = 3, PingPong = 4 };
}

struct TimerSettings {
    int flags = 0;
    float ftime = 0.0f;
    int direction = 0;
    int type = 0;
    bool run = false;
};

class QCTimer {
public:
    explicit QCTimer(QCEffect* owner);
    virtual ~QCTimer();
    QCTimer(const QCTimer&) = delete;
    QCTimer& operator=(const QCTimer&) = delete;

    // Reads a "timer" element: "type", "ftime", "direction" and its "control" children.
    void Load(const XmlNode& element);
    void SetSettings(const TimerSettings& settings);
    void GetSettings(TimerSettings& settings) const;
    // time = the length when going backward, else 0; finished cleared. The leg stays.
    void Reset();
    void SetRunning(bool run) { running_ = run; }
    // Moves the timer to a time without a pass: no control fires and finished stays as it is
    // (the animation player keeps or restores its place in an animation this way).
    void SetTime(double time) { time_ = time; }

    bool AddControl(const TimerControl& control);
    bool UpdateControl(const TimerControl& control);
    bool EnableControl(int id, bool enable);
    bool RemoveControl(int id);

    void Tick(double seconds);
    void Advance(double seconds);
    void FireControls(double from, double to);

    QCEffect* Effect() const { return effect_; }
    double Time() const { return time_; }
    bool LegForward() const { return legForward_; }
    bool IsFinished() const { return finished_; }
    bool IsRunning() const { return running_; }
    bool IsInterrupted() const { return interrupted_; }
    float Length() const { return ftime_; }
    int Direction() const { return direction_; }
    int Type() const { return type_; }
    const std::vector<TimerControl>& Controls() const { return controls_; }

private:
    struct QueuedCall {
        EffectFunction function;
        EffectFrame frame;
    };
    void Queue(const TimerControl& control, float value);

    QCEffect* effect_;
    bool interrupted_ = false;
    double time_ = 0.0;
    bool legForward_ = true;
    bool finished_ = false;
    bool skipWholePeriods_ = false;
    std::vector<QueuedCall> queue_;
    std::vector<TimerControl> controls_;
    float ftime_ = 0.0f;
    int direction_ = TimerDirection::None;
    int type_ = TimerType::None;
    bool running_ = false;
};

// A timer description for AddEffectTimers: the timer's index in its effect and its settings.
struct TimerDescription {
    int index = 0;
    TimerSettings settings;
};

// Builds timers in code: for each description, AddTimer, GetTimer, SetSettings, then the first
// controlCounts[i] records of `controls` (read from its start for every description).
void AddEffectTimers(QCEffect* effect, int count, const TimerDescription* descriptions,
                     const int* controlCounts, const TimerControl* controls);
