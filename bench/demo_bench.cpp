// What recording a demo costs in a busy frame, and what the profiler costs per zone.
// A busy frame: 300 widgets updated, 20 queued input messages (mouse moves, a click, keys,
// characters) handed through the deferred queue, and a clipboard read. The same frame is run
// with and without recording; the difference is the recorder's share of the frame step.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/diag/Profiler.h"
#include "platform/win32/Messages.h"

namespace {

using namespace Dovra;

// Builds one application with its widgets, then runs the same scripted frame with recording off
// and on, so that the two times differ by what recording adds. The benchmarks share the fixture
// through a global pointer, which must be set before they run and is released after the last of
// them. The reporter collects seconds by benchmark name, and main turns these into an overhead
// percentage and a time per profiler zone.
class BusyWidget : public Widget {
public:
    BusyWidget(int i) {
        // The moduli keep each 40 x 40 widget inside 800 x 600: x is at most 759 and y at most
        // 559. Widget 30, for example, lands at (350, 470).
        x = (i * 37) % 760;
        y = (i * 53) % 560;
        width = 40;
        height = 40;
    }
    void Update() override {
        Widget::Update();
        // Each round needs the previous result and unsigned overflow simply wraps, so this is a
        // fixed amount of work; DoNotOptimize keeps the compiler from dropping it.
        for (int k = 0; k < 50; ++k) state = state * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(state);
    }
    uint32_t state = 1;
};

struct Fixture {
    std::unique_ptr<DovraAppBase> app;
    // Declared after the app, so the widgets are destroyed before it.
    std::vector<std::unique_ptr<BusyWidget>> widgets;
};

Fixture* gFixture = nullptr;

void Prepare() {
    gFixture = new Fixture;
    gFixture->app = std::make_unique<DovraAppBase>();
    DovraAppBase& app = *gFixture->app;
    app.windowedMode = true;
    app.productName = "DemoBench";
    app.InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(app));
    app.Initialize();
    for (int i = 0; i < 300; ++i) {
        gFixture->widgets.push_back(std::make_unique<BusyWidget>(i));
        app.widgetManager->AddChild(gFixture->widgets.back().get());
    }
}

void CleanUp() {
    // The manager was handed raw pointers while the fixture owns the widgets, so they are detached
    // before the delete destroys them.
    for (auto& w : gFixture->widgets) gFixture->app->widgetManager->RemoveChild(w.get());
    delete gFixture;
}

// Packs a mouse position as Win32 does, y in the high 16 bits and x in the low; the mask stops a
// negative x from overwriting y. At(40, 128) gives 8388648.
int32_t At(int x, int y) { return static_cast<int32_t>((y << 16) | (x & 0xFFFF)); }

void BusyFrame(DovraAppBase& app, int frame) {
    // Varies the pointer's path from frame to frame while keeping its start within 0 to 599, so
    // the click at base + 40 stays below x = 640.
    const int base = (frame * 7) % 600;
    for (int i = 0; i < 14; ++i) {
        app.deferredMessages.push_back(
                {app.mainWindow, win32::WM_MOUSEMOVE, 0, At(base + i * 3, 100 + i * 2)});
    }
    app.deferredMessages.push_back({app.mainWindow, win32::WM_LBUTTONDOWN, 1, At(base + 40, 128)});
    app.deferredMessages.push_back({app.mainWindow, win32::WM_LBUTTONUP, 0, At(base + 40, 128)});
    app.deferredMessages.push_back({app.mainWindow, win32::WM_KEYDOWN, 'A', 0});
    app.deferredMessages.push_back({app.mainWindow, win32::WM_CHAR, 'a', 0});
    app.deferredMessages.push_back({app.mainWindow, win32::WM_KEYUP, 'A', 0});
    // The wheel distance travels in the high word of the first parameter; 120 is one notch.
    app.deferredMessages.push_back({app.mainWindow, win32::WM_MOUSEWHEEL, 120u << 16, At(9, 9)});
    app.ProcessDeferredMessages(false);
    app.RunUpdate();
    std::string text = "clipboard text of a frame";
    app.diagnostics->DemoSyncString(text);
}

void RunFrames(benchmark::State& state, bool recording) {
    DovraAppBase& app = *gFixture->app;
    app.recordingDemo = recording;
    // Restarts at 0 on each run, so both modes replay the same message sequence.
    int frame = 0;
    for (auto _ : state) {
        BusyFrame(app, frame++);
        // Bounds the recorded stream on long runs, with the reset kept out of the measured time.
        if (app.demoStream.bitSize > (1 << 26)) {
            state.PauseTiming();
            app.demoStream.Reset();
            state.ResumeTiming();
        }
    }
    app.recordingDemo = false;
    app.demoStream.Reset();
}

void BM_BusyFrame(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

void BM_BusyFrameRecording(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_BusyFrameRecording)->Unit(benchmark::kMicrosecond);

void BM_ProfileZone(benchmark::State& state) {
    TheProfiler.Start(false);
    int64_t zones = 0;
    for (auto _ : state) {
        ProfileZone zone("zone");
        benchmark::DoNotOptimize(&zone);
        // Samples are flushed once per 1,048,576 zones, with the clock paused so that the figure
        // covers the zones alone.
        if (++zones % (1 << 20) == 0) {
            state.PauseTiming();
            TheProfiler.FlushSamples();
            state.ResumeTiming();
        }
    }
    TheProfiler.Stop();
}
BENCHMARK(BM_ProfileZone);

void BM_ProfileZoneStopped(benchmark::State& state) {
    for (auto _ : state) {
        ProfileZone zone("zone");
        benchmark::DoNotOptimize(&zone);
    }
}
BENCHMARK(BM_ProfileZoneStopped);

} // namespace

int main(int argc, char** argv) {
    // Must precede Prepare, which creates and initializes the application.
    setenv("TOVINA_HOST", "headless", 1);
    benchmark::Initialize(&argc, argv);
    Prepare();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    CleanUp();
    const auto plain = reporter.seconds.find("BM_BusyFrame");
    const auto recording = reporter.seconds.find("BM_BusyFrameRecording");
    // A command-line filter can leave either benchmark out, and the division needs a positive
    // base. With 200 µs plain and 203 µs recording, 1.50% is printed.
    if (plain != reporter.seconds.end() && recording != reporter.seconds.end() &&
        plain->second > 0) {
        std::printf(
                "recording overhead per busy frame: %.2f%% of the frame step (aim: under 2%%)\n",
                (recording->second - plain->second) / plain->second * 100.0);
    }
    const auto zone = reporter.seconds.find("BM_ProfileZone");
    if (zone != reporter.seconds.end()) {
        std::printf("profiler cost per zone (begin and end): %.1f ns\n", zone->second * 1e9);
    }
    benchmark::Shutdown();
    return 0;
}
