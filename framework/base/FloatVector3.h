/*
 * Holds three single-precision components that start at zero and compare exactly, so rounding
 * differences count as unequal.
 */
#pragma once

namespace Dovra {

struct FloatVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr FloatVector3() = default;
    constexpr FloatVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const FloatVector3& o) const {
        return x == o.x && y == o.y && z == o.z;
    }
};

} // namespace Dovra
