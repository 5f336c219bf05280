// Presenting an 800 × 600 frame through the display to the headless host, beside a plain memcpy
// of the same frame; prints frames per second of both and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/render/DDInterface.h"
#include "platform/host/HeadlessHost.h"

namespace {

// Times two loops in one run: Present on a DDInterface built over an app object and a fake window,
// and a memcpy of the same number of 32-bit pixels. The host is chosen through the environment
// before any display exists. RecordingReporter notes the seconds per iteration under each
// benchmark's name, and main looks those names up once the run is over. A ratio is printed only
// when both sides left a positive time, so a filtered run may print none.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The address of a static int gives a handle that is non-null and stays the same for the whole
// process. No window stands behind it, so it must not be dereferenced as one.
win32::HWND FakeWindow() {
    static int window;
    return reinterpret_cast<win32::HWND>(&window);
}

void BM_PresentThroughDisplay(benchmark::State& state) {
    Dovra::DovraAppBase app;
    // The display is handed a pointer to app; declared after it, the display is destroyed first.
    auto display = std::make_unique<Dovra::DDInterface>(&app);
    // Initialising stays outside the timed loop. On failure the benchmark is marked as skipped and
    // returns before timing anything.
    if (display->Init(FakeWindow(), true, app.CurrentDisplaySettings()) != Dovra::RESULT_OK) {
        state.SkipWithError("display did not initialise");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(display->Present(nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> from(kWidth * kHeight, 0x123456), to(kWidth * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PresentThroughDisplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// Keeps the time per frame of every run so that the ratio can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Guards the divisions below against a run that made no iterations.
            if (run.iterations > 0) {
                // A later run of the same name overwrites the earlier one, so with repetitions the
                // last one counts.
                secondsPerFrame[run.benchmark_name()] =
                        run.real_accumulated_time / static_cast<double>(run.iterations);
                cpuSecondsPerFrame[run.benchmark_name()] =
                        run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> secondsPerFrame;
    std::map<std::string, double> cpuSecondsPerFrame; // steadier on a busy machine
};

} // namespace

int main(int argc, char** argv) {
    // Must come before the first display is made; the final 1 replaces a value already set in the
    // environment.
    setenv("TOVINA_HOST", "headless", 1);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Looking up a name that did not run inserts 0, which the tests below reject before any
    // division.
    double present = reporter.secondsPerFrame["BM_PresentThroughDisplay"];
    double copy = reporter.secondsPerFrame["BM_MemcpyFrame"];
    if (present > 0 && copy > 0) {
        std::printf(
                "present: %.0f frames/s, memcpy: %.0f frames/s, present takes %.2f x a memcpy\n",
                1.0 / present, 1.0 / copy, present / copy);
    }
    const double presentCpu = reporter.cpuSecondsPerFrame["BM_PresentThroughDisplay"];
    const double copyCpu = reporter.cpuSecondsPerFrame["BM_MemcpyFrame"];
    if (presentCpu > 0 && copyCpu > 0)
        std::printf("processor time: present takes %.2f x a memcpy\n", presentCpu / copyCpu);
    benchmark::Shutdown();
    return 0;
}
