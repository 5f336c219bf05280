/*
 * Measures the milliseconds since Start; Stop and ElapsedMs both go through Measure, which
 * refreshes the stored time while running.
 */
#include "framework/diag/Stopwatch.h"

#include "platform/win32/Time.h"

namespace Dovra {

Stopwatch OverlayStopwatch;

void Stopwatch::Start() {
    running = true;
    win32::LARGE_INTEGER now = 0;
    win32::QueryPerformanceCounter(&now);
    startCount = now;
}

int64_t Stopwatch::Measure() {
    win32::LARGE_INTEGER now = 0;
    win32::LARGE_INTEGER frequency = 0;
    win32::QueryPerformanceCounter(&now);
    win32::QueryPerformanceFrequency(&frequency);
    // 5000 counts at a frequency of 10,000,000 give 0.5 ms, of which Measure returns 0; without a
    // frequency the old time stays.
    if (frequency > 0) {
        elapsed = static_cast<double>((now - startCount) * 1000) / static_cast<double>(frequency);
    }
    return static_cast<int64_t>(elapsed);
}

void Stopwatch::Stop() {
    if (running) {
        Measure();
        running = false;
    }
}

double Stopwatch::ElapsedMs() {
    if (running) {
        Measure();
    }
    return elapsed;
}

} // namespace Dovra
