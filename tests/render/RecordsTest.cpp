/*
 * Fixes the arithmetic of the small value types that drawing relies on: packed colours, rectangle
 * overlap, 3 by 3 float matrices and the transform built on them. Several cases hold edge
 * behaviour that looks accidental but is expected, such as channels spilling into their neighbours
 * and overlaps of zero width. The order of matrix operations matters throughout: each new
 * operation acts on the result of those before it. Transform2D keeps simple sequences as
 * components and changes to a full matrix when a step cannot be folded in, and both forms must map
 * points correctly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/base/DoubleRect.h"
#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"
#include "framework/base/RgbaColor.h"
#include "framework/base/Transform2D.h"

using namespace Dovra;

namespace {

// Goes through the matrix, so the same check works in either mode of the transform.
FloatPoint Map(Transform2D& t, float x, float y) {
    return t.CurrentMatrix().TransformPoint(FloatPoint(x, y));
}

} // namespace

TEST(RgbaColor, PackedConstructionTakesAlphaFromTopByte) {
    EXPECT_EQ(RgbaColor(0x00FF0000u), RgbaColor(255, 0, 0, 0)); // six hex digits: fully transparent
    const RgbaColor c(0xFF102030u);
    EXPECT_EQ(c, RgbaColor(16, 32, 48, 255));
    EXPECT_EQ(c.ToPackedArgb(), 0xFF102030u);
    EXPECT_EQ(RgbaColor().ToPackedArgb(), 0xFF000000u);
    const int rgb[3] = {1, 2, 3};
    EXPECT_EQ(RgbaColor(rgb), RgbaColor(1, 2, 3, 255));
}

TEST(RgbaColor, OutOfRangeChannelsSpillWhenPacked) {
    // Never clamped or masked.
    EXPECT_EQ(RgbaColor(256, 0, 0, 0).ToPackedArgb(), 0x01000000u);
    // 300 is 0x12C, so its upper bit lands in the green byte.
    EXPECT_EQ(RgbaColor(0, 0, 300, 255).ToPackedArgb(), 0xFF00012Cu);
    EXPECT_NE(RgbaColor(1, 2, 3, 4), RgbaColor(1, 2, 3, 5));
}

// Rectangles that meet at an edge give an area of zero width that keeps its position, while a gap
// of even one pixel gives all zeros. Code that needs a visible area must therefore test the size
// too. The double version has to follow the same rule.
TEST(Rectangles, OverlapRule) {
    struct Case {
        IntRect a, b, expected;
    };
    const Case cases[] = {
            {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
            {{0, 0, 10, 10},
             {10, 0, 5, 5},
             {10, 0, 0, 5}}, // zero width on the meeting edge is kept
            {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
            {{-5, -5, 10, 10}, {0, 0, 800, 600}, {0, 0, 5, 5}},
            {{0, 0, 10, 10}, {0, 11, 10, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.OverlapWith(c.b), c.expected);
        const DoubleRect d = DoubleRect(c.a.x, c.a.y, c.a.width, c.a.height)
                                     .OverlapWith(DoubleRect(c.b.x, c.b.y, c.b.width, c.b.height));
        EXPECT_EQ(d, DoubleRect(c.expected.x, c.expected.y, c.expected.width, c.expected.height));
    }
    EXPECT_EQ(DoubleRect(0.5, 0, 2, 2).OverlapWith(DoubleRect(1, 1, 4, 4)),
              DoubleRect(1, 1, 1.5, 1));
}

TEST(Matrix3x3, PreOperationsApplyAfterTheHeldTransform) {
    Matrix3x3 m;
    m.PreScale(2, 3);
    m.PreTranslate(5, 7);
    const FloatPoint p = m.TransformPoint(FloatPoint(1, 1));
    // (1, 1) is scaled to (2, 3) and then moved to (7, 10). The opposite order would give (12,
    // 24).
    EXPECT_EQ(p, FloatPoint(7, 10));

    Matrix3x3 r;
    r.PreRotate(float(M_PI / 2));
    const FloatPoint q = r.TransformPoint(FloatPoint(1, 0));
    EXPECT_NEAR(q.x, 0.0f, 1e-6);
    EXPECT_NEAR(q.y, -1.0f, 1e-6); // (x cos + y sin, -x sin + y cos)

    // With a third component of 0 the translation has no effect and only the scale remains.
    const FloatVector3 v = m.TransformVector(FloatVector3(1, 1, 0));
    EXPECT_EQ(v, FloatVector3(2, 3, 0));
}

TEST(Matrix3x3, MultiplyRoundsEachPartialSumToFloat) {
    // 1 + 2^-24 is not a float: the first partial sum must round before the third term is added.
    Matrix3x3 a, b;
    // Row 0 of a is all ones, so the result is the plain sum of b's first column. Each 2^-24 is
    // lost when added to 1 on its own, while the two together would have survived.
    a.m[0][0] = 1.0f;
    a.m[0][1] = 1.0f;
    a.m[0][2] = 1.0f;
    b.m[0][0] = 1.0f;
    b.m[1][0] = 5.9604645e-08f; // 2^-24
    b.m[2][0] = 5.9604645e-08f;
    const Matrix3x3 c = a.Multiply(b);
    EXPECT_EQ(c.m[0][0], 1.0f); // in double it would be 1 + 2^-23
}

TEST(Transform2D, FreshIsIdentity) {
    Transform2D t;
    EXPECT_EQ(t.CurrentMatrix(), Matrix3x3());
}

TEST(Transform2D, ComponentFoldsAndMatrixMode) {
    {
        Transform2D t;
        t.MoveBy(5, 0);
        // The scale also acts on the earlier move, so the origin goes to (5, 0) and then to (10,
        // 0).
        t.ScaleBy(2, 2); // translation not zero: matrix mode
        EXPECT_TRUE(t.InMatrixMode());
        EXPECT_EQ(Map(t, 0, 0), FloatPoint(10, 0));
    }
    {
        Transform2D t;
        t.ScaleBy(2, 2);
        // A move after a scale is simply added, so (1, 1) becomes (2, 2) and then (7, 2), and the
        // components are enough.
        t.MoveBy(5, 0);
        EXPECT_FALSE(t.InMatrixMode());
        EXPECT_EQ(Map(t, 0, 0), FloatPoint(5, 0));
        EXPECT_EQ(Map(t, 1, 1), FloatPoint(7, 2));
    }
    {
        Transform2D t;
        t.ScaleBy(-1, 1);
        EXPECT_FALSE(t.InMatrixMode());
        EXPECT_EQ(Map(t, 2, 3), FloatPoint(-2, 3));
        // The mode depends on the steps taken and not on the outcome: the matrix is the identity
        // again, yet the transform stays in matrix mode.
        t.ScaleBy(-1, 1); // product 1: not a mirror of a unit scale
        EXPECT_TRUE(t.InMatrixMode());
        EXPECT_EQ(t.CurrentMatrix(), Matrix3x3());
    }
    {
        Transform2D t;
        t.RotateByDegrees(90);
        // (1, 0) turns to (0, -1), and the move then takes it to (3, 3).
        t.MoveBy(3, 4);
        EXPECT_FALSE(t.InMatrixMode());
        const FloatPoint p = Map(t, 1, 0);
        EXPECT_NEAR(p.x, 3.0f, 1e-5);
        EXPECT_NEAR(p.y, 3.0f, 1e-5);
    }
    {
        Transform2D t;
        t.ScaleBy(2, 2);
        t.RotateByRadians(float(M_PI)); // rotation after a folded scale
        EXPECT_TRUE(t.InMatrixMode());
        // Later moves must still work in matrix mode: (1, 0) goes to (2, 0), then (-2, 0), then
        // (-1, 1).
        t.MoveBy(1, 1);
        const FloatPoint p = Map(t, 1, 0);
        EXPECT_NEAR(p.x, -1.0f, 1e-5);
        EXPECT_NEAR(p.y, 1.0f, 1e-5);
    }
}

TEST(Transform2D, RotateByDegreesUsesSinglePrecisionPi) {
    Transform2D a, b;
    a.RotateByDegrees(30);
    // The constant is the float nearest to pi, written out as a double. The product is rounded to
    // float once, at the end, and the matrices are compared exactly, with no tolerance.
    b.RotateByRadians(float(30.0 * 3.1415927410125732 / 180.0));
    EXPECT_EQ(a.CurrentMatrix(), b.CurrentMatrix());
}
