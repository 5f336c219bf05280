#pragma once
// A 2D transform kept as a few components (translation, rotation or scale, second translation)
// for as long as the calls allow, and as a matrix once they do not. The matrix is rebuilt lazily.

#include "framework/base/Matrix3x3.h"

namespace Dovra {

class Transform2D {
public:
    Transform2D();

    void Clear();
    void MoveBy(float dx, float dy);
    void RotateByRadians(float angle);
    void RotateByDegrees(float degrees);
    void ScaleBy(float sx, float sy);
    void EnterMatrixMode();
    void RebuildMatrix();
    const Matrix3x3& CurrentMatrix();

    bool InMatrixMode() const { return matrixMode; }
    bool IsRotated() const { return rotated; }
    bool IsScaled() const { return scaled; }

private:
    Matrix3x3 matrix{false};
    bool dirty = true;
    bool matrixMode = false;
    bool rotated = false;
    bool scaled = false;
    float translateX = 0.0f;
    float translateY = 0.0f;
    float secondTranslateX = 0.0f;
    float secondTranslateY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
};

} // namespace Dovra
