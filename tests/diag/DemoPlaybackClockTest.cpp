// The playback clock on the headless host: a recorded run of 3,000 updates played back plainly,
// fast-forwarded to its end, fast-forwarded to a target, and paused, resumed and closed while
// paused. Each playback runs in a fresh process with a watchdog that reports the update it got
// stuck at; every one must reach the plain playback's final state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/MersenneTwister.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Time.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;

const char* const RoleVariable = "TOVINA_CLOCK_TEST_ROLE";
const char* const OutVariable = "TOVINA_CLOCK_TEST_OUT";
constexpr int RecordedUpdates = 3000;

// Notes every input with the update it arrived at.
class InputLog : public Widget {
public:
    explicit InputLog(DovraAppBase& app) : app(app) {
        width = 800;
        height = 600;
    }
    void Note(const std::string& what) {
        lines.push_back(std::to_string(app.updatesRun) + " " + what);
    }
    void OnMouseMove(int mx, int my) override {
        Note("move " + std::to_string(mx) + "," + std::to_string(my));
    }
    void OnMouseDown(int mx, int my, int code) override {
        Note("down " + std::to_string(mx) + "," + std::to_string(my) + " " + std::to_string(code));
    }
    void OnKeyDown(int key) override { Note("key " + std::to_string(key)); }
    void OnChar(char16_t c) override { Note("char " + std::to_string(int(c))); }

    DovraAppBase& app;
    std::vector<std::string> lines;
};

class ClockProbe : public DovraAppBase {
public:
    explicit ClockProbe(bool record) : record(record) {
        productName = "ClockProbe";
        productVersion = "1.0";
        registryKey = "Tovina Tests\\ClockProbe";
        windowedMode = true;
        InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*this));
    }
    ~ClockProbe() override { delete log; }
    void OnInitDone() override {
        log = new InputLog(*this);
        widgetManager->AddChild(log);
        widgetManager->MoveFocusTo(log);
    }
    void OnMainLoopEnd() override { widgetManager->RemoveChild(log); }
    void RunUpdate() override {
        DovraAppBase::RunUpdate();
        if (!loadingHandled) return;
        if (++seen == 1) {
            firstUpdateMs = host::TheHost().NowMs();
            firstUpdateWall = std::chrono::steady_clock::now();
        }
        lastUpdateMs = host::TheHost().NowMs();
        lastUpdateWall = std::chrono::steady_clock::now();
        // The run's own state: a random number drawn at every update.
        stateHash = (stateHash ^ gMersenneTwister.Next()) * 1099511628211ull;
        if (record) {
            host::HeadlessHost* h = host::Headless();
            if (seen % 250 == 0) h->PushMouseMove(seen % 700, seen % 500);
            if (seen % 500 == 0) {
                h->PushKeyDown('Q');
                h->PushChar(u'q');
                h->PushKeyUp('Q');
            }
            if (seen == 1234) h->PushMouseDown(40, 50);
            if (seen == RecordedUpdates) h->PushSimple(host::EventType::Close);
        }
        if (onUpdate) onUpdate(*this);
    }
    bool DoLoopIteration(bool* updated) override {
        if (onIteration) onIteration(*this);
        return DovraAppBase::DoLoopIteration(updated);
    }
    std::string FinalState() const {
        std::ostringstream out;
        out << "updates " << updatesRun << "\nstate " << stateHash << "\n";
        for (const std::string& line : log->lines) out << line << "\n";
        return out.str();
    }

    bool record;
    int seen = 0;
    uint64_t firstUpdateMs = 0; // the host's clock at the first update after loading
    uint64_t lastUpdateMs = 0;  // and at the last
    std::chrono::steady_clock::time_point firstUpdateWall;
    std::chrono::steady_clock::time_point lastUpdateWall;
    uint64_t stateHash = 1469598103934665603ull;
    InputLog* log = nullptr;
    std::function<void(ClockProbe&)> onUpdate;
    std::function<void(ClockProbe&)> onIteration;
};

std::string DemoPath() { return tovina::test::ScratchDir() + "/clock/run.dmo"; }

// Records the 3,000-update run once per test program.
const std::string& RecordedState() {
    static std::string state;
    if (!state.empty()) return state;
    std::filesystem::create_directories(tovina::test::ScratchDir() + "/clock");
    host::HeadlessHost* h = host::Headless();
    h->Reset();
    setenv(DeveloperDiagnostics::OptionsVariable, ("-record -demofile " + DemoPath()).c_str(), 1);
    auto* app = new ClockProbe(true);
    app->Initialize();
    app->Run();
    unsetenv(DeveloperDiagnostics::OptionsVariable);
    state = app->FinalState();
    delete app;
    h->Reset();
    return state;
}

struct Playback {
    int exitCode = -1;
    std::string out; // what the playback wrote
    std::string log; // its output, for failures
    std::string Field(const std::string& name) const {
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
        }
        return "(missing " + name + ")";
    }
    long Number(const std::string& name) const { return std::atol(Field(name).c_str()); }
    std::string State() const {
        const size_t at = out.find("updates ");
        return at == std::string::npos ? out : out.substr(at);
    }
};

Playback Play(const std::string& role) {
    RecordedState();
    const std::string dir = tovina::test::ScratchDir() + "/clock/" + role;
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/out.txt";
    std::filesystem::remove(out);
    Playback result;
    const pid_t child = tovina::test::StartTestChild(
            "ChildProcess.PlaybackClockRole",
            {std::string(RoleVariable) + "=" + role, std::string(OutVariable) + "=" + out,
             std::string(DeveloperDiagnostics::OptionsVariable) + "=-play -demofile " + DemoPath()},
            dir + "/child.log");
    if (child <= 0) return result;
    result.exitCode = tovina::test::WaitForChild(child, 120);
    result.out = tovina::test::ReadFile(out);
    result.log = tovina::test::ReadFile(dir + "/child.log");
    return result;
}

} // namespace

// One playback in this process, steered as the role says; writes its figures and final state.
TEST(ChildProcess, PlaybackClockRole) {
    const char* role = std::getenv(RoleVariable);
    if (!role) GTEST_SKIP() << "runs only as a child process of the playback clock tests";
    const std::string mode = role;
    const std::string outPath = std::getenv(OutVariable);
    host::HeadlessHost* h = host::Headless();
    h->Reset();
    auto* app = new ClockProbe(false);
    // The watchdog: a playback that stops advancing is reported with the update it stands at.
    std::atomic<bool> finished{false};
    std::thread([&finished, app, outPath] {
        for (int i = 0; i < 600 && !finished; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!finished) {
            tovina::test::WriteFile(outPath,
                                    "stuck at update " + std::to_string(app->updatesRun) + "\n");
            std::_Exit(3);
        }
    }).detach();

    std::ostringstream notes;
    // The pause script's state, alive as long as the run.
    int pausedRounds = 0;
    int stage = 0;
    uint64_t pausedSince = 0;
    app->Initialize();
    if (mode == "end") {
        h->PushChar(u'0'); // fast-forward to the end

    } else if (mode == "target") {
        h->PushChar(u'9'); // 5 s before the end: 500 updates before it
        app->onUpdate = [&notes, h](ClockProbe& a) {
            const int target = a.demoLastUpdate - 500;
            if (a.updatesRun == target) {
                notes << "target " << a.fastForwardTarget - a.demoLastUpdate << "\n";
                notes << "at-target-ms " << h->NowMs() << "\n";
                notes << "muted-at-target " << a.fastForwardMuted << "\n";
            }
            if (a.updatesRun == target + 2) {
                notes << "muted-after " << a.fastForwardMuted << "\n";
            }
        };
    } else if (mode == "pause") {
        // P at update 100; N while paused runs one update and stays paused; P resumes. P again at
        // update 200, and the window is closed while paused.
        app->onUpdate = [&](ClockProbe& a) {
            if (a.seen == 100 && stage == 0) {
                h->PushChar(u'p');
                stage = 1;
            }
            if (a.seen == 200 && stage == 4) {
                h->PushChar(u'P');
                stage = 5;
            }
        };
        app->onIteration = [&](ClockProbe& a) {
            if (!a.demoPaused) {
                pausedRounds = 0;
                return;
            }
            if (pausedRounds++ == 0) pausedSince = h->NowMs();
            if (stage == 1 && pausedRounds == 20) {
                notes << "paused-at " << a.seen << "\n";
                h->PushChar(u'n');
                stage = 2;
            } else if (stage == 2 && pausedRounds == 40) {
                notes << "after-step " << a.seen << " paused " << a.demoPaused << "\n";
                notes << "paused-clock-ms " << h->NowMs() - pausedSince << "\n";
                h->PushChar(u'p');
                stage = 4;
            } else if (stage == 5 && pausedRounds == 20) {
                notes << "closing-at " << a.seen << "\n";
                h->PushSimple(host::EventType::Close);
                stage = 6;
            }
        };
    }
    const auto wallStart = std::chrono::steady_clock::now();
    app->Run();
    const auto wall = std::chrono::steady_clock::now() - wallStart;
    finished = true;
    // The playback's own time: from its first update after loading to its last (the loading
    // thread and the shutdown wait for other threads in real time, which the virtual clock
    // measures only by the main thread's sleeps meanwhile).
    notes << "clock-ms " << app->lastUpdateMs - app->firstUpdateMs << "\n";
    notes << "end-ms " << h->NowMs() << "\n";
    notes << "first-ms " << app->firstUpdateMs << "\n";
    notes << "last-ms " << app->lastUpdateMs << "\n";
    notes << "play-wall-us "
          << std::chrono::duration_cast<std::chrono::microseconds>(app->lastUpdateWall -
                                                                   app->firstUpdateWall)
                     .count()
          << "\n";
    notes << "wall-us " << std::chrono::duration_cast<std::chrono::microseconds>(wall).count()
          << "\n";
    notes << "seen " << app->seen << "\n";
    notes << app->FinalState();
    delete app;
    tovina::test::WriteFile(outPath, notes.str());
    std::_Exit(0);
}

TEST(PlaybackClock, FastForwardToTheEndOfA3000UpdateDemoEndsInATenthOfPlainTime) {
    const std::string recorded = RecordedState();
    // 3,000 updates after loading (and those the loading thread took before).
    ASSERT_GE(std::atol(recorded.c_str() + std::strlen("updates ")), 3000) << recorded;

    const Playback plain = Play("plain");
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.log;
    EXPECT_EQ(plain.State(), recorded);

    const Playback end = Play("end");
    ASSERT_EQ(end.exitCode, 0) << end.out << end.log;
    EXPECT_EQ(end.State(), recorded);

    // The host's clock: plain playback takes the run's 30 s, fast-forward no time of its own.
    const long plainMs = plain.Number("clock-ms");
    const long endMs = end.Number("clock-ms");
    EXPECT_GE(plainMs, 29900) << plain.out << plain.log;
    EXPECT_LT(endMs * 10, plainMs) << end.out << end.log;
    // Both figures for the record (ctest's output keeps them).
    std::printf("plain playback: %ld ms on the host's clock; wall time %ld us from the first "
                "update to the last, %ld us for the whole run\n",
                plainMs, plain.Number("play-wall-us"), plain.Number("wall-us"));
    std::printf("fast-forward to the end: %ld ms on the host's clock; wall time %ld us from the "
                "first update to the last, %ld us for the whole run\n",
                endMs, end.Number("play-wall-us"), end.Number("wall-us"));
}

TEST(PlaybackClock, FastForwardToATargetThenPlaysOnAtItsPace) {
    const std::string recorded = RecordedState();
    const Playback target = Play("target");
    ASSERT_EQ(target.exitCode, 0) << target.out << target.log;
    EXPECT_EQ(target.State(), recorded);
    // The target 500 updates (5 s) before the end comes without the clock moving; the last 500
    // updates take their 5 s.
    EXPECT_EQ(target.Field("target"), "-500") << target.out << target.log;
    EXPECT_LT(target.Number("at-target-ms") - target.Number("first-ms"), 100)
            << target.out << target.log;
    EXPECT_EQ(target.Field("muted-at-target"), "1") << target.out << target.log;
    EXPECT_EQ(target.Field("muted-after"), "0") << target.out << target.log;
    const long rest = target.Number("last-ms") - target.Number("at-target-ms");
    EXPECT_GE(rest, 4900) << target.out << target.log;
    EXPECT_LT(rest, 6000) << target.out << target.log;
}

TEST(PlaybackClock, PauseStepResumeAndACloseWhilePaused) {
    RecordedState();
    const Playback pause = Play("pause");
    ASSERT_EQ(pause.exitCode, 0) << pause.out << pause.log;
    EXPECT_EQ(pause.Field("paused-at"), "100") << pause.out << pause.log;
    // N while paused: one update, and the playback stays paused.
    EXPECT_EQ(pause.Field("after-step"), "101 paused 1") << pause.out << pause.log;
    // A paused playback rests instead of spinning: the host's clock moves.
    EXPECT_GT(pause.Number("paused-clock-ms"), 0) << pause.out << pause.log;
    EXPECT_EQ(pause.Field("closing-at"), "200") << pause.out << pause.log;
    EXPECT_EQ(pause.Number("seen"), 200) << pause.out << pause.log;
}
