#pragma once
// Elapsed wall time in milliseconds on the performance counter.

#include <cstdint>

namespace Dovra {

class Stopwatch {
public:
    void Start();
    // Brings elapsed up to now and returns it in whole milliseconds.
    int64_t Measure();
    // When running: a last measurement, then stopped. A stopped stopwatch keeps its time.
    void Stop();
    bool IsRunning() const { return running; }
    // Measures when running; the time of the last measurement otherwise.
    double ElapsedMs();

private:
    int64_t startCount = 0;
    double elapsed = 0.0;
    bool running = false;
};

// The stopwatch of the frame-rate overlay and the developer keys.
extern Stopwatch OverlayStopwatch;

} // namespace Dovra
