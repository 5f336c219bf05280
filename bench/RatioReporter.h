#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so that a program can
// print its ratios (to memcpy, to another library) once the run is over. With repetitions each
// benchmark's fastest repetition is kept.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::vector<std::string> order;           // names in the order first reported
    std::map<std::string, double> seconds;    // wall-clock seconds per iteration
    std::map<std::string, double> cpuSeconds; // processor seconds per iteration: on a busy
                                              // machine the steadier figure of the two

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                continue;
            const std::string name = run.benchmark_name();
            const double wall = run.real_accumulated_time / static_cast<double>(run.iterations);
            const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            if (!seconds.count(name)) {
                order.push_back(name);
                seconds[name] = wall;
                cpuSeconds[name] = cpu;
            }
            // With --benchmark_repetitions the fastest repetition counts: the others lost time
            // to the rest of the machine.
            seconds[name] = std::min(seconds[name], wall);
            cpuSeconds[name] = std::min(cpuSeconds[name], cpu);
        }
    }
};

} // namespace bench
