#pragma once
// The baseline the scene benchmarks set their frames beside: one memcpy of the 800 x 600 screen.
// A program registers it with `using bench::BM_ScreenMemcpy; BENCHMARK(BM_ScreenMemcpy)`.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

inline void BM_ScreenMemcpy(benchmark::State& state) {
    std::vector<uint32_t> from(800 * 600, 0xFF102030u);
    std::vector<uint32_t> to(800 * 600);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
}

} // namespace bench
