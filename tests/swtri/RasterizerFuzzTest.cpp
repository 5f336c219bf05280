// Thousands of seeded random strips, slivers and absurd coordinates in every format and case: the
// rasterizer must write nothing outside the clip rectangle (canaries around and inside the buffer)
// and, under the sanitizers, do nothing undefined. The packed stores are checked against the
// plain per-channel arithmetic at the same time.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/MemoryImageTriangles.h"
#include "framework/swtri/SpanPixelOps.h"
#include "framework/swtri/TriangleRasterizer.h"

using namespace Dovra;

namespace {

// Two draws in sixteen leave the usual range: one takes a listed special value, one a whole number
// from -100000 to 99999. The rest spread over three times the extent, so for 40 they run from -40
// to 80 and about a third of them land on the canvas.
float RandomCoordinate(std::mt19937& rng, int extent) {
    const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             1e30f,
                             -1e30f,
                             3e9f,
                             -3e9f,
                             40000.0f,
                             -40000.0f,
                             0.0f};
    switch (rng() % 16) {
    case 0:
        return special[rng() % 10];
    case 1:
        // The cast to int comes before the subtraction; in unsigned arithmetic the negative half
        // would wrap to huge values.
        return float(int(rng() % 200000) - 100000);
    default:
        return std::uniform_real_distribution<float>(-extent, 2.0f * extent)(rng);
    }
}

// Pixel must have the size the format stores, since the pitch is computed from it. A stray write
// shows as a pixel outside the clip that no longer equals the round's canary, and the failure
// message names the round.
template <class Pixel>
void FuzzFormat(int format, uint32_t seed) {
    std::mt19937 rng(seed);
    const int width = 40, height = 30, frame = 6;
    // Counted in pixels: 40 plus a frame of 6 on both sides gives 52.
    const int stride = width + 2 * frame;
    std::vector<Pixel> buffer(size_t(stride) * (height + 2 * frame));
    MemoryImage texture;
    int drawn = 0;
    for (int round = 0; round < 1500; ++round) {
        const Pixel canary = Pixel(rng());
        std::fill(buffer.begin(), buffer.end(), canary);
        const int cx = int(rng() % width), cy = int(rng() % height);
        // The clip never leaves the canvas but may be empty: with cx = 30 its width is 0 to 10.
        // Half the rounds replace it with a 36 x 26 one, so that large areas get drawn too.
        IntRect clip(cx, cy, int(rng() % (width - cx + 1)), int(rng() % (height - cy + 1)));
        if (rng() % 2) clip = IntRect(int(rng() % 4), int(rng() % 4), width - 4, height - 4);

        const int tw = 1 + int(rng() % 17), th = 1 + int(rng() % 9);
        std::vector<uint32_t> texels(size_t(tw * th));
        for (uint32_t& t : texels) t = rng() | (rng() % 3 == 0 ? 0xFF000000u : 0);
        texture.SetPixels(texels.data(), tw, th, true);

        // One round in eight passes 0 to 2 vertices, too few for a triangle; the others pass 3 to
        // 7.
        const int count = rng() % 8 == 0 ? int(rng() % 3) : 3 + int(rng() % 5);
        // The spare vertex keeps data() pointing at a real element when count is 0.
        std::vector<TriangleVertex> strip(size_t(count) + 1);
        for (TriangleVertex& v : strip) {
            v.x = RandomCoordinate(rng, width);
            v.y = RandomCoordinate(rng, height);
            // Texture coordinates reach half a texture beyond each edge of 0..1.
            v.u = std::uniform_real_distribution<float>(-0.5f, 1.5f)(rng);
            v.v = std::uniform_real_distribution<float>(-0.5f, 1.5f)(rng);
            v.color = rng();
        }
        if (count >= 3 && rng() % 4 == 0) {
            // A sliver: the third vertex a hair off the line through the first two.
            strip[2].x = strip[0].x + (strip[1].x - strip[0].x) * 0.5f;
            // An offset of 0 leaves the three in line up to float rounding. At coordinates in the
            // thousands the other offsets round away as well.
            strip[2].y = strip[0].y + (strip[1].y - strip[0].y) * 0.5f + float(rng() % 3) * 1e-5f;
        }
        const RgbaColor color = rng() % 2 ? RgbaColor::White
                                          : RgbaColor(int(rng() % 256), int(rng() % 256),
                                                      int(rng() % 256), int(rng() % 256));
        // Canvas pixel (0, 0), 318 pixels into the buffer, so a write up to 6 pixels off the
        // canvas still lands where the check can see it.
        Pixel* origin = buffer.data() + size_t(frame) * stride + frame;
        RasterizeTriangleStrip(strip.data(), count, rng() % 4 ? &texture : nullptr, color, 0, clip,
                               origin, stride * int(sizeof(Pixel)), format, rng() % 2 == 0,
                               rng() % 2 == 0);
        bool changed = false;
        for (int y = -frame; y < height + frame; ++y)
            for (int x = -frame; x < width + frame; ++x) {
                changed = changed || buffer[size_t(y + frame) * stride + x + frame] != canary;
                // The right and bottom edges are exclusive, so with an empty clip the whole buffer
                // must still hold the canary.
                const bool inClip = x >= clip.x && x < clip.x + clip.width && y >= clip.y &&
                                    y < clip.y + clip.height;
                if (!inClip) {
                    ASSERT_EQ(buffer[size_t(y + frame) * stride + x + frame], canary)
                            << "round " << round << " pixel " << x << "," << y;
                }
            }
        // Adds one for a round that changed some pixel, so the final count proves that the check
        // above did not pass merely because nothing was drawn.
        drawn += changed;
    }
    EXPECT_GT(drawn, 500); // the rounds do reach the clip rectangle
}

TEST(RasterizerFuzz, NothingIsWrittenOutsideTheClip8888) {
    FuzzFormat<uint32_t>(kPixelFormat8888, 1);
}
TEST(RasterizerFuzz, NothingIsWrittenOutsideTheClip888) {
    FuzzFormat<uint32_t>(kPixelFormat888, 2);
}
TEST(RasterizerFuzz, NothingIsWrittenOutsideTheClip565) {
    FuzzFormat<uint16_t>(kPixelFormat565, 3);
}
TEST(RasterizerFuzz, NothingIsWrittenOutsideTheClip555) {
    FuzzFormat<uint16_t>(kPixelFormat555, 4);
}

// The ARGB blend divides through a reciprocal table; it must agree with a real division everywhere.
TEST(RasterizerFuzz, ReciprocalDivisionIsExact) {
    // From d = 8 on, n moves in sevens, which is less than the divisor, so no full run of equal
    // quotients is jumped over: 0, 7, 14 over 8 give 0, 0, 1.
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t n = 0; n < (1u << 17); n += (d < 8 ? 1 : 7))
            ASSERT_EQ(SpanDetail::DivideSmall(n, d), n / d) << n << "/" << d;
}

// The vector filter against the plain arithmetic, on random texels and fractions.
TEST(RasterizerFuzz, VectorFilterMatchesThePlainArithmetic) {
    std::mt19937 rng(8);
    for (int i = 0; i < 200000; ++i) {
        uint32_t t[4];
        for (uint32_t& x : t) {
            x = rng();
            if (rng() % 4 == 0) x |= 0xFF000000; // opaque texels are the common case
        }
        // Fractions are odd, from 1 to 65535, so neither 0 nor a full 65536 occurs.
        const uint32_t fu = (rng() & 0xFFFE) + 1, fv = (rng() & 0xFFFE) + 1;
        const SpanDetail::Filtered a = SpanDetail::FilterBilinear(t[0], t[1], t[2], t[3], fu, fv);
        const SpanDetail::Filtered b =
                SpanDetail::FilterBilinearScalar(t[0], t[1], t[2], t[3], fu, fv);
        ASSERT_EQ(a.red, b.red);
        ASSERT_EQ(a.green, b.green);
        ASSERT_EQ(a.blue, b.blue);
        ASSERT_EQ(a.alpha, b.alpha);
    }
}

// The 16-bit stores against the packed arithmetic with masks (two channels per product, XOR
// merge for 565): both must give the same word for every alpha.
TEST(RasterizerFuzz, SixteenBitBlendsMatchThePackedArithmetic) {
    // Packs the colour c into a 565 word, weighting it by a unless pre says that is done, then
    // adds it to the dimmed destination d.
    auto packed565 = [](uint32_t d, uint32_t c, uint32_t a, bool pre) {
        uint32_t s;
        if (pre) {
            // Keeps the top 5, 6 and 5 bits of the channels: 0xFF8040 becomes 0xFC08.
            s = ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
        } else {
            // Red and blue share one product: blue times alpha is at most 65025, which stays below
            // red's field at bit 16.
            const uint32_t rb = (((c & 0x00FF00FF) * a) >> 8) & 0x00FF00FF;
            // Shifts by 8 to divide out the alpha and by 5 more to bring green down to its 565
            // place.
            const uint32_t g = (((c & 0x0000FF00) * a) >> 13) & 0x07E0;
            s = ((rb >> 8) & 0xF800) | ((rb >> 3) & 0x001F) | g;
        }
        // The destination's weight in 32nds, from 31 at a = 1 to 0 at a = 255.
        const uint32_t inv = (255 - a) >> 3;
        const uint32_t rb = ((d & 0xF81F) * inv) >> 5, g = ((d & 0x07E0) * inv) >> 5;
        // After the shift, red's fraction bits lie in green's field and green's in blue's. The XOR
        // merge takes the green field from g and the rest from rb, which drops both.
        return uint16_t((((g ^ rb) & 0x07E0) ^ rb) + s);
    };
    auto packed555 = [](uint32_t d, uint32_t c, uint32_t a, bool pre) {
        uint32_t s;
        if (pre) {
            s = ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
        } else {
            const uint32_t rb = (((c & 0x00FF00FF) * a) >> 8) & 0x00FF00FF;
            const uint32_t g = (((c & 0x0000FF00) * a) >> 14) & 0x03E0;
            s = ((rb >> 9) & 0x7C00) | ((rb >> 3) & 0x001F) | g;
        }
        const uint32_t inv = (255 - a) >> 3;
        // Here masks after the shift clear the fraction bits, so a plain OR can join the fields.
        const uint32_t drb = (((d & 0x7C1F) * inv) >> 5) & 0x7C1F,
                       dg = (((d & 0x03E0) * inv) >> 5) & 0x03E0;
        return uint16_t((drb | dg) + s);
    };
    std::mt19937 rng(5);
    for (uint32_t a = 1; a < 240; ++a)
        for (int i = 0; i < 400; ++i) {
            const uint32_t d = rng() & 0xFFFF;
            uint32_t c = rng() & 0xFFFFFF;
            const bool pre = i & 1;
            if (pre) {
                // Pre-weighted colours carry at most their alpha's share.
                const uint32_t r = ((c >> 16) & 0xFF) * a >> 8, g = ((c >> 8) & 0xFF) * a >> 8,
                               b = (c & 0xFF) * a >> 8;
                // Without this weighting the fields could overflow: at a = 1 a full red
                // destination keeps 30, and an unweighted full red would add 31 to a field that
                // holds at most 31.
                c = (r << 16) | (g << 8) | b;
            }
            const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            ASSERT_EQ(SpanDetail::Store565::Blend(uint16_t(d), r, g, b, a, pre),
                      packed565(d, c, a, pre));
            // Blend gets all 16 bits of d but the reference only 15, so the old word's top bit
            // must not affect the result.
            ASSERT_EQ(SpanDetail::Store555::Blend(uint16_t(d), r, g, b, a, pre),
                      packed555(d & 0x7FFF, c, a, pre));
        }
}

} // namespace
