/*
 * Holds a single-precision point that starts at the origin and compares exactly, without
 * tolerance.
 */
#pragma once

namespace Dovra {

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;

    constexpr FloatPoint() = default;
    constexpr FloatPoint(float x_, float y_) : x(x_), y(y_) {}
    constexpr bool operator==(const FloatPoint& o) const { return x == o.x && y == o.y; }
};

} // namespace Dovra
