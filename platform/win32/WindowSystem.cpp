/*
 * Keeps the registered classes and the window records, and puts at most one window at a time on
 * the host's real window; others exist as records only. CreateWindow looks up a class, stores a
 * record and binds it to the host when that place is free. DestroyWindow runs the teardown
 * messages and ends in DestroyTree, which removes the record and hides the host window for later
 * reuse. Operations that send messages first change the shared state_ under mu_ and keep what they
 * need in locals, then call CallProc once the lock is released, so a window procedure sees the new
 * state.
 */
#include "platform/win32/WindowSystem.h"

#include <algorithm>

#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"

namespace win32 {

namespace {

// Folds only a to z; other characters pass through unchanged. Class names go through here before
// they are stored or compared, so u"Edit" and u"EDIT" name the same class.
std::u16string Upper(const std::u16string& s) {
    std::u16string out = s;
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return out;
}

HWND ToHwnd(uintptr_t id) { return reinterpret_cast<HWND>(id); }

int Width(const RECT& r) { return r.right - r.left; }

int Height(const RECT& r) { return r.bottom - r.top; }

} // namespace

// The function-local static is initialised once even when several threads make the first call
// together.
WindowSystem& WindowSystem::Get() {
    static WindowSystem* system =
            new WindowSystem(); // never destroyed: threads may outlive statics
    return *system;
}

// Call it with mu_ held and drop the pointer before the lock goes: DestroyTree erases the record,
// and the pointer would then dangle.
WindowSystem::WindowInfo* WindowSystem::Find(HWND hwnd) {
    auto it = state_.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == state_.windows.end() ? nullptr : it->second.get();
}

// ---- classes ----

ATOM WindowSystem::RegisterClass(const ClassInfo& info) {
    if (info.name.empty() || info.proc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(mu_);
    const std::u16string key = Upper(info.name);
    // The folded key is tested, so a name that differs from a registered one only in ASCII case
    // counts as a duplicate and the first registration stays.
    if (classes_.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    classes_[key] = info;
    return static_cast<ATOM>(0xC000 + classes_.size());
}

bool WindowSystem::UnregisterClass(const std::u16string& name) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    const std::u16string key = Upper(name);
    auto it = classes_.find(key);
    // A built-in class is reported as if it did not exist, so a program cannot remove it.
    if (it == classes_.end() || it->second.builtIn) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    // Windows copied the class procedure when they were created, but the class still has to stay
    // while one of them has a record. That includes a window in the middle of its destruction.
    for (const auto& [id, w] : state_.windows) {
        if (Upper(w->className) == key) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return false;
        }
    }
    classes_.erase(it);
    return true;
}

// ---- geometry ----

RECT WindowSystem::FrameInsets(DWORD style, DWORD exStyle, bool menu) {
    (void)exStyle;
    // The result is four edge thicknesses, not a rectangle. Every field is assigned below, so no
    // starting value is needed.
    RECT r;
    int frame = 0;
    // The widest frame is tested first because the style bits can occur together. A window with
    // WS_THICKFRAME and WS_CAPTION takes kFixedFrame + 1 here and never reaches the WS_DLGFRAME
    // case.
    if (style & WS_THICKFRAME) {
        frame = kFixedFrame + 1;
    } else if (style & WS_DLGFRAME) {
        frame = kFixedFrame;
    } else if (style & WS_BORDER) {
        frame = kThinBorder;
    }
    r.left = r.right = r.bottom = frame;
    r.top = frame;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present. A plain
    // non-zero test would give a caption to a window that has only a thin border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        r.top += kCaptionHeight;
    }
    if (menu) {
        r.top += kMenuHeight;
    }
    return r;
}

// All three conditions are needed: a popup, without a full caption, that is topmost. Changing
// either style word can therefore switch the mode, which is why SetLong and SetWindowPos compare
// the answer before and after.
bool WindowSystem::IsFullScreenStyle(DWORD style, DWORD exStyle) {
    return (style & WS_POPUP) != 0 && (style & WS_CAPTION) != WS_CAPTION &&
           (exStyle & WS_EX_TOPMOST) != 0;
}

// Adds up the offsets along the parent chain, because a child's outer rectangle is relative to its
// parent's client area. With a parent client origin of (100, 80), a frameless child at (10, 20)
// gives (110, 100). The recursion takes mu_ again, which works only because the mutex is
// recursive.
bool WindowSystem::ClientOrigin(HWND hwnd, POINT& origin) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    WindowInfo* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    const RECT f = FrameInsets(w->style, w->exStyle, false);
    origin.x = w->outer.left + f.left;
    origin.y = w->outer.top + f.top;
    if (w->parent != nullptr && (w->style & WS_CHILD)) {
        POINT parentOrigin;
        if (ClientOrigin(w->parent, parentOrigin)) {
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    return true;
}

// The size is clamped at 0 for a window smaller than its own frame. For an unknown window the two
// outputs are left untouched, so callers set them beforehand.
bool WindowSystem::ClientSize(HWND hwnd, int& width, int& height) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    WindowInfo* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    const RECT f = FrameInsets(w->style, w->exStyle, false);
    width = std::max(0, Width(w->outer) - f.left - f.right);
    height = std::max(0, Height(w->outer) - f.top - f.bottom);
    return true;
}

// The answer is the host window or null; child windows are not searched.
HWND WindowSystem::WindowFromPoint(POINT p) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    WindowInfo* w = Find(state_.hostWindow);
    if (w == nullptr || !w->visible || w->iconic || !state_.pointerInside) {
        return nullptr;
    }
    POINT origin;
    int cw = 0, ch = 0;
    ClientOrigin(state_.hostWindow, origin);
    ClientSize(state_.hostWindow, cw, ch);
    // The right and bottom edges are exclusive. With a client origin x of 64 and a width of 640, x
    // from 64 to 703 hits and 704 misses.
    if (p.x >= origin.x && p.y >= origin.y && p.x < origin.x + cw && p.y < origin.y + ch) {
        return state_.hostWindow;
    }
    return nullptr;
}

// Returns handles rather than records, so that callers can run window procedures over the list
// without the lock. A handle may have died by the time its turn comes. Windows already being
// destroyed are left out.
std::vector<HWND> WindowSystem::TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    std::vector<HWND> out;
    for (const auto& [id, w] : state_.windows) {
        if (!(w->style & WS_CHILD) && !w->destroying) {
            out.push_back(w->hwnd);
        }
    }
    return out;
}

// ---- the host window ----

bool WindowSystem::BindToHost(WindowInfo& w) {
    int cw = 0, ch = 0;
    const RECT f = FrameInsets(w.style, w.exStyle, false);
    cw = Width(w.outer) - f.left - f.right;
    ch = Height(w.outer) - f.top - f.bottom;
    host::Host& h = host::TheHost();
    // The shared state is changed only after the host has opened its window, so a failure here
    // leaves hostWindow and the parked flag as they were.
    if (!h.OpenWindow(w.text, cw, ch, IsFullScreenStyle(w.style, w.exStyle))) {
        return false;
    }
    // Only a windowed mode has a position. The host is given the top left of the client area, so
    // the frame insets are added to the outer corner.
    if (!IsFullScreenStyle(w.style, w.exStyle)) {
        h.SetWindowPosition(w.outer.left + f.left, w.outer.top + f.top);
    }
    w.onHost = true;
    state_.hostWindow = w.hwnd;
    // If the host window was left open by an earlier window, this one takes it over, and
    // ClosePacked must no longer treat it as waiting to be closed.
    state_.hostParked = false;
    // Until the host says otherwise the pointer counts as over the window on the headless host
    // (tests place it with mouse events); a real pointer has to come in first, or be over the
    // window when it is shown.
    state_.pointerInside = h.IsHeadless();
    return true;
}

void WindowSystem::SyncHostMode(WindowInfo& w) {
    if (!w.onHost) {
        return;
    }
    const RECT f = FrameInsets(w.style, w.exStyle, false);
    const int cw = Width(w.outer) - f.left - f.right;
    const int ch = Height(w.outer) - f.top - f.bottom;
    host::Host& h = host::TheHost();
    // OpenWindow is called again on the window already in use to apply the new size and mode. An
    // empty client area is not passed on, so the host then keeps the size it had.
    if (cw > 0 && ch > 0) {
        h.OpenWindow(w.text, cw, ch, IsFullScreenStyle(w.style, w.exStyle));
    }
    if (!IsFullScreenStyle(w.style, w.exStyle)) {
        h.SetWindowPosition(w.outer.left + f.left, w.outer.top + f.top);
    }
}

// Ends the wait that DestroyTree starts. The flag is cleared under the lock, so a second call
// finds nothing to do, and the host is called after the lock is released.
void WindowSystem::ClosePacked() {
    bool close = false;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        if (state_.hostParked && state_.hostWindow == nullptr) {
            state_.hostParked = false;
            close = true;
        }
    }
    if (close) {
        host::TheHost().CloseWindow();
    }
}

HWND WindowSystem::HostWindow() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return state_.hostWindow;
}

// ---- windows ----

HWND WindowSystem::CreateWindow(DWORD exStyle, const std::u16string& className,
                                const std::u16string& title, DWORD style, int x, int y, int width,
                                int height, HWND parent, HMENU menu, HINSTANCE instance,
                                LPVOID param, bool unicode) {
    static const char16_t* const kBuiltIn[] = {u"EDIT", u"BUTTON", u"STATIC"};
    HWND hwnd = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        const std::u16string key = Upper(className);
        ClassInfo cls;
        // Registered classes are looked up first, so a program's own class named EDIT wins over
        // the fallback below.
        auto it = classes_.find(key);
        if (it != classes_.end()) {
            cls = it->second;
        } else if (std::find_if(std::begin(kBuiltIn), std::end(kBuiltIn),
                                [&key](const char16_t* n) { return key == n; }) !=
                   std::end(kBuiltIn)) {
            cls.name = key;
            // A built-in class without a registration gets the default procedure that matches the
            // caller's character width.
            cls.proc = unicode ? &DefWindowProcW : &DefWindowProcA;
            cls.builtIn = true;
        } else {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent != nullptr && Find(parent) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) && parent == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto w = std::make_unique<WindowInfo>();
        w->hwnd = ToHwnd(nextHandle_);
        // Handles go up in steps of 0x10: the first window gets 0x10010, the next 0x10020. The
        // counter is not wound back when creation fails, so a handle value is not handed out a
        // second time.
        nextHandle_ += 0x10;
        w->className = cls.name;
        w->classStyle = cls.style;
        w->classCursor = cls.cursor;
        w->proc = cls.proc;
        // Visibility lives in the visible flag, not in the style. The window starts hidden, and
        // ShowWindow at the end sees a real change from hidden to shown.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->parent = parent;
        w->instance = instance;
        w->text = title;
        w->unicode = unicode;
        w->enabled = (style & WS_DISABLED) == 0;
        // CW_USEDEFAULT in x replaces y as well, and in width replaces height as well, whatever
        // the caller passed for the second value.
        if (x == CW_USEDEFAULT) {
            x = 64;
            y = 64;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        w->outer = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        w->normal = w->outer;
        if (style & WS_CHILD) {
            // For a child window the menu argument carries the control id instead of a menu.
            w->controlId = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu));
        }
        w->owner = GetCurrentThreadId();
        // The window takes the host's place if it is not a child, not of a built-in class, has a
        // real size and no other window holds the place. The test comes after the default size is
        // filled in, since CW_USEDEFAULT itself is negative and would fail it.
        const bool hostCandidate = !(style & WS_CHILD) && !cls.builtIn && width > 0 && height > 0 &&
                                   state_.hostWindow == nullptr;
        // Binding happens before the record enters the map, so on failure the record is simply
        // freed and no message is sent.
        if (hostCandidate && !BindToHost(*w)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        hwnd = w->hwnd;
        state_.windows[reinterpret_cast<uintptr_t>(hwnd)] = std::move(w);
    }

    // WM_NCCREATE and WM_CREATE may refuse the window.
    const std::string narrowTitle(title.begin(), title.end());
    const std::string narrowClass(className.begin(), className.end());
    // Both variants are filled and one is passed on. They and the strings they point to are
    // locals, so a procedure must copy what it wants to keep after the message returns.
    CREATESTRUCTA csa;
    CREATESTRUCTW csw;
    csa.lpCreateParams = csw.lpCreateParams = param;
    csa.hInstance = csw.hInstance = instance;
    csa.hMenu = csw.hMenu = menu;
    csa.hwndParent = csw.hwndParent = parent;
    csa.cx = csw.cx = width;
    csa.cy = csw.cy = height;
    csa.x = csw.x = x;
    csa.y = csw.y = y;
    csa.style = csw.style = static_cast<LONG>(style);
    csa.dwExStyle = csw.dwExStyle = exStyle;
    csa.lpszName = narrowTitle.c_str();
    csa.lpszClass = narrowClass.c_str();
    csw.lpszName = title.c_str();
    csw.lpszClass = className.c_str();
    const LPARAM cs = unicode ? reinterpret_cast<LPARAM>(&csw) : reinterpret_cast<LPARAM>(&csa);
    // A refusal here drops the record without WM_DESTROY or WM_NCDESTROY. A refusal of WM_CREATE
    // below goes through DestroyWindow instead, so the procedure can undo what it set up.
    if (CallProc(hwnd, WM_NCCREATE, 0, cs) == 0) {
        DestroyTree(hwnd);
        return nullptr;
    }
    if (CallProc(hwnd, WM_CREATE, 0, cs) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Tests the caller's style, because the stored one has lost WS_VISIBLE. Showing comes last, so
    // a refused window never appears.
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return hwnd;
}

bool WindowSystem::Exists(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return Find(hwnd) != nullptr;
}

bool WindowSystem::Snapshot(HWND hwnd, WindowInfo& out) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    WindowInfo* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    out = *w;
    return true;
}

bool WindowSystem::DestroyWindow(HWND hwnd) {
    std::vector<HWND> children;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        // The destroying flag stops a second teardown when a procedure calls DestroyWindow on the
        // same window while handling one of the messages below.
        if (w == nullptr || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        w->destroying = true;
        // The children are collected as handles first, because destroying each one erases from the
        // map being walked here.
        for (const auto& [id, c] : state_.windows) {
            if (c->parent == hwnd) {
                children.push_back(c->hwnd);
            }
        }
    }
    // Capture is given up while the record still exists, so the window itself can receive
    // WM_CAPTURECHANGED.
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    {
        bool hide = false;
        With(hwnd, [&](WindowInfo& w) {
            hide = w.visible;
            w.visible = false;
        });
        if (hide) {
            CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
        }
    }
    // A parent hears WM_DESTROY before its children and WM_NCDESTROY after them. For parent P with
    // child C the order is P WM_DESTROY, C WM_DESTROY, C WM_NCDESTROY, P WM_NCDESTROY. If the
    // handler has already destroyed a child, the call for that child just returns false.
    CallProc(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children) {
        DestroyWindow(child);
    }
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    DestroyTree(hwnd);
    return true;
}

// Removes this one record and what refers to it, and sends no messages. Children are not touched;
// DestroyWindow deals with them beforehand.
void WindowSystem::DestroyTree(HWND hwnd) {
    bool park = false;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        if (w == nullptr) {
            return;
        }
        // The host window is parked, not closed: it is hidden below and stays open until
        // BindToHost reuses it or ClosePacked closes it.
        if (w->onHost) {
            state_.hostWindow = nullptr;
            state_.hostParked = true;
            park = true;
        }
        if (state_.activeWindow == hwnd) {
            // The host window keeps the focus; the program's next window takes it over.
            state_.activeWindow = nullptr;
        }
        if (state_.focus == hwnd) {
            state_.focus = nullptr;
        }
        if (state_.capture == hwnd) {
            state_.capture = nullptr;
        }
        // Timers and posted messages for the window go too, in every thread's queue, so none of
        // them is delivered later for a dead handle.
        state_.timers.erase(std::remove_if(state_.timers.begin(), state_.timers.end(),
                                           [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                            state_.timers.end());
        for (auto& [tid, q] : state_.queues) {
            q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                          [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                           q.posted.end());
        }
        // This frees the record, so w must not be used after it.
        state_.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    if (park) {
        host::TheHost().ShowWindow(false);
    }
}

// Zero can be a valid value as well as a failure; an unknown window or index also sets the last
// error.
LONG_PTR WindowSystem::GetLong(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    WindowInfo* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_USERDATA:
        return w->userData;
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE:
        // The state bits are rebuilt from the flags at each call, because ShowWindow, SetIconic
        // and EnableWindow change the flags and not the stored style.
        return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) |
                                     (w->iconic ? WS_MINIMIZE : 0) | (w->zoomed ? WS_MAXIMIZE : 0) |
                                     (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWL_ID:
        return w->controlId;
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR WindowSystem::SetLong(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    bool modeChanged = false;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        previous = GetLong(hwnd, index);
        switch (index) {
        case GWL_USERDATA:
            w->userData = value;
            break;
        case GWL_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE: {
            const DWORD s = static_cast<DWORD>(value);
            // Has to be worked out before w->style is overwritten, as it compares the old mode
            // with the new one.
            modeChanged =
                    IsFullScreenStyle(s, w->exStyle) != IsFullScreenStyle(w->style, w->exStyle);
            // The state bits are stripped from the stored style. Of the four, only WS_DISABLED
            // takes effect here; a window cannot be shown, minimised or maximised by writing its
            // style.
            w->style = s & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);
            w->enabled = (s & WS_DISABLED) == 0;
            break;
        }
        case GWL_EXSTYLE: {
            const DWORD e = static_cast<DWORD>(value);
            modeChanged = IsFullScreenStyle(w->style, e) != IsFullScreenStyle(w->style, w->exStyle);
            w->exStyle = e;
            break;
        }
        case GWL_ID:
            w->controlId = value;
            break;
        case GWL_HINSTANCE:
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (modeChanged) {
            // The host is touched only when the full-screen answer flips, for example when a
            // topmost window without a caption gains WS_POPUP.
            SyncHostMode(*w);
        }
    }
    return previous;
}

bool WindowSystem::SetText(HWND hwnd, const std::u16string& text) {
    bool onHost = false;
    if (!With(hwnd, [&](WindowInfo& w) {
            w.text = text;
            onHost = w.onHost;
        })) {
        return false;
    }
    // The flag was copied under the lock, so the host is called without holding it.
    if (onHost) {
        host::TheHost().SetWindowTitle(text);
    }
    return true;
}

// With tellHost false the record changes and WM_SIZE is sent, but the host is not asked to
// minimise or restore.
void WindowSystem::SetIconic(HWND hwnd, bool iconic, bool zoomed, bool tellHost) {
    bool changed = false;
    bool onHost = false;
    int cw = 0, ch = 0;
    With(hwnd, [&](WindowInfo& w) {
        changed = w.iconic != iconic || w.zoomed != zoomed;
        w.iconic = iconic;
        w.zoomed = zoomed;
        onHost = w.onHost;
        if (!iconic) {
            w.needsPaint = true;
        }
    });
    // An unknown window also ends here, because the callback did not run and changed is still
    // false.
    if (!changed) {
        return;
    }
    if (tellHost && onHost) {
        if (iconic) {
            host::TheHost().MinimizeWindow();
        } else {
            host::TheHost().RestoreWindow();
        }
    }
    ClientSize(hwnd, cw, ch);
    const WPARAM kind = iconic ? SIZE_MINIMIZED : (zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED);
    // The client width goes in the low word and the height in the high word, so 640 by 480 is sent
    // as 0x01E00280. A minimised window reports 0.
    CallProc(hwnd, WM_SIZE, kind, iconic ? 0 : MAKELPARAM(cw, ch));
}

bool WindowSystem::ShowWindow(HWND hwnd, int command) {
    // The state before the command is kept, because the messages sent below can change the record
    // while this call is still running.
    WindowInfo before;
    if (!Snapshot(hwnd, before)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    bool show = command != SW_HIDE;
    bool activate = false;
    switch (command) {
    case SW_HIDE:
        break;
    // Minimising leaves show true, so a minimised window counts as visible, and it is not
    // activated.
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        SetIconic(hwnd, true, false, true);
        break;
    case SW_MAXIMIZE:
        SetIconic(hwnd, false, true, true);
        activate = true;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (before.iconic || (before.zoomed && command == SW_RESTORE)) {
            SetIconic(hwnd, false, false, true);
        }
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        break;
    default: // SW_SHOW, SW_SHOWDEFAULT
        activate = true;
        break;
    }
    bool onHost = false;
    With(hwnd, [&](WindowInfo& w) {
        w.visible = show;
        if (show && !before.visible) {
            w.needsPaint = true;
        }
        onHost = w.onHost;
    });
    // The host is called only when visibility really changes. The new window may have appeared
    // under a pointer that has not moved, hence PointerArrived.
    if (onHost && show != before.visible) {
        host::TheHost().ShowWindow(show);
        if (show) {
            PointerArrived(hwnd);
        }
    }
    if (show != before.visible) {
        CallProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    if (show && activate && !(before.style & WS_CHILD)) {
        Activate(hwnd);
    }
    // This is the earlier visibility, not success: showing a hidden window returns false.
    return before.visible;
}

// The new rectangle and the flags are worked out in one step under the lock; the messages follow
// afterwards, in the order move, size, then show or hide.
bool WindowSystem::SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy,
                                UINT flags) {
    bool moved = false;
    bool sized = false;
    bool modeChanged = false;
    if (!With(hwnd, [&](WindowInfo& w) {
            RECT r = w.outer;
            if (!(flags & SWP_NOMOVE)) {
                // Moving keeps the size and resizing keeps the top left corner. An outer rectangle
                // of (64, 64, 704, 544) moved to (100, 100) with SWP_NOSIZE becomes (100, 100,
                // 740, 580).
                r = RECT{x, y, x + Width(r), y + Height(r)};
            }
            if (!(flags & SWP_NOSIZE)) {
                r.right = r.left + std::max(0, cx);
                r.bottom = r.top + std::max(0, cy);
            }
            moved = r.left != w.outer.left || r.top != w.outer.top;
            sized = Width(r) != Width(w.outer) || Height(r) != Height(w.outer);
            w.outer = r;
            // The restored position follows only while the window is in its normal state, so
            // changes made while it is minimised or maximised do not overwrite it.
            if (!w.iconic && !w.zoomed) {
                w.normal = r;
            }
            // Only the two topmost values have an effect; any other insertAfter is ignored.
            // Topmost is part of the full-screen test, so the host mode may change with it.
            if (!(flags & SWP_NOZORDER) &&
                (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
                const DWORD e = insertAfter == HWND_TOPMOST ? (w.exStyle | WS_EX_TOPMOST)
                                                            : (w.exStyle & ~WS_EX_TOPMOST);
                modeChanged =
                        IsFullScreenStyle(w.style, e) != IsFullScreenStyle(w.style, w.exStyle);
                w.exStyle = e;
            }
            if (w.onHost && (moved || sized || modeChanged)) {
                SyncHostMode(w);
            }
            if ((sized || !(flags & SWP_NOREDRAW)) && w.visible) {
                w.needsPaint = true;
            }
        })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (moved) {
        POINT origin;
        ClientOrigin(hwnd, origin);
        // WM_MOVE carries the origin of the client area, not the outer corner.
        CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (sized) {
        int cw = 0, ch = 0;
        ClientSize(hwnd, cw, ch);
        CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
    }
    if (moved || sized) {
        PointerArrived(hwnd);
    }
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    return true;
}

// Returns whether the window was disabled before, so false also covers an unknown window.
// WM_ENABLE is sent only on a real change.
bool WindowSystem::EnableWindow(HWND hwnd, bool enable) {
    bool wasDisabled = false;
    bool changed = false;
    if (!With(hwnd, [&](WindowInfo& w) {
            wasDisabled = !w.enabled;
            changed = w.enabled != enable;
            w.enabled = enable;
        })) {
        return false;
    }
    if (changed) {
        CallProc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

void WindowSystem::Invalidate(HWND hwnd, bool needsPaint) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // A null handle stands for all windows that are not children. The flag is stored as given, so
    // false clears a pending paint.
    if (hwnd == nullptr) {
        for (auto& [id, w] : state_.windows) {
            if (!(w->style & WS_CHILD)) {
                w->needsPaint = needsPaint;
            }
        }
        return;
    }
    if (WindowInfo* w = Find(hwnd)) {
        w->needsPaint = needsPaint;
    }
}

// ---- activation, focus, capture ----

void WindowSystem::Activate(HWND hwnd) {
    bool appChanged = false;
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        if (w == nullptr || (w->style & WS_CHILD)) {
            return;
        }
        // Activating the window that is already active sends nothing, which also ends the
        // recursion when a procedure calls back in during the messages below.
        if (state_.appActive && state_.activeWindow == hwnd) {
            return;
        }
        appChanged = !state_.appActive;
        previous = state_.activeWindow;
        state_.appActive = true;
        state_.activeWindow = hwnd;
        state_.focus = hwnd;
    }
    // When the whole application becomes active, the top-level windows hear WM_ACTIVATEAPP first.
    // When activation only moves between its windows, the old one is told it is inactive instead.
    if (appChanged) {
        for (HWND top : TopLevelWindows()) {
            CallProc(top, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(GetCurrentThreadId()));
        }
    } else if (previous != nullptr) {
        CallProc(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    }
    CallProc(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

void WindowSystem::DeactivateApp() {
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        // Keys held while the focus leaves never send their key-ups here.
        for (uint8_t& k : state_.keys) {
            // Clears the held bit and keeps the toggle bit: a held key at 0x81 becomes 0x01. It
            // runs before the appActive test, so held keys are cleared even if the application was
            // already inactive.
            k &= 0x01;
        }
        if (!state_.appActive) {
            return;
        }
        state_.appActive = false;
        previous = state_.activeWindow;
        state_.activeWindow = nullptr;
        state_.focus = nullptr;
    }
    // The order mirrors Activate: the window goes inactive first, then the application.
    if (previous != nullptr) {
        CallProc(previous, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    for (HWND top : TopLevelWindows()) {
        CallProc(top, WM_ACTIVATEAPP, FALSE, 0);
    }
}

HWND WindowSystem::ActiveWindow() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return state_.appActive ? state_.activeWindow : nullptr;
}

bool WindowSystem::AppActive() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return state_.appActive;
}

// An unknown handle leaves the focus where it is, while null clears it. The previous focus is
// returned either way, and no message is sent.
HWND WindowSystem::SetFocus(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    HWND previous = state_.focus;
    if (hwnd == nullptr || Find(hwnd) != nullptr) {
        state_.focus = hwnd;
    }
    return previous;
}

HWND WindowSystem::GetFocus() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return state_.focus;
}

HWND WindowSystem::SetCapture(HWND hwnd) {
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        if (Find(hwnd) == nullptr) {
            // An unknown window changes nothing; the current holder is returned.
            return state_.capture;
        }
        previous = state_.capture;
        state_.capture = hwnd;
    }
    host::TheHost().CaptureMouse(true);
    // Taking the capture again for the window that already has it sends no message.
    if (previous != nullptr && previous != hwnd) {
        CallProc(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return previous;
}

bool WindowSystem::ReleaseCapture() {
    HWND previous = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        previous = state_.capture;
        // Cleared before WM_CAPTURECHANGED goes out, so a handler that calls GetCapture gets null.
        // With no holder, only the host is told.
        state_.capture = nullptr;
    }
    host::TheHost().CaptureMouse(false);
    if (previous != nullptr) {
        CallProc(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

HWND WindowSystem::GetCapture() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return state_.capture;
}

// ---- reset ----

void WindowSystem::ResetForTesting() {
    bool hadHost = false;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        // Must be read before state_ is replaced. A parked host window counts too, since it is
        // still open.
        hadHost = state_.hostWindow != nullptr || state_.hostParked;
        // Frees all records, queues and timers without sending any message. The handle counter is
        // outside State, so handles from before the reset do not come back.
        state_ = State{};
        for (auto it = classes_.begin(); it != classes_.end();) {
            // Erasing returns the next iterator, so the loop advances in both cases; built-in
            // classes are kept.
            it = it->second.builtIn ? std::next(it) : classes_.erase(it);
        }
    }
    if (hadHost) {
        host::TheHost().CloseWindow();
    }
    host::TheHost().CaptureMouse(false);
}

} // namespace win32
