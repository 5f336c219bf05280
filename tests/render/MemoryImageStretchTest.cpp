/*
 * Pins down the exact pixels of scaled, fractional-position and rotated blits, along with the
 * clipping that comes before them. The clip helpers are called directly and must return matching
 * source and destination areas, or false when nothing is left. The blits are then run on tiny
 * images whose results can be worked out by hand, including the rounding that turns 255 into 254
 * or 253. Two side effects are checked as well: the source's drawn flag and the target's
 * changeCount, which does not move in the same way for every draw that leaves the pixels alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/render/MemoryImage.h"
#include "tests/render/RenderTestUtil.h"

using namespace Dovra;
using namespace rendertest;

namespace {

// A clip larger than any target used here, so where it is passed the target's own bounds are the
// tighter limit.
const IntRect kBig(0, 0, 1000, 1000);

} // namespace

// The helpers take source, clip and destination in that order, while DrawImageScaled takes
// destination, source and clip. In the first call 10 of 20 destination columns are cut, so 10 · 10
// / 20 = 5 source columns go with them.
TEST(MemoryImageStretch, ClipScaledRects) {
    DoubleRect q;
    IntRect p;
    // Destination half outside the clip: the visible half and the matching half of the source.
    ASSERT_TRUE(MemoryImage::ClipScaledRects(IntRect(0, 0, 10, 10), IntRect(0, 0, 100, 100),
                                             IntRect(-10, 0, 20, 20), q, p));
    EXPECT_EQ(p, IntRect(0, 0, 10, 20));
    EXPECT_EQ(q, DoubleRect(5, 0, 5, 10));
    ASSERT_TRUE(MemoryImage::ClipScaledRectsMirrored(IntRect(0, 0, 10, 10), IntRect(0, 0, 100, 100),
                                                     IntRect(-10, 0, 20, 20), q, p));
    EXPECT_EQ(q, DoubleRect(0, 0, 5,
                            10)); // clipped on the left of a mirror: the source's right half stays
    // The clip ends at y = 13, leaving 3 of 12 rows, so the source height becomes 6 · 3 / 12 =
    // 1.5. The source area is held in doubles to keep such fractions.
    ASSERT_TRUE(MemoryImage::ClipScaledRects(IntRect(4, 2, 8, 6), IntRect(0, 0, 30, 13),
                                             IntRect(10, 10, 16, 12), q, p));
    EXPECT_EQ(p, IntRect(10, 10, 16, 3));
    EXPECT_EQ(q, DoubleRect(4, 2, 8, 1.5));
    // The destination starts exactly where the clip ends, and sharing only an edge counts as
    // nothing visible.
    EXPECT_FALSE(MemoryImage::ClipScaledRects(IntRect(0, 0, 10, 10), IntRect(0, 0, 5, 5),
                                              IntRect(5, 0, 10, 10), q, p));
    // A destination of zero width is refused even though the clip would admit it.
    EXPECT_FALSE(
            MemoryImage::ClipScaledRects(IntRect(0, 0, 10, 10), kBig, IntRect(0, 0, 0, 10), q, p));
}

TEST(MemoryImageStretch, NearestTakesTruncatedSourcePositions) {
    MemoryImage src, dst;
    Set(src, 2, 1, {0xFF00FF00, 0xFF0000FF});
    Fill(dst, 4, 1, 0xFF000000);
    // The last argument selects nearest sampling when true and filtering when false. Column x
    // reads source column trunc(x · 2 / 4).
    dst.DrawImageScaled(&src, IntRect(0, 0, 4, 1), IntRect(0, 0, 2, 1), kBig, RgbaColor::White,
                        DrawMode::Normal, true);
    // Columns 0, 0, 1, 1, each blended by the blit rule (g = 255, k = 1: 255 becomes 254).
    EXPECT_EQ(All(dst), (std::vector<uint32_t>{0xFF00FE00, 0xFF00FE00, 0xFF0000FE, 0xFF0000FE}));
    EXPECT_TRUE(src.drawn);
}

// The change count goes up once a draw gets past clipping, even if no pixel is altered. Code that
// watches the count therefore cannot take a rise as proof of new pixels.
TEST(MemoryImageStretch, NearestWithATintDrawsNothingButCountsAsChange) {
    MemoryImage src, dst;
    Set(src, 1, 1, {0xFFFFFFFF});
    Fill(dst, 2, 2, 0xFF000000);
    const int before = dst.changeCount;
    dst.DrawImageScaled(&src, IntRect(0, 0, 2, 2), IntRect(0, 0, 1, 1), kBig, RgbaColor(255, 0, 0),
                        DrawMode::Normal, true);
    EXPECT_EQ(All(dst), std::vector<uint32_t>(4, 0xFF000000));
    EXPECT_EQ(dst.changeCount, before + 1);
    // An empty clip result draws nothing and changes nothing.
    dst.DrawImageScaled(&src, IntRect(5, 5, 2, 2), IntRect(0, 0, 1, 1), kBig, RgbaColor::White,
                        DrawMode::Normal, true);
    EXPECT_EQ(dst.changeCount, before + 1);
}

TEST(MemoryImageStretch, Filtered) {
    struct Case {
        std::vector<uint32_t> src;
        int sw;
        int dw;
        std::vector<uint32_t> expected; // over opaque black
    };
    // Second pixel of the enlarging case: frac is 1/3, so the black column weighs trunc(2/3 · 257)
    // = 171 and the white one the remaining 86. That gives (255 · 86) >> 8 = 85, and the final
    // blend (85 · 255) >> 8 = 84, which is 0x54.
    const Case cases[] = {
            // Same size: weights 257 and 256 give the byte back; the final blend makes 255 into 254.
            {{0xFFFFFFFF, 0xFF808080}, 2, 2, {0xFFFEFEFE, 0xFF7F7F7F}},
            // Enlarging 2 -> 4: step (2 - 1) / (4 - 1), weights trunc((1 - frac)·257).
            {{0xFF000000, 0xFFFFFFFF}, 2, 4, {0xFF000000, 0xFF545454, 0xFFAAAAAA, 0xFFFEFEFE}},
            // Shrinking 4 -> 2: each source column adds trunc(0.5·257) = 128.
            {{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, 4, 2, {0xFF7E7E7E, 0xFF7E7E7E}},
            // Translucent: the filtered alpha weighs the source directly.
            {{0x80FFFFFF}, 1, 1, {0xFF7F7F7F}},
    };
    for (const Case& c : cases) {
        MemoryImage src, dst;
        src.SetPixels(c.src.data(), c.sw, 1, true);
        Fill(dst, c.dw, 1, 0xFF000000);
        dst.DrawImageScaled(&src, IntRect(0, 0, c.dw, 1), IntRect(0, 0, c.sw, 1), kBig,
                            RgbaColor::White, DrawMode::Normal, false);
        EXPECT_EQ(All(dst), c.expected) << c.sw << " -> " << c.dw;
    }
}

// The two results are compared with each other, not with fixed values, so this holds whatever the
// rounding. The source mixes opaque, translucent and empty pixels so that a tint or mode taking
// effect would show.
TEST(MemoryImageStretch, FilteredIgnoresTintAndMode) {
    MemoryImage src, a, b;
    Set(src, 3, 2, {0xFF102030, 0x80FFFFFF, 0x00000000, 0xFFC0C0C0, 0x40404040, 0xFF0000FF});
    Fill(a, 7, 5, 0xFF336699);
    Fill(b, 7, 5, 0xFF336699);
    a.DrawImageScaled(&src, IntRect(0, 0, 7, 5), IntRect(0, 0, 3, 2), kBig, RgbaColor::White,
                      DrawMode::Normal, false);
    b.DrawImageScaled(&src, IntRect(0, 0, 7, 5), IntRect(0, 0, 3, 2), kBig,
                      RgbaColor(255, 0, 0, 10), DrawMode::Additive, false);
    EXPECT_EQ(All(a), All(b));
}

TEST(MemoryImageStretch, FilteredTwoDimensionsAndClipping) {
    // A 2 x 2 source enlarged to 3 x 3 with the middle column clipped away.
    MemoryImage src, dst;
    Set(src, 2, 2, {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    Fill(dst, 3, 3, 0xFF000000);
    dst.DrawImageScaled(&src, IntRect(0, 0, 3, 3), IntRect(0, 0, 2, 2), IntRect(0, 0, 3, 3),
                        RgbaColor::White, DrawMode::Normal, false);
    // Step 0.5 on both axes: the centre mixes the four pixels with weights 128/129 across and
    // 128/128 down: red (255·129·128) >> 16 = 64, green (255·128·128) >> 16 = 63.
    EXPECT_EQ(At(dst, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(dst, 2, 0), 0xFFFE0000u);
    EXPECT_EQ(At(dst, 0, 2), 0xFF00FE00u);
    EXPECT_EQ(At(dst, 2, 2), 0xFF0000FEu);
    // The final blend takes one more off each channel: red 64, green 63 and blue 64 become 63, 62
    // and 63.
    EXPECT_EQ(At(dst, 1, 1), 0xFF3F3E3Fu);
    MemoryImage part;
    Fill(part, 3, 3, 0xFF000000);
    // The destination stays 3 by 3, so the scale is unchanged and only column 2 may be written.
    // Without the clip, (1, 1) would hold the mixed colour checked above.
    part.DrawImageScaled(&src, IntRect(0, 0, 3, 3), IntRect(0, 0, 2, 2), IntRect(2, 0, 1, 3),
                         RgbaColor::White, DrawMode::Normal, false);
    EXPECT_EQ(At(part, 1, 1), 0xFF000000u); // outside the clip
}

// ------------------------------------------------------------------ float and rotated blits

TEST(MemoryImageRotated, ClipRotatedBounds) {
    // Bounds come back in target coordinates. With the pivot (2, 1) the turning point is (12, 21),
    // and a quarter turn makes the 4 by 2 area 2 by 4 around it: x = 12 - 1 = 11, y = 21 - 2 = 19.
    // The tolerance absorbs the rounding of sine and cosine.
    DoubleRect b;
    ASSERT_TRUE(MemoryImage::ClipRotatedBounds(10, 20, IntRect(0, 0, 4, 2), kBig, 0.0, b, 0, 0));
    EXPECT_EQ(b, DoubleRect(10, 20, 4, 2));
    ASSERT_TRUE(
            MemoryImage::ClipRotatedBounds(10, 20, IntRect(0, 0, 4, 2), kBig, M_PI / 2, b, 2, 1));
    EXPECT_NEAR(b.x, 11, 1e-5);
    EXPECT_NEAR(b.y, 19, 1e-5);
    EXPECT_NEAR(b.width, 2, 1e-5);
    EXPECT_NEAR(b.height, 4, 1e-5);
    EXPECT_FALSE(MemoryImage::ClipRotatedBounds(10, 20, IntRect(0, 0, 4, 2), IntRect(0, 0, 10, 10),
                                                0.0, b, 0, 0));
}

TEST(MemoryImageRotated, UnrotatedFloatBlitLosesTheBorderAndDarkens) {
    // A 4 x 3 source at a whole position draws source columns 1..2 and rows 0..1 only, and
    // stores opaque channels as (c·254) >> 8.
    MemoryImage src, dst;
    std::vector<uint32_t> px(12, 0xFFFFFFFF);
    // One pixel of another colour, at source column 2 and row 1, shows that the drawn block is not
    // shifted: it must land at (3, 2). Its red becomes (128 · 254) >> 8 = 127.
    px[1 * 4 + 2] = 0xFF80FF00;
    src.SetPixels(px.data(), 4, 3, true);
    Fill(dst, 8, 6, 0xFF000000);
    dst.DrawImageFloat(&src, 1, 1, IntRect(0, 0, 4, 3), kBig, RgbaColor::White, DrawMode::Normal);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint32_t expected = 0xFF000000;
            if (x >= 2 && x <= 3 && y >= 1 && y <= 2) expected = 0xFFFDFDFD;
            if (x == 3 && y == 2) expected = 0xFF7FFD00;
            EXPECT_EQ(At(dst, x, y), expected) << x << "," << y;
        }
    }
    EXPECT_TRUE(src.drawn);
}

TEST(MemoryImageRotated, PixelRules) {
    // A 3 x 2 source at (0, 0) draws its pixel (1, 0) alone, with fx = fy = 1:
    // w00 = ((65534·a) >> 16), the other weights 0.
    struct Case {
        uint32_t src, dest;
        RgbaColor color;
        DrawMode mode;
        uint32_t expected;
    };
    // Additive cases keep the target's alpha, here 0x10. In the last one the colour's alpha gives
    // (128 · 254) >> 8 = 127, and (200 · 127) >> 8 = 99 is added to black, which is 0x63.
    const Case cases[] = {
            {0xFFC8C8C8, 0xFF000000, RgbaColor::White, DrawMode::Normal,
             0xFFC6C6C6}, // W = 254: stored opaque
            {0x80C8C8C8, 0x80505050, RgbaColor::White, DrawMode::Normal,
             0xBF9E9E9E}, // W = 127: den 192
            {0x00C8C8C8, 0x80505050, RgbaColor::White, DrawMode::Normal,
             0x80505050}, // W = 0 leaves the pixel
            {0xFFC8C8C8,
             0xFF000000,
             {255, 0, 0, 255},
             DrawMode::Normal,
             0xFFC40000}, // tinted: w' = (A·w) >> 8
            {0xFFC8C8C8, 0x10646464, RgbaColor::White, DrawMode::Additive,
             0x10FFFFFF}, // 100 + 198, saturated
            {0xFFC8C8C8, 0x10000000, {255, 255, 255, 128}, DrawMode::Additive, 0x10636363},
    };
    for (const Case& c : cases) {
        MemoryImage src, dst;
        // The neighbours are pure blue, so any weight given to them would show as extra blue in
        // the result.
        const std::vector<uint32_t> px = {0xFF0000FF, c.src,      0xFF0000FF,
                                          0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
        src.SetPixels(px.data(), 3, 2, true);
        Set(dst, 3, 2, {c.dest, c.dest, c.dest, c.dest, c.dest, c.dest});
        dst.DrawImageFloat(&src, 0, 0, IntRect(0, 0, 3, 2), kBig, c.color, c.mode);
        EXPECT_EQ(At(dst, 1, 0), c.expected) << std::hex << c.src << " " << c.dest;
        // The whole target starts as c.dest, so these two checks catch a draw that spills into the
        // border columns.
        EXPECT_EQ(At(dst, 0, 0), c.dest);
        EXPECT_EQ(At(dst, 2, 0), c.dest);
    }
}

TEST(MemoryImageRotated, RotatedCelSamplesOnlyThatCel) {
    // Two 6 x 6 cels side by side: red and green. Rotating the green cel must never show red.
    MemoryImage src;
    std::vector<uint32_t> px(12 * 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) px[size_t(y * 12 + x)] = x < 6 ? 0xFFFF0000 : 0xFF00FF00;
    src.SetPixels(px.data(), 12, 6, true);
    for (double angle : {0.3, 1.0, M_PI / 2, 2.5, M_PI, 4.0, -0.7}) {
        MemoryImage dst;
        Fill(dst, 20, 20, 0xFF000000);
        dst.DrawImageRotated(&src, 7, 7, IntRect(6, 0, 6, 6), kBig, RgbaColor::White,
                             DrawMode::Normal, angle, 3, 3);
        const std::vector<uint32_t> pixels = All(dst);
        // Any red at all counts, so even a faint blend from the neighbouring cel fails the test.
        const auto red = std::count_if(pixels.begin(), pixels.end(),
                                       [](uint32_t p) { return (p & 0x00FF0000u) != 0; });
        const auto drawn = std::count_if(pixels.begin(), pixels.end(),
                                         [](uint32_t p) { return p != 0xFF000000u; });
        EXPECT_EQ(red, 0) << angle;
        // Without this, a blit that drew nothing would pass the check for red.
        EXPECT_GT(drawn, 4) << angle;
    }
}

TEST(MemoryImageRotated, ClippedAndOutOfRangeDrawsStayInside) {
    MemoryImage src, dst;
    Fill(src, 9, 7, 0x80FFFFFF);
    Fill(dst, 10, 10, 0);
    // The angles run past a full turn in both directions, so values outside 0 to 2π are covered
    // too.
    for (double angle = -7.0; angle < 7.0; angle += 0.37) {
        dst.DrawImageRotated(&src, -4.5f, 6.25f, IntRect(0, 0, 9, 7), IntRect(2, 2, 50, 50),
                             RgbaColor::White, DrawMode::Normal, angle, 4.5f, 3.5f);
        dst.DrawImageRotated(&src, 3, 3, IntRect(0, 0, 9, 7), IntRect(-5, -5, 30, 30),
                             RgbaColor(10, 20, 30, 40), DrawMode::Additive, angle, 0, 0);
    }
    // Only alpha is compared. The additive draws may colour these columns but keep the target's
    // alpha of 0, so any alpha here must come from the normal draws, which were clipped.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(At(dst, x, y) & 0xFF000000u, 0u) << "first draws were clipped at x = 2";
    // A source part outside the source image draws nothing.
    const int before = dst.changeCount;
    // The part starts inside the 9 by 7 source but runs past its edges. The whole draw is refused,
    // not trimmed, and the change count stays as it was.
    dst.DrawImageRotated(&src, 0, 0, IntRect(5, 5, 9, 7), kBig, RgbaColor::White, DrawMode::Normal,
                         0.5, 0, 0);
    EXPECT_EQ(dst.changeCount, before);
}
