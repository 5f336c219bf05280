#pragma once
// Tick counts, the multimedia timer and Sleep. Every clock reads the host (platform/host), so on the
// headless host they all follow its virtual clock and the main thread's Sleep advances it.

#include "platform/win32/Types.h"

namespace win32 {

constexpr UINT TIMERR_NOERROR = 0;
constexpr UINT TIMERR_NOCANDO = 97;

// Milliseconds since the machine started (on the headless host: on its virtual clock), wrapping
// at 2^32 as on Windows; callers measure with unsigned differences, which the wrap leaves right.
DWORD GetTickCount();
DWORD timeGetTime();

// Microsecond resolution: the frequency is 1,000,000 counts per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Waits ms milliseconds through the host (the headless host's main thread only moves its clock).
void Sleep(DWORD ms);

// The timer resolution requests: accepted for 1..1000 ms and otherwise without effect here.
UINT timeBeginPeriod(UINT periodMs);
UINT timeEndPeriod(UINT periodMs);

} // namespace win32
