// Untextured triangles: interpolated vertex colour written opaque above alpha 240.0, blended
// above 8.0, left alone at or below it; the modulated members scale the vertices first.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/swtri/SpanFunctions.h"
#include "framework/swtri/TriangleSpanTable.h"
#include "tests/swtri/SwtriTestCanvas.h"

using namespace Dovra;
using swtri_test::Canvas;
using swtri_test::Vertex;

namespace {

// Checks the vertex-colour span functions by drawing small triangles on a canvas filled with one
// known value and reading pixels back. A table of cases compares exact results, with one colour on
// all three corners so that interpolation cannot blur the expected number. A second test goes
// through the dispatcher and expects an untouched canvas, and a third draws random triangles whose
// alpha fades to zero and bounds how dark a pixel may get.
struct VertexCase {
    const char* name;
    const TriangleSpanFunction* member;
    // Selects 32-bit canvas cells when true and 16-bit cells when false, so it must match the
    // pixel size the member writes.
    bool wide;
    SpanVertex corner; // the same colour at all three corners
    SpanColor global;
    // The fill of the whole canvas, which a pixel outside the triangle must still hold afterwards.
    // For a 16-bit row it must fit in 16 bits, because the fill is cut to that size but compared
    // with the full value.
    uint32_t before;
    uint32_t expected;
};

SpanVertex Colour(uint32_t argb) { return Vertex(0, 0, argb); }

// An alpha given in 16.16 directly, for the thresholds.
SpanVertex ColourWithAlpha(uint32_t rgb, int32_t alpha16) {
    SpanVertex v = Vertex(0, 0, 0xFF000000u | rgb);
    // Replaces the opaque alpha set above. A byte can only step from 240 to 241, while 0xF00001 is
    // 240 plus 1/65536, which tests the strict edge of the threshold.
    v.a = alpha16;
    return v;
}

TEST(VertexColorSpans, GoldenPixelsInAllFormats) {
    const SpanColor white{};
    // The expected values are rounded down: white at alpha 128 over black is 255 * 128 / 256 =
    // 127.5, stored as 0x7F. Packed formats then drop low bits: 0x123456 in 565 gives 2, 13 and
    // 10, which pack to 0x11AA. The global colours are listed alpha first, so {255, 128, 64, 255}
    // turns white into 0x7F3FFE.
    const VertexCase cases[] = {
            {"8888 white half over opaque black", &SpanVertexColor8888, true, Colour(0x80FFFFFF),
             white, 0xFF000000, 0xFF7F7F7F},
            {"8888 white half over transparent", &SpanVertexColor8888, true, Colour(0x80FFFFFF),
             white, 0x00000000, 0x7FFEFEFE},
            {"8888 black half over half white", &SpanVertexColor8888, true, Colour(0x80000000),
             white, 0x80FFFFFF, 0xBF545454},
            {"8888 alpha 240.0 blends", &SpanVertexColor8888, true, Colour(0xF00A141E), white,
             0xFF204060, 0xFF0A1521},
            {"8888 alpha 241 is opaque", &SpanVertexColor8888, true, Colour(0xF10A141E), white,
             0xFF204060, 0xFF0A141E},
            {"8888 just above 240.0 is opaque", &SpanVertexColor8888, true,
             ColourWithAlpha(0x0A141E, 0xF00001), white, 0xFF204060, 0xFF0A141E},
            {"8888 alpha 8.0 leaves the pixel", &SpanVertexColor8888, true, Colour(0x08FFFFFF),
             white, 0x12345678, 0x12345678},
            {"8888 just above 8.0 blends", &SpanVertexColor8888, true,
             ColourWithAlpha(0xFFFFFF, 0x80001), white, 0xFF000000, 0xFF070707},
            {"888 white half over black", &SpanVertexColor888, true, Colour(0x80FFFFFF), white,
             0xFF000000, 0xFF7F7F7F},
            {"888 black half over white", &SpanVertexColor888, true, Colour(0x80000000), white,
             0xFFFFFFFF, 0xFF7E7E7E},
            {"565 white half over black", &SpanVertexColor565, false, Colour(0x80FFFFFF), white,
             0x0000, 0x7BEF},
            {"565 black half over white", &SpanVertexColor565, false, Colour(0x80000000), white,
             0xFFFF, 0x73AE},
            {"565 opaque", &SpanVertexColor565, false, Colour(0xFF123456), white, 0xFFFF, 0x11AA},
            {"555 white half over black", &SpanVertexColor555, false, Colour(0x80FFFFFF), white,
             0x0000, 0x3DEF},
            {"555 black half over white", &SpanVertexColor555, false, Colour(0x80000000), white,
             0x7FFF, 0x39CE},
            {"555 opaque clears bit 15", &SpanVertexColor555, false, Colour(0xFF123456), white,
             0xFFFF, 0x08CA},
            {"modulated global alpha 128 blends",
             &SpanVertexColorModulated8888,
             true,
             Colour(0xFFFFFFFF),
             {128, 255, 255, 255},
             0xFF000000,
             0xFF7E7E7E},
            {"modulated global colour scales the channels",
             &SpanVertexColorModulated888,
             true,
             Colour(0xFFFFFFFF),
             {255, 128, 64, 255},
             0,
             0xFF7F3FFE},
            {"modulated 565",
             &SpanVertexColorModulated565,
             false,
             Colour(0xFFFFFFFF),
             {255, 128, 255, 255},
             0,
             0x7FFF},
            {"modulated 555",
             &SpanVertexColorModulated555,
             false,
             Colour(0xFFFFFFFF),
             {255, 128, 255, 255},
             0,
             0x3FFF},
    };
    for (const VertexCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpanVertex v[3] = {c.corner, c.corner, c.corner};
        // Positions are 16.16, so the corners are (0,0), (3,0) and (0,3). Pixel (1,1) lies inside
        // and (3,3) well outside.
        v[1].x = 3 << 16;
        v[2].y = 3 << 16;
        if (c.wide) {
            Canvas<uint32_t> canvas(4, 4, c.before);
            (*c.member)(v, canvas.Bits(), canvas.Pitch(), SpanTexture{}, c.global);
            // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
            EXPECT_EQ(canvas.At(1, 1), c.expected) << std::hex << canvas.At(1, 1);
            EXPECT_EQ(canvas.At(3, 3), c.before);
            EXPECT_TRUE(canvas.FrameIntact());
        } else {
            Canvas<uint16_t> canvas(4, 4, uint16_t(c.before), 0x5A5A);
            (*c.member)(v, canvas.Bits(), canvas.Pitch(), SpanTexture{}, c.global);
            EXPECT_EQ(canvas.At(1, 1), c.expected) << std::hex << canvas.At(1, 1);
            EXPECT_EQ(canvas.At(3, 3), c.before);
            EXPECT_TRUE(canvas.FrameIntact());
        }
    }
}

TEST(VertexColorSpans, UntexturedWithoutVertexColoursChangesNothing) {
    const SpanVertex v[3] = {Vertex(0, 0), Vertex(8, 0), Vertex(0, 8)};
    for (int format : {0x8888, 0x888, 0x565, 0x555}) {
        for (bool blend : {false, true})
            for (bool global : {false, true})
                for (bool bilinear : {false, true}) {
                    // The cells are 32 bits wide for the 16-bit formats too; a stray 16-bit write
                    // would land in half of a cell and still show in the comparison.
                    Canvas<uint32_t> canvas(8, 8, 0x12345678);
                    DispatchTriangleSpans(false, blend, false, global, v, canvas.Bits(),
                                          canvas.Pitch(), SpanTexture{}, SpanColor{10, 20, 30, 40},
                                          format, bilinear);
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) ASSERT_EQ(canvas.At(x, y), 0x12345678u);
                }
    }
}

// Near a corner of alpha 0 the extrapolated alpha can fall a hair below 0; that must never read
// as a huge unsigned alpha and put an opaque pixel where the colour is all but transparent.
TEST(VertexColorSpans, AlphaNearZeroNeverWritesAStrayPixel) {
    // The seed fixes the generator's sequence, but the distribution's mapping is left to the
    // standard library, so a triangle number from a failure may not repeat with another one.
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int32_t> coord(0, 60 << 16);
    int touched = 0;
    for (int t = 0; t < 3000; ++t) {
        SpanVertex v[3];
        for (int i = 0; i < 3; ++i) {
            // Only the last corner has any alpha, 64, so alpha inside the triangle runs from 0 to
            // 64 and crosses the 8.0 threshold.
            v[i] = Vertex(0, 0, i == 2 ? 0x40000000 : 0x00000000);
            v[i].x = coord(rng), v[i].y = coord(rng);
        }
        Canvas<uint32_t> canvas(64, 64, 0xFFFFFFFF);
        SpanVertexColor888(v, canvas.Bits(), canvas.Pitch(), SpanTexture{}, SpanColor{});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint32_t p = canvas.At(x, y);
                // Still white means the pixel was outside the triangle or its alpha was too low to
                // draw.
                if (p == 0xFFFFFFFF) continue;
                // The darkest legitimate result is 255 * (255 - 64) / 256 = 190.25, cut to 0xBE. A
                // stray opaque black pixel would read 0 and fail the bound.
                ++touched;
                // Black at alpha 64 or less darkens white by at most a quarter.
                ASSERT_GE(p & 0xFF, 0xBEu) << "triangle " << t << " pixel " << x << "," << y;
            }
    }
    // Without this count the test would also pass if nothing were drawn, since white pixels are
    // skipped.
    EXPECT_GT(touched, 1000);
}

} // namespace
