#pragma once
// What the frame benchmarks of a scene share: the timed loop of one frame's part (an update, a
// draw or both) and the run that prints the timings beside the play step and the whole frame
// beside one memcpy of the 800 x 600 screen (registered here, so it runs after the program's own
// benchmarks).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <initializer_list>

#include "bench/BenchScene.h"
#include "bench/RatioReporter.h"
#include "bench/ScreenMemcpy.h"

namespace bench {

// The play step the frames are set beside: 10 ms.
constexpr float STEP_SECONDS = 0.01f;

// Times `step` once an iteration, with what it wrote made visible after each.
template <typename Step>
void TimeSteps(benchmark::State& state, Step&& step) {
    for (auto _ : state) {
        step();
        benchmark::ClobberMemory();
    }
}

// Runs the benchmarks the command line names. Then `report` (if given) prints the program's own
// lines, each of `stepNames` that ran is printed beside the play step, and `frameName` beside the
// screen memcpy.
inline void RunBesideStep(int argc, char** argv, std::initializer_list<const char*> stepNames,
                          const char* frameName, const std::function<void()>& report = nullptr) {
    benchmark::RegisterBenchmark("BM_ScreenMemcpy", BM_ScreenMemcpy)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (report) report();
    PrintBesideStep(reporter, stepNames, STEP_SECONDS);
    const auto frame = reporter.seconds.find(frameName);
    const auto memcpy = reporter.seconds.find("BM_ScreenMemcpy");
    if (frame != reporter.seconds.end() && memcpy != reporter.seconds.end()) {
        std::printf("frame / memcpy of the 800 x 600 screen: %.1f\n",
                    frame->second / memcpy->second);
    }
    benchmark::Shutdown();
}

} // namespace bench
