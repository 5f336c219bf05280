// Blits of an 800 x 600 frame into 5-6-5 and X8R8G8B8 surfaces (the surface paths of the
// surface-backed image), with memcpy of a 32-bit frame as the ceiling in the same run.
// Prints Mpixels/s for each and its time as a multiple of memcpy's.
#include <benchmark/benchmark.h>

#include "bench/BlitSource.h"
#include "bench/RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/host/HeadlessHost.h"

using namespace Dovra;
using namespace ddraw;

namespace {

// Both the rate counters and the final table divide this one pixel count by time, so the figures
// compare across families. Each benchmark fetches a prepared display for its pixel format, repeats
// one full-frame blit in the timed loop and leaves its times in the reporter. Once all have run,
// main divides them by the memcpy time of the same run.
constexpr int kW = bench::kFrameWidth;
constexpr int kH = bench::kFrameHeight;
constexpr int64_t kPixels = bench::kFramePixels;
using bench::MakeSource;

// Counts the zero bits below the mask's lowest set bit, which is the channel's shift: 0x07E0 gives
// 5. The test for a nonzero mask ends the loop for an empty one, which gives 0.
uint32_t LowBit(uint32_t m) {
    uint32_t s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Shifts the mask down to bit 0 and counts the unbroken run of ones from there: 0x07E0 becomes
// 0x3F and gives 6. A mask with a gap would be counted only up to the gap.
uint32_t Bits(uint32_t m) {
    m >>= LowBit(m);
    uint32_t n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}
// Builds a saturation table indexed by the sum of two channel values, which can reach twice the
// maximum. For 5 bits, top is 31 and the table has 63 entries: index 20 gives 20, index 40 gives
// 31.
std::vector<int> Clamp(uint32_t bits) {
    const int top = (1 << bits) - 1;
    std::vector<int> t(size_t(2 * top + 1));
    for (int i = 0; i <= 2 * top; ++i) t[size_t(i)] = i < top ? i : top;
    return t;
}

// A display of one pixel layout with a frame-sized surface image and its sources.
struct World {
    // Declared first because the images are constructed with its address; it is therefore also
    // destroyed last.
    DovraAppBase app;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<DDImage> screen;
    MemoryImage opaque, alpha, half;

    explicit World(const DDPIXELFORMAT& f) : opaque(&app), alpha(&app), half(&app) {
        display = std::make_unique<DDInterface>(&app);
        void* dd = nullptr;
        DirectDrawCreateEx(nullptr, &dd, IID_IDirectDraw7, nullptr);
        display->directDraw7 = ComPtr<IDirectDraw7>::Adopt(static_cast<DirectDraw*>(dd));
        // The display's format fields are filled by hand from the pixel format, so one process can
        // hold a 5-6-5 and a 32-bit display whatever the desktop's depth.
        display->is3D = false;
        display->bitsPerPixel = f.dwRGBBitCount;
        display->redMask = f.dwRBitMask;
        display->greenMask = f.dwGBitMask;
        display->blueMask = f.dwBBitMask;
        display->redShift = LowBit(f.dwRBitMask);
        display->greenShift = LowBit(f.dwGBitMask);
        display->blueShift = LowBit(f.dwBBitMask);
        display->redBits = Bits(f.dwRBitMask);
        display->greenBits = Bits(f.dwGBitMask);
        display->blueBits = Bits(f.dwBBitMask);
        display->redClamp = Clamp(display->redBits);
        display->greenClamp = Clamp(display->greenBits);
        display->blueClamp = Clamp(display->blueBits);
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = kW;
        d.dwHeight = kH;
        d.ddpfPixelFormat = f;
        d.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* s = nullptr;
        display->directDraw7->CreateSurface(&d, &s, nullptr);
        screen = std::make_unique<DDImage>(display.get());
        screen->AdoptSurface(s);
        // Gives up the local reference from CreateSurface; from here the surface lives by what the
        // image holds.
        if (s) s->Release();
        MakeSource(opaque, kW, kH, 0);
        MakeSource(alpha, kW, kH, 1);
        // A quarter of the frame's pixels, 400 x 300, so the stretch families enlarge it twofold
        // each way.
        MakeSource(half, kW / 2, kH / 2, 1);
    }
    ~World() {
        // The image was made with a raw pointer to the display, so it has to go first.
        screen.reset();
        display.reset();
    }
};

World& W(int which) {
    // The static initializer sets up the headless desktop once, before either display below is
    // built.
    static bool hostReady = [] {
        host::Headless()->Reset();
        host::DesktopMode mode;
        mode.width = 1024;
        mode.height = 768;
        mode.bitsPerPixel = 32;
        mode.refreshRate = 60;
        host::Headless()->SetDesktop(mode, false);
        return true;
    }();
    (void)hostReady;
    // The first call builds both displays, whichever format it asks for, and they last until the
    // program exits.
    static World w565(PixelFormatRGB565());
    static World w888(PixelFormatXRGB8888());
    return which == 565 ? w565 : w888;
}

void SetRate(benchmark::State& state) {
    // kIsRate divides the total by the elapsed seconds: 1000 iterations make 480 million pixels,
    // which over half a second is 960 Mpix/s.
    state.counters["Mpix/s"] = benchmark::Counter(
            double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kPixels), 1), b(size_t(kPixels), 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), size_t(kPixels) * 4);
        // Together with the clobber below, this keeps the optimizer from dropping a copy whose
        // result is never read.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

enum Family { Opaque, Alpha, Additive, Tinted, StretchNearest, StretchFiltered, Rotated };

void Run(benchmark::State& state, int format, Family family) {
    // Fetched ahead of the timed loop, so building the displays and source pictures is not
    // measured.
    World& w = W(format);
    DDImage& dst = *w.screen;
    const IntRect frame(0, 0, kW, kH);
    for (auto _ : state) {
        // Chosen once per frame, a cost that vanishes beside 480,000 pixels. Nothing clears the
        // target between iterations, so blending works on what earlier blits left.
        switch (family) {
        case Opaque:
            dst.DrawImage(&w.opaque, 0, 0, frame, RgbaColor::White, DrawMode::Normal);
            break;
        case Alpha:
            dst.DrawImage(&w.alpha, 0, 0, frame, RgbaColor::White, DrawMode::Normal);
            break;
        case Additive:
            dst.DrawImage(&w.alpha, 0, 0, frame, RgbaColor::White, DrawMode::Additive);
            break;
        case Tinted:
            dst.DrawImage(&w.alpha, 0, 0, frame, RgbaColor(255, 128, 64, 200), DrawMode::Normal);
            break;
        case StretchNearest:
        case StretchFiltered:
            // Both stretch families share this call; the last argument alone selects nearest
            // sampling or filtering.
            dst.DrawImageScaled(&w.half, frame, IntRect(0, 0, kW / 2, kH / 2), frame,
                                RgbaColor::White, DrawMode::Normal, family == StretchNearest);
            break;
        case Rotated:
            dst.DrawImageRotated(&w.alpha, 0, 0, frame, frame, RgbaColor::White, DrawMode::Normal,
                                 0.3, kW / 2.0f, kH / 2.0f);
            break;
        }
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// Pastes the family and format into the function's name, such as BM_Opaque_565, so the format must
// be a literal number and the family a bare enumerator.
#define SURFACE_BENCH(fmt, fam)                                                                    \
    void BM_##fam##_##fmt(benchmark::State& s) { Run(s, fmt == 565 ? 565 : 888, fam); }            \
    BENCHMARK(BM_##fam##_##fmt)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
SURFACE_BENCH(565, Opaque)
SURFACE_BENCH(565, Alpha)
SURFACE_BENCH(565, Additive)
SURFACE_BENCH(565, Tinted)
SURFACE_BENCH(565, StretchNearest)
SURFACE_BENCH(565, StretchFiltered)
SURFACE_BENCH(565, Rotated)
SURFACE_BENCH(888, Opaque)
SURFACE_BENCH(888, Alpha)
SURFACE_BENCH(888, Additive)
SURFACE_BENCH(888, Tinted)
SURFACE_BENCH(888, StretchNearest)
SURFACE_BENCH(888, StretchFiltered)
SURFACE_BENCH(888, Rotated)

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ceiling = reporter.seconds.find("BM_Memcpy");
    // Without a memcpy result, as when a command-line filter leaves it out, there is no ceiling to
    // divide by and the table is skipped.
    if (ceiling == reporter.seconds.end()) return 0;
    const double cpuCeiling = reporter.cpuSeconds["BM_Memcpy"];
    std::printf("\n%-26s %12s %14s %14s\n", "800x600 frame (888 = X888)", "Mpixels/s",
                "time/memcpy", "cpu/memcpy");
    for (const std::string& name : reporter.order) {
        // Seconds per iteration, so a 1 ms blit prints as 480 Mpixels/s.
        const double t = reporter.seconds[name];
        std::printf("%-26s %12.1f %13.2fx %13.2fx\n", name.c_str(), double(kPixels) / t / 1e6,
                    t / ceiling->second, reporter.cpuSeconds[name] / cpuCeiling);
    }
    std::printf("aims: opaque 1.5x, alpha-blended 3x, additive and tinted 5x, nearest stretch 6x, "
                "filtered stretch and rotated 20x\n");
    benchmark::Shutdown();
    return 0;
}
