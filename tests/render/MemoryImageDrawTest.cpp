#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "framework/render/BlitKernels.h"
#include "framework/render/MemoryImage.h"
#include "tests/render/RenderTestUtil.h"

using namespace Dovra;
using namespace rendertest;

namespace {

const DrawMode kNormal = DrawMode::Normal;
const DrawMode kAdd = DrawMode::Additive;

// The pixels that differ from the background.
std::set<std::pair<int, int>> Touched(MemoryImage& im, uint32_t background) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (At(im, x, y) != background) out.insert({x, y});
    return out;
}

} // namespace

// ------------------------------------------------------------------ fills

TEST(MemoryImageFill, OverRule) {
    struct Case {
        uint32_t dest;
        RgbaColor color;
        uint32_t expected;
    };
    const Case cases[] = {
            {0x00000000, {255, 0, 0, 128}, 0x80FE0000}, // g = 255: (255·255) >> 8 = 254
            {0xFFFFFFFF, {255, 0, 0, 128}, 0xFFFF7F7F}, // g = 128: green (255·128) >> 8 = 127
            {0x80204060, {0, 0, 255, 64}, 0x9F13269F},  // outA = 128 + (127·64)/255 = 159, g = 102
            {0x12345678, {9, 9, 9, 0}, 0x12345678},     // alpha 0 leaves the pixel
            {0x12345678, {1, 2, 3, 255}, 0xFF010203},   // opaque: the packed colour
    };
    for (const Case& c : cases) {
        MemoryImage im;
        Fill(im, 2, 1, c.dest);
        im.FillRectangle(IntRect(0, 0, 1, 1), c.color, kNormal);
        EXPECT_EQ(At(im, 0, 0), c.expected) << std::hex << c.dest;
        EXPECT_EQ(At(im, 1, 0), c.dest); // outside the rectangle
    }
}

TEST(MemoryImageFill, AdditiveFillIsANormalFill) {
    MemoryImage a, b;
    Fill(a, 1, 1, 0xFF404040);
    Fill(b, 1, 1, 0xFF404040);
    a.FillRectangle(IntRect(0, 0, 1, 1), RgbaColor(200, 0, 0, 100), kNormal);
    b.FillRectangle(IntRect(0, 0, 1, 1), RgbaColor(200, 0, 0, 100), kAdd);
    EXPECT_EQ(All(a), All(b));
}

TEST(MemoryImageFill, ClearAndOutOfImageRectangles) {
    MemoryImage im;
    Fill(im, 3, 2, 0xFFFFFFFF);
    im.ClearRectangle(IntRect(1, 0, 5, 1));
    EXPECT_EQ(All(im),
              (std::vector<uint32_t>{0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    // Rectangles reaching outside the image touch only what lies inside.
    im.FillRectangle(IntRect(-10, -10, 11, 100), RgbaColor(1, 1, 1), kNormal);
    EXPECT_EQ(All(im),
              (std::vector<uint32_t>{0xFF010101, 0, 0, 0xFF010101, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(MemoryImageFill, CoveredSpansWeighByCoverage) {
    MemoryImage im;
    Fill(im, 5, 2, 0xFF000000);
    // Coverage 2 x 6 with its origin at (-1, 0): the span starts at coverage column 1.
    const uint8_t cov[] = {9, 0, 0, 127, 255, 9, 9, 9, 9, 9, 9, 9};
    const FillSpan span{0, 0, 4};
    im.FillCoveredSpans(&span, 1, RgbaColor(255, 255, 255, 255), kNormal, cov, -1, 0, 6, 0);
    // a = (255·(cov + 1)) >> 8: 0, 0, 127, 255
    EXPECT_EQ(All(im),
              (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF7E7E7E, 0xFFFEFEFE, 0xFF000000,
                                     0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
}

// ------------------------------------------------------------------ lines

TEST(MemoryImageLine, HorizontalAndVerticalBecomeFills) {
    MemoryImage im;
    Fill(im, 8, 6, 0);
    im.DrawLine(0.5, 3.0, 5.5, 3.0, RgbaColor::White, kNormal);
    std::set<std::pair<int, int>> expected;
    for (int x = 0; x < 6; ++x) expected.insert({x, 3});
    EXPECT_EQ(Touched(im, 0), expected);
    EXPECT_EQ(At(im, 0, 3), 0xFFFFFFFF); // a fill, not the line's 254 rounding

    MemoryImage one;
    Fill(one, 4, 4, 0);
    one.DrawLine(2, 2, 2, 2.0, RgbaColor::White, kNormal);
    EXPECT_EQ(Touched(one, 0), (std::set<std::pair<int, int>>{{2, 2}}));

    MemoryImage v;
    Fill(v, 4, 4, 0);
    v.DrawSmoothLine(1.7, 3.2, 1.7, 0.9, RgbaColor::White, kNormal);
    EXPECT_EQ(Touched(v, 0), (std::set<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
}

TEST(MemoryImageLine, PlainWalk) {
    struct Case {
        double x1, y1, x2, y2;
        std::set<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
            {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
            {4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}}, // ordered by the major axis
            {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}}, // steep: y is the major axis
            // Sub-pixel seed: e starts at trunc(0.5·4 + 0) = 2, so the first step moves down.
            {0, 0.5, 4, 2.5, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
            {0, 0, 4, 2.0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
            {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    };
    for (const Case& c : cases) {
        MemoryImage im;
        Fill(im, 6, 6, 0);
        im.DrawLine(c.x1, c.y1, c.x2, c.y2, RgbaColor(0, 0, 0, 255), kNormal);
        EXPECT_EQ(Touched(im, 0), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(MemoryImageLine, PlainPixelValues) {
    MemoryImage im;
    Fill(im, 3, 3, 0xFFFFFFFF);
    im.DrawLine(0, 0, 2, 2, RgbaColor::White, kNormal);
    EXPECT_EQ(At(im, 1, 1), 0xFFFEFEFEu); // opaque white comes out one step low
    im.DrawLine(0, 0, 2, 1, RgbaColor(255, 0, 0, 128), kNormal);
    EXPECT_EQ(At(im, 2, 1), 0xFFFE7F7Fu);
    MemoryImage t;
    Fill(t, 3, 3, 0x00000000);
    t.DrawLine(0, 0, 2, 2, RgbaColor(0, 0, 200, 100), kNormal);
    EXPECT_EQ(At(t, 1, 1), 0xFF000000u | uint32_t((((100 * 200 + 128) >> 8) * 255 + 127) >> 8));
}

TEST(MemoryImageLine, AdditiveLine) {
    MemoryImage im;
    Fill(im, 4, 4, 0x10C86432);
    im.DrawLine(0, 0, 3, 1, RgbaColor(100, 50, 0, 128), kAdd);
    // adds (C·A) / 255 = 50, 25, 0 with saturation; alpha becomes 255
    EXPECT_EQ(At(im, 0, 0), 0xFFFA7D32u);
    // No sub-pixel seed: e starts at trunc(2·1 - 3) = -1.
    EXPECT_EQ(Touched(im, 0x10C86432),
              (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    MemoryImage sat;
    Fill(sat, 3, 3, 0xFFF0F0F0);
    sat.DrawLine(0, 0, 2, 2, RgbaColor::White, kAdd);
    EXPECT_EQ(At(sat, 1, 1), 0xFFFFFFFFu);
}

TEST(MemoryImageLine, OtherModesDrawNothingButCountAsChange) {
    MemoryImage im;
    Fill(im, 4, 4, 0);
    const int before = im.changeCount;
    im.DrawLine(0, 0, 3, 2, RgbaColor::White, DrawMode(2));
    im.DrawSmoothLine(0, 0, 3, 2, RgbaColor::White, kAdd);
    EXPECT_EQ(Touched(im, 0), (std::set<std::pair<int, int>>{}));
    EXPECT_EQ(im.changeCount, before + 2);
}

TEST(MemoryImageSmoothLine, SteepLineCoverage) {
    MemoryImage im;
    Fill(im, 3, 5, 0xFF000000);
    im.DrawSmoothLine(0, 0, 1, 4, RgbaColor::White, kNormal);
    // Coverage 255; then rows 1..3 split 191/64, 127/128, 63/192; end pixel 255 - 192.
    // Over an opaque black pixel a channel is (255·c) >> 8.
    auto v = [](uint32_t c) { return 0xFF000000u | ((255 * c) >> 8) * 0x010101u; };
    const uint32_t expected[5][3] = {{v(255), v(0), v(0)},
                                     {v(191), v(64), v(0)},
                                     {v(127), v(128), v(0)},
                                     {v(63), v(192), v(0)},
                                     {v(0), v(63), v(0)}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(im, x, y), expected[y][x]) << x << "," << y;
}

TEST(MemoryImageSmoothLine, FlatLineAndTranslucentColour) {
    MemoryImage im;
    Fill(im, 5, 3, 0xFF000000);
    // Flat: step = (1/4)·65536; the pixel below takes the coverage.
    im.DrawSmoothLine(0, 0, 4, 1, RgbaColor(255, 255, 255, 127), kNormal);
    // Colour alpha not 255: a = ((A + 1)·c) >> 8 = c / 2.
    auto v = [](uint32_t c) { return 0xFF000000u | ((255 * ((128 * c) >> 8)) >> 8) * 0x010101u; };
    EXPECT_EQ(At(im, 0, 0), v(255));
    EXPECT_EQ(At(im, 1, 0), v(191));
    EXPECT_EQ(At(im, 1, 1), v(64));
    EXPECT_EQ(At(im, 3, 0), v(63));
    EXPECT_EQ(At(im, 3, 1), v(192));
    EXPECT_EQ(At(im, 4, 1), v(63));
    EXPECT_EQ(At(im, 4, 0), 0xFF000000u);
}

TEST(MemoryImageSmoothLine, EndPointsInOnePixelDrawItTwice) {
    MemoryImage im;
    Fill(im, 4, 4, 0);
    im.DrawSmoothLine(1.2, 1.2, 1.7, 1.6, RgbaColor::White, kNormal);
    // f = trunc(0.2·0.2·65536) = 2621, coverage 245 twice over transparent black.
    EXPECT_EQ(Touched(im, 0), (std::set<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(At(im, 1, 1), 0xFEFEFEFEu);
}

TEST(MemoryImageSmoothLine, NeighboursOutsideTheImageAreSkipped) {
    MemoryImage im;
    Fill(im, 3, 3, 0xFF000000);
    im.DrawSmoothLine(2, 0, 0.5, 2, RgbaColor::White, kNormal);  // neighbour column 3 lies outside
    im.DrawSmoothLine(-5, -5, 10, 7, RgbaColor::White, kNormal); // end points outside
    SUCCEED();
}

// ------------------------------------------------------------------ blits

namespace {

// A source image: w x h pixels, flags rescanned.
struct Src : MemoryImage {
    Src(int w, int h, std::initializer_list<uint32_t> px) { Set(*this, w, h, px); }
};

} // namespace

TEST(MemoryImageBlit, WhiteBlitRuleWithSeparateBlueLane) {
    Src src(2, 1, {0x80C0A081, 0x00FFFFFF});
    MemoryImage dst;
    Set(dst, 2, 1, {0x80204061, 0x80204061}); // has alpha: the per-pixel rule
    dst.DrawImage(&src, 0, 0, IntRect(0, 0, 2, 1), RgbaColor::White, kNormal);
    // outA 191, g 170, k 86; blue ((129·170) >> 8) + ((97·86) >> 8) = 117, not 118
    EXPECT_EQ(At(dst, 0, 0), 0xBF8A7F75u);
    EXPECT_EQ(At(dst, 1, 0), 0x80204061u); // source alpha 0 is skipped
    EXPECT_TRUE(src.drawn);
}

TEST(MemoryImageBlit, RunLengthVariantOnOpaqueDestination) {
    Src src(4, 2,
            {0xFF808080, 0xFF818283, 0x80C0A081, 0x00FFFFFF, 0x80C0A081, 0xFF010203, 0xFF010203,
             0x00000000});
    // Opaque runs are copied exactly, translucent ones use g = sA, k = 256 - sA, clear ones leave
    // the destination as it is, at every level. An image declared opaque whose pixels keep another
    // alpha byte keeps it under clear source pixels too.
    for (const uint32_t under : {0xFF204061u, 0x00204061u}) {
        for (BlitLevel level : {BlitLevel::Plain, BlitLevel::Sse2, BestBlitLevel()}) {
            ForceBlitLevel(level);
            MemoryImage opaque;
            Fill(opaque, 4, 2, under);
            opaque.ForceTransparencyFlags(false, false);
            opaque.DrawImage(&src, 0, 0, IntRect(0, 0, 4, 2), RgbaColor::White, kNormal);
            EXPECT_EQ(All(opaque),
                      (std::vector<uint32_t>{0xFF808080, 0xFF818283, 0xFF707070, under, 0xFF707070,
                                             0xFF010203, 0xFF010203, under}))
                    << "level " << int(level) << " over " << std::hex << under;
            if (level == BlitLevel::Plain) {
                EXPECT_NE(src.rlAlpha, nullptr);
            }
        }
    }
    ForceBlitLevel(BestBlitLevel());

    // The same blit onto a destination with HasAlpha set goes through the blit rule.
    MemoryImage translucent;
    Set(translucent, 1, 1, {0x80000000});
    translucent.DrawImage(&src, 0, 0, IntRect(0, 0, 1, 1), RgbaColor::White, kNormal);
    EXPECT_EQ(At(translucent, 0, 0), 0xFF7F7F7Fu);
}

TEST(MemoryImageBlit, RunsAreCappedAtTheSourceRectangle) {
    // A run of 6 opaque pixels, blitted from column 2 with width 2: only two pixels move.
    Src src(6, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    MemoryImage dst;
    Fill(dst, 4, 1, 0xFF000000);
    dst.DrawImage(&src, 1, 0, IntRect(2, 0, 2, 1), RgbaColor::White, kNormal);
    EXPECT_EQ(All(dst), (std::vector<uint32_t>{0xFF000000, 0xFF000003, 0xFF000004, 0xFF000000}));
}

TEST(MemoryImageBlit, TintedBlits) {
    struct Case {
        RgbaColor color;
        uint32_t src, dest, expected;
    };
    const Case cases[] = {
            // Grey tint t = 128.
            {{128, 128, 128, 255}, 0xFFFF8040, 0xFF000000, 0xFF7E3F1F},
            // White channels with alpha 128 are a grey tint with t = 255.
            {{255, 255, 255, 128}, 0xFFFFFFFF, 0xFF000000, 0xFF7F7F7F},
            // Colour tint: red (s·g·C + 256·d·k) >> 16.
            {{255, 128, 0, 255}, 0xFFFF8040, 0xFF646464, 0xFFFD4000},
            // Weight m = (sA·A) / 255 of 0 skips the pixel.
            {{255, 0, 0, 1}, 0x80FFFFFF, 0xFF646464, 0xFF646464},
    };
    for (const Case& c : cases) {
        Src src(1, 1, {c.src});
        MemoryImage dst;
        Set(dst, 1, 1, {c.dest});
        dst.DrawImage(&src, 0, 0, IntRect(0, 0, 1, 1), c.color, kNormal);
        EXPECT_EQ(At(dst, 0, 0), c.expected) << std::hex << c.src;
    }
}

TEST(MemoryImageBlit, Additive) {
    // The source's HasAlpha flag as set decides whether its alpha weighs.
    struct Case {
        RgbaColor color;
        uint32_t src, dest, expected;
        bool srcHasAlpha;
    };
    const Case cases[] = {
            {RgbaColor::White, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
            {RgbaColor::White, 0xFFC83200, 0xFF646464, 0xFFFF9664, false},
            // With HasAlpha: (s·sA) >> 8, destination alpha kept.
            {RgbaColor::White, 0x80C86400, 0x400A0A0A, 0x406E3C0A, true},
            // Without HasAlpha the source alpha does not weigh, even when it is low.
            {RgbaColor::White, 0x10C86400, 0x400A0A0A, 0x40D26E0A, false},
            // Tint t = (A·C) / 255 = 128, source without alpha: (s·t) >> 8.
            {{255, 255, 255, 128}, 0xFFC86400, 0xFF000000, 0xFF643200, false},
            // Tint with source alpha: red and green (s·t·sA) >> 16, blue ((s·t) >> 8)·sA >> 8.
            {{255, 255, 255, 128}, 0x80C864CB, 0xFF000000, 0xFF321932, true},
    };
    for (const Case& c : cases) {
        Src src(1, 1, {c.src});
        src.ForceTransparencyFlags(false, c.srcHasAlpha);
        MemoryImage dst;
        Set(dst, 1, 1, {c.dest});
        dst.DrawImage(&src, 0, 0, IntRect(0, 0, 1, 1), c.color, kAdd);
        EXPECT_EQ(At(dst, 0, 0), c.expected) << std::hex << c.src;
    }
}

TEST(MemoryImageBlit, PalettisedSourceDrawsTheSame) {
    const std::initializer_list<uint32_t> px = {0xFF808080, 0x80C0A081, 0x00FFFFFF, 0x40102030};
    for (DrawMode mode : {kNormal, kAdd}) {
        for (const RgbaColor& color : {RgbaColor::White, RgbaColor(10, 200, 30, 200)}) {
            Src plain(2, 2, px), pal(2, 2, px);
            ASSERT_TRUE(pal.ConvertToPalette());
            MemoryImage a, b;
            Set(a, 2, 2, {0x80102030, 0xFF405060, 0x00000000, 0xFFFFFFFF});
            Set(b, 2, 2, {0x80102030, 0xFF405060, 0x00000000, 0xFFFFFFFF});
            a.DrawImage(&plain, 0, 0, IntRect(0, 0, 2, 2), color, mode);
            b.DrawImage(&pal, 0, 0, IntRect(0, 0, 2, 2), color, mode);
            EXPECT_EQ(All(a), All(b));
            EXPECT_NE(pal.palette, nullptr); // the source keeps its palettised form
        }
    }
}

TEST(MemoryImageBlit, NothingDrawnCases) {
    Src src(1, 1, {0xFFFFFFFF});
    MemoryImage dst;
    Fill(dst, 2, 2, 0);
    const int before = dst.changeCount;
    dst.DrawImage(&src, 0, 0, IntRect(0, 0, 1, 1), RgbaColor::White, DrawMode(2));
    EXPECT_TRUE(src.drawn); // marked on entry
    Image plain;
    plain.width = plain.height = 1;
    dst.DrawImage(&plain, 0, 0, IntRect(0, 0, 1, 1), RgbaColor::White, kNormal);
    EXPECT_TRUE(plain.drawn);
    // Positions and parts outside either image are cut, never read or written outside.
    dst.DrawImage(&src, -3, 5, IntRect(-2, 0, 1, 1), RgbaColor::White, kNormal);
    dst.DrawImage(&src, 0, 0, IntRect(0, 0, 50, 50), RgbaColor::White, kAdd);
    EXPECT_EQ(At(dst, 0, 0), 0x00FFFFFFu); // additive keeps the destination's alpha
    EXPECT_EQ(At(dst, 1, 1), 0u);
    EXPECT_EQ(dst.changeCount, before + 1);
}

TEST(MemoryImageBlit, LongTranslucentRunsFollowTheBlitRule) {
    // Long runs go through the wide path; every lane must match the rule: red and green
    // (s·g + d·k) >> 8, blue ((s·g) >> 8) + ((d·k) >> 8), with g = sA, k = 256 - sA.
    std::vector<uint32_t> src, dst;
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 37; ++i) {
        src.push_back((1 + next() % 254) << 24 | (next() & 0xFFFFFF));
        dst.push_back(0xFF000000u | (next() & 0xFFFFFF));
    }
    MemoryImage s, d;
    s.SetPixels(src.data(), 37, 1, true);
    d.SetPixels(dst.data(), 37, 1, true);
    d.DrawImage(&s, 0, 0, IntRect(0, 0, 37, 1), RgbaColor::White, DrawMode::Normal);
    for (int i = 0; i < 37; ++i) {
        const uint32_t sp = src[size_t(i)], dp = dst[size_t(i)];
        const uint32_t g = sp >> 24, k = 256 - g;
        auto ch = [](uint32_t p, int shift) { return (p >> shift) & 255; };
        const uint32_t r = (ch(sp, 16) * g + ch(dp, 16) * k) >> 8;
        const uint32_t gr = (ch(sp, 8) * g + ch(dp, 8) * k) >> 8;
        const uint32_t b = ((ch(sp, 0) * g) >> 8) + ((ch(dp, 0) * k) >> 8);
        EXPECT_EQ(At(d, i, 0), 0xFF000000u | r << 16 | gr << 8 | b) << i;
    }
}

TEST(MemoryImageBlit, LongAdditiveRowsFollowTheTable) {
    // Rows long enough for the wide path, in all four colour and HasAlpha combinations.
    std::vector<uint32_t> src, dst;
    uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 23; ++i) {
        src.push_back(next());
        dst.push_back(next());
    }
    for (bool alpha : {false, true}) {
        for (const RgbaColor& color : {RgbaColor::White, RgbaColor(200, 77, 255, 190)}) {
            MemoryImage s, d;
            s.SetPixels(src.data(), 23, 1, false);
            s.ForceTransparencyFlags(true, alpha);
            d.SetPixels(dst.data(), 23, 1, false);
            d.DrawImage(&s, 0, 0, IntRect(0, 0, 23, 1), color, DrawMode::Additive);
            const bool white = color == RgbaColor::White;
            for (int i = 0; i < 23; ++i) {
                const uint32_t sp = src[size_t(i)], dp = dst[size_t(i)], sA = sp >> 24;
                uint32_t out = dp & 0xFF000000u;
                const int chans[3] = {color.red, color.green, color.blue};
                for (int c = 0; c < 3; ++c) {
                    const int shift = 16 - 8 * c;
                    const uint32_t sc = (sp >> shift) & 255, dc = (dp >> shift) & 255;
                    const uint32_t t = uint32_t(color.alpha * chans[c]) / 255;
                    uint32_t a;
                    if (white)
                        a = alpha ? (sc * sA) >> 8 : sc;
                    else if (!alpha)
                        a = (sc * t) >> 8;
                    else
                        a = c < 2 ? (sc * t * sA) >> 16 : (((sc * t) >> 8) * sA) >> 8;
                    out |= std::min(dc + a, 255u) << shift;
                }
                EXPECT_EQ(At(d, i, 0), out) << i << " alpha " << alpha << " white " << white;
            }
        }
    }
}
