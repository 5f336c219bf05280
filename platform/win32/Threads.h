#pragma once
// Threads as the C run time and kernel offer them: _beginthread, thread ids, priorities, and the
// per-thread COM initialisation (nothing to do here, so it only answers success).

#include <cstdint>

#include "platform/win32/Types.h"

namespace win32 {

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

// Starts a detached thread running start(arg); returns (uintptr_t)-1 when it cannot be started.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg);

// The calling thread's id: non-zero and unique among the process's live threads.
DWORD GetCurrentThreadId();

// A pseudo handle meaning "the calling thread", for SetThreadPriority.
HANDLE GetCurrentThread();

// Priorities are recorded per thread and read back; the scheduler is not asked (an ordinary user
// may not raise a thread's priority on Linux, and nothing here depends on it).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Whether the calling thread has called CoInitialize more often than CoUninitialize; components
// refuse to be created on a thread that has not.
bool IsComInitialized();

} // namespace win32
