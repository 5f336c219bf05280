/*
 * Checks drawing through the triangle rasterizer: images placed by a matrix, bare triangles with
 * vertex colours, and the choice of pixel format. The fixture fills the rasterizer's span table
 * before each test, since these draws depend on it. Opaque source colours must arrive unchanged,
 * unlike in the stretched and fractional blits, where 255 loses a little. Edge pixels are checked
 * as well, so that a shape one pixel too wide or out of place is noticed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/render/MemoryImage.h"
#include "framework/swtri/TriangleRasterizer.h"
#include "tests/render/RenderTestUtil.h"

using namespace Dovra;
using namespace rendertest;

namespace {

class MemoryImageTransformed : public ::testing::Test {
protected:
    void SetUp() override { InitTriangleSpanTable(); }
};

} // namespace

TEST_F(MemoryImageTransformed, IdentityPutsTexelCentresOnPixels) {
    MemoryImage src, dst;
    std::vector<uint32_t> px;
    // Sixteen different greys, so a texel drawn in the wrong place is noticed. The largest step is
    // 15 · 15 = 225, so no channel carries into the next.
    for (uint32_t i = 0; i < 16; ++i) px.push_back(0xFF000000u | (i * 0x0F0F0F));
    src.SetPixels(px.data(), 4, 4, true);
    Fill(dst, 6, 6, 0xFF000000);
    Matrix3x3 m;
    dst.DrawImageTransformed(&src, 1, 1, m, IntRect(0, 0, 6, 6), RgbaColor::White, DrawMode::Normal,
                             IntRect(0, 0, 4, 4), false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(dst, x + 1, y + 1), px[size_t(y * 4 + x)]) << x << "," << y;
    EXPECT_EQ(At(dst, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(dst, 5, 5), 0xFF000000u);
    EXPECT_TRUE(src.drawn);
}

TEST_F(MemoryImageTransformed, SourcePartAndMatrix) {
    // The right half of a 4 x 2 source, scaled by 2 and moved.
    MemoryImage src, dst;
    Set(src, 4, 2,
        {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00,
         0xFF0000FF});
    Fill(dst, 8, 8, 0xFF000000);
    Matrix3x3 m;
    m.PreScale(2, 2);
    // The part's top left corner lands on (2, 2) and the scale grows away from it, so two texels
    // cover columns 2 to 5. Red exists only in the left half of the source and would appear if the
    // source part were ignored.
    dst.DrawImageTransformed(&src, 2, 2, m, IntRect(0, 0, 8, 8), RgbaColor::White, DrawMode::Normal,
                             IntRect(2, 0, 2, 2), false);
    for (int y = 2; y < 6; ++y) {
        EXPECT_EQ(At(dst, 2, y), 0xFF00FF00u);
        EXPECT_EQ(At(dst, 3, y), 0xFF00FF00u);
        EXPECT_EQ(At(dst, 4, y), 0xFF0000FFu);
        EXPECT_EQ(At(dst, 5, y), 0xFF0000FFu);
    }
    EXPECT_EQ(At(dst, 1, 3), 0xFF000000u);
    EXPECT_EQ(At(dst, 6, 3), 0xFF000000u);
}

TEST_F(MemoryImageTransformed, TrianglesWithOffsetAndClip) {
    MemoryImage dst;
    Fill(dst, 8, 8, 0xFF000000);
    // An untextured square of two triangles with vertex colours, moved by (2, 2), clipped.
    const TriangleVertex tris[2][3] = {
            {{0, 0, 0, 0, 0xFFFFFFFF}, {4, 0, 0, 0, 0xFFFFFFFF}, {0, 4, 0, 0, 0xFFFFFFFF}},
            {{4, 0, 0, 0, 0xFFFFFFFF}, {4, 4, 0, 0, 0xFFFFFFFF}, {0, 4, 0, 0, 0xFFFFFFFF}},
    };
    dst.DrawTexturedTriangles(nullptr, tris, 2, IntRect(0, 0, 5, 8), RgbaColor::White,
                              DrawMode::Normal, 2, 2, false);
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (At(dst, x, y) != 0xFF000000u) {
                ++lit;
                EXPECT_TRUE(x >= 2 && x < 5 && y >= 2 && y < 6) << x << "," << y;
            }
    // After the move the square covers columns 2 to 5 and rows 2 to 5. The clip ends before column
    // 5, leaving 3 · 4 = 12 pixels. A gap along the shared diagonal would lower the count.
    EXPECT_EQ(lit, 12);
    const int before = dst.changeCount;
    // A call with no triangles still counts as a change.
    dst.DrawTexturedTriangles(nullptr, tris, 0, IntRect(0, 0, 8, 8), RgbaColor::White,
                              DrawMode::Normal, 0, 0, false);
    EXPECT_EQ(dst.changeCount, before + 1);
}

// The format is worked out from the current flags, so forcing transparency back on restores the
// format with alpha.
TEST_F(MemoryImageTransformed, FormatFollowsForcedOpaqueFlags) {
    MemoryImage im;
    EXPECT_EQ(im.TrianglePixelFormat(), kPixelFormat8888);
    im.ForceTransparencyFlags(false, false);
    EXPECT_EQ(im.TrianglePixelFormat(), kPixelFormat888);
    im.ForceTransparencyFlags(true, false);
    EXPECT_EQ(im.TrianglePixelFormat(), kPixelFormat8888);
}

TEST_F(MemoryImageTransformed, NonMemorySourceDrawsNothing) {
    MemoryImage dst;
    Fill(dst, 2, 2, 0xFF000000);
    Image plain;
    plain.width = plain.height = 2;
    Matrix3x3 m;
    // The source has a real size, so an empty area cannot be the reason nothing is drawn. The 8 is
    // the length in bytes of a row of two 32-bit pixels.
    dst.DrawTransformedToBits(&plain, 0, 0, m, IntRect(0, 0, 2, 2), RgbaColor::White,
                              DrawMode::Normal, IntRect(0, 0, 2, 2), dst.GetPixels(), 8,
                              kPixelFormat8888, false);
    EXPECT_EQ(All(dst), std::vector<uint32_t>(4, 0xFF000000u));
}
