/*
 * Implements the Win32 window calls as a thin layer over the single WindowSystem object, which
 * holds the classes, windows, focus and activation; no state is kept here. Narrow and wide entry
 * points turn their text into UTF-16 and then meet in the same WindowSystem calls. Queries fill a
 * local WindowInfo through Snapshot and read it only if that succeeded, which is how stale handles
 * are turned away. Default message handling calls back into these public functions, so a default
 * action takes the same path as a direct call by the program.
 */
#include "platform/win32/Window.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/win32/Cursor.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WindowSystem.h"

namespace win32 {

namespace {

WindowSystem& Sys() { return WindowSystem::Get(); }

// Narrow window text is Latin-1: one byte per character, both ways.
std::u16string FromNarrow(LPCSTR s) {
    std::u16string out;
    if (s != nullptr) {
        for (; *s != '\0'; ++s) {
            // Going through unsigned char stops sign extension: where char is signed, byte 0xE9
            // would otherwise become 0xFFE9 instead of 0x00E9.
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
        }
    }
    return out;
}

// Null text becomes an empty string, as in FromNarrow, so setting a null title clears it.
std::u16string FromWide(LPCWSTR s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

std::string ToNarrow(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        // One byte comes out for each UTF-16 unit, so the narrow length equals the wide one; a
        // surrogate pair turns into two question marks.
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}

// Class names may be atoms (small integers) on Windows; only real names are kept here.
bool IsAtom(const void* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Shared body of DefWindowProcA and DefWindowProcW. The unicode flag matters only for WM_SETTEXT
// and WM_GETTEXT, where it tells how the text pointer in lParam is to be read or written.
LRESULT DefWindowProcCommon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    switch (message) {
    case WM_NCCREATE:
        // Creation goes on only if this is non-zero; returning 0 would refuse the window.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // Windows reserves the low four bits of wParam for its own use, so they are masked off
        // before the command is compared.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Closing goes through WM_CLOSE rather than straight to DestroyWindow, so the window's
            // own procedure can ask the user or decline.
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the top-level window to close.
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) {
            // The key may arrive at a focused child, so the walk climbs to the window without a
            // parent. The command is posted, not sent, so the close happens after this key message
            // has been handled.
            HWND top = hwnd;
            while (GetParent(top) != nullptr) {
                top = GetParent(top);
            }
            PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // An empty paint still has to happen: BeginPaint clears the pending repaint, and without
        // it WM_PAINT would remain due for a window that ignores the message.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR: {
        WindowSystem::WindowInfo w;
        // The low word of lParam is the hit-test code. Only the client area of a window whose
        // class has a cursor is handled here; otherwise FALSE reports that no cursor was set.
        if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT && Sys().Snapshot(hwnd, w) &&
            w.classCursor != nullptr) {
            SetCursor(w.classCursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ACTIVATE:
        // The low word holds the activation state and the high word the minimized flag, so wParam
        // must not be compared whole. Focus moves only on gaining activation.
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(hwnd);
        }
        return 0;
    case WM_SETTEXT:
        return Sys().SetText(hwnd, unicode ? FromWide(reinterpret_cast<LPCWSTR>(lParam))
                                           : FromNarrow(reinterpret_cast<LPCSTR>(lParam)))
                       ? TRUE
                       : FALSE;
    case WM_GETTEXT:
        // wParam is the buffer size in characters, terminator included, and the result is the
        // number copied without it.
        return unicode ? GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam),
                                        static_cast<int>(wParam))
                       : GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam),
                                        static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        // Serves the narrow form too, because ToNarrow keeps the length unchanged.
        return GetWindowTextLengthW(hwnd);
    default:
        return 0;
    }
}

} // namespace

HINSTANCE GetModuleInstance() {
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// ---- classes ----

ATOM RegisterClassA(const WNDCLASSA* wc) {
    // An atom has to be refused before the name is converted, since FromNarrow would read memory
    // at that small integer. A value such as 0xC001 is below 0x10000 and stops here.
    if (wc == nullptr || wc->lpszClassName == nullptr || IsAtom(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only the name, style, procedure, cursor and instance are carried over; the extra byte
    // counts, icon, background brush and menu name of the WNDCLASS are not used.
    WindowSystem::ClassInfo info;
    info.name = FromNarrow(wc->lpszClassName);
    info.style = wc->style;
    info.proc = wc->lpfnWndProc;
    info.cursor = wc->hCursor;
    info.instance = wc->hInstance;
    info.unicode = false;
    return Sys().RegisterClass(info);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (wc == nullptr || wc->lpszClassName == nullptr || IsAtom(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowSystem::ClassInfo info;
    info.name = FromWide(wc->lpszClassName);
    info.style = wc->style;
    info.proc = wc->lpfnWndProc;
    info.cursor = wc->hCursor;
    info.instance = wc->hInstance;
    info.unicode = true;
    return Sys().RegisterClass(info);
}

// The instance is ignored and the name alone picks the class. Both forms look it up as UTF-16, so
// the form used here need not match the one used to register.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (className == nullptr || IsAtom(className)) {
        return FALSE;
    }
    return Sys().UnregisterClass(FromNarrow(className)) ? TRUE : FALSE;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (className == nullptr || IsAtom(className)) {
        return FALSE;
    }
    return Sys().UnregisterClass(FromWide(className)) ? TRUE : FALSE;
}

// ---- windows ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // The class name is checked before conversion for the same reason as in RegisterClassA; a null
    // window name is accepted and becomes empty text.
    if (className == nullptr || IsAtom(className)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return Sys().CreateWindow(exStyle, FromNarrow(className), FromNarrow(windowName), style, x, y,
                              width, height, parent, menu, instance, param, false);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    if (className == nullptr || IsAtom(className)) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return Sys().CreateWindow(exStyle, FromWide(className), FromWide(windowName), style, x, y,
                              width, height, parent, menu, instance, param, true);
}

BOOL DestroyWindow(HWND hwnd) { return Sys().DestroyWindow(hwnd) ? TRUE : FALSE; }

BOOL IsWindow(HWND hwnd) { return Sys().Exists(hwnd) ? TRUE : FALSE; }

// An unknown handle makes Snapshot fail and gives FALSE, so a caller can't tell a missing window
// from a hidden one without IsWindow. The three state queries below work alike.
BOOL IsWindowVisible(HWND hwnd) {
    WindowSystem::WindowInfo w;
    return Sys().Snapshot(hwnd, w) && w.visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    WindowSystem::WindowInfo w;
    return Sys().Snapshot(hwnd, w) && w.iconic ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    WindowSystem::WindowInfo w;
    return Sys().Snapshot(hwnd, w) && w.zoomed ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowSystem::WindowInfo w;
    return Sys().Snapshot(hwnd, w) && w.enabled ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    return Sys().EnableWindow(hwnd, enable != FALSE) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    WindowSystem::WindowInfo w;
    return Sys().Snapshot(hwnd, w) ? w.parent : nullptr;
}

// Returns the owner recorded for the window, or 0 for an unknown handle, in which case processId
// is left unwritten. The process is this one, as windows exist only inside it.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    WindowSystem::WindowInfo w;
    if (!Sys().Snapshot(hwnd, w)) {
        return 0;
    }
    if (processId != nullptr) {
        *processId = static_cast<DWORD>(getpid());
    }
    return w.owner;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcCommon(hwnd, message, wParam, lParam, false);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcCommon(hwnd, message, wParam, lParam, true);
}

// Calls the procedure directly with the arguments as given. Neither form converts text in lParam,
// so the caller must pass what that procedure expects.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return Sys().GetLong(hwnd, index); }

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return Sys().GetLong(hwnd, index); }

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return Sys().SetLong(hwnd, index, value);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return Sys().SetLong(hwnd, index, value);
}

// The stored value is cut to LONG, so a pointer read this way can lose its upper half.
LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(Sys().GetLong(hwnd, index)); }

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(Sys().GetLong(hwnd, index)); }

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(Sys().SetLong(hwnd, index, value));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(Sys().SetLong(hwnd, index, value));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    return Sys().SetText(hwnd, FromNarrow(text)) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    return Sys().SetText(hwnd, FromWide(text)) ? TRUE : FALSE;
}

// The size counts the terminator. With size 5, the title "Window" is cut to "Wind" plus a zero and
// 4 is returned. On a return of 0 for a bad argument or handle the buffer is untouched.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    WindowSystem::WindowInfo w;
    if (buffer == nullptr || size <= 0 || !Sys().Snapshot(hwnd, w)) {
        return 0;
    }
    const std::string text = ToNarrow(w.text);
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    WindowSystem::WindowInfo w;
    if (buffer == nullptr || size <= 0 || !Sys().Snapshot(hwnd, w)) {
        return 0;
    }
    // Sizes here are in UTF-16 units, not bytes; one is held back for the terminator, so size 1
    // yields an empty string.
    const int n = std::min(static_cast<int>(w.text.size()), size - 1);
    std::copy(w.text.begin(), w.text.begin() + n, buffer);
    buffer[n] = u'\0';
    return n;
}

int GetWindowTextLengthW(HWND hwnd) {
    WindowSystem::WindowInfo w;
    return Sys().Snapshot(hwnd, w) ? static_cast<int>(w.text.size()) : 0;
}

// ---- showing, placing, activating ----

BOOL ShowWindow(HWND hwnd, int command) { return Sys().ShowWindow(hwnd, command) ? TRUE : FALSE; }

BOOL UpdateWindow(HWND hwnd) {
    WindowSystem::WindowInfo w;
    if (!Sys().Snapshot(hwnd, w)) {
        return FALSE;
    }
    // The pending repaint is cleared before WM_PAINT goes out, so an invalidation made by the
    // procedure while painting isn't wiped afterwards. A hidden window keeps its repaint pending.
    if (w.needsPaint && w.visible) {
        Sys().Invalidate(hwnd, false);
        Sys().CallProc(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return Sys().SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // SWP_NOZORDER is needed because the null insertAfter equals HWND_TOP and would otherwise ask
    // for the window to be raised.
    return Sys().SetWindowPos(hwnd, nullptr, x, y, width, height,
                              SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW))
                   ? TRUE
                   : FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    WindowSystem::WindowInfo w;
    if (rect == nullptr || !Sys().Snapshot(hwnd, w)) {
        return FALSE;
    }
    *rect = w.outer;
    // A child's stored rectangle is relative to its parent's client area, so the parent's client
    // origin is added: left 10 under an origin of 100 gives 110. Both edges shift equally, which
    // keeps the size. A parented window without WS_CHILD is already in screen coordinates.
    if (w.parent != nullptr && (w.style & WS_CHILD)) {
        POINT origin;
        Sys().ClientOrigin(w.parent, origin);
        rect->left += origin.x;
        rect->right += origin.x;
        rect->top += origin.y;
        rect->bottom += origin.y;
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    int w = 0, h = 0;
    if (rect == nullptr || !Sys().ClientSize(hwnd, w, h)) {
        return FALSE;
    }
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    POINT origin;
    if (point == nullptr || !Sys().ClientOrigin(hwnd, origin)) {
        return FALSE;
    }
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// Exact inverse of ClientToScreen; on failure the point is left as it was.
BOOL ScreenToClient(HWND hwnd, POINT* point) {
    POINT origin;
    if (point == nullptr || !Sys().ClientOrigin(hwnd, origin)) {
        return FALSE;
    }
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// Grows a wanted client rectangle to the outer one. With insets of 3 left, 29 top, 3 right and 3
// bottom, {0, 0, 640, 480} becomes {-3, -29, 643, 483}, so left and top can turn negative.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr) {
        return FALSE;
    }
    const RECT f = WindowSystem::FrameInsets(style, exStyle, menu != FALSE);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    WindowSystem::WindowInfo w;
    if (placement == nullptr || !Sys().Snapshot(hwnd, w)) {
        return FALSE;
    }
    placement->flags = 0;
    // The order of the tests matters: a window both minimized and maximized is reported as
    // minimized, and visibility counts only when it is neither.
    placement->showCmd =
            w.iconic ? SW_SHOWMINIMIZED
                     : (w.zoomed ? SW_SHOWMAXIMIZED : (w.visible ? SW_SHOWNORMAL : SW_HIDE));
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // This is the stored normal rectangle, which may differ from what GetWindowRect gives while
    // the window is minimized or maximized.
    placement->rcNormalPosition = w.normal;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    if (placement == nullptr || !IsWindow(hwnd)) {
        return FALSE;
    }
    const RECT& r = placement->rcNormalPosition;
    // The rectangle is turned into position and size, so {100, 50, 740, 530} means 640 by 480 at
    // (100, 50). It is applied before ShowWindow, so showCmd has the last word on the state. The
    // flags and the minimum and maximum points are not read.
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

HWND WindowFromPoint(POINT point) { return Sys().WindowFromPoint(point); }

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    Sys().Activate(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() { return Sys().ActiveWindow(); }

// Foreground and active window are the same thing in this layer, so both getters give the same
// answer.
HWND GetActiveWindow() { return Sys().ActiveWindow(); }

HWND SetActiveWindow(HWND hwnd) {
    // Must be read before Activate, which may replace it.
    HWND previous = Sys().ActiveWindow();
    Sys().Activate(hwnd);
    return previous;
}

HWND SetFocus(HWND hwnd) { return Sys().SetFocus(hwnd); }

HWND GetFocus() { return Sys().GetFocus(); }

// ---- painting ----

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    int w = 0, h = 0;
    if (paint == nullptr || !Sys().ClientSize(hwnd, w, h)) {
        return nullptr;
    }
    // Clearing the pending repaint at the start, not in EndPaint, keeps any invalidation made
    // during the drawing.
    Sys().Invalidate(hwnd, false);
    *paint = PAINTSTRUCT{};
    // A token device context: drawing goes through the display, not through this.
    paint->hdc = reinterpret_cast<HDC>(reinterpret_cast<uintptr_t>(hwnd) | 1);
    // No partial update region is tracked, so the whole client area is reported as needing paint.
    paint->rcPaint = RECT{0, 0, w, h};
    return paint->hdc;
}

// BeginPaint acquires nothing that needs releasing, so only the arguments are checked here.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    return paint != nullptr && IsWindow(hwnd) ? TRUE : FALSE;
}

// The rectangle and erase flag are ignored and the whole window is marked. A null handle skips the
// existence check and is passed on to WindowSystem.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (hwnd != nullptr && !IsWindow(hwnd)) {
        return FALSE;
    }
    Sys().Invalidate(hwnd, true);
    return TRUE;
}

// Counterpart of InvalidateRect with the same handle rules: it clears the whole pending repaint
// whatever rectangle is given.
BOOL ValidateRect(HWND hwnd, const RECT*) {
    if (hwnd != nullptr && !IsWindow(hwnd)) {
        return FALSE;
    }
    Sys().Invalidate(hwnd, false);
    return TRUE;
}

void ResetWindowsForTesting() { Sys().ResetForTesting(); }

HWND HostWindow() { return Sys().HostWindow(); }

} // namespace win32
