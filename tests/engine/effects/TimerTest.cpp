// The game clock, countdowns and effect timers: passes, wraps, bounces, periods and the calls the
// controls make, counted with the same float and double arithmetic as the timers themselves.
#include <gtest/gtest.h>

#include <memory>

#include "engine/effects/GameClock.h"
#include "engine/effects/QCEffect.h"
#include "engine/effects/QCTimer.h"
#include "tests/engine/effects/EffectRecorder.h"

namespace {

using enginetest::EffectRecorder;
using Trace = std::vector<std::pair<std::string, float>>;

// A control calling a recording function.
TimerControl Control(int kind, int id, float start, float end, const char* function,
                     bool active = true) {
    TimerControl c;
    c.kindFlags = kind | TimerControlKind::FunctionValid;
    c.id = id;
    c.startTime = start;
    c.endTime = end;
    c.function = FindEffectFunction(function, EffectArg::Frame);
    c.active = active;
    return c;
}

TimerControl Point(int id, float at, const char* function) {
    return Control(TimerControlKind::Point, id, at, at, function);
}

TimerControl Range(int id, float start, float end, const char* function) {
    return Control(TimerControlKind::Range, id, start, end, function);
}

// The record as a stored control carries it: UpdateControl copies the kind flags verbatim.
TimerControl Stored(TimerControl c) {
    c.kindFlags &= ~TimerControlKind::FunctionValid;
    return c;
}

// A timer with its length, direction and type set, stopped.
std::unique_ptr<QCTimer> MakeTimer(float length, int type, int direction = TimerDirection::Forward,
                                   int extraFlags = 0) {
    auto timer = std::make_unique<QCTimer>(nullptr);
    TimerSettings s;
    s.flags = TimerFlag::Length | TimerFlag::Type | TimerFlag::Direction | extraFlags;
    s.ftime = length;
    s.type = type;
    s.direction = direction;
    timer->SetSettings(s);
    return timer;
}

// What an effect's "start" message does: reset, run, and a step of 0 seconds.
void StartLikeAMessage(QCTimer& timer) {
    timer.Reset();
    timer.SetRunning(true);
    timer.Tick(0.0);
}

class Timers : public ::testing::Test {
protected:
    EffectRecorder recorder;
};

TEST_F(Timers, AStartedRangeBeginsThenProgressesThenEndsOnTheStepThatReachesTheEnd) {
    auto timer = MakeTimer(2.0f, TimerType::Usual);
    timer->AddControl(Range(1, 0.0f, 2.0f, "FrameA"));
    StartLikeAMessage(*timer);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 0.0f}, {"FrameA", 0.0f}}));
    recorder.Clear();
    for (int i = 0; i < 3; ++i) timer->Tick(0.5);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 0.25f}, {"FrameA", 0.5f}, {"FrameA", 0.75f}}));
    EXPECT_FALSE(timer->IsFinished());
    recorder.Clear();
    timer->Tick(0.5);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 1.0f}}));
    EXPECT_TRUE(timer->IsFinished());
    EXPECT_EQ(recorder.calls[0].kind, TimerControlKind::Range);
    EXPECT_EQ(recorder.calls[0].id, 1);
}

TEST_F(Timers, OneStepOverTheWholeRangeGivesBeginAndEndWithoutProgress) {
    auto timer = MakeTimer(2.0f, TimerType::Usual);
    timer->AddControl(Range(1, 0.0f, 2.0f, "FrameA"));
    timer->SetRunning(true);
    timer->Tick(2.0);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 0.0f}, {"FrameA", 1.0f}}));
    EXPECT_TRUE(timer->IsFinished());
}

TEST_F(Timers, ACycleCutsALongStepIntoPeriodsAndWrapsWithoutAPassOfItsOwn) {
    auto timer = MakeTimer(1.0f, TimerType::Cycle);
    timer->AddControl(Point(1, 0.25f, "FrameA"));
    timer->AddControl(Point(2, 1.0f, "FrameB"));
    timer->SetRunning(true);
    timer->Tick(2.5);
    // Passes 0..1, 0..1, 0..0.5: a point's value is the end of its pass.
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 1.0f},
                                       {"FrameB", 1.0f},
                                       {"FrameA", 1.0f},
                                       {"FrameB", 1.0f},
                                       {"FrameA", 0.5f}}));
    EXPECT_DOUBLE_EQ(timer->Time(), 0.5);
    EXPECT_FALSE(timer->IsFinished());
}

TEST_F(Timers, APingPongBouncesAtItsEndIntoABackwardPass) {
    auto timer = MakeTimer(1.0f, TimerType::PingPong);
    timer->AddControl(Point(1, 0.9f, "FrameA"));
    timer->SetRunning(true);
    timer->Tick(0.8);
    recorder.Clear();
    timer->Tick(0.4);
    // Forward pass 0.8..1, then backward 1..0.8: the point is crossed twice.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.calls[0].value, 1.0f);
    EXPECT_NEAR(recorder.calls[1].value, 0.8f, 1e-6);
    EXPECT_FALSE(timer->LegForward());
    EXPECT_NEAR(timer->Time(), 0.8, 1e-12);
    // ... and at the start it bounces forward again.
    timer->Tick(0.9);
    EXPECT_TRUE(timer->LegForward());
    EXPECT_NEAR(timer->Time(), 0.1, 1e-12);
}

TEST_F(Timers, ABackwardTimerStartsAtItsLengthAndFiresAPointThereAtOnce) {
    auto timer = MakeTimer(1.5f, TimerType::Usual, TimerDirection::Backward);
    timer->AddControl(Point(1, 1.5f, "FrameA"));
    timer->AddControl(Range(2, 0.5f, 1.5f, "FrameB"));
    StartLikeAMessage(*timer);
    EXPECT_DOUBLE_EQ(timer->Time(), 1.5);
    // A step of 0 is a forward pass of length 0 at the start time: the point fires, and the
    // range ending there gets a progress and an end call without being entered.
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 1.5f}, {"FrameB", 1.0f}, {"FrameB", 1.0f}}));
    recorder.Clear();
    timer->Tick(0.5);
    // The backward pass 1.5..1.0 passes the point again and enters the range at its end:
    // begin (1), progress 0.5.
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 1.0f}, {"FrameB", 1.0f}, {"FrameB", 0.5f}}));
    timer->Tick(1.0);
    EXPECT_TRUE(timer->IsFinished());
    EXPECT_LE(timer->Time(), 0.0);
}

TEST_F(Timers, BackwardRangeTableRows) {
    struct Case {
        double from, to;
        bool insideBefore;
        Trace expected;
        bool insideAfter;
    };
    // Range 1..2, timer time = `to` after the pass; progress = (to - 1) / 1.
    const Case cases[] = {
            {2.5, 0.5, false, {{"FrameA", 1.0f}, {"FrameA", 0.0f}}, false}, // crossed whole
            {2.5, 1.5, false, {{"FrameA", 1.0f}, {"FrameA", 0.5f}}, true},  // entered at the end
            {2.5, 1.5, true, {{"FrameA", 0.5f}}, true},                     // already inside
            {1.5, 0.5, true, {{"FrameA", 0.0f}}, false},                    // left at the start
            {1.5, 0.5, false, {}, false},                                   // left, never entered
            {1.75, 1.25, true, {{"FrameA", 0.25f}}, true},                  // within
            {1.75, 1.0, true, {{"FrameA", 0.0f}}, false},                   // to the start exactly
            {0.9, 0.2, false, {}, false},                                   // below
    };
    for (const Case& c : cases) {
        auto timer = MakeTimer(3.0f, TimerType::Usual, TimerDirection::Backward);
        timer->AddControl(Range(1, 1.0f, 2.0f, "FrameA"));
        // Move the timer to `from`, then set the inside flag as the case wants.
        timer->SetRunning(true);
        timer->Advance(3.0 - c.from);
        timer->UpdateControl(Stored(Range(1, 1.0f, 2.0f, "FrameA"))); // inside flag cleared
        if (c.insideBefore) {
            timer->FireControls(2.0, 1.9999);
        }
        recorder.Clear();
        timer->Advance(c.from - c.to);
        Trace got = recorder.Trace();
        ASSERT_EQ(got.size(), c.expected.size()) << c.from << ".." << c.to;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.expected[i].first);
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-6) << c.from << ".." << c.to;
        }
        EXPECT_EQ(timer->Controls()[0].inside, c.insideAfter) << c.from << ".." << c.to;
    }
}

TEST_F(Timers, ForwardRangeTableRows) {
    struct Case {
        double from, to;
        bool insideBefore;
        Trace expected;
        bool insideAfter;
    };
    const Case cases[] = {
            {0.5, 2.5, false, {{"FrameA", 0.0f}, {"FrameA", 1.0f}}, false},
            {0.5, 1.5, false, {{"FrameA", 0.0f}, {"FrameA", 0.5f}}, true},
            {0.5, 1.5, true, {{"FrameA", 0.5f}}, true},
            {1.5, 2.5, true, {{"FrameA", 1.0f}}, false},
            {1.5, 2.5, false, {}, false},
            {1.25, 1.75, true, {{"FrameA", 0.75f}}, true},
            {1.25, 2.0, true, {{"FrameA", 1.0f}}, false}, // to the end exactly: the third row
            {2.0, 2.0, true, {{"FrameA", 1.0f}, {"FrameA", 1.0f}}, true}, // standing on the end
            {2.1, 2.6, false, {}, false},
    };
    for (const Case& c : cases) {
        auto timer = MakeTimer(3.0f, TimerType::Usual);
        timer->AddControl(Range(1, 1.0f, 2.0f, "FrameA"));
        timer->SetRunning(true);
        timer->Advance(c.from);
        timer->UpdateControl(Stored(Range(1, 1.0f, 2.0f, "FrameA")));
        if (c.insideBefore) {
            timer->FireControls(1.0, 1.0001);
        }
        recorder.Clear();
        timer->Advance(c.to - c.from);
        Trace got = recorder.Trace();
        ASSERT_EQ(got.size(), c.expected.size()) << c.from << ".." << c.to;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-6) << c.from << ".." << c.to;
        }
        EXPECT_EQ(timer->Controls()[0].inside, c.insideAfter) << c.from << ".." << c.to;
    }
}

TEST_F(Timers, SkippingWholePeriodsMakesOnePassOverTheRemainder) {
    auto timer =
            MakeTimer(1.0f, TimerType::Cycle, TimerDirection::Forward, TimerFlag::SkipWholePeriods);
    timer->AddControl(Point(1, 0.25f, "FrameA"));
    timer->AddControl(Point(2, 0.75f, "FrameB"));
    timer->SetRunning(true);
    timer->Tick(3.5);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 0.5f}}));
    EXPECT_DOUBLE_EQ(timer->Time(), 0.5);
    TimerSettings read;
    timer->GetSettings(read);
    EXPECT_TRUE(read.flags & TimerFlag::SkipWholePeriods);
}

TEST_F(Timers, AnEndlessTimerTakesAnyStepInOnePassAndNeverEnds) {
    auto timer = MakeTimer(-1.0f, TimerType::Usual);
    EXPECT_FALSE(timer->IsRunning()); // SetSettings does not start a timer without a length
    timer->AddControl(Point(1, 500.0f, "FrameA"));
    timer->SetRunning(true);
    timer->Tick(1000.0);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 1000.0f}}));
    EXPECT_FALSE(timer->IsFinished());
    timer->Tick(1e6);
    EXPECT_DOUBLE_EQ(timer->Time(), 1001000.0);
    EXPECT_FALSE(timer->IsFinished());
}

TEST_F(Timers, AFunctionThatGivesItsTimerANewLengthDropsTheRestOfTheStep) {
    auto timer = MakeTimer(1.0f, TimerType::Cycle);
    timer->AddControl(Point(1, 0.5f, "Interrupt"));
    timer->AddControl(Point(2, 0.9f, "FrameB"));
    QCTimer* raw = timer.get();
    recorder.onInterrupt = [raw](EffectFrame&) {
        TimerSettings s;
        s.flags = TimerFlag::Length;
        s.ftime = 1.0f;
        s.run = true;
        raw->SetSettings(s);
    };
    timer->SetRunning(true);
    timer->Tick(3.7);
    // The first period's pass reaches both points (calls run after the walk); then the new length
    // stops everything else: no wrap pass and no further period.
    EXPECT_EQ(recorder.Trace(), (Trace{{"Interrupt", 1.0f}, {"FrameB", 1.0f}}));
    EXPECT_DOUBLE_EQ(timer->Time(), 0.0);
    EXPECT_TRUE(timer->IsInterrupted());
    // The next tick runs normally again.
    recorder.Clear();
    recorder.onInterrupt = nullptr;
    timer->Tick(0.6);
    EXPECT_EQ(recorder.Trace(), (Trace{{"Interrupt", 0.6f}}));
}

TEST_F(Timers, FrameStepsAccumulateInDoubleFromFloatHundredths) {
    // The frame step is a float hundredth, stored just below 0.01: summed in double, fifty steps
    // stay short of the 0.5 length, so the timer ends on the 51st.
    auto timer = MakeTimer(0.5f, TimerType::Usual);
    timer->AddControl(Point(1, 0.5f, "FrameA"));
    timer->SetRunning(true);
    const float frame = 10 / 1000.0f;
    int steps = 0;
    while (!timer->IsFinished() && steps < 100) {
        timer->Tick(frame);
        ++steps;
    }
    EXPECT_EQ(steps, 51);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.calls[0].value, 0.5f);
}

TEST_F(Timers, AFinishedTimerDropsTheRestOfItsStepAndStaysStillUntilReset) {
    auto timer = MakeTimer(1.0f, TimerType::SelfDestructive);
    timer->AddControl(Point(1, 1.0f, "FrameA"));
    timer->SetRunning(true);
    timer->Tick(2.5);
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 1.0f}}));
    EXPECT_TRUE(timer->IsFinished());
    EXPECT_DOUBLE_EQ(timer->Time(), 1.0);
    timer->Tick(1.0);
    EXPECT_EQ(recorder.calls.size(), 1u);
    timer->Reset();
    EXPECT_FALSE(timer->IsFinished());
    EXPECT_DOUBLE_EQ(timer->Time(), 0.0);
}

TEST_F(Timers, TimersWithoutADirectionOrTypeStayStillOrNeverEnd) {
    auto still = MakeTimer(1.0f, TimerType::Usual, TimerDirection::None);
    still->AddControl(Point(1, 0.0f, "FrameA"));
    still->SetRunning(true);
    still->Tick(0.5);
    EXPECT_DOUBLE_EQ(still->Time(), 0.0);
    EXPECT_TRUE(recorder.calls.empty());

    auto untyped = MakeTimer(1.0f, TimerType::None);
    untyped->SetRunning(true);
    untyped->Tick(0.7);
    untyped->Tick(0.7);
    EXPECT_FALSE(untyped->IsFinished());
    EXPECT_DOUBLE_EQ(untyped->Time(), 1.4);
}

TEST_F(Timers, ZeroLengthTimersStartedByAMessageFinishAtOnce) {
    auto timer = MakeTimer(0.0f, TimerType::Usual);
    timer->AddControl(Point(1, 0.0f, "FrameA"));
    EXPECT_FALSE(timer->IsRunning());
    StartLikeAMessage(*timer);
    EXPECT_TRUE(timer->IsFinished());
    EXPECT_EQ(recorder.Trace(), (Trace{{"FrameA", 0.0f}}));
    // A zero-length cycle does not hang on a long step.
    auto cycle = MakeTimer(0.0f, TimerType::Cycle);
    cycle->SetRunning(true);
    cycle->Tick(5.0);
    EXPECT_DOUBLE_EQ(cycle->Time(), 5.0);
}

TEST_F(Timers, ControlRecordsFollowTheKindAndFunctionRules) {
    auto timer = MakeTimer(1.0f, TimerType::Usual);
    TimerControl noBit = Point(1, 0.1f, "FrameA");
    noBit.kindFlags = TimerControlKind::Point; // function present, bit 4 missing: dropped
    timer->AddControl(noBit);
    TimerControl both = Point(2, 0.1f, "FrameB");
    both.kindFlags = TimerControlKind::Point | TimerControlKind::Range | 4; // kind 3: never fires
    timer->AddControl(both);
    TimerControl inactive = Point(3, 0.1f, "FrameC");
    inactive.active = false;
    timer->AddControl(inactive);
    timer->AddControl(Point(4, 0.1f, "FrameA"));
    EXPECT_EQ(timer->Controls()[0].function, nullptr);
    EXPECT_EQ(timer->Controls()[0].kindFlags, TimerControlKind::Point);
    timer->SetRunning(true);
    timer->Tick(0.2);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].id, 4);

    EXPECT_TRUE(timer->EnableControl(3, true));
    EXPECT_FALSE(timer->EnableControl(99, true));
    TimerControl moved = Point(4, 0.5f, "FrameB");
    EXPECT_TRUE(timer->UpdateControl(moved));
    EXPECT_FALSE(timer->UpdateControl(Point(77, 0.5f, "FrameB")));
    // UpdateControl copies the kind flags as given, bit 4 and all: a point with bit 4 never fires.
    EXPECT_EQ(timer->Controls()[3].kindFlags, TimerControlKind::Point | 4);
    EXPECT_TRUE(timer->RemoveControl(4));
    EXPECT_FALSE(timer->RemoveControl(4));
    recorder.Clear();
    timer->Tick(0.5);
    EXPECT_EQ(recorder.Trace(), (Trace{}));
}

TEST_F(Timers, SettingsAreReadBackByTheirFlagsAndRunNeedsAPositiveLength) {
    QCTimer timer(nullptr);
    TimerSettings s;
    s.flags = TimerFlag::Length | TimerFlag::Direction | TimerFlag::Type;
    s.ftime = 2.0f;
    s.direction = TimerDirection::Backward;
    s.type = TimerType::PingPong;
    s.run = true;
    timer.SetSettings(s);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_DOUBLE_EQ(timer.Time(), 2.0);
    EXPECT_FALSE(timer.LegForward());

    TimerSettings only;
    only.flags = TimerFlag::Type;
    only.ftime = 99.0f;
    only.direction = 99;
    timer.GetSettings(only);
    EXPECT_EQ(only.type, TimerType::PingPong);
    EXPECT_EQ(only.ftime, 99.0f);
    EXPECT_EQ(only.direction, 99);
    EXPECT_TRUE(only.run);

    TimerSettings zero;
    zero.flags = TimerFlag::Length;
    zero.ftime = 0.0f;
    zero.run = true;
    timer.SetSettings(zero);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetRunning(true); // no check here
    EXPECT_TRUE(timer.IsRunning());
}

TEST_F(Timers, AddEffectTimersReadsTheControlArrayFromItsStartForEachTimer) {
    QCEffect effect;
    TimerDescription descriptions[2];
    descriptions[0].index = 4;
    descriptions[0].settings.flags = TimerFlag::Length | TimerFlag::Type | TimerFlag::Direction;
    descriptions[0].settings.ftime = 1.0f;
    descriptions[0].settings.type = TimerType::Cycle;
    descriptions[0].settings.direction = TimerDirection::Forward;
    descriptions[0].settings.run = true;
    descriptions[1] = descriptions[0];
    descriptions[1].index = 7;
    TimerControl controls[] = {Point(1, 0.5f, "FrameA"), Point(2, 0.6f, "FrameB")};
    int counts[] = {2, 1};
    AddEffectTimers(&effect, 2, descriptions, counts, controls);
    ASSERT_NE(effect.GetTimer(4), nullptr);
    ASSERT_NE(effect.GetTimer(7), nullptr);
    EXPECT_EQ(effect.GetTimer(4)->Controls().size(), 2u);
    ASSERT_EQ(effect.GetTimer(7)->Controls().size(), 1u);
    EXPECT_EQ(effect.GetTimer(7)->Controls()[0].id, 1);
    EXPECT_TRUE(effect.GetTimer(7)->IsRunning());
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        GameClock = 0.0f;
        FrameSeconds = 10 / 1000.0f;
    }
    void TearDown() override {
        GameClock = 0.0f;
        FrameSeconds = 0.0f;
    }
};

TEST_F(Clock, CountdownsRunUntilTheClockReachesTheirDeadline) {
    Countdown twoSeconds;
    twoSeconds.Start(2.0f);
    Countdown zero;
    zero.Start(0.0f);
    EXPECT_FALSE(zero.IsRunning());
    // Hundredths in float fall short: 200 frames are still below 2, the 201st passes it.
    for (int i = 0; i < 200; ++i) AdvanceGameClock();
    EXPECT_TRUE(twoSeconds.IsRunning());
    AdvanceGameClock();
    EXPECT_FALSE(twoSeconds.IsRunning());
    EXPECT_LT(twoSeconds.Remaining(), 0.0f);
    twoSeconds.Extend(1.0f);
    EXPECT_TRUE(twoSeconds.IsRunning());
}

TEST_F(Clock, ResetStopsEveryLiveCountdown) {
    size_t before = Countdown::LiveCount();
    {
        Countdown a, b;
        auto c = std::make_unique<Countdown>();
        Countdown copy(a);
        EXPECT_EQ(Countdown::LiveCount(), before + 4);
        a.Start(5.0f);
        b.Start(1.0f);
        c->Start(3.0f);
        c.reset(); // leaves the list from the middle
        GameClock = 0.5f;
        ResetGameClock();
        EXPECT_EQ(GameClock, 0.0f);
        for (Countdown* each : {&a, &b, &copy}) {
            EXPECT_FALSE(each->IsRunning());
            EXPECT_EQ(each->Remaining(), 0.0f);
        }
    }
    EXPECT_EQ(Countdown::LiveCount(), before);
}

} // namespace
