// Careless arguments (rectangles and positions outside the images, odd sizes, unknown modes,
// colours outside 0..255) must never read or write outside the images. Run under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "framework/swtri/TriangleRasterizer.h"
#include "tests/render/RenderTestUtil.h"

using namespace Dovra;
using namespace rendertest;

// Forty rounds each build a fresh pair of images and put them through twelve kinds of call, five
// times each. Nothing is asserted about colours: a round passes if it neither trips a sanitizer
// nor changes the guard word. The span table is filled first, before any triangle drawing can read
// it.
TEST(MemoryImageRobustness, RandomArgumentsStayInsideTheImages) {
    InitTriangleSpanTable();
    // The fixed seed and wrapping unsigned arithmetic give the same numbers each time a build is
    // run, so a failure can be repeated.
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Both ends are included: num(-1, 3) can give -1, 0, 1, 2 or 3.
    auto num = [&](int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); };
    auto rect = [&] { return IntRect(num(-20, 20), num(-20, 20), num(-5, 40), num(-5, 40)); };
    auto color = [&] {
        return RgbaColor(num(-300, 600), num(-10, 300), num(0, 255), num(-50, 400));
    };
    auto mode = [&] { return DrawMode(num(-1, 3)); };

    for (int round = 0; round < 40; ++round) {
        MemoryImage dst, src;
        const int dw = num(0, 17), dh = num(0, 13), sw = num(0, 11), sh = num(0, 9);
        std::vector<uint32_t> px(size_t(dw * dh)), spx(size_t(sw * sh));
        for (auto& p : px) p = next();
        for (auto& p : spx) p = next();
        dst.SetPixels(px.data(), dw, dh, true);
        src.SetPixels(spx.data(), sw, sh, true);
        // Rounds 1, 4, 7 and so on draw from a palette source, and rounds 2, 6, 10 and so on from
        // one told to drop its pixels. Rounds 10, 22 and 34 do both, in this order.
        if (round % 3 == 1) src.ConvertToPalette();
        if (round % 4 == 2) src.DropPixels();
        for (int op = 0; op < 60; ++op) {
            // Dividing by 3.0 gives positions that mostly fall between pixels, from -10 to about
            // 13.3.
            const double x1 = num(-30, 40) / 3.0, y1 = num(-30, 40) / 3.0, x2 = num(-30, 40) / 3.0,
                         y2 = num(-30, 40) / 3.0;
            switch (op % 12) {
            case 0:
                dst.FillRectangle(rect(), color(), mode());
                break;
            case 1:
                dst.ClearRectangle(rect());
                break;
            case 2:
                dst.DrawLine(x1, y1, x2, y2, color(), mode());
                break;
            case 3:
                dst.DrawSmoothLine(x1, y1, x2, y2, color(), mode());
                break;
            case 4:
                dst.DrawImage(&src, num(-20, 20), num(-20, 20), rect(), color(), mode());
                break;
            case 5:
                dst.DrawImageScaled(&src, rect(), rect(), rect(),
                                    next() % 2 ? RgbaColor::White : color(), mode(), next() % 2);
                break;
            case 6:
                dst.DrawImageRotated(&src, float(x1), float(y1), rect(), rect(), color(), mode(),
                                     num(-700, 700) / 100.0, float(x2), float(y2));
                break;
            case 7:
                dst.DrawImageFloat(&src, float(x1), float(y1), rect(), rect(), color(), mode());
                break;
            case 8: {
                Matrix3x3 m;
                m.PreRotate(float(x1));
                m.PreScale(float(y1), float(x2));
                dst.DrawImageTransformed(&src, float(x2), float(y2), m, rect(), color(), mode(),
                                         rect(), next() % 2);
                break;
            }
            case 9: {
                std::vector<uint8_t> cov(64 * 64, uint8_t(next()));
                const FillSpan span{num(-3, 20), num(-3, 20), num(-2, 20)};
                // These two positions follow the span, so they stay 20 away from it whatever
                // numbers come up, well within a 64 by 64 table.
                dst.FillCoveredSpans(&span, 1, color(), mode(), cov.data(), span.x - 20,
                                     span.y - 20, 64, 0);
                break;
            }
            case 10: {
                Graphics g(&dst);
                g.translateX = float(x1);
                g.SetColor(color());
                g.SetTintImages(next() % 2);
                g.DrawImagePart(&src, num(-20, 20), num(-20, 20), rect());
                g.DrawNinePartImage(rect(), rect(), &src);
                g.DrawRectangleOutline(num(-20, 20), num(-20, 20), num(-5, 30), num(-5, 30));
                break;
            }
            default: {
                // Palette conversion is called on the copy, after it has been drawn, and not on
                // src, which later operations still use.
                MemoryImage copy(src);
                dst.DrawImage(&copy, 0, 0, IntRect(0, 0, copy.width, copy.height), color(), mode());
                copy.ConvertToPalette();
                copy.BuildRLAdditive(nullptr);
            }
            }
        }
        // The guard word sits just past the last pixel, at index 0 when the image is empty. It
        // reveals a write off the end, but a stray read leaves no trace here, which is why the
        // sanitizers are needed.
        EXPECT_EQ(dst.GetPixels()[dst.PixelCount()], MemoryImage::kGuardWord);
    }
}
