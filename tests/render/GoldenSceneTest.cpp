// One small scene per drawing family, compared pixel for pixel with a stored picture: an 8-bit
// RGBA PNG file (alpha included) written by our own PNG writer. Set TOVINA_UPDATE_GOLDEN=1 to
// write them again after a deliberate change of the arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "framework/render/MemoryImage.h"
#include "tests/render/RenderTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace Dovra;
using namespace rendertest;

namespace {

// Side in pixels of the square scenes: Background fills it, and Compare allocates and checks
// pictures of this size. The coordinates in the scenes are written for 24, so another value needs
// new ones and new stored pictures.
constexpr int kSize = 24;

// A sprite with opaque, translucent and transparent parts and a gradient.
void MakeSprite(MemoryImage& im, int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = 255;
            // The diagonals are tested first, so they cut transparent gaps through the translucent
            // left third too. In a 10 x 10 sprite columns 0 to 2 take alpha 40 in row 0 up to 220
            // in row 9; from row 11 on the mask would wrap, 260 becoming 4.
            if ((x + y) % 5 == 0)
                a = 0;
            else if (x < w / 3)
                a = uint32_t(40 + 20 * y) & 255;
            // Red runs with x and green with y, so a shifted or mirrored sprite changes the
            // picture. std::max keeps a sprite one pixel wide or high from dividing by zero.
            px.push_back(a << 24 | uint32_t(x * 255 / std::max(w - 1, 1)) << 16 |
                         uint32_t(y * 255 / std::max(h - 1, 1)) << 8 | 0x60);
        }
    im.SetPixels(px.data(), w, h, true);
}

void Background(MemoryImage& im) {
    std::vector<uint32_t> px;
    // Checks of 4 x 4 pixels whose blue byte falls by x. The largest x is 23 and the smaller blue
    // is 0x30, or 48, so the subtraction never borrows from green.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            px.push_back(((x / 4 + y / 4) % 2 ? 0xFF303030u : 0xFFC0C0C0u) - uint32_t(x));
    im.SetPixels(px.data(), kSize, kSize, true);
}

std::vector<uint32_t> Render(const std::function<void(MemoryImage&)>& scene) {
    MemoryImage im;
    Background(im);
    scene(im);
    return All(im);
}

void Compare(const std::string& name, const std::vector<uint32_t>& pixels) {
    const std::string path = tovina::test::SourcePath("tests/data/render/" + name + ".png");
    // Only the exact value 1 writes the picture; nothing is compared then.
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(kSize, kSize));
        std::copy(pixels.begin(), pixels.end(), picture.pixels.get());
        ASSERT_TRUE(ImageLib::SavePng(path, picture)) << ImageLib::ErrorText();
        return;
    }
    auto golden = ImageLib::LoadPng(path);
    ASSERT_TRUE(golden) << ImageLib::ErrorText();
    // The size must match before the loop, which reads both pictures with one running index; index
    // 30 is pixel (6,1).
    ASSERT_EQ(golden->width, kSize);
    ASSERT_EQ(golden->height, kSize);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], golden->pixels[i])
                << name << " pixel (" << i % kSize << "," << i / kSize << ")";
}

} // namespace

TEST(GoldenScene, FillsAndLines) {
    Compare("fills_lines", Render([](MemoryImage& im) {
                Graphics g(&im);
                g.SetColor(RgbaColor(200, 40, 40, 160));
                g.FillRectangle(2, 2, 12, 9);
                g.SetColor(RgbaColor(30, 90, 220));
                g.DrawRectangleOutline(8, 6, 12, 12);
                // The lines go straight to the image, past Graphics, with fractional ends and both
                // shallow and steep slopes.
                im.DrawLine(1.5, 22.25, 22.75, 3.5, RgbaColor(255, 255, 0, 255), DrawMode::Normal);
                im.DrawLine(0.25, 12.5, 23.5, 20.75, RgbaColor(0, 120, 255, 100), DrawMode::Normal);
                im.DrawLine(4, 0, 9.5, 23.5, RgbaColor(90, 200, 30, 180), DrawMode::Additive);
                im.DrawSmoothLine(0.5, 5.25, 23.25, 9.75, RgbaColor::White, DrawMode::Normal);
                im.DrawSmoothLine(20.5, 0.5, 14.25, 23.5, RgbaColor(255, 0, 255, 140),
                                  DrawMode::Normal);
            }));
}

TEST(GoldenScene, Blits) {
    Compare("blits", Render([](MemoryImage& im) {
                MemoryImage sprite;
                MakeSprite(sprite, 10, 10);
                Graphics g(&im);
                g.DrawImageAt(&sprite, 1, 1);
                g.SetTintImages(true);
                g.SetColor(RgbaColor(160, 160, 160, 220));
                g.DrawImageAt(&sprite, 13, 1);
                g.SetColor(RgbaColor(255, 120, 40, 255));
                g.DrawImageAt(&sprite, 1, 13);
                g.SetDrawMode(DrawMode::Additive);
                g.SetColor(RgbaColor(255, 255, 255, 180));
                g.DrawImageAt(&sprite, 13, 13);
                g.SetTintImages(false);
                // Untinted but still additive. The sprite starts at x 18 and is 10 wide, so its
                // last four columns fall outside the picture. It overlaps both sprites on the
                // right, so the order of the draws matters.
                g.DrawImageAt(&sprite, 18, 8);
            }));
}

TEST(GoldenScene, Stretches) {
    Compare("stretches", Render([](MemoryImage& im) {
                MemoryImage sprite;
                MakeSprite(sprite, 7, 5);
                Graphics g(&im);
                g.SetNearestStretch(true);
                g.DrawImageStretched(&sprite, 0, 0, 13, 11);
                g.SetNearestStretch(false);
                g.DrawImageStretched(&sprite, 11, 2, 13, 9);
                g.DrawImageStretched(&sprite, 2, 13, 5, 4);
                // A 4 x 3 part grown four times across and five times down. The target ends at x
                // 25 and y 27, so its right and bottom edges are clipped.
                g.DrawImageScaledPart(&sprite, IntRect(9, 12, 16, 15), IntRect(2, 1, 4, 3));
            }));
}

TEST(GoldenScene, RotatedAndFloat) {
    Compare("rotated", Render([](MemoryImage& im) {
                MemoryImage sprite;
                MakeSprite(sprite, 10, 8);
                const IntRect clip(0, 0, kSize, kSize);
                im.DrawImageRotated(&sprite, 6, 7, IntRect(0, 0, 10, 8), clip, RgbaColor::White,
                                    DrawMode::Normal, 0.6, 5, 4);
                im.DrawImageRotated(&sprite, 12.5f, 1.25f, IntRect(2, 1, 7, 6), clip,
                                    RgbaColor(255, 200, 100, 200), DrawMode::Normal, -2.2, 3.5f, 3);
                // The clip is smaller than the picture here: nothing of this sprite may reach
                // column 20 or row 22.
                im.DrawImageRotated(&sprite, 2, 14, IntRect(0, 0, 10, 8), IntRect(0, 0, 20, 22),
                                    RgbaColor::White, DrawMode::Additive, 3.6, 5, 4);
                im.DrawImageFloat(&sprite, 13.5f, 14.75f, IntRect(0, 0, 10, 8), clip,
                                  RgbaColor::White, DrawMode::Normal);
            }));
}

TEST(GoldenScene, NinePartBoxes) {
    Compare("ninepart", Render([](MemoryImage& im) {
                MemoryImage frame;
                MakeSprite(frame, 8, 7);
                Graphics g(&im);
                g.DrawNinePartImage(IntRect(1, 1, 22, 9), &frame);
                // The second box spans x 3 to 22 and y 11 to 22, so this clip cuts its top and
                // bottom rows and its last five columns.
                g.SetClipRectangle(0, 12, 18, 10);
                g.DrawNinePartImage(IntRect(2, 1, 5, 5), IntRect(3, 11, 20, 12), &frame);
            }));
}
