// The program's picture on desktops of other sizes and aspects: the largest rectangle of its own
// aspect, centred, pointer positions mapped the same way, and the scaled copy.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/Letterbox.h"

namespace {

struct FitCase {
    int windowW, windowH, pictureW, pictureH;
    int x, y, w, h;
};

TEST(Letterbox, TheLargestRectangleOfThePicturesAspectIsCentred) {
    const FitCase cases[] = {
            {1280, 720, 800, 600, 160, 0, 960, 720},    // 16:9
            {1920, 1080, 800, 600, 240, 0, 1440, 1080}, // 16:9, larger
            {1024, 768, 800, 600, 0, 0, 1024, 768},     // 4:3
            {800, 600, 800, 600, 0, 0, 800, 600},       // the picture's own size
            {1280, 1024, 800, 600, 0, 32, 1280, 960},   // 5:4, bars above and below
            {768, 1366, 800, 600, 0, 395, 768, 576},    // portrait
            {2560, 1080, 1066, 600, 321, 0, 1918, 1080},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowW << "x" << c.windowH);
        host::Letterbox box;
        EXPECT_TRUE(box.Fit(c.windowW, c.windowH, c.pictureW, c.pictureH));
        EXPECT_EQ(box.X(), c.x);
        EXPECT_EQ(box.Y(), c.y);
        EXPECT_EQ(box.Width(), c.w);
        EXPECT_EQ(box.Height(), c.h);
        EXPECT_FALSE(box.Fit(c.windowW, c.windowH, c.pictureW, c.pictureH));
    }
}

TEST(Letterbox, PointerPositionsMapOntoThePictureAndBack) {
    host::Letterbox box;
    box.Fit(1280, 720, 800, 600);
    int x = -1, y = -1;
    box.ToPicture(640, 360, x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // The corners of the rectangle are the picture's corners, so buttons there can be clicked.
    box.ToPicture(160, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    box.ToPicture(1119, 719, x, y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
    // Points on the bars land on the nearest edge.
    box.ToPicture(10, 5, x, y);
    EXPECT_EQ(x, 0);
    box.ToPicture(1279, 719, x, y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
    for (int px : {0, 1, 399, 798, 799}) {
        int wx = 0, wy = 0;
        box.ToWindow(px, 599 - px * 599 / 799, wx, wy);
        box.ToPicture(wx, wy, x, y);
        EXPECT_EQ(x, px);
        EXPECT_EQ(y, 599 - px * 599 / 799);
    }
}

TEST(Letterbox, TheScaledCopyFillsTheRectangleAndTheBarsAreBlack) {
    const int pw = 8, ph = 6, ww = 16, wh = 9;
    std::vector<uint32_t> picture(pw * ph);
    for (int i = 0; i < pw * ph; ++i) {
        picture[i] = 0x010101u * static_cast<uint32_t>(i + 1);
    }
    std::vector<uint32_t> window(ww * wh, 0xDEADBEEFu);
    host::Letterbox box;
    box.Fit(ww, wh, pw, ph); // 12 × 9 at x 2
    ASSERT_EQ(box.X(), 2);
    ASSERT_EQ(box.Width(), 12);
    box.ClearBars(window.data(), ww * 4);
    box.Scale(picture.data(), pw * 4, window.data(), ww * 4);
    for (int y = 0; y < wh; ++y) {
        for (int x = 0; x < ww; ++x) {
            const uint32_t got = window[y * ww + x];
            if (x < 2 || x >= 14) {
                EXPECT_EQ(got, 0u) << x << "," << y;
                continue;
            }
            int px = 0, py = 0;
            box.ToPicture(x, y, px, py);
            EXPECT_EQ(got, picture[py * pw + px]) << x << "," << y;
        }
    }
}

} // namespace
