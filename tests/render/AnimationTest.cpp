/*
 * Checks the timelines BuildTimeline makes, and how Image splits outlines and spans into fills and
 * copies its attributes. The drawing tests record rectangles instead of painting pixels, so they
 * fix both the exact fills and their order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/render/AnimationInfo.h"
#include "framework/render/Image.h"

using namespace Dovra;

TEST(AnimationInfo, BuildTimeline) {
    {
        AnimationInfo a;
        a.type = AnimationInfo::PingPong;
        a.frameDelay = 7;
        // A lone cel has nothing to bounce back to: no map is made and the total is its single
        // delay.
        a.BuildTimeline(1, 0, 0);
        EXPECT_TRUE(a.frameMap.empty());
        EXPECT_EQ(a.totalTime, 7);
    }
    {
        AnimationInfo a;
        a.type = AnimationInfo::PingPong;
        a.BuildTimeline(3, 0, 0);
        // The way back skips both end cels, so neither shows twice in a row: 3 cels give 3 + 1 = 4
        // steps, and 4 cels give 4 + 2 = 6.
        EXPECT_EQ(a.frameMap, (std::vector<int>{0, 1, 2, 1}));
        EXPECT_EQ(a.celCount, 4);
    }
    {
        AnimationInfo a;
        a.type = AnimationInfo::PingPong;
        a.BuildTimeline(4, 0, 0);
        EXPECT_EQ(a.frameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    }
    {
        AnimationInfo a;
        a.type = AnimationInfo::Loop;
        a.frameDelay = 0;
        // The delay of 0 is raised to 1, and 100 replaces the first step's delay: 100 + 4 x 1 =
        // 104.
        a.BuildTimeline(5, 100, 0);
        EXPECT_EQ(a.frameDelay, 1);
        EXPECT_EQ(a.perFrameDelays, (std::vector<int>{100, 1, 1, 1, 1}));
        EXPECT_EQ(a.totalTime, 104);
    }
    {
        AnimationInfo a;
        a.type = AnimationInfo::Loop;
        a.frameDelay = 10;
        // A map set beforehand decides the length, 3 steps despite 4 cels, and the last step takes
        // the 50: 10 + 10 + 50 = 70.
        a.frameMap = {3, 1, 0};
        a.BuildTimeline(4, 0, 50); // 2 x 4 cels: the larger of rows and cols
        EXPECT_EQ(a.celCount, 3);
        EXPECT_EQ(a.perFrameDelays, (std::vector<int>{10, 10, 50}));
        EXPECT_EQ(a.totalTime, 70);
    }
    {
        AnimationInfo a;
        a.BuildTimeline(0, 0, 0);
        EXPECT_EQ(a.celCount, 1);
        EXPECT_EQ(a.totalTime, 1);
    }
}

namespace {

// Records the fills an outline makes.
class FillRecorder : public Image {
public:
    std::vector<IntRect> fills;
    void FillRectangle(const IntRect& r, const RgbaColor&, DrawMode) override {
        fills.push_back(r);
    }
};

} // namespace

TEST(Image, RectangleOutlineIsFourFills) {
    FillRecorder im;
    im.DrawRectangleOutline(IntRect(10, 10, 5, 3), RgbaColor::White, DrawMode::Normal);
    // The outline covers width + 1 by height + 1 pixels, with its bottom at 10 + 3 = 13 and its
    // right side at 10 + 5 = 15. The sides are 3 - 1 = 2 high, so no corner is filled twice.
    EXPECT_EQ(im.fills, (std::vector<IntRect>{
                                {10, 10, 6, 1}, {10, 13, 6, 1}, {10, 11, 1, 2}, {15, 11, 1, 2}}));
    im.fills.clear();
    // At size 0 the sides get height 0 - 1 = -1, which is passed on as it is.
    im.DrawRectangleOutline(IntRect(10, 10, 0, 0), RgbaColor::White, DrawMode::Normal);
    EXPECT_EQ(im.fills, (std::vector<IntRect>{
                                {10, 10, 1, 1}, {10, 10, 1, 1}, {10, 11, 1, -1}, {10, 11, 1, -1}}));
}

TEST(Image, FillSpansIsOneFillPerSpan) {
    FillRecorder im;
    const FillSpan spans[] = {{3, 1, 4}, {4, 2, 0}};
    im.FillSpans(spans, 2, RgbaColor::White, DrawMode::Normal);
    // A span gives its row before its column, and one of width 0 still makes a fill.
    EXPECT_EQ(im.fills, (std::vector<IntRect>{{1, 3, 4, 1}, {2, 4, 0, 1}}));
}

TEST(Image, CopyHasEmptyPathAndOwnAnimation) {
    Image a;
    a.width = 4;
    a.height = 2;
    a.rows = 2;
    a.cols = 3;
    a.path = "img\\a.png";
    a.drawn = true;
    a.animation = new AnimationInfo;
    a.animation->frameDelay = 9;
    Image b(a);
    EXPECT_TRUE(b.path.empty());
    EXPECT_FALSE(b.drawn);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(b.cols, 3);
    ASSERT_NE(b.animation, nullptr);
    EXPECT_NE(b.animation, a.animation);
    b.animation->frameDelay = 1;
    EXPECT_EQ(a.animation->frameDelay, 9);

    Image c;
    c.animation = new AnimationInfo;
    Image none;
    // Copying from an image without an animation must clear the one already held.
    c.CopyAttributesFrom(none);
    EXPECT_EQ(c.animation, nullptr);
    EXPECT_EQ(c.rows, 1);
}
