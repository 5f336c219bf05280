#pragma once
// The state behind Window.h, Messages.h and the capture/focus parts of Cursor.h: classes, windows,
// per-thread queues, timers, activation and the host window. Internal to platform/win32.
//
// Locking: one recursive mutex guards everything here, and it is never held while a window
// procedure runs, so procedures may call back into any of these operations.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Types.h"
#include "platform/win32/Window.h"

namespace win32 {

class WindowSystem {
public:
    static WindowSystem& Get();

    struct ClassInfo {
        std::u16string name;
        UINT style = 0;
        WNDPROC proc = nullptr;
        HCURSOR cursor = nullptr;
        HINSTANCE instance = nullptr;
        bool unicode = false;
        bool builtIn = false;
    };

    struct WindowInfo {
        HWND hwnd = nullptr;
        std::u16string className;
        UINT classStyle = 0;
        HCURSOR classCursor = nullptr;
        WNDPROC proc = nullptr;
        DWORD style = 0;
        DWORD exStyle = 0;
        HWND parent = nullptr;
        HINSTANCE instance = nullptr;
        LONG_PTR userData = 0;
        LONG_PTR controlId = 0;
        std::u16string text;
        RECT outer;  // screen coordinates (top level) or the parent's client coordinates
        RECT normal; // the restored position, for placements
        bool visible = false;
        bool iconic = false;
        bool zoomed = false;
        bool enabled = true;
        bool unicode = false;
        bool needsPaint = false;
        bool destroying = false;
        bool onHost = false;
        DWORD owner = 0;
    };

    // ---- classes ----
    ATOM RegisterClass(const ClassInfo& info);
    bool UnregisterClass(const std::u16string& name);

    // ---- windows ----
    HWND CreateWindow(DWORD exStyle, const std::u16string& className, const std::u16string& title,
                      DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                      HINSTANCE instance, LPVOID param, bool unicode);
    bool DestroyWindow(HWND hwnd);
    bool Exists(HWND hwnd);
    // A copy of the window's record; false for an unknown window.
    bool Snapshot(HWND hwnd, WindowInfo& out);
    // Runs f on the live record under the lock; false for an unknown window.
    template <typename F>
    bool With(HWND hwnd, F&& f) {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        if (w == nullptr) {
            return false;
        }
        f(*w);
        return true;
    }
    std::vector<HWND> TopLevelWindows();

    LONG_PTR GetLong(HWND hwnd, int index);
    LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value);
    bool SetText(HWND hwnd, const std::u16string& text);

    bool ShowWindow(HWND hwnd, int command);
    bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    bool EnableWindow(HWND hwnd, bool enable);

    // Geometry.
    static RECT FrameInsets(DWORD style, DWORD exStyle, bool menu); // left, top, right, bottom
    bool ClientOrigin(HWND hwnd, POINT& origin); // screen position of the client area's (0, 0)
    bool ClientSize(HWND hwnd, int& width, int& height);
    HWND WindowFromPoint(POINT p);

    // Activation and focus.
    void Activate(HWND hwnd);
    void DeactivateApp();
    HWND ActiveWindow();
    bool AppActive();
    HWND SetFocus(HWND hwnd);
    HWND GetFocus();

    // Capture.
    HWND SetCapture(HWND hwnd);
    bool ReleaseCapture();
    HWND GetCapture();

    // Painting.
    void Invalidate(HWND hwnd, bool needsPaint);

    // The host window.
    HWND HostWindow();

    // ---- messages ----
    LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool PostToThread(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam);
    void PostQuit(int code);
    // PeekMessage; `remove` as PM_REMOVE.
    bool Peek(MSG& out, HWND filter, UINT min, UINT max, bool remove);
    // Waits up to `ms` for something the thread's PeekMessage would find: a message posted or sent
    // to it, a quit, or (for the thread that made the host's window) an input event of the host.
    // Takes nothing off the queue. True when something is waiting.
    bool WaitForInput(DWORD thread, uint32_t ms);
    DWORD LastMessageTime();
    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    UINT RegisterMessage(const std::u16string& name);
    void SetBroadcastHandler(BroadcastHandler handler);
    BroadcastHandler GetBroadcastHandler();

    // ---- input ----
    SHORT KeyState(int vk);
    bool CursorPos(POINT& p);
    bool SetCursorPos(int x, int y);

    void ResetForTesting();

private:
    WindowSystem() = default;

    struct SentMessage {
        HWND hwnd = nullptr;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        LRESULT result = 0;
        bool done = false;
    };
    struct ThreadQueue {
        std::deque<MSG> posted;
        std::deque<std::shared_ptr<SentMessage>> sent;
        bool quit = false;
        int quitCode = 0;
        DWORD lastTime = 0;
    };
    struct Timer {
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        UINT elapse = 0;
        TIMERPROC proc = nullptr;
        uint64_t due = 0;
        DWORD owner = 0;
    };

    WindowInfo* Find(HWND hwnd);
    ThreadQueue& QueueFor(DWORD thread);
    MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool MatchesFilter(const MSG& m, HWND filter, UINT min, UINT max);
    void RunSentMessages(DWORD thread);
    void ClosePacked();
    bool BindToHost(WindowInfo& w);
    void SyncHostMode(WindowInfo& w);
    static bool IsFullScreenStyle(DWORD style, DWORD exStyle);
    void DestroyTree(HWND hwnd);
    void SetIconic(HWND hwnd, bool iconic, bool zoomed, bool tellHost);

    // Host events (WindowSystemInput.cpp): one event taken; true when there was one.
    bool PumpHostEvent(DWORD thread);
    void Translate(const host::Event& e);
    // A mouse move at the pointer's place when the host's window came under a still pointer.
    void PointerArrived(HWND hwnd);
    void MouseMessage(HWND bound, const host::Event& e, UINT message, WPARAM extraButtons);
    WPARAM MouseKeyFlags();
    LPARAM KeyLParam(uint32_t vk, bool up, bool alt, bool repeat);

    std::recursive_mutex mu_;
    std::condition_variable_any sentDone_;
    std::map<std::u16string, ClassInfo> classes_; // by upper-cased name
    uintptr_t nextHandle_ = 0x10010;
    UINT_PTR nextThreadTimer_ = 0x7FF0;
    std::map<std::u16string, UINT> registered_;
    UINT nextRegistered_ = 0xC000;
    BroadcastHandler broadcast_ = &BroadcastNotify;

    // What ResetForTesting gives back to a fresh window system, in one value (the built-in
    // classes, the registered message names and the handle counters stay).
    struct State {
        std::map<uintptr_t, std::unique_ptr<WindowInfo>> windows;
        std::map<DWORD, ThreadQueue> queues;
        std::vector<Timer> timers;
        HWND hostWindow = nullptr;
        bool hostParked = false; // the host window stays open for a moment after its window went
        bool pointerInside = false;
        bool appActive = false;
        HWND activeWindow = nullptr;
        HWND focus = nullptr;
        HWND capture = nullptr;
        uint8_t keys[256] = {}; // 0x80 held, 0x01 toggled
    };
    State state_;
};

} // namespace win32
