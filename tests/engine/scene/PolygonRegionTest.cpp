// Polygon hit regions: pixel inclusion at the edges and the winding rule where a polygon crosses
// itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/PolygonRegion.h"

namespace {

int CountPixels(const PolygonRegion& region, int size) {
    int count = 0;
    for (int y = -2; y < size; ++y) {
        for (int x = -2; x < size; ++x) {
            count += region.Contains(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST(PolygonRegion, ARectangleHoldsItsLeftAndTopEdgesButNotItsRightAndBottom) {
    // Either winding direction gives the same pixels.
    for (bool clockwise : {true, false}) {
        std::vector<Dovra::IntPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        if (!clockwise) {
            std::reverse(square.begin(), square.end());
        }
        PolygonRegion region(square);
        EXPECT_TRUE(region.Contains(0, 0));
        EXPECT_TRUE(region.Contains(9, 9));
        EXPECT_FALSE(region.Contains(10, 5));
        EXPECT_FALSE(region.Contains(5, 10));
        EXPECT_FALSE(region.Contains(-1, 5));
        EXPECT_EQ(CountPixels(region, 20), 100);
    }
}

TEST(PolygonRegion, SelfCrossingPartsWoundTwiceAreInside) {
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    PolygonRegion star({{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}});
    EXPECT_TRUE(star.Contains(50, 50));
    EXPECT_TRUE(star.Contains(50, 10)); // a tip, wound once
    EXPECT_FALSE(star.Contains(10, 80));
    // A bow tie whose lobes turn opposite ways: both lobes are inside, the gaps between not.
    PolygonRegion bowTie({{0, 0}, {20, 20}, {20, 0}, {0, 20}});
    EXPECT_TRUE(bowTie.Contains(3, 10));
    EXPECT_TRUE(bowTie.Contains(16, 10));
    EXPECT_FALSE(bowTie.Contains(10, 2));
    EXPECT_FALSE(bowTie.Contains(10, 17));
}

TEST(PolygonRegion, TooFewVerticesHoldNothing) {
    EXPECT_EQ(CountPixels(PolygonRegion({}), 10), 0);
    EXPECT_EQ(CountPixels(PolygonRegion({{1, 2}}), 10), 0);
    EXPECT_EQ(CountPixels(PolygonRegion({{0, 0}, {8, 8}}), 10), 0);
}

TEST(PolygonRegion, ASlopedEdgeKeepsTheCentresLyingOnIt) {
    // A right triangle: the centres on the long edge are outside, those just inside are in.
    PolygonRegion triangle({{0, 0}, {4, 0}, {0, 4}});
    EXPECT_TRUE(triangle.Contains(0, 0));
    EXPECT_TRUE(triangle.Contains(1, 1));
    EXPECT_FALSE(triangle.Contains(1, 2)); // centre (1.5, 2.5) lies on the edge
    EXPECT_EQ(CountPixels(triangle, 6), 6);
}

} // namespace
