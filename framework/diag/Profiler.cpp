#include "framework/diag/Profiler.h"

#include <cstdio>

namespace Dovra {

Profiler TheProfiler;

void Profiler::Start() {
    running = true;
    watch.Restart();
}

void Profiler::Stop() {
    watch.Stop();
    running = false;
}

std::string Profiler::Report() const {
    char line[64];
    std::snprintf(line, sizeof line, "Total: %.1f ms\r\n", watch.ElapsedMs());
    return line;
}

} // namespace Dovra
