// Software blits of an 800 x 600 frame, against memcpy of the same bytes as the ceiling and
// beside pixman (the compositor library of the X server and of cairo) doing the same work on the
// same pictures: a copy (SRC), the alpha blend (OVER), the saturating add (ADD), the nearest and
// bilinear 2x enlargements, the bilinear draw at scale 1 (a scene's sprites) and the rotated
// bilinear draw. Prints Mpixels/s for each, its time as a multiple of memcpy's, and ours over
// pixman's for each pair.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "bench/BlitSource.h"
#include "bench/RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/render/MemoryImage.h"

using namespace Dovra;

namespace {

// Every benchmark here draws a whole frame into a screen that lasts for the run: F() holds the
// pictures for MemoryImage, and P() the same pictures converted for pixman. Blit and Stretch are
// the timed loops on our side and PixmanComposite is the one on the other, and all report the same
// pixel count, so their rates compare directly. The screens are not cleared between draws, so each
// draw lands on what the last one left. main sets each time beside BM_Memcpy and then divides ours
// by pixman's, pair by pair.
constexpr int kW = bench::kFrameWidth;
constexpr int kH = bench::kFrameHeight;
constexpr int64_t kPixels = bench::kFramePixels;
using bench::MakeSource;

struct Fixture {
    MemoryImage opaque, alpha, half, screen;
    Fixture() {
        MakeSource(opaque, kW, kH, 0);
        MakeSource(alpha, kW, kH, 1);
        // Kept apart from opaque, so that the plain copy and the blend are each measured on a
        // picture of their own.
        MakeSource(half, kW / 2, kH / 2, 1);
        MakeSource(screen, kW, kH, 0);
        screen.ForceTransparencyFlags(false, false); // the screen: opaque
    }
};

// Built on first use. The PixmanFixture constructor calls this, so these pictures are complete
// before they are converted.
Fixture& F() {
    static Fixture f;
    return f;
}

// The same pictures as pixman images: the sources premultiplied (pixman's form), the screen an
// opaque x8r8g8b8 frame.
struct PixmanFixture {
    // These vectors own the pixels that the pixman images merely point into, so they must not be
    // resized or freed while the images exist.
    std::vector<uint32_t> opaqueBits, alphaBits, halfBits, screenBits;
    pixman_image_t *opaque = nullptr, *alpha = nullptr, *half = nullptr, *screen = nullptr;

    static std::vector<uint32_t> Premultiplied(MemoryImage& im) {
        const uint32_t* p = im.GetPixels();
        std::vector<uint32_t> out(size_t(im.width) * size_t(im.height));
        for (size_t i = 0; i < out.size(); ++i) {
            const uint32_t a = p[i] >> 24;
            // Multiplies one channel by alpha, rounds to the nearest value and moves it back to
            // its place. A channel of 200 with alpha 128 gives (25600 + 127) / 255 = 100.
            auto ch = [&](int shift) { return ((p[i] >> shift & 255u) * a + 127) / 255 << shift; };
            out[i] = a << 24 | ch(16) | ch(8) | ch(0);
        }
        return out;
    }
    static pixman_image_t* Wrap(std::vector<uint32_t>& bits, int w, int h, pixman_format_code_t f) {
        // The last argument is the length of a row in bytes, four per pixel: 3200 for a width of
        // 800.
        return pixman_image_create_bits(f, w, h, bits.data(), w * 4);
    }

    PixmanFixture() {
        opaqueBits = Premultiplied(F().opaque);
        alphaBits = Premultiplied(F().alpha);
        halfBits = Premultiplied(F().half);
        screenBits = Premultiplied(F().screen);
        // The x8 format makes pixman ignore the top byte and treat the picture as opaque.
        opaque = Wrap(opaqueBits, kW, kH, PIXMAN_x8r8g8b8);
        alpha = Wrap(alphaBits, kW, kH, PIXMAN_a8r8g8b8);
        half = Wrap(halfBits, kW / 2, kH / 2, PIXMAN_a8r8g8b8);
        screen = Wrap(screenBits, kW, kH, PIXMAN_x8r8g8b8);
    }
    ~PixmanFixture() {
        // The images are released here, before the vectors beneath them, because members are
        // destroyed only after the destructor's body has run.
        for (pixman_image_t* im : {opaque, alpha, half, screen}) pixman_image_unref(im);
    }
};

PixmanFixture& P() {
    static PixmanFixture p;
    return p;
}

// The transform from the frame's pixels to the source's, and the filter (null: none).
void PixmanComposite(benchmark::State& state, pixman_op_t op, pixman_image_t* src,
                     const pixman_transform_t* transform, pixman_filter_t filter) {
    // Set once before the loop, so only the compositing itself is timed.
    pixman_image_set_transform(src, transform);
    pixman_image_set_filter(src, filter, nullptr, 0);
    for (auto _ : state) {
        // The null stands for no mask, and the zeros are the source, mask and destination origins.
        pixman_image_composite32(op, src, nullptr, P().screen, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    // Several benchmarks share the same source image, so transform and filter are put back;
    // otherwise the next one would inherit a rotation or the bilinear filter.
    pixman_image_set_transform(src, nullptr);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    state.counters["Mpix/s"] = benchmark::Counter(
            double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

pixman_transform_t Matrix(double a, double b, double c, double d, double e, double f) {
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(a);
    t.matrix[0][1] = pixman_double_to_fixed(b);
    t.matrix[0][2] = pixman_double_to_fixed(c);
    t.matrix[1][0] = pixman_double_to_fixed(d);
    t.matrix[1][1] = pixman_double_to_fixed(e);
    t.matrix[1][2] = pixman_double_to_fixed(f);
    return t;
}

void BM_PixmanOpaque(benchmark::State& s) {
    PixmanComposite(s, PIXMAN_OP_SRC, P().opaque, nullptr, PIXMAN_FILTER_NEAREST);
}
void BM_PixmanAlpha(benchmark::State& s) {
    PixmanComposite(s, PIXMAN_OP_OVER, P().alpha, nullptr, PIXMAN_FILTER_NEAREST);
}
void BM_PixmanAdditive(benchmark::State& s) {
    PixmanComposite(s, PIXMAN_OP_ADD, P().alpha, nullptr, PIXMAN_FILTER_NEAREST);
}
void PixmanStretch(benchmark::State& s, pixman_filter_t filter) {
    // The matrix leads from frame to source, so enlarging twice takes 0.5: frame column 600 reads
    // source column 300.
    const pixman_transform_t half = Matrix(0.5, 0, 0, 0, 0.5, 0);
    PixmanComposite(s, PIXMAN_OP_OVER, P().half, &half, filter);
}
void BM_PixmanStretchNearest(benchmark::State& s) { PixmanStretch(s, PIXMAN_FILTER_NEAREST); }
void BM_PixmanStretchFiltered(benchmark::State& s) { PixmanStretch(s, PIXMAN_FILTER_BILINEAR); }
// The identity with the bilinear filter: every sample lies on a pixel's centre.
void BM_PixmanFilteredAtScaleOne(benchmark::State& s) {
    const pixman_transform_t identity = Matrix(1, 0, 0, 0, 1, 0);
    PixmanComposite(s, PIXMAN_OP_OVER, P().alpha, &identity, PIXMAN_FILTER_BILINEAR);
}
// Turned by 0.3 radians about the frame's centre, as BM_Rotated: the frame's pixel p reads the
// source at the centre plus p's offset turned back.
void BM_PixmanRotated(benchmark::State& s) {
    const double c = std::cos(0.3), n = std::sin(0.3), cx = kW / 2.0, cy = kH / 2.0;
    // The third column keeps the centre fixed: for p = (cx, cy) the terms cancel and leave (cx,
    // cy). A pixel 100 to the right of it, (500, 300), reads the source near (495.5, 270.4).
    const pixman_transform_t turn = Matrix(c, n, cx - c * cx - n * cy, -n, c, cy + n * cx - c * cy);
    PixmanComposite(s, PIXMAN_OP_OVER, P().alpha, &turn, PIXMAN_FILTER_BILINEAR);
}

void SetRate(benchmark::State& state) {
    state.counters["Mpix/s"] = benchmark::Counter(
            double(kPixels) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    // Both buffers are filled before the loop, so the first touch of their memory is not timed.
    std::vector<uint32_t> a(size_t(kPixels), 1), b(size_t(kPixels), 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), size_t(kPixels) * 4);
        // Together with ClobberMemory this keeps the compiler from dropping a copy whose result
        // nobody reads.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// The common loop of the unscaled draws: the whole source at (0, 0) of the screen, with only
// picture, colour and mode varying.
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
// Differs from BM_BlitAlpha in the colour alone, so the gap between the two is the cost of
// tinting. It has no pixman partner in the list of pairs.
void BM_BlitTinted(benchmark::State& s) {
    Blit(s, F().alpha, RgbaColor(255, 128, 64, 200), DrawMode::Normal);
}

void Stretch(benchmark::State& state, bool nearest) {
    MemoryImage& dst = F().screen;
    const IntRect clip(0, 0, kW, kH);
    for (auto _ : state) {
        // The frame's rectangle serves as both the target and the clip, and the source rectangle
        // is half as wide and high, which makes the 2x enlargement.
        dst.DrawImageScaled(&F().half, clip, IntRect(0, 0, kW / 2, kH / 2), clip, RgbaColor::White,
                            DrawMode::Normal, nearest);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void BM_StretchNearest(benchmark::State& s) { Stretch(s, true); }
void BM_StretchFiltered(benchmark::State& s) { Stretch(s, false); }

// The filtered draw at scale 1 on whole pixels, as a scene draws its sprites.
void BM_FilteredAtScaleOne(benchmark::State& state) {
    MemoryImage& dst = F().screen;
    const IntRect clip(0, 0, kW, kH);
    for (auto _ : state) {
        // Target, source and clip are one rectangle, so nothing is scaled, yet the last argument
        // still asks for the filtered draw rather than the nearest one.
        dst.DrawImageScaled(&F().alpha, clip, clip, clip, RgbaColor::White, DrawMode::Normal,
                            false);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void BM_Rotated(benchmark::State& state) {
    MemoryImage& dst = F().screen;
    const IntRect clip(0, 0, kW, kH);
    for (auto _ : state) {
        // The angle and centre must stay equal to those in BM_PixmanRotated, or the pair in main
        // would compare different work.
        dst.DrawImageRotated(&F().alpha, 0, 0, IntRect(0, 0, kW, kH), clip, RgbaColor::White,
                             DrawMode::Normal, 0.3, kW / 2.0f, kH / 2.0f);
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

// Benchmarks run in the order they are registered, and reporter.order carries that order on into
// the printed table.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitAdditive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitTinted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchFiltered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilteredAtScaleOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rotated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanAdditive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanStretchNearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanStretchFiltered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanFilteredAtScaleOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixmanRotated)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ceiling = reporter.seconds.find("BM_Memcpy");
    // The whole table is relative to memcpy, so a filter that leaves it out ends the program
    // without one.
    if (ceiling == reporter.seconds.end()) return 0;
    const double cpuCeiling = reporter.cpuSeconds["BM_Memcpy"];
    std::printf("\n%-28s %12s %14s %14s\n", "800x600 frame", "Mpixels/s", "time/memcpy",
                "cpu/memcpy");
    for (const std::string& name : reporter.order) {
        // With memcpy at 100 microseconds, a draw of 250 shows 480,000 / 0.00025 / 1e6 = 1920
        // Mpixels/s and 2.50x.
        const double t = reporter.seconds[name];
        std::printf("%-28s %12.1f %13.2fx %13.2fx\n", name.c_str(), double(kPixels) / t / 1e6,
                    t / ceiling->second, reporter.cpuSeconds[name] / cpuCeiling);
    }
    std::printf("aims: opaque 1.5x, alpha-blended 3x, additive and tinted 5x, nearest stretch 6x, "
                "filtered stretch and rotated 20x\n");
    std::printf("\n%-28s %14s %14s\n", "ours / pixman", "time", "cpu");
    // These strings are looked up among the reported names, so renaming a benchmark function means
    // changing its entry here too.
    const std::pair<const char*, const char*> pairs[] = {
            {"BM_BlitOpaque", "BM_PixmanOpaque"},
            {"BM_BlitAlpha", "BM_PixmanAlpha"},
            {"BM_BlitAdditive", "BM_PixmanAdditive"},
            {"BM_StretchNearest", "BM_PixmanStretchNearest"},
            {"BM_StretchFiltered", "BM_PixmanStretchFiltered"},
            {"BM_FilteredAtScaleOne", "BM_PixmanFilteredAtScaleOne"},
            {"BM_Rotated", "BM_PixmanRotated"}};
    for (const auto& [ours, theirs] : pairs) {
        // Skips a pair unless both halves ran; the [] lookups below would otherwise insert a zero
        // and divide by it.
        if (!reporter.seconds.count(ours) || !reporter.seconds.count(theirs)) continue;
        // Adding 3 to the pointer drops the "BM_" prefix from the printed name.
        std::printf("%-28s %13.2fx %13.2fx\n", ours + 3,
                    reporter.seconds[ours] / reporter.seconds[theirs],
                    reporter.cpuSeconds[ours] / reporter.cpuSeconds[theirs]);
    }
    std::printf("aim: additive no slower than pixman's ADD (1.00x or less)\n");
    benchmark::Shutdown();
    return 0;
}
