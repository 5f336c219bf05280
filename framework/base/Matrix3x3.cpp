/*
 * Builds and applies 2D transforms with points as columns, so in a product the right-hand matrix
 * acts first. The Pre methods each build one step from the identity and multiply it on the left of
 * the matrix held, so calls take effect in the order they are made.
 */
#include "framework/base/Matrix3x3.h"

#include <cmath>

namespace Dovra {

Matrix3x3::Matrix3x3() { SetIdentity(); }

Matrix3x3::Matrix3x3(bool loadIdentity) {
    if (loadIdentity) SetIdentity();
}

void Matrix3x3::SetIdentity() {
    for (auto& row : m)
        for (float& e : row) e = 0.0f;
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void Matrix3x3::CopyFrom(const Matrix3x3& other) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = other.m[i][j];
}

Matrix3x3 Matrix3x3::Multiply(const Matrix3x3& b) const {
    // Skips the identity because the loops set all nine elements.
    Matrix3x3 r(false);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = m[i][0] * b.m[0][j];
            sum = sum + m[i][1] * b.m[1][j];
            sum = sum + m[i][2] * b.m[2][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

// Treats the point as having z = 1, which adds the translation in full; the bottom row is not
// used.
FloatPoint Matrix3x3::TransformPoint(const FloatPoint& p) const {
    return FloatPoint(m[0][0] * p.x + m[0][1] * p.y + m[0][2],
                      m[1][0] * p.x + m[1][1] * p.y + m[1][2]);
}

// Here z scales the translation, so a vector with z = 0 is not moved by it.
FloatVector3 Matrix3x3::TransformVector(const FloatVector3& v) const {
    return FloatVector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                        m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                        m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

void Matrix3x3::PreTranslate(float tx, float ty) {
    Matrix3x3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    *this = t.Multiply(*this);
}

// The angle is in radians. A positive quarter turn takes (1, 0) to about (0, -1), which is
// counter-clockwise where y points down.
void Matrix3x3::PreRotate(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix3x3 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    *this = r.Multiply(*this);
}

// Scales the translation already held as well: an x offset of 5 becomes 10 when sx is 2.
void Matrix3x3::PreScale(float sx, float sy) {
    Matrix3x3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    *this = s.Multiply(*this);
}

bool Matrix3x3::operator==(const Matrix3x3& o) const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

} // namespace Dovra
