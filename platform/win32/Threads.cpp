/*
 * Starts detached threads and keeps a priority and a COM count for each thread in thread-local
 * variables, so neither needs a lock and no thread can see or change another's.
 */
#include "platform/win32/Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace win32 {

namespace {

thread_local int currentPriority = THREAD_PRIORITY_NORMAL;
thread_local int comInitCount = 0;

// Only compared, never dereferenced; -2 keeps it distinct from INVALID_HANDLE_VALUE, which is -1.
HANDLE const currentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

} // namespace

uintptr_t _beginthread(void (*start)(void*), unsigned /*stackSize*/, void* arg) {
    if (start == nullptr) {
        return static_cast<uintptr_t>(-1);
    }
    try {
        std::thread thread([start, arg] { start(arg); });
        // Read before detach, after which the object no longer refers to the thread. The new
        // thread may already have ended when the caller gets this value.
        uintptr_t id = static_cast<uintptr_t>(thread.native_handle());
        thread.detach();
        return id;
    } catch (...) {
        // std::thread reports a thread that cannot be made with an exception; callers expect -1.
        return static_cast<uintptr_t>(-1);
    }
}

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

HANDLE GetCurrentThread() { return currentThreadPseudo; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread != currentThreadPseudo || priority < THREAD_PRIORITY_LOWEST ||
        priority > THREAD_PRIORITY_HIGHEST) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    currentPriority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    if (thread != currentThreadPseudo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return currentPriority;
}

// Repeated calls answer S_FALSE but still count, so each needs its own CoUninitialize.
HRESULT CoInitialize(void*) { return comInitCount++ == 0 ? S_OK : S_FALSE; }

bool IsComInitialized() { return comInitCount > 0; }

void CoUninitialize() {
    // An unmatched call is ignored; a negative count would make a later CoInitialize leave the
    // thread uninitialised.
    if (comInitCount > 0) {
        --comInitCount;
    }
}

} // namespace win32
