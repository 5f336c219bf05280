// Clipping one triangle against the rectangle's four bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/swtri/TriangleClipper.h"

using namespace Dovra;

namespace {

// Takes the array by reference, so the tests can compare the returned pointers with the addresses
// of their own vertices.
int Clip(const TriangleVertex (&t)[3], const TriangleVertex* out[kClipListSize], float xMin,
         float xMax, float yMin, float yMax) {
    const TriangleVertex* in[3] = {&t[0], &t[1], &t[2]};
    return ClipTriangleToRect(in, out, xMin, xMax, yMin, yMax);
}

TEST(TriangleClipper, TriangleInsideComesBackAsItsOwnVertices) {
    const TriangleVertex t[3] = {{1, 1, 0, 0, 1}, {3, 1, 1, 0, 2}, {1, 3, 0, 1, 3}};
    const TriangleVertex* out[kClipListSize];
    ASSERT_EQ(Clip(t, out, 0, 3, 0, 3), 3); // x = 3 lies on the bound: inside
    EXPECT_EQ(out[0], &t[0]);
    EXPECT_EQ(out[1], &t[1]);
    EXPECT_EQ(out[2], &t[2]);
}

// The cut falls halfway along both edges that meet at t1, so the new vertices carry the mean of
// each pair of end values.
TEST(TriangleClipper, OneVertexPastOneBoundGainsAVertex) {
    const TriangleVertex t[3] = {
            {0, 0, 0, 0, 0xFF000000}, {8, 0, 1, 0, 0xFFFFFFFF}, {0, 4, 0, 1, 0xFF000000}};
    const TriangleVertex* out[kClipListSize];
    ASSERT_EQ(Clip(t, out, 0, 4, 0, 10), 4);
    EXPECT_EQ(out[0], &t[0]);
    // The edge t0 -> t1 is cut at x = 4, then t1 -> t2 (from the outside vertex t1 toward t2).
    EXPECT_FLOAT_EQ(out[1]->x, 4);
    EXPECT_FLOAT_EQ(out[1]->y, 0);
    EXPECT_FLOAT_EQ(out[1]->u, 0.5f);
    // Each colour channel is halfway between 0 and 255: 127.5 becomes 127 = 0x7F, while alpha is
    // 255 at both ends and stays.
    EXPECT_EQ(out[1]->color, 0xFF7F7F7Fu); // channels truncated toward zero
    EXPECT_FLOAT_EQ(out[2]->x, 4);
    // Halfway from (8, 0) to (0, 4).
    EXPECT_FLOAT_EQ(out[2]->y, 2);
    EXPECT_FLOAT_EQ(out[2]->v, 0.5f);
    EXPECT_EQ(out[3], &t[2]);
}

TEST(TriangleClipper, TriangleLargerThanTheRectangleBecomesItsCorners) {
    const TriangleVertex t[3] = {{-100, -100, 0, 0, 0}, {300, -100, 0, 0, 0}, {-100, 300, 0, 0, 0}};
    const TriangleVertex* out[kClipListSize];
    const int n = Clip(t, out, 2, 6, 1, 5);
    ASSERT_EQ(n, 4);
    bool corner[2][2] = {};
    for (int i = 0; i < n; ++i) {
        // All three input vertices lie outside, so none of them may be handed back.
        EXPECT_TRUE(out[i] != &t[0] && out[i] != &t[1] && out[i] != &t[2]);
        // A tolerance is used because a corner results from more than one cut, and each can round.
        const bool right = std::fabs(out[i]->x - 6) < 1e-4,
                   bottom = std::fabs(out[i]->y - 5) < 1e-4;
        EXPECT_TRUE(right || std::fabs(out[i]->x - 2) < 1e-4);
        EXPECT_TRUE(bottom || std::fabs(out[i]->y - 1) < 1e-4);
        // Marks corners without relying on their order; four vertices and four marks mean that
        // each corner appears once.
        corner[right][bottom] = true;
    }
    EXPECT_TRUE(corner[0][0] && corner[0][1] && corner[1][0] && corner[1][1]);
}

// The first triangle lies wholly below xMin, the second wholly above yMax.
TEST(TriangleClipper, TriangleOutsideGivesNothing) {
    const TriangleVertex* out[kClipListSize];
    const TriangleVertex left[3] = {{-5, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}, {-3, 4, 0, 0, 0}};
    EXPECT_EQ(Clip(left, out, 0, 10, 0, 10), 0);
    const TriangleVertex below[3] = {{0, 11, 0, 0, 0}, {5, 11, 0, 0, 0}, {3, 15, 0, 0, 0}};
    EXPECT_EQ(Clip(below, out, 0, 10, 0, 10), 0);
}

// Comparisons with NaN are false, so such a vertex may count as neither inside nor outside. Only
// the returned count is checked, not the vertices.
TEST(TriangleClipper, VerticesThatAreNotNumbersDoNotBreakIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite ends can produce NaN during a cut, as inf - inf does; the 1e30 row stays finite but
    // loses all small detail.
    const TriangleVertex cases[][3] = {
            {{nan, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {0, 5, 0, 0, 0}},
            {{-inf, -inf, 0, 0, 0}, {inf, 0, 0, 0, 0}, {0, inf, 0, 0, 0}},
            {{nan, nan, nan, nan, 0}, {nan, nan, 0, 0, 0}, {nan, nan, 0, 0, 0}},
            {{1e30f, -1e30f, 0, 0, 0}, {-1e30f, 1e30f, 0, 0, 0}, {1e30f, 1e30f, 0, 0, 0}},
    };
    for (const auto& t : cases) {
        const TriangleVertex* out[kClipListSize];
        const int n = Clip(t, out, 0, 10, 0, 10);
        EXPECT_GE(n, 0);
        // A larger count would mean entries past the end of the caller's array.
        EXPECT_LE(n, kClipListSize);
    }
}

} // namespace
