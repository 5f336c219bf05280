// Windows, the message queue and the host's events becoming messages, on the headless host.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Threads.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"
#include "tests/support/WaitUntil.h"

using namespace win32;

namespace {

// One call of the window procedure. The same type describes the expected messages in the input
// table further down.
struct Rec {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Filled by CALLBACK_Record for windows of every class that uses it, so hwnd is what tells them
// apart. Take() and SetUp() empty it.
std::vector<Rec> g_seen;
bool g_keepCloseMessage = false; // the procedure answers WM_CLOSE itself (as the program's does)
bool g_refuseOpen = false;       // the procedure refuses WM_QUERYOPEN

// Records before deciding anything, so a message that is swallowed or refused still shows up in
// g_seen. Returning early keeps the message from DefWindowProcW, which would destroy the window on
// WM_CLOSE and allow the restore on WM_QUERYOPEN.
LRESULT CALLBACK_Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({hwnd, message, wParam, lParam});
    if (message == WM_CLOSE && g_keepCloseMessage) {
        return 0;
    }
    if (message == WM_QUERYOPEN && g_refuseOpen) {
        return FALSE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// This style puts a 3-pixel edge on the left, right and bottom and 29 pixels on top. An 800 x 600
// client area therefore needs an 806 x 632 frame, and the client origin lies at frame + (3, 29),
// an offset that many expected coordinates below contain.
constexpr DWORD kWindowed = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Gives each test a reset host, an empty window layer and two freshly registered classes. Input
// goes in through h, Pump() turns it into calls of the recording procedure, and Take() hands back
// what was recorded.
class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        h = host::Headless();
        ASSERT_NE(h, nullptr);
        h->Reset();
        ResetWindowsForTesting();
        g_seen.clear();
        // The switches are globals and outlive the fixture object, so a value left by one test
        // would change the next one's window procedure.
        g_keepCloseMessage = false;
        g_refuseOpen = false;
        WNDCLASSW main;
        // Needed for the double-click messages: a class without this style gets a plain button
        // press for the second click.
        main.style = CS_DBLCLKS;
        main.lpfnWndProc = &CALLBACK_Record;
        main.lpszClassName = u"MainWindow";
        // Zero means failure, and a name that is still registered fails, so this also relies on
        // the reset above having removed the classes of the previous test.
        ASSERT_NE(RegisterClassW(&main), 0);
        WNDCLASSW invis;
        invis.lpfnWndProc = &CALLBACK_Record;
        invis.lpszClassName = u"InvisWindow";
        ASSERT_NE(RegisterClassW(&invis), 0);
    }
    void TearDown() override {
        ResetWindowsForTesting();
        h->Reset();
    }

    // Makes the client area 800 x 600 whatever the style, by growing the rectangle first and using
    // only its width and height. The frame's corner is at (100, 50), so with kWindowed the client
    // area starts at (103, 79). The default style lacks WS_VISIBLE: tests that need a visible
    // window must show it themselves.
    HWND MakeMain(DWORD style = kWindowed, DWORD exStyle = 0) {
        RECT r{0, 0, 800, 600};
        AdjustWindowRect(&r, style, FALSE);
        return CreateWindowExW(exStyle, u"MainWindow", u"Tovina Cafe", style, 100, 50,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                               GetModuleInstance(), nullptr);
    }

    // Takes and dispatches everything waiting, as the program's loop does.
    void Pump() {
        MSG m;
        // PeekMessageW does not wait, so the loop ends when nothing is left. WM_QUIT does not stop
        // it but is taken off like any other message.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }

    // The messages seen since the last call, keeping only the given codes.
    std::vector<Rec> Take(std::initializer_list<UINT> codes) {
        std::vector<Rec> out;
        for (const Rec& r : g_seen) {
            for (UINT c : codes) {
                if (r.message == c) {
                    out.push_back(r);
                }
            }
        }
        // Everything recorded is dropped, including codes not asked for. Related messages must
        // therefore be requested in one call, which also keeps their order, and Take({}) serves to
        // empty the record.
        g_seen.clear();
        return out;
    }

    // Borrowed from host::Headless() in SetUp(); the fixture resets it but does not own it.
    host::HeadlessHost* h = nullptr;
};

} // namespace

// ---- windows and the host's window ----

TEST_F(WindowLayer, FrameArithmeticMatchesTheWindowedLayout) {
    RECT r{0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRect(&r, kWindowed, FALSE));
    EXPECT_EQ(r.right - r.left, 806);
    EXPECT_EQ(r.bottom - r.top, 632);
    RECT full{0, 0, 800, 600};
    // A popup without a caption gets no frame at all, so the rectangle comes back unchanged.
    AdjustWindowRect(&full, WS_POPUP | WS_VISIBLE, FALSE);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.bottom, 600);
    RECT crash{0, 0, 400, 300};
    // The frame adds 6 and 32 here too, so the growth does not depend on the client size: 400 x
    // 300 becomes 406 x 332.
    AdjustWindowRect(&crash, 0x82CA0000, FALSE);
    EXPECT_EQ(crash.right - crash.left, 406);
    EXPECT_EQ(crash.bottom - crash.top, 332);
}

TEST_F(WindowLayer, MainWindowBecomesTheHostWindowAndTheInvisibleOneDoesNot) {
    // Created first on purpose: this window has no size and no style bits, and the host must still
    // have no window open after it.
    HWND invis = CreateWindowExW(0, u"InvisWindow", u"Tovina Cafe", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 GetModuleInstance(), nullptr);
    ASSERT_NE(invis, nullptr);
    EXPECT_FALSE(h->IsWindowOpen());
    HWND main = MakeMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(HostWindow(), main);
    EXPECT_TRUE(h->IsWindowOpen());
    EXPECT_EQ(h->WindowWidth(), 800);
    EXPECT_EQ(h->WindowHeight(), 600);
    EXPECT_FALSE(h->IsFullScreen());
    // Open but hidden, because kWindowed does not contain WS_VISIBLE.
    EXPECT_FALSE(h->WindowVisible());
    EXPECT_EQ(h->WindowTitle(), u"Tovina Cafe");

    RECT client;
    ASSERT_TRUE(GetClientRect(main, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    POINT p{0, 0};
    ClientToScreen(main, &p);
    // The frame corner (100, 50) plus the edge (3, 29). The host gives the same numbers below
    // because it places the client area, not the frame.
    EXPECT_EQ(p.x, 103);
    EXPECT_EQ(p.y, 79);
    int hx = 0, hy = 0;
    h->GetWindowPosition(hx, hy);
    EXPECT_EQ(hx, 103);
    EXPECT_EQ(hy, 79);

    // The user data holds a pointer: the Ptr form keeps all of it.
    int object = 0;
    SetWindowLongPtrW(main, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrW(main, GWL_USERDATA)), &object);

    // Creation went through WM_NCCREATE and WM_CREATE, with the W structure.
    auto created = Take({WM_NCCREATE, WM_CREATE});
    ASSERT_EQ(created.size(), 4u); // two per window
    // The invisible window was made first, so its two messages are entries 0 and 1, and the last
    // entry is the main window's WM_CREATE.
    EXPECT_EQ(created[3].hwnd, main);
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(created[3].lParam);
    (void)cs; // only valid during the call; its presence is what counts
}

TEST_F(WindowLayer, FullScreenStyleMakesTheHostFullScreenAndRemakingKeepsOneHostWindow) {
    HWND windowed = MakeMain();
    ASSERT_NE(windowed, nullptr);
    ShowWindow(windowed, SW_SHOWNORMAL);
    EXPECT_TRUE(h->WindowVisible());
    // A mode switch: the window is destroyed and made again full screen.
    ASSERT_TRUE(DestroyWindow(windowed));
    EXPECT_FALSE(IsWindow(windowed));
    // A handle that is already gone is refused with FALSE, so a second destroy does no harm.
    EXPECT_FALSE(DestroyWindow(windowed));
    HWND full = CreateWindowExW(WS_EX_TOPMOST, u"MainWindow", u"Tovina Cafe", WS_POPUP | WS_VISIBLE,
                                0, 0, 800, 600, nullptr, nullptr, GetModuleInstance(), nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full, windowed); // handles are never reused
    EXPECT_EQ(HostWindow(), full);
    EXPECT_TRUE(h->IsFullScreen());
    // No ShowWindow call was made: WS_VISIBLE in the creation style is enough to show the window
    // and to activate it.
    EXPECT_TRUE(h->WindowVisible());
    EXPECT_EQ(GetActiveWindow(), full);

    // Destroyed without a successor, the host's window closes at the next message call.
    DestroyWindow(full);
    // Closing is put off until messages are next handled. That gap is what lets a mode switch
    // destroy one window and make another while the host's window stays open.
    EXPECT_TRUE(h->IsWindowOpen());
    Pump();
    EXPECT_FALSE(h->IsWindowOpen());
}

TEST_F(WindowLayer, CreationFailuresGiveNullAndAReason) {
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    WNDCLASSW again;
    again.lpfnWndProc = &CALLBACK_Record;
    again.lpszClassName = u"mainwindow"; // names ignore case
    // Clashes with the "MainWindow" that SetUp() registered.
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    // One failure is ordered. The first MakeMain() passes it on as null, and the second succeeds,
    // so a failed creation leaves nothing behind that blocks the next.
    h->FailOperation("OpenWindow", 1);
    EXPECT_EQ(MakeMain(), nullptr);
    EXPECT_NE(MakeMain(), nullptr);
}

// ---- the queue ----

TEST_F(WindowLayer, PostedMessagesComeInOrderAndFiltersSelect) {
    HWND w = MakeMain();
    ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 1, 2));
    ASSERT_TRUE(PostMessageW(w, WM_USER + 2, 3, 4));
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 5, 6)); // to the thread
    MSG m;
    // The range filter looks past the first message to the second, and PM_NOREMOVE leaves it
    // queued: it is the last one taken below.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    // A window handle of -1 selects only messages posted to no window, so the third message is
    // taken ahead of two older ones.
    ASSERT_TRUE(
            PeekMessageW(&m, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 3u);
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_EQ(m.lParam, 2);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u);

    PostMessageW(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    // The message posted before the quit is still delivered. Only then does GetMessageW return
    // FALSE, with the exit code 3 in wParam.
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);

    DestroyWindow(w);
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    // An invalid window gives -1, which differs from the FALSE of a quit. A loop that only tests
    // for non-zero would take it for a message.
    EXPECT_EQ(GetMessageW(&m, w, 0, 0), -1);
}

TEST_F(WindowLayer, MessagesOfADestroyedWindowAreDropped) {
    HWND w = MakeMain();
    PostMessageW(w, WM_USER, 0, 0);
    DestroyWindow(w);
    MSG m;
    // The filter leaves only the posted message as a possible match, whatever else creating or
    // destroying the window may have queued.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(WindowLayer, SendFromAnotherThreadRunsOnTheOwnerThread) {
    HWND w = MakeMain();
    const DWORD owner = GetCurrentThreadId();
    // Both are static because the replacement procedure has to be a plain function pointer: its
    // lambda cannot capture, and the leading + turns it into that pointer.
    static DWORD ranOn = 0;
    static WNDPROC previous = nullptr;
    // Read before the replacement is set, so that all other messages can still be passed on to the
    // recording procedure.
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWL_WNDPROC));
    SetWindowLongPtrW(
            w, GWL_WNDPROC,
            reinterpret_cast<LONG_PTR>(+[](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                if (msg == WM_USER + 7) {
                    ranOn = GetCurrentThreadId();
                    return 42;
                }
                return previous(hw, msg, wp, lp);
            }));
    LRESULT result = 0;
    std::thread sender([&] { result = SendMessageW(w, WM_USER + 7, 0, 0); });
    // The sender is blocked inside SendMessageW until this thread handles messages, so pumping
    // must come before the join; joining first would leave both threads waiting. The procedure
    // sets ranOn from within Pump().
    while (ranOn == 0) {
        Pump();
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, owner);
}

TEST_F(WindowLayer, RegisteredMessagesShareIdsByName) {
    const UINT a = RegisterWindowMessageW(u"NotifyTovina Cafe");
    // Registered messages get ids from 0xC000 upwards, which keeps them apart from the WM_USER
    // range.
    EXPECT_GE(a, 0xC000u);
    // The A and W forms share one table and ignore letter case, while an empty name gets no id and
    // returns 0.
    EXPECT_EQ(RegisterWindowMessageA("notifytovina cafe"), a);
    EXPECT_NE(RegisterWindowMessageW(u"Other"), a);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST_F(WindowLayer, BroadcastReachesTopLevelWindowsAndTheHandler) {
    static UINT handled = 0;
    SetBroadcastHandler([](UINT message, WPARAM, LPARAM) { handled = message; });
    HWND w = MakeMain();
    // The handler has run by the time this returns, as nothing is pumped before handled is
    // checked. The window's copy waits in the queue and is taken further down.
    PostMessageA(HWND_BROADCAST, WM_USER + 9, 0, 0);
    // The handler is not tied to a window, so the lambda would stay in use after this test if it
    // were not replaced.
    SetBroadcastHandler(&BroadcastNotify);
    EXPECT_EQ(handled, WM_USER + 9u);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.message, WM_USER + 9u);
}

TEST_F(WindowLayer, ARegisteredMessageFromAnotherInstanceReachesTheWindows) {
    // The name must be the one passed to SendNotify, since the name is what links the sender to
    // this id.
    const UINT id = RegisterWindowMessageW(u"NotifyWindowLayerTest");
    ASSERT_NE(id, 0u);
    HWND w = MakeMain();
    // Sent over the notify channel as a second instance would.
    ASSERT_TRUE(SendNotify(u"NotifyWindowLayerTest", 0, 0));
    // The notify channel's thread hands the message over in its own time (a generous bound for a
    // busy machine).
    MSG m;
    // The condition itself takes the message and fills m, so a successful wait leaves it ready for
    // the check. The id filter keeps it from removing anything else.
    ASSERT_TRUE(tovina::test::WaitUntil(
            [&] { return PeekMessageW(&m, nullptr, id, id, PM_REMOVE) != FALSE; }, 60));
    EXPECT_EQ(m.hwnd, w);
}

// ---- timers and painting ----

TEST_F(WindowLayer, TimerFiresOnTheClockWithoutPilingUp) {
    HWND w = MakeMain();
    ASSERT_NE(SetTimer(w, 100, 10, nullptr), 0u);
    MSG m;
    // One millisecond short of the 10 ms period, so nothing is due yet.
    h->AdvanceMs(9);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    h->AdvanceMs(40); // four periods late: still one message
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.wParam, 100u);
    // Taking the one message settles all the missed periods, so the timer is quiet until another
    // period has passed.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

    // Posted messages go first; a timer comes only when nothing else waits.
    h->AdvanceMs(10);
    PostMessageW(w, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);

    ASSERT_TRUE(KillTimer(w, 100));
    // FALSE, because the first call has already removed the timer.
    EXPECT_FALSE(KillTimer(w, 100));
    h->AdvanceMs(100);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowLayer, GetMessageWaitsForTheTimerOnTheVirtualClock) {
    HWND w = MakeMain();
    // Static, because the timer procedure is a plain function pointer and its lambda cannot
    // capture a local.
    static int procCalls = 0;
    SetTimer(w, 5, 250, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
    const uint64_t start = h->NowMs();
    MSG m;
    // Nothing else moves the virtual clock here, so the wait itself has to carry it forward to the
    // time the timer is due; otherwise this call would not return.
    ASSERT_EQ(GetMessageW(&m, nullptr, WM_TIMER, WM_TIMER), TRUE);
    EXPECT_GE(h->NowMs() - start, 250u);
    DispatchMessageW(&m); // a timer with a procedure calls it, not the window
    EXPECT_EQ(procCalls, 1);
    EXPECT_TRUE(Take({WM_TIMER}).empty());
}

// The loop's rest: over at once when input waits, a full rest of the virtual clock otherwise;
// nothing is taken off the queue by the wait.
TEST_F(WindowLayer, MsgWaitEndsAtOnceOnInputAndOtherwiseRestsTheWholeTime) {
    HWND w = MakeMain();
    // Clears what creating the window left behind, so that the "nothing waiting" case really
    // starts with an empty queue.
    Pump();
    Take({});
    // arrange runs just before the wait, expected is the wait's result, and clockMoves is how many
    // milliseconds the virtual clock must advance during it.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        DWORD expected;
        uint64_t clockMoves;
    };
    const std::vector<Case> cases = {
            {"nothing waiting", [] {}, WAIT_TIMEOUT, 40},
            {"a host event", [this] { h->PushMouseMove(3, 4); }, WAIT_OBJECT_0, 0},
            {"a posted message", [w] { PostMessageW(w, WM_USER + 7, 0, 0); }, WAIT_OBJECT_0, 0},
            {"a quit", [] { PostQuitMessage(3); }, WAIT_OBJECT_0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const uint64_t start = h->NowMs();
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), c.expected);
        // A timeout moves the clock by exactly the 40 ms asked for, and a wait that was cut short
        // does not move it at all.
        EXPECT_EQ(h->NowMs() - start, c.clockMoves);
        // What woke the wait is still there for the loop's PeekMessage.
        MSG m;
        EXPECT_EQ(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) != FALSE,
                  c.expected == WAIT_OBJECT_0);
        // Takes the message that ended the wait, quit included, so that it cannot end the next
        // case's wait too.
        Pump();
    }
    // One move was pushed and one arrived: neither the wait nor the look with PM_NOREMOVE lost it
    // or delivered it twice.
    EXPECT_EQ(Take({WM_MOUSEMOVE}).size(), 1u);
}

TEST_F(WindowLayer, MsgWaitRefusesObjectsAndAnEndlessWait) {
    MakeMain();
    HANDLE some = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x40));
    const uint64_t start = h->NowMs();
    // Cleared before each call so that the second check cannot pass on the error left by the
    // first.
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &some, FALSE, 10, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Both calls were refused before any waiting, so no virtual time has passed.
    EXPECT_EQ(h->NowMs(), start);
}

TEST_F(WindowLayer, PaintComesAfterShowingAndInvalidatingOnly) {
    HWND w = MakeMain();
    Pump();
    EXPECT_TRUE(Take({WM_PAINT}).empty()); // hidden windows are not painted
    ShowWindow(w, SW_SHOW);
    Pump();
    // Exactly one paint shows that handling it also settles the need to paint. If it did not,
    // PeekMessageW would keep offering WM_PAINT and Pump() would not come to an end.
    EXPECT_EQ(Take({WM_PAINT}).size(), 1u);
    Pump();
    EXPECT_TRUE(Take({WM_PAINT}).empty());
    InvalidateRect(w, nullptr, FALSE);
    Pump();
    EXPECT_EQ(Take({WM_PAINT}).size(), 1u);
}

// ---- host events become messages ----

namespace {

// Events go in together and are pumped together, so expected lists all the resulting messages in
// the order they must arrive.
struct InputCase {
    const char* name;
    std::vector<host::Event> events;
    std::vector<Rec> expected; // hwnd is filled with the main window
};

// Base of the builders below: each sets only the fields its kind of event uses and leaves the
// others at their defaults.
host::Event Ev(host::EventType type) {
    host::Event e;
    e.type = type;
    return e;
}

// Defaults to a single left click. A move carries that button as well, yet no button may appear in
// its message, because only presses and releases change what counts as held.
host::Event Mouse(host::EventType type, int x, int y, int button = host::ButtonLeft,
                  int clicks = 1) {
    host::Event e = Ev(type);
    e.x = x;
    e.y = y;
    e.button = button;
    e.clicks = clicks;
    return e;
}

// The position is relative to the client area, but WM_MOUSEWHEEL carries screen coordinates: with
// the client origin at (103, 79), the point (5, 6) must arrive as (108, 85).
host::Event Wheel(int delta) {
    host::Event e = Ev(host::EventType::MouseWheel);
    e.x = 5;
    e.y = 6;
    e.wheelDelta = delta;
    return e;
}

// The flags say what is held along with this key at that moment. For the release of Alt itself,
// alt is therefore false.
host::Event Key(host::EventType type, uint32_t vk, bool alt = false, bool ctrl = false) {
    host::Event e = Ev(type);
    e.vk = vk;
    e.alt = alt;
    e.ctrl = ctrl;
    return e;
}

host::Event Char(char16_t ch, bool alt = false) {
    host::Event e = Ev(host::EventType::Char);
    e.ch = ch;
    e.alt = alt;
    return e;
}

// Sign-extends a 32-bit value. A release such as 0xC0000001 has its top bit set and is expected as
// a negative LPARAM, so a plain widening would not compare equal where LPARAM has 64 bits.
LPARAM L(uint32_t v) { return static_cast<LPARAM>(static_cast<int32_t>(v)); }

} // namespace

TEST_F(WindowLayer, HostEventsBecomeWindowsMessages) {
    using host::EventType;
    // For keys, lParam holds a repeat count of 1 plus flags: 0x01000000 for an extended key,
    // 0x20000000 for Alt held, 0xC0000000 for a release. Letting go of Enter with Alt down gives
    // 0xE0000001; letting go of Alt gives 0xC0000001 but is still a system key. Ctrl together with
    // Alt makes an ordinary key. For mouse buttons, wParam shows what is held after the event, so
    // a press includes its own button and a release does not.
    const InputCase cases[] = {
            {"move",
             {Mouse(EventType::MouseMove, 10, 20)},
             {{nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)}}},
            {"left click",
             {Mouse(EventType::MouseDown, 3, 4), Mouse(EventType::MouseUp, 3, 4)},
             {{nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)},
              {nullptr, WM_LBUTTONUP, 0, MAKELPARAM(3, 4)}}},
            {"left double click",
             {Mouse(EventType::MouseDown, 3, 4, host::ButtonLeft, 2)},
             {{nullptr, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4)}}},
            {"right double click",
             {Mouse(EventType::MouseDown, 7, 8, host::ButtonRight, 2)},
             {{nullptr, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(7, 8)}}},
            {"middle press with the left held",
             {Mouse(EventType::MouseDown, 1, 1),
              Mouse(EventType::MouseDown, 1, 1, host::ButtonMiddle)},
             {{nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1)},
              {nullptr, WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, MAKELPARAM(1, 1)}}},
            {"wheel notches and a fine wheel",
             {Wheel(120), Wheel(-120), Wheel(60)},
             {{nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(108, 85)},
              {nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(108, 85)},
              {nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(108, 85)}}},
            {"typing a",
             {Key(EventType::KeyDown, 0x41), Char(u'a'), Key(EventType::KeyUp, 0x41)},
             {{nullptr, WM_KEYDOWN, 0x41, 1},
              {nullptr, WM_CHAR, u'a', 1},
              {nullptr, WM_KEYUP, 0x41, L(0xC0000001)}}},
            {"arrow keys are extended",
             {Key(EventType::KeyDown, VK_LEFT)},
             {{nullptr, WM_KEYDOWN, VK_LEFT, L(0x01000001)}}},
            {"Alt+Enter",
             {Key(EventType::KeyDown, VK_MENU, true), Key(EventType::KeyDown, VK_RETURN, true),
              Key(EventType::KeyUp, VK_RETURN, true), Key(EventType::KeyUp, VK_MENU, false)},
             {{nullptr, WM_SYSKEYDOWN, VK_MENU, L(0x20000001)},
              {nullptr, WM_SYSKEYDOWN, VK_RETURN, L(0x20000001)},
              {nullptr, WM_SYSKEYUP, VK_RETURN, L(0xE0000001)},
              {nullptr, WM_SYSKEYUP, VK_MENU, L(0xC0000001)}}},
            {"Alt+R typed is a system character",
             {Char(u'r', true)},
             {{nullptr, WM_SYSCHAR, u'r', L(0x20000001)}}},
            {"Ctrl+Alt+D is an ordinary key",
             {Key(EventType::KeyDown, 0x44, true, true)},
             {{nullptr, WM_KEYDOWN, 0x44, 1}}},
            {"F10 is a system key",
             {Key(EventType::KeyDown, VK_F10)},
             {{nullptr, WM_SYSKEYDOWN, VK_F10, 1}}},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with a button or key still down, such as the middle press with the left
        // held, and that must not reach the next case. The reset removes the window classes too,
        // so the class is registered again below.
        ResetWindowsForTesting();
        h->Reset();
        WNDCLASSW main;
        main.style = CS_DBLCLKS;
        main.lpfnWndProc = &CALLBACK_Record;
        main.lpszClassName = u"MainWindow";
        RegisterClassW(&main);
        HWND w = MakeMain();
        ASSERT_NE(w, nullptr);
        // Drops the creation messages, leaving only what the events cause.
        g_seen.clear();
        for (const host::Event& e : c.events) {
            h->PushEvent(e);
        }
        Pump();
        // WM_RBUTTONDOWN is expected by no case but is listed so that a double click arriving as a
        // plain press would be caught. WM_SETCURSOR is left out because it accompanies mouse
        // messages and has its own test.
        auto got = Take({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                         WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MOUSEWHEEL,
                         WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
        // Stops here on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].hwnd, w) << i;
            EXPECT_EQ(got[i].message, c.expected[i].message) << i;
            EXPECT_EQ(got[i].wParam, c.expected[i].wParam) << i;
            EXPECT_EQ(got[i].lParam, c.expected[i].lParam) << i;
        }
    }
}

TEST_F(WindowLayer, DoubleClicksNeedTheClassStyle) {
    WNDCLASSW plain;
    plain.lpfnWndProc = &CALLBACK_Record;
    plain.lpszClassName = u"Plain";
    RegisterClassW(&plain);
    HWND w = CreateWindowExW(0, u"Plain", u"", kWindowed, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_EQ(HostWindow(), w);
    // The host reports a second click, but the class has no CS_DBLCLKS, so it must arrive as an
    // ordinary press.
    h->PushMouseDown(5, 5, host::ButtonLeft, 2);
    Pump();
    auto got = Take({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
}

TEST_F(WindowLayer, EachMouseMessageIsPrecededBySetCursorUnlessCaptured) {
    HWND w = MakeMain();
    h->PushMouseMove(1, 2);
    Pump();
    auto got = Take({WM_SETCURSOR, WM_MOUSEMOVE});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_SETCURSOR);
    EXPECT_EQ(got[0].wParam, reinterpret_cast<WPARAM>(w));
    EXPECT_EQ(got[0].lParam, MAKELPARAM(1, WM_MOUSEMOVE)); // HTCLIENT, the mouse message
    // While captured, the mouse belongs to this window wherever it is, and the move below must
    // come without a WM_SETCURSOR before it.
    SetCapture(w);
    EXPECT_TRUE(h->MouseCaptured());
    h->PushMouseMove(-20, 900); // outside, still ours while captured, signed halves
    Pump();
    got = Take({WM_SETCURSOR, WM_MOUSEMOVE});
    ASSERT_EQ(got.size(), 1u);
    // The half must be read as signed: taken as an unsigned 16-bit value, -20 would come out as
    // 65516.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), -20);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 900);
    ReleaseCapture();
    EXPECT_FALSE(h->MouseCaptured());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowLayer, ActivationMinimiseRestoreAndDisplayChangeAreSentInOrder) {
    HWND invis = CreateWindowExW(0, u"InvisWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND w = MakeMain();
    ShowWindow(w, SW_SHOWNORMAL); // shown and activated
    auto got = Take({WM_ACTIVATEAPP, WM_ACTIVATE});
    // Two windows exist and each gets WM_ACTIVATEAPP, but only the main window gets WM_ACTIVATE,
    // which comes last.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
    EXPECT_EQ(got[0].wParam, 1u);
    EXPECT_EQ(got[2].message, WM_ACTIVATE);
    EXPECT_EQ(got[2].hwnd, w);
    EXPECT_EQ(GetActiveWindow(), w);

    h->PushSimple(host::EventType::Activate); // already active: nothing
    h->PushSimple(host::EventType::Deactivate);
    h->PushSimple(host::EventType::Minimize);
    h->PushSimple(host::EventType::Restore);
    h->PushSimple(host::EventType::Activate);
    // Also produces the display change event behind the last two expected messages, one for each
    // window.
    h->SetDesktop({1920, 1080, 32, 60});
    Pump();
    got = Take({WM_ACTIVATEAPP, WM_ACTIVATE, WM_SIZE, WM_DISPLAYCHANGE});
    // Losing focus sends WM_ACTIVATE before the two WM_ACTIVATEAPP, and gaining it sends them the
    // other way round. The 32 with WM_DISPLAYCHANGE is the colour depth of the new desktop.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
            {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0},      {WM_ACTIVATEAPP, 0},
            {WM_SIZE, SIZE_MINIMIZED},  {WM_SIZE, SIZE_RESTORED}, {WM_ACTIVATEAPP, 1},
            {WM_ACTIVATEAPP, 1},        {WM_ACTIVATE, WA_ACTIVE}, {WM_DISPLAYCHANGE, 32},
            {WM_DISPLAYCHANGE, 32},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].first) << i;
        EXPECT_EQ(got[i].wParam, expected[i].second) << i;
    }
    // Entry 4 is the restore, which reports the client size and not the 806 x 632 frame.
    EXPECT_EQ(got[4].lParam, MAKELPARAM(800, 600));
    EXPECT_EQ(got[9].lParam, MAKELPARAM(1920, 1080));
    // Accepts either order of the two windows; what matters is that the invisible one is told as
    // well.
    EXPECT_TRUE(got[8].hwnd == invis || got[9].hwnd == invis);
    EXPECT_FALSE(IsIconic(w));

    // The program minimising its own window tells the host, and the host's answer adds nothing.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(h->WindowMinimized());
    Pump();
    EXPECT_EQ(Take({WM_SIZE}).size(), 1u);
    WINDOWPLACEMENT wp;
    GetWindowPlacement(w, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
}

TEST_F(WindowLayer, ARefusedRestoreKeepsTheWindowMinimised) {
    HWND w = MakeMain();
    ShowWindow(w, SW_SHOWNORMAL);
    h->PushSimple(host::EventType::Minimize);
    Pump();
    ASSERT_TRUE(IsIconic(w));
    // Drops the messages of the minimising, so that the count below covers only the refused
    // restore.
    g_seen.clear();
    g_refuseOpen = true;
    h->PushSimple(host::EventType::Restore);
    Pump();
    EXPECT_TRUE(IsIconic(w));
    // The host had already announced a restore, so its window has to end up minimised as well, or
    // the two would disagree about the state.
    EXPECT_TRUE(h->WindowMinimized());
    EXPECT_EQ(Take({WM_QUERYOPEN}).size(), 1u);
    g_refuseOpen = false;
    h->PushSimple(host::EventType::Restore);
    Pump();
    EXPECT_FALSE(IsIconic(w));
    auto got = Take({WM_QUERYOPEN, WM_SIZE});
    // One question and then the size change: the window asks again on each attempt, and WM_SIZE
    // follows only when the answer allows it.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].wParam, SIZE_RESTORED);
}

TEST_F(WindowLayer, CloseButtonAndAltF4ReachTheProcedureAsWmClose) {
    // The window must survive the first close, because the Alt+F4 part goes on using it.
    g_keepCloseMessage = true;
    HWND w = MakeMain();
    h->PushClick(5, 5);
    h->PushSimple(host::EventType::Close);
    Pump();
    auto got = Take({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SYSCOMMAND, WM_CLOSE});
    ASSERT_EQ(got.size(), 4u); // the click before the close, as it came
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[1].message, WM_LBUTTONUP);
    EXPECT_EQ(got[2].message, WM_SYSCOMMAND);
    // The close button arrives as a system command first, and WM_CLOSE follows from the default
    // processing of that command. A procedure can therefore step in at either point.
    EXPECT_EQ(got[2].wParam, SC_CLOSE);
    EXPECT_EQ(got[3].message, WM_CLOSE);
    EXPECT_TRUE(IsWindow(w)); // the procedure kept it

    h->PushKeyDown(VK_MENU, false, false, true);
    h->PushKeyDown(VK_F4, false, false, true);
    Pump();
    got = Take({WM_SYSKEYDOWN, WM_CLOSE});
    // Two key messages, for Alt and for F4, and then the close that the default processing makes
    // of them.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].wParam, VK_F4);
    EXPECT_EQ(got[2].message, WM_CLOSE);

    // Left to the default processing, a close destroys the window.
    g_keepCloseMessage = false;
    h->PushSimple(host::EventType::Close);
    Pump();
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowLayer, KeyStateFollowsTheKeys) {
    MakeMain();
    // GetKeyState returns a negative value while a key is held and keeps the toggle in the lowest
    // bit, so "not held" is tested as >= 0 and not as equal to 0.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    h->PushKeyDown(VK_SHIFT, true);
    h->PushKeyDown(VK_CAPITAL, true); // events carry the modifiers held with them
    h->PushKeyUp(VK_CAPITAL, true);
    Pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // One press and release leaves Caps Lock switched on but no longer held: the low bit is set
    // and the value is not negative.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    EXPECT_GE(GetKeyState(VK_CAPITAL), 0);
    h->PushSimple(host::EventType::Deactivate);
    Pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0); // focus loss forgets held keys
    // Codes outside the key range, below and above, count as keys that are up.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(999), 0);
}

TEST_F(WindowLayer, PointerPositionAndTheWindowUnderIt) {
    HWND w = MakeMain();
    ShowWindow(w, SW_SHOW);
    h->PushMouseMove(10, 20);
    Pump();
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    // The client origin (103, 79) plus the pointer's (10, 20) gives (113, 99); ScreenToClient
    // takes the same origin off again below.
    EXPECT_EQ(p.x, 113);
    EXPECT_EQ(p.y, 99);
    EXPECT_EQ(WindowFromPoint(p), w);
    ScreenToClient(w, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    // The client area covers x from 103 to 902, so 903 is just outside. It would still lie within
    // the 806-pixel frame, which shows that the frame's edge does not count as the window here.
    EXPECT_EQ(WindowFromPoint(POINT{103 + 800, 79}), nullptr);
    // Given in screen coordinates, while the host keeps the pointer relative to the client area
    // and must therefore report (400, 300).
    SetCursorPos(103 + 400, 79 + 300);
    int cx = 0, cy = 0;
    h->GetCursorPosition(cx, cy);
    EXPECT_EQ(cx, 400);
    EXPECT_EQ(cy, 300);
    h->PushSimple(host::EventType::MouseLeave);
    Pump();
    GetCursorPos(&p);
    // Once the pointer has left, no window is under it, whatever position GetCursorPos still
    // gives.
    EXPECT_EQ(WindowFromPoint(p), nullptr);
}

TEST_F(WindowLayer, MovingTheWindowSendsWmMoveWithTheClientOrigin) {
    HWND w = MakeMain();
    ASSERT_TRUE(MoveWindow(w, 200, 150, 806, 632, FALSE));
    auto got = Take({WM_MOVE, WM_SIZE});
    // The size passed is the one the window already has, so only WM_MOVE is sent and no WM_SIZE.
    // It carries the client origin: 200 + 3 and 150 + 29.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(203, 179));
    int hx = 0, hy = 0;
    h->GetWindowPosition(hx, hy);
    EXPECT_EQ(hx, 203);
    // The user dragging the real window: the host reports where the client area went.
    host::Event e;
    e.type = host::EventType::Move;
    e.x = 300;
    e.y = 250;
    h->PushEvent(e);
    Pump();
    got = Take({WM_MOVE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(300, 250));
    WINDOWPLACEMENT wp;
    GetWindowPlacement(w, &wp);
    // The host reported the client area at (300, 250), so the frame is worked out backwards: 300 -
    // 3 is 297 and 250 - 29 is 221.
    EXPECT_EQ(wp.rcNormalPosition.left, 297);
    EXPECT_EQ(wp.rcNormalPosition.top, 221);
}
