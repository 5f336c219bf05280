// The window procedure and the deferred input queue: scripted input on the headless host (and a few
// messages posted directly) must give the widget-manager calls and application flags below.
#include "WidgetProbe.h"

#include "framework/core/DovraAppBase.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Time.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Dovra;
using namespace widgettest;

namespace {

// Records the application hooks the input path calls, into the same log as the widget.
class InputApp : public DovraAppBase {
public:
    // The log is borrowed, so it must outlive the application. Windowed mode is set before
    // Initialize, which is why the Alt+Enter row below expects a switch to full screen and not to
    // a window.
    explicit InputApp(Log* log) : log_(log) {
        productName = "InputTestApp";
        windowedMode = true;
    }
    using DovraAppBase::ApplyScreenMode;
    // Stands in for the real switch: it notes the request and flips windowedMode, but does not
    // call the base, so the main window the tests send messages to is not rebuilt. The
    // using-declaration above keeps the base's other overloads visible, which this override would
    // otherwise hide.
    void ApplyScreenMode(bool windowed) override {
        log_->push_back(windowed ? "app.ScreenMode(windowed)" : "app.ScreenMode(full)");
        windowedMode = windowed;
    }
    // The entry is written before the base runs, so whatever the base logs through other hooks
    // comes after it. The argument tells an automatic mute (focus loss, minimising) from one the
    // user asked for.
    void MuteSound(bool automatic) override {
        log_->push_back(automatic ? "app.Mute(auto)" : "app.Mute(user)");
        DovraAppBase::MuteSound(automatic);
    }
    void UnmuteSound(bool automatic) override {
        log_->push_back(automatic ? "app.Unmute(auto)" : "app.Unmute(user)");
        DovraAppBase::UnmuteSound(automatic);
    }
    // Returning false leaves the key unconsumed: the Ctrl+Alt+D row expects this entry first and
    // then the ordinary w.KeyDown(68).
    bool OnDeveloperKey(int key) override {
        log_->push_back("app.DeveloperKey(" + std::to_string(key) + ")");
        return false;
    }
    // These three hooks replace the base versions and only log. The close rows still expect
    // app.Quit after app.CloseMessage, so the quit must not come to depend on this hook.
    void OnFocusGained() override { log_->push_back("app.FocusGained"); }
    void OnFocusLost() override { log_->push_back("app.FocusLost"); }
    void OnWindowCloseMessage() override { log_->push_back("app.CloseMessage"); }
    void OnUrlLaunched(const std::string& url) override {
        log_->push_back("app.UrlLaunched(" + url + ")");
        DovraAppBase::OnUrlLaunched(url);
    }
    void OnUrlLaunchFailed(const std::string& url) override {
        log_->push_back("app.UrlFailed(" + url + ")");
        DovraAppBase::OnUrlLaunchFailed(url);
    }
    // The flag is tested before the base call, so a further Quit while the application is already
    // quitting adds no second entry and a row can expect exactly one.
    void Quit() override {
        if (!quitting) log_->push_back("app.Quit");
        DovraAppBase::Quit();
    }

private:
    Log* log_;
};

// Builds a complete application on the headless host, with one probe filling the logical screen as
// the focus widget. Tests feed it through Run (host events) or Send (raw window messages) and
// compare the shared log. SetUp and TearDown are also called by hand inside tests to get a fresh
// application for each row, so they must work as a repeatable pair.
class InputDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        host = host::Headless();
        ASSERT_NE(host, nullptr);
        app = std::make_unique<InputApp>(&log);
        // Must come before anything below: the main window and the widget manager are used
        // straight afterwards.
        app->Initialize();
        ASSERT_NE(app->mainWindow, nullptr);
        // Covers the whole 800 × 600, so any click inside the screen lands on it. Its entries in
        // the log start with "w.".
        probe = std::make_unique<Probe>(&log, "w", 0, 0, 800, 600);
        app->widgetManager->AddChild(probe.get());
        app->widgetManager->MoveFocusTo(probe.get());
        // Start from a known state: the window active and the application holding the focus.
        host->PushSimple(host::EventType::Deactivate);
        // The pair forces a real change to active whatever state the host was left in; Settle then
        // handles both events and throws away the mute and focus entries they caused.
        host->PushSimple(host::EventType::Activate);
        Settle();
        ASSERT_TRUE(app->focusActive);
    }
    void TearDown() override {
        // The manager belongs to the application but the probe does not, so the probe is taken out
        // of the tree while the manager still exists. The probe object itself lives on until the
        // next SetUp replaces it or the fixture ends.
        app->widgetManager->RemoveChild(probe.get());
        app.reset();
    }

    // Lets the host's events through the window procedure and the queue to the widgets.
    void Settle() {
        win32::MSG m;
        // Handling the queue may post new window messages, so the pump and the queue take turns;
        // the fixed four rounds keep this from running forever.
        for (int round = 0; round < 4; ++round) {
            while (win32::PeekMessageW(&m, nullptr, 0, 0, win32::PM_REMOVE)) {
                win32::TranslateMessage(&m);
                win32::DispatchMessageW(&m);
            }
            app->ProcessDeferredMessages(false);
        }
        // Clears what the setup logged, so a test does not see it.
        log.clear();
    }
    // Each message is taken through the queue before the next one is fetched, so every host event
    // is handled before the next (the loop proper may merge quick toggles of the activation).
    Log Run(const std::function<void(host::HeadlessHost&)>& script) {
        log.clear();
        script(*host);
        win32::MSG m;
        // Ends after three empty looks in a row. A message found resets the count, so messages
        // posted while the queue is being handled are still fetched before the log is returned.
        for (int idle = 0; idle < 3;) {
            if (win32::PeekMessageW(&m, nullptr, 0, 0, win32::PM_REMOVE)) {
                win32::TranslateMessage(&m);
                win32::DispatchMessageW(&m);
                idle = 0;
            } else {
                ++idle;
            }
            // Runs even when no message was fetched: a script that uses Send fills the deferred
            // queue without going through PeekMessageW, and the idle rounds are what deliver those
            // entries.
            app->ProcessDeferredMessages(false);
        }
        return log;
    }
    // Calls the window procedure directly, so by the time it returns the message has been queued
    // or refused. Outside Run nothing handles the queue, which lets a test inspect it.
    void Send(win32::UINT message, win32::WPARAM wparam = 0, win32::LPARAM lparam = 0) {
        win32::SendMessageW(app->mainWindow, message, wparam, lparam);
    }
    // Gives the message numbers in queue order, without their parameters.
    std::vector<uint32_t> Queued() const {
        std::vector<uint32_t> out;
        for (const DeferredMessage& m : app->deferredMessages) out.push_back(m.message);
        return out;
    }

    // Declared first and so destroyed last: the application and the probe both keep a pointer to
    // it.
    Log log;
    // Not owned; the host outlives the fixture's applications and is used again by the next SetUp.
    host::HeadlessHost* host = nullptr;
    std::unique_ptr<InputApp> app;
    std::unique_ptr<Probe> probe;
};

// Only the entries of a log that a row cares about.
Log Filter(const Log& log, const std::vector<std::string>& prefixes) {
    // Keeps the order of the log and matches at the start of an entry only, so "w.Key" takes both
    // w.KeyDown(65) and w.KeyUp(65).
    Log out;
    for (const std::string& e : log)
        for (const std::string& p : prefixes)
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                // Without the break an entry matching two prefixes would be copied twice.
                break;
            }
    return out;
}

using Step = std::function<void(host::HeadlessHost&)>;

// Entries outside the watched prefixes are ignored, so a row does not fail over calls it says
// nothing about.
struct ScriptCase {
    const char* what;
    std::vector<Step> steps; // each step's events are handled before the next step's are pushed
    std::vector<std::string> watch; // log prefixes to compare
    Log expected;
};

TEST_F(InputDispatch, ScriptedHostInputGivesTheManagerCalls) {
    using host::ButtonLeft;
    using host::ButtonMiddle;
    using host::ButtonRight;
    // The codes carry button and click count together: 1 and 2 for the left button, -1 and -2 for
    // the right, 3 for the middle. In the last row minimising gives two automatic mutes where
    // plain focus loss gives one; both entries are expected and must not be merged.
    std::vector<ScriptCase> cases = {
            {"losing and regaining the focus",
             {[](auto& h) { h.PushSimple(host::EventType::Deactivate); },
              {[](auto& h) { h.PushSimple(host::EventType::Activate); }}},
             {"app.", "w.Focus"},
             {"app.Mute(auto)", "w.FocusLost", "app.FocusLost", "app.Unmute(auto)", "w.FocusGained",
              "app.FocusGained"}},
            {"keys and characters reach the focus widget",
             {[](auto& h) {
                 // Letter keys use their upper-case code, 65 for A, while the character event
                 // carries what was typed, 97 for a. The two travel separately and both must
                 // arrive, in this order.
                 h.PushKeyDown('A');
                 h.PushChar(u'a');
                 h.PushKeyUp('A');
             }},
             {"w.Key", "w.Char"},
             {"w.KeyDown(65)", "w.Char(97)", "w.KeyUp(65)"}},
            {"left click is code 1",
             {[](auto& h) {
                 h.PushMouseDown(100, 50, ButtonLeft, 1);
                 h.PushMouseUp(100, 50, ButtonLeft);
             }},
             {"w.Down", "w.Up"},
             {"w.Down(100,50,1)", "w.Up(100,50,1)"}},
            {"left double click is code 2",
             {[](auto& h) {
                 h.PushMouseDown(100, 50, ButtonLeft, 2);
                 h.PushMouseUp(100, 50, ButtonLeft);
             }},
             {"w.Down"},
             {"w.Down(100,50,2)"}},
            {"right click is code -1",
             {[](auto& h) {
                 h.PushMouseDown(10, 20, ButtonRight, 1);
                 h.PushMouseUp(10, 20, ButtonRight);
             }},
             {"w.Down", "w.Up"},
             {"w.Down(10,20,-1)", "w.Up(10,20,-1)"}},
            {"right double click is code -2",
             {[](auto& h) {
                 h.PushMouseDown(10, 20, ButtonRight, 2);
                 h.PushMouseUp(10, 20, ButtonRight);
             }},
             {"w.Down"},
             {"w.Down(10,20,-2)"}},
            {"middle click is code 3",
             {[](auto& h) {
                 h.PushMouseDown(10, 20, ButtonMiddle, 1);
                 h.PushMouseUp(10, 20, ButtonMiddle);
             }},
             {"w.Down", "w.Up"},
             {"w.Down(10,20,3)", "w.Up(10,20,3)"}},
            {"a middle double click is not handled",
             {[](auto& h) { h.PushMouseDown(10, 20, ButtonMiddle, 2); }},
             {"w.Down"},
             {}},
            {"a wheel notch up is +1",
             {[](auto& h) { h.PushWheel(5, 5, 120); }},
             {"w.Wheel"},
             {"w.Wheel(1)"}},
            {"a wheel notch down is -1",
             {[](auto& h) { h.PushWheel(5, 5, -120); }},
             {"w.Wheel"},
             {"w.Wheel(-1)"}},
            {"a fine wheel step of 60 is 0",
             {[](auto& h) { h.PushWheel(5, 5, 60); }},
             {"w.Wheel"},
             {"w.Wheel(0)"}},
            {"plain Enter is an ordinary key",
             {[](auto& h) {
                 h.PushKeyDown(win32::VK_RETURN);
                 h.PushKeyUp(win32::VK_RETURN);
             }},
             {"w.KeyDown", "app.ScreenMode"},
             {"w.KeyDown(13)"}},
            {"Alt+Enter switches the screen mode and is not delivered",
             {[](auto& h) {
                 // The last argument says that Alt is held. Alt itself is delivered as key 18, but
                 // no w.KeyDown(13) may follow, since Enter is used up by the switch.
                 h.PushKeyDown(win32::VK_MENU, false, false, true);
                 h.PushKeyDown(win32::VK_RETURN, false, false, true);
             }},
             {"w.KeyDown", "app.ScreenMode"},
             {"w.KeyDown(18)", "app.ScreenMode(full)"}},
            {"Ctrl+Alt+D switches the developer keys on and still delivers D",
             {[](auto& h) {
                 // The third argument is the Ctrl state and the fourth the Alt state; each press
                 // carries the modifiers held at that moment.
                 h.PushKeyDown(win32::VK_CONTROL, false, true, false);
                 h.PushKeyDown(win32::VK_MENU, false, true, true);
                 h.PushKeyDown('D', false, true, true);
             }},
             {"w.KeyDown", "app.DeveloperKey"},
             {"w.KeyDown(17)", "w.KeyDown(18)", "app.DeveloperKey(68)", "w.KeyDown(68)"}},
            {"Alt+F4 closes through the queued close",
             {[](auto& h) {
                 h.PushKeyDown(win32::VK_MENU, false, false, true);
                 h.PushKeyDown(win32::VK_F4, false, false, true);
             }},
             {"app.Close", "app.Quit"},
             {"app.CloseMessage", "app.Quit"}},
            {"Alt with another key closes nothing",
             {[](auto& h) {
                 h.PushKeyDown(win32::VK_MENU, false, false, true);
                 h.PushKeyDown('X', false, false, true);
             }},
             {"app.Close", "app.Quit", "w.KeyDown"},
             {"w.KeyDown(18)", "w.KeyDown(88)"}},
            {"the window's close button ends the application",
             {[](auto& h) { h.PushSimple(host::EventType::Close); }},
             {"app.Close", "app.Quit"},
             {"app.CloseMessage", "app.Quit"}},
            {"minimising mutes automatically and drops the focus; restoring undoes both",
             {[](auto& h) { h.PushSimple(host::EventType::Minimize); },
              {[](auto& h) { h.PushSimple(host::EventType::Restore); }}},
             {"app.", "w.Focus"},
             {"app.Mute(auto)", "app.Mute(auto)", "w.FocusLost", "app.FocusLost",
              "app.Unmute(auto)", "app.Unmute(auto)", "w.FocusGained", "app.FocusGained"}},
    };
    // The first row uses the application the framework has just set up. Later rows need a new one,
    // because a row may leave Alt held, the mode switched or the application quitting.
    bool first = true;
    for (const ScriptCase& c : cases) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        Log all;
        for (const Step& step : c.steps) {
            // Run clears the log each time, so the parts are collected here; otherwise only the
            // last step's calls would be compared.
            Log part = Run(step);
            all.insert(all.end(), part.begin(), part.end());
        }
        Log got = Filter(all, c.watch);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(InputDispatch, AChangeOfTheTreeUnderAStillPointerMovesTheHover) {
    // The pointer rests on `top`; `other` shares its place below it. Whatever puts another widget
    // under the pointer ends the hover of the one it covers or hides, with no further move.
    struct Case {
        const char* what;
        std::function<void(Probe& top, Probe& other, WidgetManager& wm)> change;
        Log expected;
    };
    const Case cases[] = {
            {"the hovered widget hidden",
             [](Probe& top, Probe&, WidgetManager&) { top.SetVisible(false); },
             {"top.Leave", "other.Enter"}},
            {"the hovered widget moved away",
             [](Probe& top, Probe&, WidgetManager&) { top.MoveTo(300, 300); },
             {"top.Leave", "other.Enter"}},
            {"the widget below raised over it",
             [](Probe&, Probe& other, WidgetManager& wm) { wm.RaiseChild(&other); },
             {"top.Leave", "other.Enter"}},
            {"the hovered widget lowered below the other",
             [](Probe& top, Probe&, WidgetManager& wm) { wm.LowerChild(&top); },
             {"top.Leave", "other.Enter"}},
            {"a hidden widget shown, then raised over it (as boards show)",
             [](Probe&, Probe& other, WidgetManager& wm) {
                 // Showing alone leaves it below `top`; it is the raise that must move the hover.
                 other.SetVisible(true);
                 wm.RaiseChild(&other);
             },
             {"top.Leave", "other.Enter"}},
    };
    WidgetManager& wm = *app->widgetManager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe other(&log, "other", 100, 100, 50, 50);
        Probe top(&log, "top", 100, 100, 50, 50);
        wm.AddChild(&other);
        wm.AddChild(&top);
        // The row's name selects this setup: a row whose text starts with "a hidden" begins with
        // `other` invisible, so rewording it changes the test.
        if (std::string(c.what).rfind("a hidden", 0) == 0) other.SetVisible(false);
        // The point (120,120) lies in both 50 × 50 widgets placed at (100,100). `top` was added
        // last, so it is above and takes the hover.
        Run([](auto& h) { h.PushMouseMove(120, 120); });
        ASSERT_EQ(wm.overWidget, &top);
        log.clear();
        // Called directly and not through Run: the hover has to move within the call itself,
        // without waiting for a message.
        c.change(top, other, wm);
        EXPECT_EQ(Filter(log, {"top.Enter", "top.Leave", "other.Enter", "other.Leave"}),
                  c.expected);
        EXPECT_EQ(wm.overWidget, &other);
        // Both probes are locals of this pass of the loop, so they leave the tree before they are
        // destroyed.
        wm.RemoveChild(&top);
        wm.RemoveChild(&other);
        // Moves the pointer clear of the place the next row's widgets will take, so that row's
        // move to (120,120) enters afresh.
        Run([](auto& h) { h.PushMouseMove(700, 500); });
    }
}

TEST_F(InputDispatch, AltEnterClearsHeldKeysAndDoesNothingAfterAForcedMode) {
    Run([](auto& h) {
        h.PushKeyDown(win32::VK_MENU, false, false, true);
        h.PushKeyDown(win32::VK_RETURN, false, false, true);
    });
    // No key release was pushed, so it is the mode switch that has to clear Alt, both in the
    // application's flag and in the manager's key table.
    EXPECT_FALSE(app->altDown);
    EXPECT_FALSE(app->widgetManager->keyDown[win32::VK_MENU]);
    app->fullScreenForced = true;
    Log got = Run([](auto& h) {
        h.PushKeyDown(win32::VK_MENU, false, false, true);
        h.PushKeyDown(win32::VK_RETURN, false, false, true);
    });
    // With full screen forced, Enter is no longer a switch and reaches the widget as key 13.
    EXPECT_EQ(Filter(got, {"app.ScreenMode", "w.KeyDown"}),
              (Log{"w.KeyDown(18)", "w.KeyDown(13)"}));
}

TEST_F(InputDispatch, CaptureIsReleasedOnlyWhenNoOtherButtonIsHeld) {
    Run([](auto& h) {
        h.PushMouseDown(10, 10, host::ButtonLeft);
        h.PushMouseDown(10, 10, host::ButtonRight);
        h.PushMouseUp(10, 10, host::ButtonLeft);
    });
    // The left button is up but the right one still down, so both the capture and the pressed
    // widget stay until the second release.
    EXPECT_TRUE(host->MouseCaptured());
    EXPECT_EQ(app->widgetManager->pressedWidget, probe.get());
    Run([](auto& h) { h.PushMouseUp(10, 10, host::ButtonRight); });
    EXPECT_FALSE(host->MouseCaptured());
    EXPECT_EQ(app->widgetManager->pressedWidget, nullptr);
}

TEST_F(InputDispatch, FocusLossReleasesHeldButtonsAndKeys) {
    Log got = Run([](auto& h) {
        h.PushKeyDown('Q');
        h.PushMouseDown(30, 40, host::ButtonLeft);
        h.PushSimple(host::EventType::Deactivate);
    });
    // The script pushes no releases; they are made up by the focus loss. The key goes up before
    // the widget loses the focus and the button after it, at the last pointer position (30,40).
    EXPECT_EQ(Filter(got, {"w.KeyUp", "w.Up", "w.FocusLost"}),
              (Log{"w.KeyUp(81)", "w.FocusLost", "w.Up(30,40,1)"}));
    EXPECT_FALSE(host->MouseCaptured());
    EXPECT_FALSE(app->focusActive);
    EXPECT_FALSE(app->widgetManager->appHasFocus);
}

// ---- The queue's de-duplication, with messages sent straight to the window -------------------

TEST_F(InputDispatch, QueueDropsRepeatedTimersDisplayChangesAndAnythingAfterAClose) {
    using namespace win32;
    // A timer is dropped directly after another timer but kept once a key press lies between them.
    // A display change is dropped even with a key press between it and the earlier colour change.
    struct Case {
        const char* what;
        std::vector<UINT> sent;
        std::vector<uint32_t> queued;
    } cases[] = {
            {"two timers in a row queue one", {WM_TIMER, WM_TIMER}, {WM_TIMER}},
            {"a timer after another message is queued again",
             {WM_TIMER, WM_KEYDOWN, WM_TIMER},
             {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
            {"a display change while a colour change is queued is dropped",
             {WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_DISPLAYCHANGE},
             {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
            {"a second display change is dropped",
             {WM_DISPLAYCHANGE, WM_DISPLAYCHANGE},
             {WM_DISPLAYCHANGE}},
            {"nothing is queued after a close",
             {WM_CLOSE, WM_CLOSE, WM_KEYDOWN, WM_TIMER},
             {WM_CLOSE}},
            {"messages the queue does not take", {WM_PAINT + 0x1000, WM_SETCURSOR}, {}},
    };
    for (const auto& c : cases) {
        // Each row starts from an empty queue; a close left over from an earlier row would block
        // everything sent after it.
        app->deferredMessages.clear();
        for (UINT m : c.sent) Send(m, m == WM_KEYDOWN ? 'K' : 0, 0);
        EXPECT_EQ(Queued(), c.queued) << c.what;
    }
    app->deferredMessages.clear();
}

TEST_F(InputDispatch, NothingIsQueuedWhileAMessageBoxIsUp) {
    app->inPopup = true;
    Send(win32::WM_KEYDOWN, 'A');
    Send(win32::WM_LBUTTONDOWN, 0, win32::MAKELPARAM(5, 5));
    EXPECT_TRUE(app->deferredMessages.empty());
    app->inPopup = false;
}

TEST_F(InputDispatch, DisplayChangeReachesEveryWidgetAndRedrawsTheTree) {
    // Cleared first, so that finding it set at the end proves the redraw was asked for by the
    // display change.
    probe->dirty = false;
    Log got = Run([&](auto&) { Send(win32::WM_DISPLAYCHANGE, 32, win32::MAKELPARAM(800, 600)); });
    EXPECT_EQ(Filter(got, {"w.DisplayChange"}), (Log{"w.DisplayChange"}));
    EXPECT_TRUE(probe->dirty);
}

TEST_F(InputDispatch, MaximisingSwitchesToFullScreen) {
    Log got = Run([&](auto&) {
        Send(win32::WM_SIZE, win32::SIZE_MAXIMIZED, win32::MAKELPARAM(800, 600));
    });
    EXPECT_EQ(Filter(got, {"app.ScreenMode"}), (Log{"app.ScreenMode(full)"}));
}

TEST_F(InputDispatch, MousePositionsAreMappedToTheLogicalScreen) {
    // The window is twice the logical size, so positions are halved towards zero: 401 gives 200,
    // 201 gives 100, and -3 gives -1, not -2.
    app->widgetManager->SetScreenMapping(IntRect(0, 0, 800, 600), IntRect(0, 0, 1600, 1200));
    Log got = Run([&](auto&) {
        Send(win32::WM_LBUTTONDOWN, win32::MK_LBUTTON, win32::MAKELPARAM(401, 201));
        Send(win32::WM_LBUTTONUP, 0, win32::MAKELPARAM(-3, 201)); // captured, left of the window
    });
    EXPECT_EQ(Filter(got, {"w.Down", "w.Up"}), (Log{"w.Down(200,100,1)", "w.Up(-1,100,1)"}));
}

TEST_F(InputDispatch, KeyPreviewCanSwallowAKeyBeforeItIsQueued) {
    struct Swallow : InputApp {
        using InputApp::InputApp;
        bool PreviewKeyDown(int key, bool, bool) override { return key == 'S'; }
    };
    // The application made by SetUp must be gone before the swallowing one is initialised. The
    // steps after this repeat the parts of SetUp needed here.
    TearDown();
    auto swallowing = std::make_unique<Swallow>(&log);
    app = std::move(swallowing);
    app->Initialize();
    probe = std::make_unique<Probe>(&log, "w", 0, 0, 800, 600);
    app->widgetManager->AddChild(probe.get());
    app->widgetManager->MoveFocusTo(probe.get());
    Settle();
    Log got = Run([](auto& h) {
        h.PushKeyDown('S');
        h.PushKeyDown('T');
    });
    // S (83) is refused by the preview and leaves no entry; T (84) shows that other keys still
    // pass.
    EXPECT_EQ(Filter(got, {"w.KeyDown"}), (Log{"w.KeyDown(84)"}));
}

// Timer messages every 100 ms of virtual time for the given span; the URL outcome is judged
// only once they have flowed steadily for 5 s.
struct UrlCase {
    const char* what;
    bool active;
    int seconds;
    Log expected;
};

TEST_F(InputDispatch, UrlOutcomeIsJudgedByTheTimerSteps) {
    std::vector<UrlCase> cases = {
            {"inactive for over 8 s: opened", false, 9, {"app.UrlLaunched(http://example.org/)"}},
            {"inactive for only 7 s: undecided", false, 7, {}},
            {"still active after 12 s: failed", true, 13, {"app.UrlFailed(http://example.org/)"}},
            {"active for 11 s: undecided", true, 11, {}},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        app->running = true;
        app->appActive = c.active;
        app->urlLaunchPending = true;
        app->pendingUrl = "http://example.org/";
        // Taken from the host's virtual clock, which AdvanceMs moves, so the spans pass without
        // real waiting.
        app->urlLaunchTime = win32::GetTickCount();
        Log all;
        // Ten steps of 100 ms make a second: the 9 s row sends 90 timers. The clock moves before
        // each timer, so the timer is handled at the new time.
        for (int step = 0; step < c.seconds * 10; ++step) {
            host->AdvanceMs(100);
            Log part = Run([&](auto&) { Send(win32::WM_TIMER, 100, 0); });
            all.insert(all.end(), part.begin(), part.end());
        }
        EXPECT_EQ(Filter(all, {"app.Url"}), c.expected) << c.what;
        app->running = false;
    }
}

TEST_F(InputDispatch, PlaybackKeysChangeTheSpeedAndInputIsNotDispatched) {
    app->playingDemo = true;
    Log got = Run([&](auto&) {
        Send(win32::WM_CHAR, '+');
        Send(win32::WM_CHAR, '+');
    });
    // Each plus multiplies the speed by 1.5, so two from 1.0 give 2.25; the equals sign below
    // returns it to 1.0.
    EXPECT_DOUBLE_EQ(app->updateSpeed, 2.25);
    EXPECT_EQ(Filter(got, {"w."}), Log{}); // the queue does not dispatch during playback
    Run([&](auto&) { Send(win32::WM_CHAR, '='); });
    EXPECT_DOUBLE_EQ(app->updateSpeed, 1.0);
    app->playingDemo = false;
}

} // namespace
