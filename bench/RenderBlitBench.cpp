// Software blits of an 800 x 600 frame, against memcpy of the same bytes as the ceiling.
// Prints Mpixels/s for each and its time as a multiple of memcpy's.
#include <benchmark/benchmark.h>

#include "bench/BlitSource.h"
#include "bench/RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/render/MemoryImage.h"

using namespace Dovra;

namespace {

constexpr int kW = bench::kFrameWidth;
constexpr int kH = bench::kFrameHeight;
constexpr int64_t kPixels = bench::kFramePixels;
using bench::MakeSource;

struct Fixture {
    MemoryImage opaque, alpha, half, screen;
    Fixture() {
        MakeSource(opaque, kW, kH, 0);
        MakeSource(alpha, kW, kH, 1);
        MakeSource(half, kW / 2, kH / 2, 1);
        MakeSource(screen, kW, kH, 0);
        screen.ForceTransparencyFlags(false, false); // the screen: opaque
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void SetRate(benchmark::State& state) {
    state.counters["Mpix/s"] = benchmark::Counter(
            double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kPixels), 1), b(size_t(kPixels), 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), size_t(kPixels) * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void Blit(benchmark::State& state, MemoryImage& src, const RgbaColor& color, DrawMode mode) {
    MemoryImage& dst = F().screen;
    for (auto _ : state) {
        dst.DrawImage(&src, 0, 0, IntRect(0, 0, kW, kH), color, mode);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void BM_BlitOpaque(benchmark::State& s) { Blit(s, F().opaque, RgbaColor::White, DrawMode::Normal); }
void BM_BlitAlpha(benchmark::State& s) { Blit(s, F().alpha, RgbaColor::White, DrawMode::Normal); }
void BM_BlitAdditive(benchmark::State& s) {
    Blit(s, F().alpha, RgbaColor::White, DrawMode::Additive);
}
void BM_BlitTinted(benchmark::State& s) {
    Blit(s, F().alpha, RgbaColor(255, 128, 64, 200), DrawMode::Normal);
}

void Stretch(benchmark::State& state, bool nearest) {
    MemoryImage& dst = F().screen;
    const IntRect clip(0, 0, kW, kH);
    for (auto _ : state) {
        dst.DrawImageScaled(&F().half, clip, IntRect(0, 0, kW / 2, kH / 2), clip, RgbaColor::White,
                            DrawMode::Normal, nearest);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void BM_StretchNearest(benchmark::State& s) { Stretch(s, true); }
void BM_StretchFiltered(benchmark::State& s) { Stretch(s, false); }

void BM_Rotated(benchmark::State& state) {
    MemoryImage& dst = F().screen;
    const IntRect clip(0, 0, kW, kH);
    for (auto _ : state) {
        dst.DrawImageRotated(&F().alpha, 0, 0, IntRect(0, 0, kW, kH), clip, RgbaColor::White,
                             DrawMode::Normal, 0.3, kW / 2.0f, kH / 2.0f);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitAdditive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitTinted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchFiltered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotated)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ceiling = reporter.seconds.find("BM_Memcpy");
    if (ceiling == reporter.seconds.end()) return 0;
    const double cpuCeiling = reporter.cpuSeconds["BM_Memcpy"];
    std::printf("\n%-22s %12s %14s %14s\n", "800x600 frame", "Mpixels/s", "time/memcpy",
                "cpu/memcpy");
    for (const std::string& name : reporter.order) {
        const double t = reporter.seconds[name];
        std::printf("%-22s %12.1f %13.2fx %13.2fx\n", name.c_str(), double(kPixels) / t / 1e6,
                    t / ceiling->second, reporter.cpuSeconds[name] / cpuCeiling);
    }
    std::printf("aims: opaque 1.5x, alpha-blended 3x, additive and tinted 5x, nearest stretch 6x, "
                "filtered stretch and rotated 20x\n");
    benchmark::Shutdown();
    return 0;
}
