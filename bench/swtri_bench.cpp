// Speed of the software triangle rasterizer: every span-table entry, rotated sprites through the
// strip driver, many small triangles, and a game-like frame of 300 rotated sprites next to SDL2's
// software renderer drawing the same sprites and a memcpy of the frame as the ceiling.
//
//   build/bench/swtri_bench                     (all, ratios printed at the end)
//   build/bench/swtri_bench --benchmark_filter=Frame
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/MemoryImageTriangles.h"
#include "framework/swtri/TriangleRasterizer.h"
#include "framework/swtri/TriangleSpanTable.h"

using namespace Dovra;

namespace {

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;

// 256 × 256 texels: a quarter alpha 0, half alpha 128, a quarter opaque, so skip, blend and
// opaque paths all count.
const std::vector<uint32_t>& MixedTexture() {
    // Built by the first caller and then shared, so every table entry is measured on the same
    // texels.
    static const std::vector<uint32_t> texels = [] {
        std::vector<uint32_t> t(256 * 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // The pattern is made of 8 × 8 cells whose diagonal number modulo 4 picks the
                // alpha: 0 gives 0, 1 and 2 give 128, 3 gives 255. The texel (16, 8) is in cell
                // (2, 1), sum 3, so it is opaque.
                const uint32_t alpha =
                        (x / 8 + y / 8) % 4 == 0 ? 0 : ((x / 8 + y / 8) % 4 == 3 ? 255 : 128);
                t[size_t(y * 256 + x)] = (alpha << 24) | uint32_t(x << 16) | uint32_t(y << 8) |
                                         uint32_t((x ^ y) & 0xFF);
            }
        return t;
    }();
    return texels;
}

// A soft-edged disc: the shape of a typical game sprite.
std::vector<uint32_t> SpriteTexels(int size) {
    std::vector<uint32_t> t(size_t(size * size));
    // The centre lies between pixels for an even size: 31.5 for 64. Dividing by it below makes d
    // equal 1 at the middle of each side, so the corners are fully transparent.
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c) / c;
            // Alpha falls linearly from 255 at d = 0.8 to 0 at d = 1; d = 0.9 gives 127. The soft
            // rim makes sure that partly transparent pixels occur beside opaque and empty ones.
            const int alpha = d >= 1 ? 0 : (d > 0.8 ? int((1 - d) / 0.2 * 255) : 255);
            t[size_t(y * size + x)] = (uint32_t(alpha) << 24) | uint32_t((x * 4) & 0xFF) << 16 |
                                      uint32_t((y * 4) & 0xFF) << 8 | 0x80;
        }
    return t;
}

// Builds a span vertex in 16.16 fixed point from whole numbers: colour channels from 0 to 255, and
// texture coordinates in texels, not the 0 to 1 range used by the strip vertices. Coordinates must
// stay below 32768 to fit after the shift.
SpanVertex Record(int x, int y, uint32_t argb, int u, int v) {
    SpanVertex s;
    s.x = x << 16;
    s.y = y << 16;
    s.a = int32_t(argb >> 24) << 16;
    s.r = int32_t((argb >> 16) & 0xFF) << 16;
    s.g = int32_t((argb >> 8) & 0xFF) << 16;
    s.b = int32_t(argb & 0xFF) << 16;
    s.u = u << 16;
    s.v = v << 16;
    return s;
}

// One table entry: two triangles covering 512 × 512 inside an 800 × 600 destination.
void BM_SpanEntry(benchmark::State& state) {
    const int index = int(state.range(0));
    // Table entries below 64 are given a 32-bit destination, the rest a 16-bit one. The buffer is
    // allocated for 32 bits in both cases, so a 16-bit entry uses only half of it.
    const bool wide = index < 64;
    std::vector<uint32_t> destination(size_t(kFrameWidth * kFrameHeight), 0x80404040);
    // The pitch is in bytes: 3200 for 32-bit pixels, 1600 for 16-bit ones.
    const int pitch = kFrameWidth * (wide ? 4 : 2);
    const std::vector<uint32_t>& texels = MixedTexture();
    const SpanTexture texture{texels.data(), 256, 256 * 256};
    const SpanColor color{128, 200, 180, 160};
    const int o = 40;
    // The two triangles share the diagonal from (552, 40) to (40, 552), with equal colours and
    // texture coordinates at its ends, so together they form one square. The 256 texels spread
    // over 512 pixels, which is half a texel per pixel.
    const SpanVertex first[3] = {Record(o, o, 0xFFFF8040, 0, 0),
                                 Record(o + 512, o, 0xC040FF80, 256, 0),
                                 Record(o, o + 512, 0x808040FF, 0, 256)};
    const SpanVertex second[3] = {Record(o + 512, o, 0xC040FF80, 256, 0),
                                  Record(o + 512, o + 512, 0xFFFFFFFF, 256, 256),
                                  Record(o, o + 512, 0x808040FF, 0, 256)};
    const TriangleSpanFunction span = GetTriangleSpanFunction(index);
    for (auto _ : state) {
        // The destination is not reset between iterations, so entries that blend work on the
        // output of the previous pass.
        span(first, destination.data(), pitch, texture, color);
        span(second, destination.data(), pitch, texture, color);
        benchmark::ClobberMemory();
    }
    // Each iteration counts the full square, 0.262144 million pixels, including those that
    // transparent texels leave untouched. kIsRate divides the total by the elapsed time.
    state.counters["Mpix/s"] = benchmark::Counter(512.0 * 512.0 / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
// DenseRange includes its upper end, hence the - 1.
BENCHMARK(BM_SpanEntry)->DenseRange(0, kTriangleSpanTableSize - 1)->Unit(benchmark::kMicrosecond);

// Corners of a w × h sprite turned by `degrees` about its centre and scaled, as a 4-vertex strip.
void SpriteStrip(TriangleVertex* out, float cx, float cy, float w, float h, float degrees,
                 float scale) {
    const float s = std::sin(degrees * 3.1415927f / 180), c = std::cos(degrees * 3.1415927f / 180);
    // Strip order is top left, top right, bottom left, bottom right, so the two triangles meet
    // along the diagonal between the second and third corners.
    const float corners[4][2] = {
            {-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0] * scale, y = corners[i][1] * scale;
        // Scaling comes first, then the turn about the origin, then the move to the centre. With y
        // pointing down a positive angle turns clockwise, as SDL_RenderCopyEx does. The bits of i
        // give the texture corner: i = 2 yields u = 0, v = 1.
        out[i] = {cx + c * x - s * y - 0.5f, cy + s * x + c * y - 0.5f, float(i & 1), float(i >> 1),
                  0xFFFFFFFF};
    }
}

// A 128 × 128 sprite turned by 30° and scaled 1.5 through the whole driver.
void BM_RotatedSprite(benchmark::State& state) {
    // The three arguments arrive in the order of ArgsProduct below: bilinear, alpha, format.
    const bool bilinear = state.range(0) != 0;
    const bool globalAlpha = state.range(1) != 0;
    const int format = int(state.range(2));
    const bool wide = format == kPixelFormat8888;
    MemoryImage sprite;
    const std::vector<uint32_t> texels = SpriteTexels(128);
    sprite.SetPixels(texels.data(), 128, 128, true);
    std::vector<uint32_t> destination(size_t(kFrameWidth * kFrameHeight), 0xFF204060);
    TriangleVertex strip[4];
    SpriteStrip(strip, 400, 300, 128, 128, 30, 1.5f);
    // An alpha of 160 makes the whole sprite translucent, while white leaves the texel colours as
    // they are.
    const RgbaColor color = globalAlpha ? RgbaColor(255, 255, 255, 160) : RgbaColor::White;
    for (auto _ : state) {
        RasterizeTriangleStrip(strip, 4, &sprite, color, 0,
                               IntRect(0, 0, kFrameWidth, kFrameHeight), destination.data(),
                               kFrameWidth * (wide ? 4 : 2), format, bilinear, false);
        benchmark::ClobberMemory();
    }
    // 128 scaled by 1.5 is 192, and turning does not change the area. The whole square is counted,
    // transparent corners included.
    state.counters["Mpix/s"] = benchmark::Counter(192.0 * 192.0 / 1e6 * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
// Two filters, two alpha settings and two formats give eight runs.
BENCHMARK(BM_RotatedSprite)
        ->ArgsProduct({{0, 1}, {0, 1}, {kPixelFormat8888, kPixelFormat565}})
        ->ArgNames({"bilinear", "alpha", "format"})
        ->Unit(benchmark::kMicrosecond);

// 10,000 triangles of about 20 pixels each: set-up bound.
void BM_SmallTriangles(benchmark::State& state) {
    std::vector<uint32_t> destination(size_t(kFrameWidth * kFrameHeight), 0);
    // A fixed seed gives the same triangles in every run, so results can be compared.
    std::mt19937 rng(3);
    std::vector<TriangleVertex> triangles;
    for (int i = 0; i < 10000; ++i) {
        // The limits keep each triangle inside the frame, since the largest corners are 789 + 6.3
        // and 589 + 6.6; no clipping enters the measurement. The area is (6.3 * 6.6 - 0.7 * 1.1) /
        // 2, about 20.4 pixels.
        const float x = float(rng() % 790), y = float(rng() % 590);
        const uint32_t c = rng() | 0xFF000000;
        triangles.push_back({x, y, 0, 0, c});
        triangles.push_back({x + 6.3f, y + 0.7f, 0, 0, c});
        triangles.push_back({x + 1.1f, y + 6.6f, 0, 0, c});
    }
    for (auto _ : state) {
        // Each triangle is its own strip of three vertices, so the cost of one driver call is paid
        // 10,000 times per iteration. There is no image, so the texture coordinates stay 0.
        for (size_t i = 0; i < triangles.size(); i += 3)
            RasterizeTriangleStrip(&triangles[i], 3, nullptr, RgbaColor::White, 0,
                                   IntRect(0, 0, kFrameWidth, kFrameHeight), destination.data(),
                                   kFrameWidth * 4, kPixelFormat8888, false, true);
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] =
            benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMillisecond);

struct SpritePlacement {
    float x, y, degrees;
};

// Both renderers draw this one list, which is what makes their frame times comparable. Centres
// fall anywhere in the frame, so sprites near a border are partly clipped.
const std::vector<SpritePlacement>& FrameSprites() {
    static const std::vector<SpritePlacement> sprites = [] {
        std::mt19937 rng(11);
        std::vector<SpritePlacement> s;
        for (int i = 0; i < 300; ++i)
            s.push_back(
                    {float(rng() % kFrameWidth), float(rng() % kFrameHeight), float(rng() % 360)});
        return s;
    }();
    return sprites;
}

// An 800 × 600 ARGB frame of 300 rotated 64 × 64 sprites.
void BM_Frame_Rasterizer(benchmark::State& state) {
    const bool bilinear = state.range(0) != 0;
    MemoryImage sprite;
    const std::vector<uint32_t> texels = SpriteTexels(64);
    sprite.SetPixels(texels.data(), 64, 64, true);
    std::vector<uint32_t> frame(size_t(kFrameWidth * kFrameHeight), 0xFF204060);
    for (auto _ : state) {
        // The strip is computed again for each sprite, so the corner arithmetic is part of the
        // frame time. The frame is not cleared between iterations, and the SDL2 version likewise
        // clears only once.
        for (const SpritePlacement& p : FrameSprites()) {
            TriangleVertex strip[4];
            SpriteStrip(strip, p.x, p.y, 64, 64, p.degrees, 1.0f);
            RasterizeTriangleStrip(strip, 4, &sprite, RgbaColor::White, 0,
                                   IntRect(0, 0, kFrameWidth, kFrameHeight), frame.data(),
                                   kFrameWidth * 4, kPixelFormat8888, bilinear, false);
        }
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame_Rasterizer)->Arg(0)->Arg(1)->ArgName("bilinear")->Unit(benchmark::kMillisecond);

// The same frame through SDL2's software renderer on an SDL surface.
void BM_Frame_SDL2Software(benchmark::State& state) {
    const bool linear = state.range(0) != 0;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32,
                                                         SDL_PIXELFORMAT_ARGB8888);
    // A software renderer draws straight into the surface and needs no window. A null target ends
    // up in the same error branch as a failed renderer.
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!renderer) {
        state.SkipWithError("SDL2 software renderer unavailable");
        if (target) SDL_FreeSurface(target);
        return;
    }
    std::vector<uint32_t> texels = SpriteTexels(64);
    // This surface uses the memory of texels without copying it, so the vector must outlive the
    // surface.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(texels.data(), 64, 64, 32, 64 * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
    // SDL2 reads this hint when a texture is created, so it has to be set before the next call.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "1" : "0");
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0x20, 0x40, 0x60, 0xFF);
    SDL_RenderClear(renderer);
    for (auto _ : state) {
        for (const SpritePlacement& p : FrameSprites()) {
            // SDL takes the top left corner, so half the sprite size is subtracted; the null
            // centre passed below makes it turn about the middle. The positions are whole numbers,
            // so the casts lose nothing.
            const SDL_Rect dest{int(p.x) - 32, int(p.y) - 32, 64, 64};
            SDL_RenderCopyEx(renderer, texture, nullptr, &dest, p.degrees, nullptr, SDL_FLIP_NONE);
        }
        // SDL may queue draw commands; the flush makes the drawing happen inside the iteration
        // that is being timed.
        SDL_RenderFlush(renderer);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The texture belongs to the renderer and the renderer draws into the target, so they are
    // released in that order, with the target last.
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(image);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_Frame_SDL2Software)->Arg(0)->Arg(1)->ArgName("linear")->Unit(benchmark::kMillisecond);

// The bandwidth ceiling: copying the whole frame once.
void BM_Frame_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kFrameWidth * kFrameHeight), 1), to(from.size());
    for (auto _ : state) {
        // One copy moves 800 * 600 * 4 = 1,920,000 bytes.
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
            benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame_Memcpy)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        // The name includes the arguments, as in BM_Frame_Rasterizer/bilinear:0, and must match
        // the strings in main. The accumulated time is in seconds whatever unit the table shows.
        // Failed runs are left out, and a later run of the same name replaces an earlier one.
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
        // The base class still has to print the normal table.
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const RatioReporter& r, const char* label, const std::string& ours,
                const std::string& theirs) {
    // Prints theirs divided by ours, so 2 ms against 6 ms shows 3.00. If either run is missing,
    // for example through a filter, the line is skipped.
    const auto a = r.seconds.find(ours), b = r.seconds.find(theirs);
    if (a == r.seconds.end() || b == r.seconds.end()) return;
    std::printf("%-62s %8.2f\n", label, b->second / a->second);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time per frame, so that a busy machine distorts the comparison less.
    std::printf("\nSpeed-up of the rasterizer (SDL2 time / rasterizer time; above 1 is faster):\n");
    PrintRatio(reporter, "frame of 300 sprites, nearest vs SDL2 software nearest",
               "BM_Frame_Rasterizer/bilinear:0", "BM_Frame_SDL2Software/linear:0");
    PrintRatio(reporter, "frame of 300 sprites, bilinear vs SDL2 software linear",
               "BM_Frame_Rasterizer/bilinear:1", "BM_Frame_SDL2Software/linear:1");
    std::printf("Against the ceiling (rasterizer frame time / time of one memcpy of the frame):\n");
    // The memcpy takes the place of ours here, so the quotient is the rasterizer's time over the
    // copy's time: 4 ms against 0.2 ms prints 20.00, and lower is better.
    PrintRatio(reporter, "frame, nearest", "BM_Frame_Memcpy", "BM_Frame_Rasterizer/bilinear:0");
    PrintRatio(reporter, "frame, bilinear", "BM_Frame_Memcpy", "BM_Frame_Rasterizer/bilinear:1");
    PrintRatio(reporter, "SDL2 software frame, nearest", "BM_Frame_Memcpy",
               "BM_Frame_SDL2Software/linear:0");
    benchmark::Shutdown();
    return 0;
}
