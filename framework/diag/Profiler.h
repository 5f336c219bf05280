#pragma once
// The profiler that F2 starts and stops. This build measures only the whole run between the two
// presses; named counters come with the developer tools.

#include <string>

#include "framework/diag/Stopwatch.h"

namespace Dovra {

class Profiler {
public:
    void Start();
    void Stop();
    bool IsRunning() const { return running; }
    std::string Report() const;

private:
    bool running = false;
    Stopwatch watch;
};

extern Profiler TheProfiler;

} // namespace Dovra
