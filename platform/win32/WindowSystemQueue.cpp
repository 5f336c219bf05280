// Message queues, sending, timers and registered messages.
#include <algorithm>

#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/WindowSystem.h"

namespace win32 {

// Gives each thread a queue of sent messages, posted messages and a quit flag, and hands them out
// through Peek. Post adds to the queue of the window's owner, while CallProc runs the procedure
// directly on the owning thread or leaves a record there and waits for RunSentMessages to finish
// it. Quit, paint and timer messages are not queued but made by Peek when nothing posted matches.
// The lock mu_ guards all of this and is recursive, since locked code calls helpers that lock
// again. Looking up a queue creates it if needed, and callers hold mu_ while they use the
// reference.
WindowSystem::ThreadQueue& WindowSystem::QueueFor(DWORD thread) { return state_.queues[thread]; }

// The time and pointer position are those of the moment the message is made. A posted message thus
// keeps the values of its posting, while paint and timer messages get those of the Peek that
// returns them.
MSG WindowSystem::MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    CursorPos(m.pt);
    return m;
}

bool WindowSystem::MatchesFilter(const MSG& m, HWND filter, UINT min, UINT max) {
    // A filter of -1 asks for messages without a window, such as those from PostToThread, and a
    // null filter accepts both kinds.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    if (filter == threadOnly) {
        if (m.hwnd != nullptr) {
            return false;
        }
    } else if (filter != nullptr && m.hwnd != filter) {
        return false;
    }
    // Zero for both ends means no range at all. Otherwise both ends are included, so 0x100 to
    // 0x108 accepts 0x108.
    if (min == 0 && max == 0) {
        return true;
    }
    return m.message >= min && m.message <= max;
}

// Calls the procedure and returns its result, across threads if necessary. The caller must not
// hold mu_ when the window belongs to another thread: the wait below releases only its own level
// of the recursive lock, so the owner could never get in to answer.
LRESULT WindowSystem::CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    DWORD owner = 0;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(hwnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = w->proc;
        owner = w->owner;
    }
    if (proc == nullptr) {
        return 0;
    }
    if (owner == GetCurrentThreadId()) {
        return proc(hwnd, message, wParam, lParam);
    }
    // Another thread's window: its owner runs the procedure at its next message call.
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    std::unique_lock<std::recursive_mutex> g(mu_);
    QueueFor(owner).sent.push_back(sent);
    // The condition is checked only under the lock and after a notification. A window that
    // vanishes therefore ends the wait at the next notify on sentDone_, not by itself.
    sentDone_.wait(g, [&] { return sent->done || Find(hwnd) == nullptr; });
    return sent->result;
}

void WindowSystem::RunSentMessages(DWORD thread) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            ThreadQueue& q = QueueFor(thread);
            if (q.sent.empty()) {
                return;
            }
            sent = q.sent.front();
            // The record leaves the queue before its procedure runs, so a procedure that calls
            // Peek itself does not start the same message again.
            q.sent.pop_front();
        }
        WNDPROC proc = nullptr;
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            // The window is looked up again because it may have been destroyed since the send. The
            // record is then still completed, with result 0, so that the sender wakes.
            if (WindowInfo* w = Find(sent->hwnd)) {
                proc = w->proc;
            }
        }
        const LRESULT result =
                proc ? proc(sent->hwnd, sent->message, sent->wParam, sent->lParam) : 0;
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            sent->result = result;
            sent->done = true;
        }
        // All waiters are woken because senders share one condition variable, and each checks its
        // own record.
        sentDone_.notify_all();
    }
}

// Adds to the queue of the thread that owns the window, whichever thread calls. A broadcast
// becomes one post for each top-level window plus a call to the handler, and returns true whatever
// the single posts return.
bool WindowSystem::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND top : TopLevelWindows()) {
            Post(top, message, wParam, lParam);
        }
        if (BroadcastHandler handler = GetBroadcastHandler()) {
            handler(message, wParam, lParam);
        }
        return true;
    }
    if (hwnd == nullptr) {
        return PostToThread(GetCurrentThreadId(), message, wParam, lParam);
    }
    // Made before the lock is taken, since it asks the host for the pointer position.
    MSG m = MakeMsg(hwnd, message, wParam, lParam);
    std::lock_guard<std::recursive_mutex> g(mu_);
    WindowInfo* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    QueueFor(w->owner).posted.push_back(m);
    return true;
}

bool WindowSystem::PostToThread(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m = MakeMsg(nullptr, message, wParam, lParam);
    std::lock_guard<std::recursive_mutex> g(mu_);
    QueueFor(thread).posted.push_back(m);
    return true;
}

// Sets a flag instead of queueing a message, so messages already posted are still delivered first.
// A second call before the quit is fetched replaces the exit code.
void WindowSystem::PostQuit(int code) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    ThreadQueue& q = QueueFor(GetCurrentThreadId());
    q.quit = true;
    q.quitCode = code;
}

// Rests up to ms unless something is already queued. False does not mean that Peek would find
// nothing, because windows to paint and due timers are not looked at here.
bool WindowSystem::WaitForInput(DWORD thread, uint32_t ms) {
    auto waiting = [this, thread]() {
        std::lock_guard<std::recursive_mutex> g(mu_);
        ThreadQueue& q = QueueFor(thread);
        return !q.posted.empty() || !q.sent.empty() || q.quit;
    };
    if (waiting()) {
        return true;
    }
    bool hostThread = false;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        WindowInfo* w = Find(state_.hostWindow);
        hostThread = w != nullptr && w->owner == thread;
    }
    // Only the thread that made the host's window waits on the host's events (the host's window
    // system wants its events taken there); any other thread rests the whole time.
    if (hostThread) {
        // True here means only that the host has an event. It becomes a message when Peek pumps
        // it, and it may turn out to make none.
        if (host::TheHost().WaitForEvent(ms)) {
            return true;
        }
    } else {
        host::TheHost().SleepMs(ms);
    }
    // Checked once more to catch what other threads queued during the rest.
    return waiting();
}

// Looks in a fixed order: sent messages, posted ones, host events, quit, paint and timers. With
// remove false the message found stays where it is, so the next call can return it again.
bool WindowSystem::Peek(MSG& out, HWND filter, UINT min, UINT max, bool remove) {
    const DWORD thread = GetCurrentThreadId();
    // Runs before any filtering, so a thread waiting in CallProc is answered even if this call's
    // filter matches nothing.
    RunSentMessages(thread);
    ClosePacked();
    // Registered messages that other processes sent: to our top-level windows, as a broadcast.
    if (!TopLevelWindows().empty()) {
        NotifyMessage note;
        while (TakeNotifyMessage(note)) {
            for (HWND top : TopLevelWindows()) {
                Post(top, note.message, note.wParam, note.lParam);
            }
        }
    }
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> g(mu_);
            ThreadQueue& q = QueueFor(thread);
            // The oldest match wins. Messages the filter passes over keep their place for a later
            // call.
            for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
                if (MatchesFilter(*it, filter, min, max)) {
                    out = *it;
                    if (remove) {
                        q.posted.erase(it);
                    }
                    q.lastTime = out.time;
                    return true;
                }
            }
        }
        // Only when nothing is waiting: the host's next event, so that sent and posted messages
        // keep the order of the events they came from.
        if (!PumpHostEvent(thread)) {
            break;
        }
        // Translating the event may have run a procedure or taken time, so sends that arrived
        // meanwhile are answered before the posted messages are searched again.
        RunSentMessages(thread);
    }

    std::lock_guard<std::recursive_mutex> g(mu_);
    ThreadQueue& q = QueueFor(thread);
    if (q.quit) {
        MSG m = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (MatchesFilter(m, filter, min, max)) { // as on Windows: not for a window filter
            out = m;
            // The flag is cleared only when the quit is really taken. A filter that rejects it, or
            // a look without removal, leaves it for a later call.
            if (remove) {
                q.quit = false;
            }
            return true;
        }
    }
    for (auto& [id, w] : state_.windows) {
        // A hidden or minimised window is passed over with needsPaint still set, so its WM_PAINT
        // comes once it can be seen.
        if (w->owner != thread || !w->needsPaint || !w->visible || w->iconic) {
            continue;
        }
        MSG m = MakeMsg(w->hwnd, WM_PAINT, 0, 0);
        if (MatchesFilter(m, filter, min, max)) {
            out = m;
            if (remove) {
                w->needsPaint = false; // painted or not, one WM_PAINT per invalidation
            }
            return true;
        }
    }
    const uint64_t now = host::TheHost().NowMs();
    Timer* due = nullptr;
    for (Timer& t : state_.timers) {
        if (t.owner != thread || t.due > now) {
            continue;
        }
        MSG m = MakeMsg(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        // Among the matching timers the one overdue longest is chosen. Its next time is counted
        // from now, so a short timer cannot keep the others from their turn.
        if (MatchesFilter(m, filter, min, max) && (due == nullptr || t.due < due->due)) {
            due = &t;
        }
    }
    if (due != nullptr) {
        out = MakeMsg(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
        if (remove) {
            // A timer with a period of 30 that was due at 90 and is fetched at 120 is next due at
            // 150.
            due->due = now + due->elapse; // no catching up: one WM_TIMER however late
        }
        q.lastTime = out.time;
        return true;
    }
    return false;
}

DWORD WindowSystem::LastMessageTime() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return QueueFor(GetCurrentThreadId()).lastTime;
}

// Starts a timer, or restarts the one with the same window and id, with a new period and
// procedure. No message is queued; Peek makes WM_TIMER once the time has come.
UINT_PTR WindowSystem::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    DWORD owner = GetCurrentThreadId();
    if (hwnd != nullptr) {
        WindowInfo* w = Find(hwnd);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The timer belongs to the window's thread, not the caller's, because only the owner's
        // Peek will deliver it.
        owner = w->owner;
    } else {
        // Without a window the id passed in is ignored and a new one is made, so the caller must
        // keep the returned id to stop the timer.
        id = ++nextThreadTimer_;
    }
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF); // Windows' smallest period is 10 ms
    const uint64_t due = host::TheHost().NowMs() + elapse;
    for (Timer& t : state_.timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.proc = proc;
            t.due = due;
            return hwnd != nullptr && id == 0 ? 1 : id;
        }
    }
    state_.timers.push_back(Timer{hwnd, id, elapse, proc, due, owner});
    return hwnd != nullptr && id == 0 ? 1 : id;
}

// Since due timers are never queued, no WM_TIMER made by Peek is left behind once the entry is
// erased.
bool WindowSystem::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    auto it = std::find_if(state_.timers.begin(), state_.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == state_.timers.end()) {
        return false;
    }
    state_.timers.erase(it);
    return true;
}

// Gives equal names the same number for as long as this object lives. Case is ignored for the
// letters a to z only, so "Ping" and "PING" share a number while accented letters of different
// case do not.
UINT WindowSystem::RegisterMessage(const std::u16string& name) {
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string key = name;
    for (char16_t& c : key) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    std::lock_guard<std::recursive_mutex> g(mu_);
    auto it = registered_.find(key);
    if (it != registered_.end()) {
        return it->second;
    }
    // 0xFFFF is the last number handed out. After that new names get 0, while names already
    // registered are still found above.
    if (nextRegistered_ > 0xFFFF) {
        return 0;
    }
    registered_[key] = nextRegistered_;
    return nextRegistered_++;
}

void WindowSystem::SetBroadcastHandler(BroadcastHandler handler) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    broadcast_ = handler;
}

// Returns the handler as it stood under the lock, so that Post can call it after the lock is
// released.
BroadcastHandler WindowSystem::GetBroadcastHandler() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return broadcast_;
}

} // namespace win32
