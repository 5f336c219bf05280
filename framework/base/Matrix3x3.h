#pragma once
// A 3 x 3 single-precision matrix used as a 2D affine transform: (x, y) maps to
// (m00·x + m01·y + m02, m10·x + m11·y + m12).

#include "framework/base/FloatPoint.h"
#include "framework/base/FloatVector3.h"

namespace Dovra {

class Matrix3x3 {
public:
    float m[3][3];

    // The identity.
    Matrix3x3();
    // Loads the identity only when asked; otherwise the contents stay unset until filled.
    explicit Matrix3x3(bool loadIdentity);

    void SetIdentity();
    void CopyFrom(const Matrix3x3& other);

    // this × b, each element accumulated left to right in single precision.
    Matrix3x3 Multiply(const Matrix3x3& b) const;

    FloatPoint TransformPoint(const FloatPoint& p) const;
    FloatVector3 TransformVector(const FloatVector3& v) const;

    // These multiply on the left: the new step applies to points after the transform held.
    void PreTranslate(float tx, float ty);
    void PreRotate(float angle);
    void PreScale(float sx, float sy);

    bool operator==(const Matrix3x3& o) const;
};

} // namespace Dovra
