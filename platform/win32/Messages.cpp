/*
 * Turns the Win32 message calls into calls on the one WindowSystem object and keeps no state of
 * its own. The A and W forms of a call share one helper, or pass the same arguments on. A thread's
 * loop takes a message with Get or Peek and hands it to Dispatch, which runs a timer's callback or
 * the window's procedure; Send skips the queue and calls the procedure directly. Registering a
 * message name also opens it to other processes through ListenForNotify.
 */
#include "platform/win32/Messages.h"

#include "platform/host/Host.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/WindowSystem.h"

namespace win32 {

namespace {

WindowSystem& Sys() { return WindowSystem::Get(); }

// Null and (HWND)-1 are filters with a meaning of their own, so only another handle has to name an
// existing window.
bool BadFilter(HWND hwnd) {
    return hwnd != nullptr && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) &&
           !Sys().Exists(hwnd);
}

BOOL Peek(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
    if (msg == nullptr) {
        return FALSE;
    }
    // Only the PM_REMOVE bit is looked at, so PM_NOYIELD changes nothing. The filter goes on
    // unchecked, unlike in Get.
    return Sys().Peek(*msg, hwnd, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL Get(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    // The -1 is not zero, so a loop must test for a result above 0, or it goes on with a message
    // that was never filled in.
    if (msg == nullptr || BadFilter(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // Waits through the host: on the headless host's main thread the wait moves the virtual clock,
    // so timers come due.
    while (!Sys().Peek(*msg, hwnd, min, max, true)) {
        host::TheHost().SleepMs(1);
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

std::u16string Widen(LPCSTR s) {
    std::u16string out;
    for (; s != nullptr && *s != '\0'; ++s) {
        // Each byte becomes the character of the same value: 0xE9 gives U+00E9. Without the step
        // through unsigned char a signed char would extend to 0xFFE9.
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    }
    return out;
}

} // namespace

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
    return Peek(msg, hwnd, min, max, remove);
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
    return Peek(msg, hwnd, min, max, remove);
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max) { return Get(msg, hwnd, min, max); }

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) { return Get(msg, hwnd, min, max); }

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) {
        return FALSE;
    }
    // The host already delivered the characters; answer as Windows does for a key message.
    return (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

static LRESULT Dispatch(const MSG* msg) {
    // A message posted to the thread itself has no window and so no procedure to run; it answers
    // 0.
    if (msg == nullptr || msg->hwnd == nullptr) {
        return 0;
    }
    // A WM_TIMER with a callback carries it in lParam. The callback then runs in place of the
    // window procedure, with the timer's id from wParam.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    return Sys().CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                DWORD wakeMask) {
    (void)handles;
    (void)waitAll;
    (void)wakeMask;
    if (count != 0 || ms == INFINITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The count is 0 from here on, so plain WAIT_OBJECT_0 means that input is waiting.
    return Sys().WaitForInput(GetCurrentThreadId(), ms) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

LRESULT DispatchMessageA(const MSG* msg) { return Dispatch(msg); }

LRESULT DispatchMessageW(const MSG* msg) { return Dispatch(msg); }

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sys().Post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sys().Post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return Sys().PostToThread(threadId, message, wParam, lParam) ? TRUE : FALSE;
}

static LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // The procedures run one after the other before this returns. Their results are dropped,
        // as many windows have no single answer.
        for (HWND top : Sys().TopLevelWindows()) {
            Sys().CallProc(top, message, wParam, lParam);
        }
        return 0;
    }
    return Sys().CallProc(hwnd, message, wParam, lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(hwnd, message, wParam, lParam);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { Sys().PostQuit(exitCode); }

DWORD GetMessageTime() { return Sys().LastMessageTime(); }

UINT RegisterWindowMessageW(LPCWSTR name) {
    const std::u16string text = name != nullptr ? std::u16string(name) : std::u16string();
    const UINT id = Sys().RegisterMessage(text);
    // ListenForNotify ignores an empty name and one over 200 units, so such a name can have an id
    // here and still be out of other processes' reach.
    if (id != 0) {
        // Other processes reach this name through the notify channel.
        ListenForNotify(text, id);
    }
    return id;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    const std::u16string text = Widen(name);
    return RegisterWindowMessageW(text.c_str());
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    return Sys().SetTimer(hwnd, id, elapseMs, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return Sys().KillTimer(hwnd, id) ? TRUE : FALSE; }

void SetBroadcastHandler(BroadcastHandler handler) { Sys().SetBroadcastHandler(handler); }

void DeliverBroadcast(UINT message, WPARAM wParam, LPARAM lParam) {
    // Posting to each window by its own handle keeps the message away from the broadcast handler,
    // which could send it out to other processes again.
    for (HWND top : Sys().TopLevelWindows()) {
        Sys().Post(top, message, wParam, lParam);
    }
}

SHORT GetKeyState(int vk) { return Sys().KeyState(vk); }

// Reads the same state as GetKeyState, so the two cannot differ here.
SHORT GetAsyncKeyState(int vk) { return Sys().KeyState(vk); }

} // namespace win32
