#pragma once
// The profiler that F2 starts and stops: named sections queue a begin and an end sample stamped
// with the processor's time-stamp counter; Stop turns the samples into per-name counts, total and
// longest times, and ReportText prints them.
//
// Rules kept here:
// - Names compare without regard to case; nested begins of one name count as calls, but only the
//   outermost interval is timed. An end without a begin is ignored.
// - The time spent turning samples into counters is measured and left out of the total.
// - The CPU speed is measured once per process (a 10 ms spin); a result of 0 or less counts as 1.
// - A report with no time recorded shows 0 per cent instead of dividing by zero.
// - Main thread only; recording a sample is a stamp and an append.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Dovra {

struct ProfileSample {
    const char* name = nullptr;
    uint64_t stamp = 0;
    bool begin = false;
};

struct ProfileCounter {
    uint64_t startStamp = 0;
    uint64_t totalTicks = 0;
    double totalMs = 0.0;
    double longest = 0.0;
    int depth = 0;
    int calls = 0;
};

class Profiler {
public:
    bool IsRunning() const { return running; }
    void Start(bool resetOnly);
    void Stop();
    std::string ReportText() const;

    // Queue a sample while running (the sections a developer instruments).
    void Begin(const char* name);
    void End(const char* name);

    void FlushSamples();
    void ProcessSample(const ProfileSample& sample);
    uint64_t CpuSpeed();
    static uint64_t MeasureCpuSpeed();
    static uint64_t Stamp();

    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    bool running = false;
    std::vector<ProfileSample> samples;
    size_t sampleCount = 0;
    std::map<std::string, ProfileCounter, NameLess> counters;
    uint64_t startStamp = 0;
    uint64_t flushTicks = 0;
    double totalTimeMs = 0.0;
    uint64_t cpuSpeed = 0;
};

// The process's profiler.
extern Profiler TheProfiler;

// Times the enclosing block as one section while the profiler runs.
class ProfileZone {
public:
    explicit ProfileZone(const char* name) : name(name) { TheProfiler.Begin(name); }
    ~ProfileZone() { TheProfiler.End(name); }
    ProfileZone(const ProfileZone&) = delete;
    ProfileZone& operator=(const ProfileZone&) = delete;

private:
    const char* name;
};

} // namespace Dovra
