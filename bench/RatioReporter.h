#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so that a program can
// print its ratios (to memcpy, to another library) once the run is over.

#include <benchmark/benchmark.h>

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
            if (!seconds.count(name)) order.push_back(name);
            seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            cpuSeconds[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }
};

} // namespace bench
