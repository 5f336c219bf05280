// RasterizeTriangleStrip: strip order, clipping, case selection from the texture and colours.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/MemoryImageTriangles.h"
#include "framework/swtri/TriangleRasterizer.h"
#include "tests/swtri/SwtriTestCanvas.h"

using namespace Dovra;
using swtri_test::Canvas;

namespace {

// Opaque texels that all differ, so a pixel's value tells which texel it came from. Red grows by
// 1, green by 2 and blue by 3 per texel: texel 0 is 0xFF050505 and texel 1 is 0xFF060708. Up to 84
// texels no channel carries into the next.
std::vector<uint32_t> Numbered(int count) {
    std::vector<uint32_t> texels;
    for (int i = 0; i < count; ++i)
        texels.push_back(0xFF000000u | uint32_t(i * 0x10203 + 0x050505));
    return texels;
}

// The height follows from the texel count, so the count has to be a multiple of `width`.
void SetTexture(MemoryImage& image, const std::vector<uint32_t>& texels, int width) {
    image.SetPixels(texels.data(), width, int(texels.size()) / width, true);
}

// A quad as a strip over the image at identity: corners moved by -0.5 so that pixel centres
// meet texel centres.
std::vector<TriangleVertex> IdentityQuad(float w, float h) {
    // Strip order: top left, top right, bottom left, bottom right, so the triangles share the
    // diagonal from corner 1 to corner 2. With w = 4, pixel 0 lies 0.5 from the left edge and
    // reads u = 0.5 / 4 = 0.125, the centre of the first of four texels.
    return {{-0.5f, -0.5f, 0, 0, 0xFFFFFFFF},
            {w - 0.5f, -0.5f, 1, 0, 0xFFFFFFFF},
            {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF},
            {w - 0.5f, h - 0.5f, 1, 1, 0xFFFFFFFF}};
}

TEST(StripDriver, StripWalksEveryTripleOnceWithoutOverlap) {
    // Black at half alpha over white: one layer gives 0x7E, two would give 0x3E.
    const uint32_t c = 0x80000000;
    const std::vector<TriangleVertex> strip = {
            {0, 0, 0, 0, c}, {8, 0, 0, 0, c}, {0, 8, 0, 0, c}, {8, 8, 0, 0, c}, {0, 16, 0, 0, c}};
    // The first triangle covers 8 - y pixels on row y, 8 + 7 + ... + 1 = 36. The second completes
    // the 8 by 8 square with the other 28, and the third repeats the first one's shape below it
    // for 36 more. Two vertices make no triangle.
    const struct { int count, pixels; } cases[] = {{2, 0}, {3, 36}, {4, 64}, {5, 100}};
    for (const auto& k : cases) {
        Canvas<uint32_t> canvas(16, 20, 0xFFFFFFFF);
        RasterizeTriangleStrip(strip.data(), k.count, nullptr, RgbaColor::White, 0,
                               IntRect(0, 0, 16, 20), canvas.Bits(), canvas.Pitch(),
                               kPixelFormat888, false, true);
        int once = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t p = canvas.At(x, y);
                // A pixel on a shared edge that both triangles drew would be 0x3E and fail here;
                // one that neither drew would stay white and show up in the count below.
                EXPECT_TRUE(p == 0xFFFFFFFF || p == 0xFF7E7E7E) << std::hex << p;
                once += p == 0xFF7E7E7E;
            }
        EXPECT_EQ(once, k.pixels) << "count " << k.count;
    }
}

TEST(StripDriver, IdentityDrawMapsEachPixelToItsTexelUpToTheClipsLastRowAndColumn) {
    MemoryImage texture;
    const std::vector<uint32_t> texels = Numbered(16);
    SetTexture(texture, texels, 4);
    const std::vector<TriangleVertex> quad = IdentityQuad(4, 4);
    // The clip's own last row and column are drawn too, so both clips give the whole image.
    for (const IntRect clip : {IntRect(0, 0, 8, 8), IntRect(0, 0, 4, 4)}) {
        for (int format : {kPixelFormat8888, kPixelFormat888}) {
            // The background has alpha 0x11 while every texel has 0xFF, so an undrawn pixel cannot
            // pass for a drawn one.
            Canvas<uint32_t> canvas(8, 8, 0x11111111);
            RasterizeTriangleStrip(quad.data(), 4, &texture, RgbaColor::White, 0, clip,
                                   canvas.Bits(), canvas.Pitch(), format, false, false);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint32_t expected =
                            (x < 4 && y < 4) ? texels[size_t(y * 4 + x)] : 0x11111111u;
                    EXPECT_EQ(canvas.At(x, y), expected)
                            << x << "," << y << " clip width " << clip.width;
                }
            EXPECT_TRUE(canvas.FrameIntact());
        }
    }
}

TEST(StripDriver, DrawsExactlyTheClipRectangle) {
    const std::vector<TriangleVertex> big = {{-50, -50, 0, 0, 0xFF00FF00},
                                             {90, -50, 0, 0, 0xFF00FF00},
                                             {-50, 90, 0, 0, 0xFF00FF00},
                                             {90, 90, 0, 0, 0xFF00FF00}};
    Canvas<uint16_t> canvas(16, 16, 0x1234, 0x5A5A);
    RasterizeTriangleStrip(big.data(), 4, nullptr, RgbaColor::White, 0, IntRect(3, 2, 5, 6),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat565, false, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The quad reaches far past the clip on all sides, so the clip alone sets the outline:
            // columns 3 to 7 and rows 2 to 7. Opaque green is 0x07E0 in 565.
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 8;
            EXPECT_EQ(canvas.At(x, y), inside ? 0x07E0 : 0x1234) << x << "," << y;
        }
    EXPECT_TRUE(canvas.FrameIntact());
}

TEST(StripDriver, ClipReachingPastTheTopLeftCornerStopsAtTheDestination) {
    const std::vector<TriangleVertex> big = {{-50, -50, 0, 0, 0xFF00FF00},
                                             {90, -50, 0, 0, 0xFF00FF00},
                                             {-50, 90, 0, 0, 0xFF00FF00},
                                             {90, 90, 0, 0, 0xFF00FF00}};
    Canvas<uint16_t> canvas(16, 16, 0x1234, 0x5A5A);
    // The clip must be cut at the corner, not moved onto the canvas: from -5 with width 10 leaves
    // columns 0 to 4, and from -3 with height 10 leaves rows 0 to 6.
    RasterizeTriangleStrip(big.data(), 4, nullptr, RgbaColor::White, 0, IntRect(-5, -3, 10, 10),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat565, false, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(canvas.At(x, y), (x < 5 && y < 7) ? 0x07E0 : 0x1234) << x << "," << y;
    EXPECT_TRUE(canvas.FrameIntact());
}

TEST(StripDriver, TextureFlagsAndFilteringChooseBlending) {
    // Texels of alpha 4: drawn opaque when the texture claims to have no alpha, skipped when it is
    // blended, and filtering always blends.
    MemoryImage texture;
    SetTexture(texture, std::vector<uint32_t>(16, 0x04FFFFFF), 4);
    const std::vector<TriangleVertex> quad = IdentityQuad(4, 4);
    struct {
        bool forceOpaque, bilinear;
        uint32_t expected;
    } cases[] = {{true, false, 0xFFFFFFFF}, {false, false, 0x11111111}, {true, true, 0x11111111}};
    for (const auto& c : cases) {
        if (c.forceOpaque)
            texture.ForceTransparencyFlags(false, false);
        else {
            // The cases share one texture, so the flags forced by the case before have to be
            // released. The rescan then finds the alpha of 4 and the draw blends.
            texture.flagsForced = false;
            texture.OnPixelsChanged();
        }
        Canvas<uint32_t> canvas(4, 4, 0x11111111);
        RasterizeTriangleStrip(quad.data(), 4, &texture, RgbaColor::White, 0, IntRect(0, 0, 4, 4),
                               canvas.Bits(), canvas.Pitch(), kPixelFormat8888, c.bilinear, false);
        EXPECT_EQ(canvas.At(1, 1), c.expected) << c.forceOpaque << c.bilinear;
    }
}

TEST(StripDriver, FlagsAreRescannedWhenTheTexturesPixelsChanged) {
    MemoryImage texture;
    SetTexture(texture, std::vector<uint32_t>(16, 0xFFFFFFFF), 4);
    // Has the flags computed while every texel is still opaque. If they were kept after the edit
    // below, the transparent texel would be copied as if opaque instead of leaving the background.
    texture.UpdateTransparencyFlags();
    texture.GetPixels()[5] = 0x00FF0000; // texel (1, 1) made transparent
    texture.OnPixelsChanged();
    const std::vector<TriangleVertex> quad = IdentityQuad(4, 4);
    Canvas<uint32_t> canvas(4, 4, 0x11111111);
    RasterizeTriangleStrip(quad.data(), 4, &texture, RgbaColor::White, 0, IntRect(0, 0, 4, 4),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat8888, false, false);
    EXPECT_EQ(canvas.At(1, 1), 0x11111111u);
    // An untouched neighbour must still be drawn; otherwise a call that drew nothing would pass
    // the check above.
    EXPECT_EQ(canvas.At(2, 1), 0xFFFFFFFFu);
}

TEST(StripDriver, OnlyAColourOtherThanWhiteModulates) {
    MemoryImage texture;
    SetTexture(texture, std::vector<uint32_t>(4, 0xFFFFFFFF), 2);
    const std::vector<TriangleVertex> quad = IdentityQuad(2, 2);
    // Modulating costs a little even at full strength: a factor of 255 turns 0xFF into 0xFE, and
    // 254 turns it into 0xFD. A result of exactly 0xFF therefore shows that white skipped
    // modulation. The second colour differs from white in alpha alone, which must be enough to
    // modulate.
    const struct {
        RgbaColor color;
        uint32_t expected;
    } cases[] = {{RgbaColor::White, 0xFFFFFFFF},
                 {RgbaColor(255, 255, 255, 254), 0xFFFEFEFE},
                 {RgbaColor(255, 255, 254, 255), 0xFFFEFEFD}};
    for (const auto& c : cases) {
        Canvas<uint32_t> canvas(2, 2, 0);
        RasterizeTriangleStrip(quad.data(), 4, &texture, c.color, 1 /* additive: not applied */,
                               IntRect(0, 0, 2, 2), canvas.Bits(), canvas.Pitch(), kPixelFormat8888,
                               false, false);
        EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << canvas.At(0, 0);
    }
}

// A triangle cut into a many-sided polygon is drawn as a fan that reuses the first corner's record;
// with modulated vertex colours every triangle of the fan must still see the colours it was given.
TEST(StripDriver, ClippedFanMatchesTheUnclippedTriangle) {
    const std::vector<TriangleVertex> tri = {
            {-20, 10, 0, 0, 0xFFFF0000}, {30, -25, 0, 0, 0xFF00FF00}, {25, 45, 0, 0, 0xFF0000FF}};
    const RgbaColor global(200, 220, 240, 255);
    Canvas<uint32_t> whole(64, 64, 0), clipped(64, 64, 0);
    // Both draws use the same moved vertices and differ only in the clip, so any difference in
    // colour comes from the clipping.
    const std::vector<TriangleVertex> shifted = [&] {
        std::vector<TriangleVertex> s = tri;
        for (TriangleVertex& v : s) v.x += 24, v.y += 24;
        return s;
    }();
    RasterizeTriangleStrip(shifted.data(), 3, nullptr, global, 0, IntRect(0, 0, 64, 64),
                           whole.Bits(), whole.Pitch(), kPixelFormat888, false, true);
    RasterizeTriangleStrip(shifted.data(), 3, nullptr, global, 0, IntRect(24, 24, 16, 12),
                           clipped.Bits(), clipped.Pitch(), kPixelFormat888, false, true);
    int compared = 0;
    // Stays one pixel inside the small clip, columns 24 to 39 and rows 24 to 35, which leaves 14
    // by 10 = 140 pixels to compare.
    for (int y = 25; y < 35; ++y)
        for (int x = 25; x < 39; ++x) {
            const uint32_t a = whole.At(x, y), b = clipped.At(x, y);
            if (a == 0 || b == 0) continue;
            // Compares blue, green and red but not alpha. The clipped corners get interpolated,
            // rounded colours, hence the tolerance of 2; a corner modulated twice would be far
            // outside it, with a red of about 200 falling to about 157.
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 2) << x << "," << y;
            ++compared;
        }
    // Pixels undrawn in either canvas are skipped above, so without this a blank canvas would
    // pass.
    EXPECT_GT(compared, 100);
}

TEST(StripDriver, NothingIsDrawnForDegenerateCalls) {
    const std::vector<TriangleVertex> quad = IdentityQuad(4, 4);
    // All five calls draw on this one canvas and it is checked once at the end, so a pixel written
    // by any of them shows up. They try too few vertices, a clip of zero width, one of negative
    // width, no vertex array, and a texture without pixels.
    Canvas<uint32_t> canvas(4, 4, 0x11111111);
    RasterizeTriangleStrip(quad.data(), 2, nullptr, RgbaColor::White, 0, IntRect(0, 0, 4, 4),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat8888, false, true);
    RasterizeTriangleStrip(quad.data(), 4, nullptr, RgbaColor::White, 0, IntRect(0, 0, 0, 4),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat8888, false, true);
    RasterizeTriangleStrip(quad.data(), 4, nullptr, RgbaColor::White, 0, IntRect(2, 2, -3, 4),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat8888, false, true);
    RasterizeTriangleStrip(nullptr, 4, nullptr, RgbaColor::White, 0, IntRect(0, 0, 4, 4),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat8888, false, true);
    MemoryImage empty; // a texture without pixels reads as transparent everywhere
    RasterizeTriangleStrip(quad.data(), 4, &empty, RgbaColor::White, 0, IntRect(0, 0, 4, 4),
                           canvas.Bits(), canvas.Pitch(), kPixelFormat8888, true, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, y), 0x11111111u);
    EXPECT_TRUE(canvas.FrameIntact());
}

} // namespace

namespace {

// Images may be drawn on a loading thread while the main thread draws and the table is filled
// again: each thread's clipped vertices are its own, and every drawing comes out the same.
TEST(StripDriver, ThreadsDrawingAtOnceGetTheSamePixels) {
    // Every corner lies outside the 48 by 48 clip, so each draw has to build clipped vertices, the
    // data that the threads must not share.
    const std::vector<TriangleVertex> tri = {
            {-20, 10, 0, 0, 0xFFFF0000}, {70, -25, 0, 0, 0xC000FF00}, {25, 75, 0, 0, 0x800000FF}};
    auto draw = [&](std::vector<uint32_t>& out) {
        for (int i = 0; i < 200; ++i)
            RasterizeTriangleStrip(tri.data(), 3, nullptr, RgbaColor(200, 220, 240, 255), 0,
                                   IntRect(0, 0, 48, 48), out.data(), 48 * 4, kPixelFormat888,
                                   false, true);
    };
    // `a` and `b` are copied before anything is drawn, so all three start from the same opaque
    // black.
    std::vector<uint32_t> reference(48 * 48, 0xFF000000), a(reference), b(reference);
    // Drawn before any thread starts, which makes it the undisturbed result to compare with.
    draw(reference);
    // Atomic because the filler reads it while this thread writes it; with a plain bool that would
    // be a data race and the loop might never end.
    std::atomic<bool> stop{false};
    std::thread filler([&] {
        while (!stop) InitTriangleSpanTable();
    });
    std::thread first([&] { draw(a); });
    std::thread second([&] { draw(b); });
    first.join();
    second.join();
    // Set only after both drawing threads have finished, so the table keeps being refilled for as
    // long as they read it. The filler must be joined too: destroying a joinable std::thread ends
    // the program.
    stop = true;
    filler.join();
    EXPECT_EQ(a, reference);
    EXPECT_EQ(b, reference);
}

} // namespace
