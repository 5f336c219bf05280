#pragma once
// A high-resolution timer over the performance counter.

#include <cstdint>

namespace Dovra {

class Stopwatch {
public:
    void Start();
    void Stop();
    void Restart();
    bool IsRunning() const { return running; }
    // Milliseconds measured so far (including a running stretch).
    double ElapsedMs() const;

private:
    bool running = false;
    int64_t startCount = 0;
    double elapsedMs = 0.0;
};

// The timer of the frame-rate overlay, the developer keys and the image dump.
extern Stopwatch FrameStopwatch;

} // namespace Dovra
