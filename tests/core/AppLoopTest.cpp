// The application object's lifecycle and main-loop timing on the headless host's virtual clock.
// The main thread's Sleep moves the virtual clock at once, so a stall is a Sleep inside an update
// and seconds of play run in a moment.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/DDInterface.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"

namespace {

using Dovra::DovraAppBase;

// An application that records what the loop does and lets a test act on each update.
class LoopApp : public DovraAppBase {
public:
    LoopApp() {
        productName = "LoopTestApp";
        windowedMode = true;
    }

    std::function<void(LoopApp&)> onUpdate;
    std::vector<uint32_t> updateTimes;
    std::vector<int> wholePerFraction; // updates run since the previous fractional update
    std::vector<float> fractions;
    std::vector<std::string> hooks;
    int loadingFinishedCount = 0;
    std::thread::id loadingFinishedThread;
    std::thread::id loadingThread;
    int updatesAtLastFraction = 0;
    bool keepDrawing = false;
    uint32_t presentCostMs = 0;
    uint32_t stallNextPresentMs = 0;
    uint32_t stallEnd = 0;
    uint32_t timeAtQuit = 0;
    int sleepsAtQuit = -1;
    // The frames drawn when QuitAfter's first and last counted updates ran: how many frames come
    // before loading is handled depends on the loading thread, the frames between them do not.
    int drawsAtFirstCounted = -1;
    int drawsAtLastCounted = -1;

    void RunUpdate() override {
        DovraAppBase::RunUpdate();
        updateTimes.push_back(win32::timeGetTime());
        if (keepDrawing) {
            forceDraw = true;
        }
        if (onUpdate) {
            onUpdate(*this);
        }
    }
    void RunFractionalUpdate(float fraction) override {
        DovraAppBase::RunFractionalUpdate(fraction);
        fractions.push_back(fraction);
        wholePerFraction.push_back(updatesRun - updatesAtLastFraction);
        updatesAtLastFraction = updatesRun;
    }
    void PresentFrame(const Dovra::IntRect* dirty) override {
        // A display that waits for the vertical blank takes time to present.
        if (presentCostMs != 0) {
            win32::Sleep(presentCostMs);
        }
        if (stallNextPresentMs != 0) {
            win32::Sleep(stallNextPresentMs);
            stallNextPresentMs = 0;
            stallEnd = win32::timeGetTime();
        }
        DovraAppBase::PresentFrame(dirty);
    }
    void LoadInBackground() override { loadingThread = std::this_thread::get_id(); }
    void OnLoadingFinished() override {
        ++loadingFinishedCount;
        loadingFinishedThread = std::this_thread::get_id();
        hooks.push_back("OnLoadingFinished");
    }
    void OnInitStart() override { hooks.push_back("OnInitStart"); }
    void OnInitDone() override { hooks.push_back("OnInitDone"); }
    void OnQuitStart() override {
        hooks.push_back("OnQuitStart");
        timeAtQuit = win32::timeGetTime();
        sleepsAtQuit = sleepCount;
    }
    void OnMainLoopEnd() override { hooks.push_back("OnMainLoopEnd"); }

    // Quits once `count` updates ran after loading was handled.
    void QuitAfter(int count) {
        auto previous = onUpdate;
        onUpdate = [previous, count, seen = 0](LoopApp& app) mutable {
            if (previous) {
                previous(app);
            }
            if (!app.loadingHandled) {
                return;
            }
            if (++seen == 1) {
                app.drawsAtFirstCounted = app.drawCount;
            }
            if (seen >= count) {
                app.drawsAtLastCounted = app.drawCount;
                app.Quit();
            }
        };
    }

    // Updates that ran at exactly this virtual time.
    int UpdatesAt(uint32_t time) const {
        int n = 0;
        for (uint32_t t : updateTimes) {
            n += t == time ? 1 : 0;
        }
        return n;
    }
};

class AppLoop : public ::testing::Test {
protected:
    void SetUp() override { win32::ClearDebugOutputLog(); }
};

TEST_F(AppLoop, LifecycleRunsHooksInOrderAndClearsTheGlobal) {
    auto* app = new LoopApp();
    EXPECT_EQ(Dovra::AppInstance, app);
    EXPECT_EQ(Dovra::CrashCatcherApp, app);
    app->Initialize();
    EXPECT_TRUE(app->initialized);
    EXPECT_EQ(app->mainThreadId, win32::GetCurrentThreadId());
    app->QuitAfter(3);
    app->Run();
    EXPECT_TRUE(app->quitting);
    EXPECT_FALSE(app->running);
    EXPECT_EQ(app->loadingFinishedCount, 1);
    std::vector<std::string> expected = {"OnInitStart", "OnInitDone", "OnLoadingFinished",
                                         "OnQuitStart", "OnMainLoopEnd"};
    EXPECT_EQ(app->hooks, expected);
    // A second Quit and a second Run do nothing.
    app->Quit();
    int updates = app->updatesRun;
    app->Run();
    EXPECT_EQ(app->updatesRun, updates);
    delete app;
    EXPECT_EQ(Dovra::AppInstance, nullptr);
    EXPECT_EQ(Dovra::CrashCatcherApp, nullptr);
}

TEST_F(AppLoop, AStallOfFiveSecondsCatchesUpWithExactlyTwentyUpdates) {
    LoopApp app;
    app.Initialize();
    app.keepDrawing = true;
    int seen = 0;
    app.onUpdate = [&](LoopApp& a) {
        // The next present stalls for 5 s (a window drag or a slow frame).
        if (a.loadingHandled && ++seen == 30) {
            a.stallNextPresentMs = 5000;
        }
        if (seen == 100) {
            a.Quit();
        }
    };
    app.Run();
    ASSERT_NE(app.stallEnd, 0u);
    // 200 ms owed at most, 10 ms per update: 20 updates back to back, not 500.
    EXPECT_EQ(app.UpdatesAt(app.stallEnd), 20);
    EXPECT_EQ(app.UpdatesAt(app.stallEnd + 10), 1);
}

TEST_F(AppLoop, UpdateIntervalFollowsUpdateSpeed) {
    struct Case {
        double speed;
        uint32_t expectedGap;
    };
    for (Case c : {Case{1.0, 10}, Case{2.0, 5}}) {
        SCOPED_TRACE(c.speed);
        LoopApp app;
        app.Initialize();
        app.updateSpeed = c.speed;
        app.QuitAfter(200);
        app.Run();
        ASSERT_GE(app.updateTimes.size(), 150u);
        // Once loading is over and the loop runs steadily, updates come one interval apart.
        size_t n = app.updateTimes.size();
        for (size_t i = n - 100; i < n; ++i) {
            EXPECT_EQ(app.updateTimes[i] - app.updateTimes[i - 1], c.expectedGap) << "update " << i;
        }
    }
}

TEST_F(AppLoop, PausedRunsNoUpdateButPumpsMessagesAndRests) {
    LoopApp app;
    app.Initialize();
    int pausedAt = -1;
    int sleepsAtPause = -1;
    uint32_t timeAtPause = 0;
    std::thread closer;
    app.onUpdate = [&](LoopApp& a) {
        if (a.loadingHandled && pausedAt < 0 && a.updatesRun >= 20) {
            a.demoPaused = true;
            pausedAt = a.updatesRun;
            sleepsAtPause = a.sleepCount;
            timeAtPause = win32::timeGetTime();
            // The window is closed while paused, a moment later: the loop still reads its
            // messages.
            closer = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                host::Headless()->PushSimple(host::EventType::Close);
            });
        }
    };
    app.Run();
    closer.join();
    ASSERT_GE(pausedAt, 0);
    EXPECT_EQ(app.updatesRun, pausedAt);
    // A paused loop rests an interval per round instead of spinning: the clock moved.
    EXPECT_GT(app.sleepsAtQuit, sleepsAtPause);
    EXPECT_GE(app.timeAtQuit, timeAtPause + 10);
}

TEST_F(AppLoop, SpeedZeroRunsNoUpdate) {
    LoopApp app;
    app.Initialize();
    int stoppedAt = -1;
    std::thread quitter;
    app.onUpdate = [&](LoopApp& a) {
        if (a.loadingHandled && stoppedAt < 0) {
            a.updateSpeed = 0.0;
            stoppedAt = a.updatesRun;
            quitter = std::thread([&a]() {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                a.Quit();
            });
        }
    };
    app.Run();
    quitter.join();
    EXPECT_EQ(app.updatesRun, stoppedAt);
}

TEST_F(AppLoop, QuitFromAnotherThreadOnlyRequestsIt) {
    LoopApp app;
    app.Initialize();
    std::thread other([&app]() { app.Quit(); });
    other.join();
    EXPECT_TRUE(app.quitRequested);
    EXPECT_FALSE(app.quitting);
    EXPECT_FALSE(app.loopBreak);
    EXPECT_TRUE(app.hooks.size() == 2); // OnQuitStart did not run
    // The loop honours the request at its first timing step, on the main thread.
    app.Run();
    EXPECT_TRUE(app.quitting);
    EXPECT_EQ(app.hooks.back(), "OnMainLoopEnd");
    EXPECT_LE(app.updatesRun, 1);
}

TEST_F(AppLoop, RefreshPacedUpdatesFollowTheFloatStep) {
    LoopApp app;
    app.Initialize();
    app.refreshPacedUpdates = true;
    app.refreshRate = 60;
    app.QuitAfter(60);
    app.Run();
    ASSERT_GE(app.fractions.size(), 10u);
    // 1000 / (10 ms × 60 Hz) as a float: 1.6666666 updates per refresh.
    for (float f : app.fractions) {
        EXPECT_EQ(f, 1.6666666269302368f);
    }
    // Whole updates per refresh: the remainder 0.6666666 accumulates in float steps, so the third
    // refresh reaches only 0.99999988 and runs one update: three refreshes give 4 updates, not 5.
    ASSERT_GE(app.wholePerFraction.size(), 6u);
    std::vector<int> firstSix(app.wholePerFraction.begin(), app.wholePerFraction.begin() + 6);
    EXPECT_EQ(firstSix, (std::vector<int>{1, 2, 1, 2, 2, 1}));
}

TEST_F(AppLoop, UpdatesFasterThanRealTimeMarkRefreshTimingUnusable) {
    struct Case {
        uint32_t presentCostMs;
        bool unusable;
    };
    // A present that returns at once (no vertical-blank wait) lets due updates come faster than
    // real time; one that waits a refresh keeps batches of 100 updates over 800 ms apart.
    for (Case c : {Case{0, true}, Case{17, false}}) {
        SCOPED_TRACE(c.presentCostMs);
        LoopApp app;
        // Every update draws a frame; a small screen keeps the presents of 700 updates cheap in
        // the sanitizer builds, where copying full frames took minutes.
        app.screenWidth = 64;
        app.screenHeight = 48;
        app.Initialize();
        app.refreshPacedUpdates = true;
        app.refreshRate = 60;
        app.waitForVSync = true;
        app.sleepForVSync = false;
        app.keepDrawing = true;
        app.presentCostMs = c.presentCostMs;
        app.QuitAfter(700);
        app.Run();
        EXPECT_EQ(app.vsyncUnusable, c.unusable);
    }
}

// A widget that notes when it is deleted.
struct DeletionLog {
    int depth = -1;
    bool duringNestedLoop = false;
};

bool InNestedLoop = false;

class NotingWidget : public Dovra::Widget {
public:
    NotingWidget(DovraAppBase& app, DeletionLog& log) : app_(app), log_(log) {}
    ~NotingWidget() override {
        log_.depth = app_.loopDepth;
        log_.duringNestedLoop = InNestedLoop;
    }

private:
    DovraAppBase& app_;
    DeletionLog& log_;
};

TEST_F(AppLoop, QueuedWidgetsAreDeletedAtTheirOwnLoopDepth) {
    LoopApp app;
    app.Initialize();
    DeletionLog outer;
    DeletionLog inner;
    bool started = false;
    app.onUpdate = [&](LoopApp& a) {
        if (!a.loadingHandled) {
            return;
        }
        if (InNestedLoop) {
            if (inner.depth < 0 && a.widgetsToDelete.size() == 1) {
                a.DeleteWidgetLater(new NotingWidget(a, inner));
            }
            return;
        }
        if (started) {
            a.Quit();
            return;
        }
        started = true;
        a.DeleteWidgetLater(new NotingWidget(a, outer));
        // A modal wait: the loop runs nested inside this update.
        InNestedLoop = true;
        int nestedUpdates = 0;
        while (nestedUpdates < 5) {
            bool updated = false;
            ASSERT_TRUE(a.DoLoopIteration(&updated));
            nestedUpdates += updated ? 1 : 0;
        }
        InNestedLoop = false;
    };
    app.Run();
    ASSERT_TRUE(started);
    EXPECT_EQ(inner.depth, 2);
    EXPECT_TRUE(inner.duringNestedLoop);
    EXPECT_EQ(outer.depth, 1);
    EXPECT_FALSE(outer.duringNestedLoop);
    EXPECT_TRUE(app.widgetsToDelete.empty());
}

// ---- idle rounds: no frame for a still screen, and input ends a rest ----

// A framework widget: redrawn only when something asks for it (here the mouse coming over it).
class HoverWidget : public Dovra::Widget {
public:
    int draws = 0;
    void Draw(Dovra::Graphics*) override { ++draws; }
    void OnMouseEnter() override {
        Dovra::Widget::OnMouseEnter();
        Invalidate();
    }
};

TEST_F(AppLoop, AStillScreenIsPresentedOnceASecondAndInputBringsTheFrameBackInItsRound) {
    LoopApp app;
    app.Initialize();
    HoverWidget widget;
    widget.SetBounds(100, 100, 50, 50);
    int start = -1;
    int drawsStill = -1;
    int framesStill = -1;
    int framesBeforeInput = -1;
    int widgetDrawsBeforeInput = -1;
    int framesAfterInput = -1;
    int widgetDrawsAfterInput = -1;
    app.onUpdate = [&](LoopApp& a) {
        if (!a.loadingHandled) {
            return;
        }
        if (start < 0) {
            start = a.updatesRun;
            a.widgetManager->AddChild(&widget);
            return;
        }
        const int n = a.updatesRun - start;
        if (n == 10) { // the widget's first frame is behind
            drawsStill = widget.draws;
            framesStill = a.drawCount;
        } else if (n == 310) { // three seconds of a screen nothing changes on
            framesBeforeInput = a.drawCount;
            widgetDrawsBeforeInput = widget.draws;
            EXPECT_EQ(widget.draws, drawsStill);
            // The mouse comes over the widget, through the host as a real move does.
            host::Headless()->PushMouseMove(120, 120);
        } else if (n == 312) {
            framesAfterInput = a.drawCount;
            widgetDrawsAfterInput = widget.draws;
            a.Quit();
        }
    };
    app.Run();
    app.widgetManager->RemoveChild(&widget);
    ASSERT_GE(framesAfterInput, 0);
    // Three seconds without a change: only the frame presented once a second.
    EXPECT_GE(framesBeforeInput - framesStill, 2);
    EXPECT_LE(framesBeforeInput - framesStill, 4);
    // The move is taken in the next round's messages and that round's frame draws the widget.
    EXPECT_EQ(framesAfterInput, framesBeforeInput + 1);
    EXPECT_EQ(widgetDrawsAfterInput, widgetDrawsBeforeInput + 1);
}

// Notes, for the first round that rests, whether input waiting ended the rest and how far the
// clock moved during that round.
class RestProbeApp : public LoopApp {
public:
    bool probing = false;
    bool pushInput = true;
    bool rested = false;
    bool cutShort = false;
    uint32_t roundMs = 0;
    bool AdvanceClock(bool allowSleep) override {
        if (!probing) {
            return LoopApp::AdvanceClock(allowSleep);
        }
        if (pushInput) {
            host::Headless()->PushMouseMove(7, 7);
        }
        const int sleeps = sleepCount;
        const int cuts = restsCutShort;
        const uint32_t before = win32::timeGetTime();
        const bool result = LoopApp::AdvanceClock(allowSleep);
        if (sleepCount > sleeps) {
            probing = false;
            rested = true;
            cutShort = restsCutShort > cuts;
            roundMs = win32::timeGetTime() - before;
            Quit();
        }
        return result;
    }
};

TEST_F(AppLoop, InputWaitingEndsTheRestOfARoundAtOnce) {
    struct Case {
        const char* what;
        bool input;
        bool cutShort;
    };
    for (const Case& c : {Case{"input waits", true, true}, Case{"nothing waits", false, false}}) {
        SCOPED_TRACE(c.what);
        RestProbeApp app;
        app.Initialize();
        app.pushInput = c.input;
        app.onUpdate = [](LoopApp& a) {
            if (a.loadingHandled && a.updatesRun > 20) {
                static_cast<RestProbeApp&>(a).probing = true;
            }
        };
        app.Run();
        ASSERT_TRUE(app.rested);
        EXPECT_EQ(app.cutShort, c.cutShort);
        // Cut short, the rest took no time; otherwise it lasted until the next update was due.
        if (c.cutShort) {
            EXPECT_EQ(app.roundMs, 0u);
        } else {
            EXPECT_GE(app.roundMs, 1u);
        }
    }
}

TEST_F(AppLoop, LoadingFinishesOnceOnTheMainThread) {
    LoopApp app;
    app.Initialize();
    app.QuitAfter(50);
    app.Run();
    EXPECT_EQ(app.loadingFinishedCount, 1);
    EXPECT_EQ(app.loadingFinishedThread, std::this_thread::get_id());
    EXPECT_NE(app.loadingThread, std::this_thread::get_id());
    EXPECT_TRUE(app.loadingDone);
    EXPECT_FALSE(app.loadingInProgress);
    EXPECT_DOUBLE_EQ(app.GetLoadingFraction(), 1.0);
    EXPECT_NE(win32::DebugOutputLog().find("Resource Loading Time: "), std::string::npos);
}

TEST_F(AppLoop, FullScreenRoundsFollowTheRefreshOnAWideDesktopAsOnA4To3One) {
    // Full screen, updates are paced by the flips, which show one a refresh: game time keeps to
    // the clock and the loop rests in the flip, whether the picture fills a 4:3 desktop or is
    // letterboxed on a wide one (a 1280 × 720 mode with the picture stretched to 960 × 720).
    struct Case {
        int width, height;
        int pictureX;
    };
    for (Case c : {Case{1024, 768, 0}, Case{1280, 720, 160}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        host::Headless()->Reset();
        host::DesktopMode desktop;
        desktop.width = c.width;
        desktop.height = c.height;
        desktop.refreshRate = 60;
        host::Headless()->SetDesktop(desktop, false);
        LoopApp app;
        app.windowedMode = false;
        app.adopt3DWhenAdvised = true;
        app.Initialize();
        ASSERT_FALSE(app.windowedNow);
        ASSERT_TRUE(app.display->is3D);
        EXPECT_EQ(app.display->presentationRect.x, c.pictureX);
        app.refreshPacedUpdates = true;
        app.keepDrawing = true;
        app.QuitAfter(200);
        app.Run();
        ASSERT_GE(app.updateTimes.size(), 200u);
        // 200 updates of 10 ms take two seconds of the clock, not a moment.
        const uint32_t span =
                app.updateTimes.back() - app.updateTimes[app.updateTimes.size() - 200];
        EXPECT_GE(span, 1900u);
        EXPECT_LE(span, 2100u);
        EXPECT_FALSE(app.vsyncUnusable) << "the refresh timing held";
        // About 1.67 updates a refresh: some 120 frames over the 200 updates, one a refresh.
        const int frames = app.drawsAtLastCounted - app.drawsAtFirstCounted;
        EXPECT_GE(frames, 115);
        EXPECT_LE(frames, 125);
    }
}

TEST_F(AppLoop, RunWritesItsStatistics) {
    LoopApp app;
    app.Initialize();
    app.keepDrawing = true;
    app.QuitAfter(40);
    app.Run();
    std::string log = win32::DebugOutputLog();
    for (const char* label : {"Seconds       = ", "Sleep Count   = ", "Draw Count    = ",
                              "Draw Time     = ", "Screen Blt    = "}) {
        EXPECT_NE(log.find(label), std::string::npos) << label;
    }
    std::string updates = "Update Count  = " + std::to_string(app.updatesRun) + "\r\n";
    EXPECT_NE(log.find(updates), std::string::npos) << log;
    std::string draws = "Draw Count    = " + std::to_string(app.drawCount) + "\r\n";
    EXPECT_NE(log.find(draws), std::string::npos);
    EXPECT_GT(app.drawCount, 0);
}

} // namespace
