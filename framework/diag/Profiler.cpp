/*
 * Measures how long named sections of code take. Start clears the counters, Begin and End only
 * append stamped samples, and Stop runs the samples through ProcessSample and converts ticks into
 * milliseconds with the CPU speed. ReportText prints what Stop has worked out, so it belongs after
 * it.
 */
#include "framework/diag/Profiler.h"

#include <x86intrin.h>

#include <chrono>
#include <cstdio>

#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"

namespace Dovra {

Profiler TheProfiler;

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// Letters A to Z are folded before comparing, so Draw and draw share one counter, listed under the
// spelling met first. When one name is the start of the other, the shorter sorts first.
bool Profiler::NameLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char x = Fold(a[i]);
        const char y = Fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

uint64_t Profiler::Stamp() { return __rdtsc(); }

void Profiler::Start(bool resetOnly) {
    counters.clear();
    sampleCount = 0;
    flushTicks = 0;
    if (!resetOnly) {
        running = true;
    }
    startStamp = Stamp();
}

void Profiler::Begin(const char* name) {
    if (!running) return;
    if (sampleCount == samples.size()) samples.resize(samples.empty() ? 1024 : samples.size() * 2);
    // Only the pointer to the name is stored, so the text must stay valid until the samples are
    // flushed.
    samples[sampleCount++] = ProfileSample{name, Stamp(), true};
}

void Profiler::End(const char* name) {
    if (!running) return;
    if (sampleCount == samples.size()) samples.resize(samples.empty() ? 1024 : samples.size() * 2);
    samples[sampleCount++] = ProfileSample{name, Stamp(), false};
}

void Profiler::ProcessSample(const ProfileSample& sample) {
    if (sample.begin) {
        // Begins at 100 and 150 with ends at 180 and 200 take depth through 1, 2, 1, 0: two calls,
        // but one interval of 200 - 100 = 100 ticks.
        ProfileCounter& c = counters[sample.name];
        ++c.calls;
        if (++c.depth == 1) c.startStamp = sample.stamp;
        return;
    }
    auto it = counters.find(sample.name);
    if (it == counters.end()) return;
    ProfileCounter& c = it->second;
    if (--c.depth == 0) {
        const uint64_t interval = sample.stamp - c.startStamp;
        c.totalTicks += interval;
        if (static_cast<double>(interval) > c.longest) c.longest = static_cast<double>(interval);
    }
}

void Profiler::FlushSamples() {
    const uint64_t begin = Stamp();
    for (size_t i = 0; i < sampleCount; ++i) ProcessSample(samples[i]);
    sampleCount = 0;
    flushTicks += Stamp() - begin;
}

void Profiler::Stop() {
    const uint64_t stamp = Stamp();
    FlushSamples();
    running = false;
    const double speed = static_cast<double>(CpuSpeed());
    totalTimeMs = static_cast<double>(stamp - flushTicks - startStamp) * 1000.0 / speed;
    for (auto& [name, c] : counters) {
        c.totalMs = static_cast<double>(c.totalTicks) * 1000.0 / speed;
        // longest holds ticks until here and milliseconds afterwards, so this conversion may run
        // only once after each Start.
        c.longest = c.longest * 1000.0 / speed;
    }
}

std::string Profiler::ReportText() const {
    char line[512];
    std::snprintf(line, sizeof line, "Total Time: %.2f\n", totalTimeMs);
    std::string text = line;
    for (const auto& [name, c] : counters) {
        // A section's time includes the sections inside it, so the shares can add up to more than
        // 100.
        const double share = totalTimeMs > 0.0 ? c.totalMs / totalTimeMs * 100.0 : 0.0;
        const double average = c.calls > 0 ? c.totalMs / c.calls : 0.0;
        std::snprintf(line, sizeof line,
                      "%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(),
                      c.calls, share, c.totalMs, average, c.longest);
        text += line;
    }
    return text;
}

uint64_t Profiler::CpuSpeed() {
    if (cpuSpeed == 0) {
        const uint64_t measured = MeasureCpuSpeed();
        // 0 marks a speed not measured yet; storing 1 avoids a new spin at every call and a
        // division by zero.
        cpuSpeed = measured == 0 ? 1 : measured;
    }
    return cpuSpeed;
}

uint64_t Profiler::MeasureCpuSpeed() {
    win32::HANDLE thread = win32::GetCurrentThread();
    const int priority = win32::GetThreadPriority(thread);
    win32::SetThreadPriority(thread, win32::THREAD_PRIORITY_HIGHEST);
    // The spin runs on the machine's own monotonic clock: the host's counter may be a virtual
    // clock that does not move while this thread spins.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point target = Clock::now() + std::chrono::milliseconds(10);
    const uint64_t first = Stamp();
    while (Clock::now() < target) {
    }
    const uint64_t last = Stamp();
    win32::SetThreadPriority(thread, priority);
    // 10 ms is a hundredth of a second: 30,000,000 ticks give 3,000,000,000 a second.
    return (last - first) * 100;
}

} // namespace Dovra
