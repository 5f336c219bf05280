#include "framework/diag/Stopwatch.h"

#include "platform/win32/Time.h"

namespace Dovra {

Stopwatch FrameStopwatch;

namespace {

int64_t Count() {
    win32::LARGE_INTEGER value = 0;
    win32::QueryPerformanceCounter(&value);
    return value;
}

double CountsToMs(int64_t counts) {
    win32::LARGE_INTEGER frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    return frequency > 0 ? static_cast<double>(counts) * 1000.0 / static_cast<double>(frequency)
                         : 0.0;
}

} // namespace

void Stopwatch::Start() {
    if (!running) {
        running = true;
        startCount = Count();
    }
}

void Stopwatch::Stop() {
    if (running) {
        elapsedMs += CountsToMs(Count() - startCount);
        running = false;
    }
}

void Stopwatch::Restart() {
    elapsedMs = 0.0;
    running = true;
    startCount = Count();
}

double Stopwatch::ElapsedMs() const {
    return elapsedMs + (running ? CountsToMs(Count() - startCount) : 0.0);
}

} // namespace Dovra
