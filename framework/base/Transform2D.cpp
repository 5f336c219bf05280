/*
 * Collects moves, rotations and scales as plain numbers and turns them into a matrix when
 * CurrentMatrix asks for it. A call that the numbers cannot express goes through EnterMatrixMode,
 * after which further calls change the matrix directly; Clear leads back.
 */
#include "framework/base/Transform2D.h"

namespace Dovra {

Transform2D::Transform2D() { Clear(); }

void Transform2D::Clear() {
    dirty = true;
    matrixMode = false;
    rotated = false;
    scaled = false;
    translateX = translateY = 0.0f;
    secondTranslateX = secondTranslateY = 0.0f;
    scaleX = scaleY = 1.0f;
    rotation = 0.0f;
}

void Transform2D::MoveBy(float dx, float dy) {
    if (matrixMode) {
        matrix.PreTranslate(dx, dy);
        return;
    }
    dirty = true;
    // A move made after a rotation or scale is kept apart, because RebuildMatrix must apply it
    // after them.
    if (rotated || scaled) {
        secondTranslateX += dx;
        secondTranslateY += dy;
    } else {
        translateX += dx;
        translateY += dy;
    }
}

void Transform2D::RotateByRadians(float angle) {
    if (matrixMode) {
        matrix.PreRotate(angle);
        return;
    }
    if (scaled) {
        EnterMatrixMode();
        matrix.PreRotate(angle);
        return;
    }
    rotation += angle;
    rotated = true;
    dirty = true;
}

void Transform2D::RotateByDegrees(float degrees) {
    // π rounded to single precision, widened: the arithmetic is done in double.
    RotateByRadians(float(double(degrees) * 3.1415927410125732 / 180.0));
}

void Transform2D::ScaleBy(float sx, float sy) {
    if (matrixMode) {
        matrix.PreScale(sx, sy);
        return;
    }
    // Only scales about the origin fold; a left-right mirror of a unit scale folds too.
    const bool foldable = !rotated && translateX == 0.0f && translateY == 0.0f && sy >= 0.0f &&
                          (sx >= 0.0f || sx * scaleX == -1.0f);
    // With scaleX 1, an sx of -1 folds and leaves scaleX at -1; another -1 makes the product 1 and
    // needs the matrix.
    if (foldable) {
        scaleX *= sx;
        scaleY *= sy;
        scaled = true;
        dirty = true;
        return;
    }
    EnterMatrixMode();
    matrix.PreScale(sx, sy);
}

void Transform2D::EnterMatrixMode() {
    if (matrixMode) return;
    matrixMode = true;
    RebuildMatrix();
}

void Transform2D::RebuildMatrix() {
    // In matrix mode nothing but Clear sets dirty, so this return keeps directly made changes from
    // being overwritten.
    if (!dirty) return;
    dirty = false;
    matrix.SetIdentity();
    matrix.m[0][2] = translateX;
    matrix.m[1][2] = translateY;
    // Scale and rotation are not both set: whichever call comes second enters matrix mode.
    if (scaled) {
        matrix.m[0][0] = scaleX;
        matrix.m[1][1] = scaleY;
    } else if (rotated) {
        matrix.PreRotate(rotation);
    }
    if (secondTranslateX != 0.0f || secondTranslateY != 0.0f)
        matrix.PreTranslate(secondTranslateX, secondTranslateY);
}

const Matrix3x3& Transform2D::CurrentMatrix() {
    RebuildMatrix();
    return matrix;
}

} // namespace Dovra
