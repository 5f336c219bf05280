// One scene of every kind of draw through the Direct3D path (blit, stretch, mirror, rotation,
// tint, additive, triangles, polygon, line, clipping at each edge), compared pixel for pixel with
// a stored frame; the same scene through the 2D path within a stated tolerance; and the frame
// drawn in bands on several threads equal to the frame drawn by one.
//
// The stored frame is an 8-bit RGBA PNG file written by our own PNG writer; the draw surface has
// no alpha, so the file's alpha is opaque throughout. Set TOVINA_UPDATE_GOLDEN=1 to write it again
// after a deliberate change of the device's rules (docs/direct3d-device.md).
#include <algorithm>
#include <cstdlib>

#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "tests/render/D3DRenderTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace d3drender;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;

void Fill(MemoryImage& im, int w, int h, uint32_t (*pixel)(int, int, int, int)) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(pixel(x, y, w, h));
    im.SetPixels(px.data(), w, h, true);
}

// A checked, graded background and a sprite with opaque, translucent and clear parts.
uint32_t Background(int x, int y, int, int) {
    return ((x / 6 + y / 6) % 2 ? 0xFF305070u : 0xFFB0A090u) + uint32_t(x) + (uint32_t(y) << 8);
}
uint32_t Sprite(int x, int y, int w, int h) {
    uint32_t a = 255;
    if ((x + y) % 7 == 0)
        a = 0;
    else if (x < w / 3)
        a = uint32_t(60 + 12 * y) & 255;
    return a << 24 | uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 | 0x40;
}

struct Pictures {
    MemoryImage background, sprite, small;
    Pictures() {
        Fill(background, kWidth, kHeight, Background);
        Fill(sprite, 16, 12, Sprite);
        Fill(small, 5, 4, Sprite);
    }
};

void Scene(DDImage* screen, Pictures& p) {
    const IntRect all(0, 0, kWidth, kHeight);
    Graphics g(screen);
    g.DrawImageAt(&p.background, 0, 0);
    // Plain, tinted and additive blits.
    g.DrawImageAt(&p.sprite, 3, 3);
    g.SetTintImages(true);
    g.SetColor(RgbaColor(255, 140, 60, 200));
    g.DrawImageAt(&p.sprite, 22, 3);
    g.SetColor(RgbaColor(255, 255, 255, 180));
    g.SetDrawMode(DrawMode::Additive);
    g.DrawImageAt(&p.sprite, 41, 3);
    g.SetDrawMode(DrawMode::Normal);
    g.SetTintImages(false);
    // Stretched (filtered and nearest) and mirrored.
    g.DrawImageStretched(&p.small, 60, 3, 15, 12);
    g.SetNearestStretch(true);
    g.DrawImageStretched(&p.small, 78, 3, 15, 12);
    g.SetNearestStretch(false);
    g.DrawImageMirrorable(&p.sprite, IntRect(3, 20, 16, 12), IntRect(0, 0, 16, 12), true);
    // Rotated about its centre.
    screen->DrawImageRotated(&p.sprite, 26, 22, IntRect(0, 0, 16, 12), all, RgbaColor::White,
                             DrawMode::Normal, 0.7, 8, 6);
    // Textured triangles with their own colours.
    const TriangleVertex tris[2][3] = {
            {{48, 20, 0, 0, 0xFFFFFFFF}, {70, 24, 1, 0, 0xFFFF8080}, {52, 40, 0, 1, 0x80FFFFFF}},
            {{70, 24, 1, 0, 0}, {74, 42, 1, 1, 0}, {52, 40, 0, 1, 0}}};
    screen->DrawTexturedTriangles(&p.sprite, tris, 2, all, RgbaColor(255, 255, 255, 255),
                                  DrawMode::Normal, 0, 0, true);
    // Untextured: a polygon, a rectangle and lines.
    const IntPoint polygon[5] = {{80, 22}, {92, 26}, {90, 38}, {80, 40}, {76, 30}};
    screen->FillPolygon(polygon, 5, all, RgbaColor(40, 200, 90, 170), DrawMode::Normal, 0, 0);
    g.SetColor(RgbaColor(250, 250, 40, 120));
    g.FillRectangle(4, 44, 20, 8);
    screen->DrawLine(26, 44, 60, 52, RgbaColor(255, 255, 255), DrawMode::Normal);
    screen->DrawLine(26, 54, 60, 54, RgbaColor(255, 40, 40, 200), DrawMode::Additive);
    // Clipped at each edge of the frame, and by a clip rectangle.
    g.DrawImageAt(&p.sprite, -7, 56);
    g.DrawImageAt(&p.sprite, kWidth - 9, 56);
    g.DrawImageAt(&p.sprite, 30, -6);
    g.DrawImageAt(&p.sprite, 60, kHeight - 5);
    g.SetClipRectangle(70, 44, 12, 10);
    g.DrawImageAt(&p.sprite, 66, 41);
    screen->DrawImageRotated(&p.sprite, 74, 46, IntRect(0, 0, 16, 12), IntRect(70, 44, 12, 10),
                             RgbaColor::White, DrawMode::Normal, -0.4, 8, 6);
}

std::string GoldenPath() { return tovina::test::SourcePath("tests/data/render/d3d_scene.png"); }

class D3DGoldenScene : public Display3D {
protected:
    std::vector<uint32_t> Draw3D(int bands) {
        ResetAdapter();
        Adapter().bands = bands;
        Start(kWidth, kHeight);
        Pictures p;
        Scene(display->ScreenImage(), p);
        return Frame();
    }
};

} // namespace

TEST_F(D3DGoldenScene, TheSceneThroughDirect3DEqualsTheStoredFrame) {
    std::vector<uint32_t> frame = Draw3D(1);
    for (uint32_t& p : frame) p |= 0xFF000000u;
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(kWidth, kHeight));
        std::copy(frame.begin(), frame.end(), picture.pixels.get());
        ASSERT_TRUE(ImageLib::SavePng(GoldenPath(), picture)) << ImageLib::ErrorText();
        return;
    }
    auto golden = ImageLib::LoadPng(GoldenPath());
    ASSERT_TRUE(golden) << ImageLib::ErrorText();
    ASSERT_EQ(golden->width, kWidth);
    ASSERT_EQ(golden->height, kHeight);
    for (size_t i = 0; i < frame.size(); ++i)
        ASSERT_EQ(frame[i], golden->pixels[i])
                << "pixel (" << i % kWidth << "," << i / kWidth << ")";
}

TEST_F(D3DGoldenScene, BandsOnSeveralThreadsGiveTheFrameOfOne) {
    const std::vector<uint32_t> one = Draw3D(1);
    EXPECT_EQ(Draw3D(4), one);
    EXPECT_EQ(Draw3D(7), one);
}

// The two paths share geometry and blend rules closely but not their arithmetic: the 2D blends
// weigh with alpha + 1 and shift by 8 bits (some colours come out one step low, as their rules
// say) where the device divides by 255 and rounds, so unscaled draws, fills and lines differ by
// at most 2 per channel. Resampled draws (stretches, rotations, triangles) use different
// documented filters (the 2D stretch's two integer passes and its border positions, the 2D
// rotation's own bilinear weights; the device samples at pixel centres), so single pixels at
// texel steps and edges may differ by a full step; over each such element the mean difference
// per channel stays within 32 (measured: 2 to 23), where an element missing or drawn elsewhere
// differs by several times that.
TEST_F(D3DGoldenScene, TheSceneThrough2DIsCloseToTheSceneThrough3D) {
    const std::vector<uint32_t> frame3D = Draw3D(0);
    display.reset();
    Start2D(kWidth, kHeight);
    std::vector<uint32_t> frame2D;
    {
        Pictures p;
        Scene(display->ScreenImage(), p);
        frame2D = Frame();
    }
    auto difference = [&](int x, int y, int shift) {
        const size_t i = size_t(y * kWidth + x);
        return std::abs(int((frame3D[i] >> shift) & 255) - int((frame2D[i] >> shift) & 255));
    };
    struct Region {
        const char* what;
        IntRect area;
    };
    // Elements drawn by resampling, and the polygon, which the 2D screen image leaves to the
    // caller (its FillPolygon draws only through Direct3D).
    const Region resampled[] = {{"filtered stretch", {60, 3, 15, 12}},
                                {"nearest stretch", {78, 3, 15, 12}},
                                {"rotation", {18, 14, 30, 30}},
                                {"triangles", {48, 18, 28, 26}},
                                {"clipped rotation", {70, 44, 12, 10}}};
    const IntRect polygon(74, 20, 20, 22);
    auto inside = [](const IntRect& r, int x, int y) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool exact = !inside(polygon, x, y);
            for (const Region& r : resampled) exact = exact && !inside(r.area, x, y);
            if (!exact) continue;
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, difference(x, y, shift));
        }
    EXPECT_LE(worst, 2) << "unscaled draws, fills and lines";
    for (const Region& r : resampled) {
        for (int shift = 0; shift < 24; shift += 8) {
            double sum = 0;
            for (int y = r.area.y; y < r.area.y + r.area.height; ++y)
                for (int x = r.area.x; x < r.area.x + r.area.width; ++x)
                    sum += difference(x, y, shift);
            const double mean = sum / (r.area.width * r.area.height);
            EXPECT_LE(mean, 32.0) << r.what << " channel at bit " << shift;
        }
    }
}
