// The host's events becoming window messages, with Windows' packing of wParam and lParam, and the
// key and pointer state they leave behind.
#include <algorithm>

#include "platform/win32/Threads.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WindowSystem.h"

namespace win32 {

namespace {

// Turns host events, one at a time, into window messages for the host's window. PumpHostEvent
// polls an event, Translate picks the message, and MouseMessage and KeyLParam pack its parameters.
// Mouse, key and character messages are posted and reach the window procedure later through the
// queue, while close, move and display changes call the procedure during translation. Along the
// way state_.keys is kept up to date, with 0x80 for held and 0x01 for toggled. It therefore shows
// the events translated so far, not the messages a program has fetched. The lock mu_ guards this
// state and is let go before a window procedure is called.
bool IsExtendedKey(uint32_t vk) {
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SNAPSHOT:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads the key table without locking, so the caller must hold mu_, as MouseMessage does. Only the
// held bit counts: an entry of 0x01, released but toggled on, adds no flag.
WPARAM WindowSystem::MouseKeyFlags() {
    WPARAM f = 0;
    if (state_.keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (state_.keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (state_.keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (state_.keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (state_.keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// Packs the flags of a key message above a repeat count fixed at 1. An ordinary key first pressed
// without Alt gives plain 1.
LPARAM WindowSystem::KeyLParam(uint32_t vk, bool up, bool alt, bool repeat) {
    uint32_t lp = 1; // repeat count
    if (IsExtendedKey(vk)) lp |= static_cast<uint32_t>(KF_EXTENDED_BIT);
    if (alt) lp |= static_cast<uint32_t>(KF_ALTDOWN_BIT);
    // A release also reports the key as previously down, as an auto-repeat does, since a key can
    // only come up from being down.
    if (repeat || up) lp |= static_cast<uint32_t>(KF_REPEAT_BIT);
    // Bit 31 marks the release. It is the sign bit, so the returned lParam is negative for every
    // key-up message.
    if (up) lp |= 0x80000000u;
    // lParam is the sign-extended 32-bit value, as on Windows.
    return static_cast<LPARAM>(static_cast<int32_t>(lp));
}

// Widens the stored byte to Windows' layout, with held in the top bit and toggled in the lowest.
// An entry of 0x81 becomes 0x8001, a negative SHORT, so callers may test for a held key with a
// sign check.
SHORT WindowSystem::KeyState(int vk) {
    if (vk < 0 || vk > 255) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(mu_);
    const uint8_t k = state_.keys[vk];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

bool WindowSystem::CursorPos(POINT& p) {
    int x = 0, y = 0;
    host::TheHost().GetCursorPosition(x, y);
    POINT origin;
    HWND hw = HostWindow();
    // The host's position is relative to the client area of its window, so the client origin is
    // added to get screen coordinates. Without such a window the host's numbers are passed on
    // unchanged.
    if (hw != nullptr && ClientOrigin(hw, origin)) {
        x += origin.x;
        y += origin.y;
    }
    p.x = x;
    p.y = y;
    return true;
}

// The inverse of CursorPos: screen coordinates go in, and the client origin is taken off before
// the host sees them. Both must use the same origin, or reading back a position just set would
// give another place.
bool WindowSystem::SetCursorPos(int x, int y) {
    POINT origin;
    HWND hw = HostWindow();
    if (hw != nullptr && ClientOrigin(hw, origin)) {
        x -= origin.x;
        y -= origin.y;
    }
    host::TheHost().SetCursorPosition(x, y);
    return true;
}

// Takes at most one event from the host and translates it. False means that this thread may not
// take events or that none was waiting, and Peek ends its loop on either.
bool WindowSystem::PumpHostEvent(DWORD thread) {
    {
        // The lock covers only the ownership check. Translate can call a window procedure, and a
        // send to another thread's window waits for that thread, which needs mu_ to answer.
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(state_.hostWindow);
        // Events belong to the thread that made the host's window; without one they wait.
        if (w == nullptr || w->owner != thread) {
            return false;
        }
    }
    host::Event e;
    if (!host::TheHost().PollEvent(e)) {
        return false;
    }
    Translate(e);
    return true;
}

// Works out the target window, gives it the chance to set the cursor and then posts the mouse
// message. The event's position is relative to bound. With bound at (100, 50) and an event at (10,
// 20) the screen point is (110, 70), which a capturing window at (130, 60) gets as (-20, 10).
void WindowSystem::MouseMessage(HWND bound, const host::Event& e, UINT message, WPARAM extra) {
    HWND target = bound;
    bool captured = false;
    POINT screen;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        POINT origin;
        ClientOrigin(bound, origin);
        screen.x = origin.x + e.x;
        screen.y = origin.y + e.y;
        // Capture redirects the message to the capturing window wherever the pointer is, and it
        // also suppresses WM_SETCURSOR below.
        if (state_.capture != nullptr) {
            target = state_.capture;
            captured = true;
        }
        int cw = 0, ch = 0;
        ClientSize(bound, cw, ch);
        // This only ever sets the flag. A position outside the client area, as during a drag,
        // leaves it alone, and the MouseLeave event clears it.
        if (e.x >= 0 && e.y >= 0 && e.x < cw && e.y < ch) {
            state_.pointerInside = true;
        }
    }
    POINT origin;
    ClientOrigin(target, origin);
    const int cx = screen.x - origin.x;
    const int cy = screen.y - origin.y;
    if (!captured) {
        // The window chooses the pointer before each mouse message over its client area.
        CallProc(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(message)));
    }
    WPARAM wParam;
    LPARAM lParam;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        // The flags are read after the key table has been updated for this event, so a button-down
        // message includes its own button and a button-up message does not.
        wParam = MouseKeyFlags() | extra;
    }
    if (message == WM_MOUSEWHEEL) {
        // The key flags stay in the low word and the wheel movement goes into the high one: 120
        // with Ctrl held gives 0x00780008.
        wParam = MAKEWPARAM(static_cast<int>(wParam & 0xFFFF), e.wheelDelta);
        lParam = MAKELPARAM(screen.x, screen.y); // the wheel's position is in screen coordinates
    } else {
        lParam = MAKELPARAM(cx, cy);
    }
    Post(target, message, wParam, lParam);
}

void WindowSystem::PointerArrived(HWND hwnd) {
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        // Only a visible window that is the host's own goes on; for others the host's pointer
        // position would be relative to the wrong window.
        if (w == nullptr || !w->onHost || !w->visible || state_.hostWindow != hwnd) {
            return;
        }
    }
    // As Windows does for a window shown, moved or resized under a still pointer: the pointer is
    // over it and it hears of the pointer's place by a mouse move, so hover and the cursor follow
    // without waiting for the pointer to move.
    host::Event e;
    if (!host::TheHost().PointerInWindow(e.x, e.y)) {
        return;
    }
    e.type = host::EventType::MouseMove;
    MouseMessage(hwnd, e, WM_MOUSEMOVE, 0);
}

void WindowSystem::Translate(const host::Event& e) {
    const HWND bound = HostWindow();
    if (bound == nullptr) {
        return;
    }
    bool classDoubleClicks = false;
    // The class style is copied out here so that the button case can use it without holding on to
    // the WindowInfo.
    With(bound, [&](WindowInfo& w) { classDoubleClicks = (w.classStyle & CS_DBLCLKS) != 0; });

    switch (e.type) {
    case host::EventType::MouseMove:
        MouseMessage(bound, e, WM_MOUSEMOVE, 0);
        break;
    case host::EventType::MouseDown:
    case host::EventType::MouseUp: {
        static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static constexpr UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        static constexpr int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        // The four tables share one order of left, right and middle, so the button number must be
        // checked before it is used as an index. Other buttons are dropped.
        if (e.button < 0 || e.button > 2) {
            break;
        }
        const bool down = e.type == host::EventType::MouseDown;
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            uint8_t& k = state_.keys[kVk[e.button]];
            // Each press flips the toggle bit and a release keeps it. From 0x00 a press gives
            // 0x81, the release 0x01, the next press 0x80 and its release 0x00.
            k = down ? static_cast<uint8_t>((k ^ 0x01) | 0x80) : static_cast<uint8_t>(k & 0x01);
        }
        UINT message = down ? kDown[e.button] : kUp[e.button];
        // Only a click count of exactly 2 becomes a double click, and it replaces the button-down
        // message. A third quick press is an ordinary one again.
        if (down && e.clicks == 2 && classDoubleClicks) {
            message = kDouble[e.button];
        }
        MouseMessage(bound, e, message, 0);
        break;
    }
    case host::EventType::MouseWheel:
        if (e.wheelDelta != 0) {
            MouseMessage(bound, e, WM_MOUSEWHEEL, 0);
        }
        break;
    case host::EventType::KeyDown:
    case host::EventType::KeyUp: {
        const bool up = e.type == host::EventType::KeyUp;
        const uint32_t vk = e.vk & 0xFF;
        bool alt = e.alt;
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            uint8_t& k = state_.keys[vk];
            // An auto-repeated key-down arrives with the key already held. It must not flip the
            // toggle again, or holding the key would switch it back and forth.
            const bool wasDown = (k & 0x80) != 0;
            k = up ? static_cast<uint8_t>(k & 0x01)
                   : static_cast<uint8_t>((wasDown ? k : (k ^ 0x01)) | 0x80);
            auto set = [this](int v, bool held) {
                state_.keys[v] = held ? static_cast<uint8_t>(state_.keys[v] | 0x80)
                                      : static_cast<uint8_t>(state_.keys[v] & 0x01);
            };
            // The modifiers are brought in line with the event's own flags, which corrects a press
            // or release that was never reported here. The toggle bits are untouched, and the key
            // of the event itself is skipped because it was set just above.
            if (vk != VK_SHIFT) set(VK_SHIFT, e.shift);
            if (vk != VK_CONTROL) set(VK_CONTROL, e.ctrl);
            if (vk != VK_MENU) set(VK_MENU, e.alt);
        }
        if (vk == VK_MENU) {
            // For the Alt key itself the direction of the event decides, whatever its flag says,
            // so the context bit is set on the press and clear on the release.
            alt = !up;
        }
        // Alt (without Ctrl, which makes AltGr) turns key messages into system ones; the Alt key's
        // own release is a system key-up too.
        const bool system = (alt && !e.ctrl) || vk == VK_F10 || (up && vk == VK_MENU && !e.ctrl);
        const UINT message =
                up ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
        Post(bound, message, vk, KeyLParam(vk, up, alt && !e.ctrl, e.repeat));
        break;
    }
    case host::EventType::Char: {
        const bool system = e.alt && !e.ctrl;
        Post(bound, system ? WM_SYSCHAR : WM_CHAR, e.ch, KeyLParam(0, false, system, false));
        break;
    }
    case host::EventType::Activate:
        Activate(bound);
        break;
    case host::EventType::Deactivate:
        DeactivateApp();
        break;
    case host::EventType::Minimize:
        SetIconic(bound, true, false, false);
        break;
    case host::EventType::Restore: {
        // A minimised window asks before it opens; a refusal sends the host's window back down.
        bool iconic = false;
        With(bound, [&](WindowInfo& w) { iconic = w.iconic; });
        // Only a minimised window is asked; coming back from maximised goes straight to SetIconic.
        if (iconic && CallProc(bound, WM_QUERYOPEN, 0, 0) == FALSE) {
            host::TheHost().MinimizeWindow();
            break;
        }
        SetIconic(bound, false, false, false);
        break;
    }
    case host::EventType::Maximize:
        SetIconic(bound, false, true, false);
        break;
    case host::EventType::Close:
        // As the close button: the system command, whose default processing sends WM_CLOSE.
        CallProc(bound, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case host::EventType::MouseEnter: {
        std::lock_guard<std::recursive_mutex> g(mu_);
        state_.pointerInside = true;
        break;
    }
    case host::EventType::MouseLeave: {
        std::lock_guard<std::recursive_mutex> g(mu_);
        state_.pointerInside = false;
        break;
    }
    case host::EventType::DisplayChange: {
        const host::DesktopMode d = host::TheHost().Desktop();
        for (HWND top : TopLevelWindows()) {
            CallProc(top, WM_DISPLAYCHANGE, static_cast<WPARAM>(d.bitsPerPixel),
                     MAKELPARAM(d.width, d.height));
        }
        break;
    }
    case host::EventType::Move: {
        bool moved = false;
        With(bound, [&](WindowInfo& w) {
            // The event gives the client area's place and the window stores its outer one. With
            // insets of 8 left and 31 top, a client area at (108, 131) means an outer corner at
            // (100, 100).
            const RECT f = FrameInsets(w.style, w.exStyle, false);
            const int left = e.x - f.left;
            const int top = e.y - f.top;
            if (IsFullScreenStyle(w.style, w.exStyle) ||
                (left == w.outer.left && top == w.outer.top)) {
                // Leaving moved false here means that a report of the place already stored sends
                // no WM_MOVE.
                return;
            }
            w.outer = RECT{left, top, left + (w.outer.right - w.outer.left),
                           top + (w.outer.bottom - w.outer.top)};
            // The normal rectangle is the one to return to, so a move while minimised or maximised
            // must not overwrite it.
            if (!w.iconic && !w.zoomed) {
                w.normal = w.outer;
            }
            moved = true;
        });
        // WM_MOVE is sent after With has returned and carries the client position from the event,
        // not the outer corner.
        if (moved) {
            CallProc(bound, WM_MOVE, 0, MAKELPARAM(e.x, e.y));
        }
        break;
    }
    }
}

} // namespace win32
