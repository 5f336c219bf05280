/*
 * Passes clock reads and waits to the host and keeps no state of its own.
 */
#include "platform/win32/Time.h"

#include "platform/host/Host.h"

namespace win32 {

DWORD GetTickCount() { return static_cast<DWORD>(host::TheHost().NowMs()); }

DWORD timeGetTime() { return static_cast<DWORD>(host::TheHost().NowMs()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr) {
        return FALSE;
    }
    *count = static_cast<LARGE_INTEGER>(host::TheHost().NowMicros());
    return TRUE;
}

// Must match the microseconds QueryPerformanceCounter returns: a difference of 2500000 counts is
// 2.5 seconds.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) {
        return FALSE;
    }
    *frequency = 1000000;
    return TRUE;
}

void Sleep(DWORD ms) { host::TheHost().SleepMs(ms); }

// Checks the range and records nothing, so calls need not be paired with timeEndPeriod.
UINT timeBeginPeriod(UINT periodMs) {
    return (periodMs >= 1 && periodMs <= 1000) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

UINT timeEndPeriod(UINT periodMs) {
    return (periodMs >= 1 && periodMs <= 1000) ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

} // namespace win32
