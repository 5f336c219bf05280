#pragma once

namespace Dovra {

// A point in integer pixels (vertex lists of polygon fills).
struct IntPoint {
    int x = 0;
    int y = 0;

    constexpr IntPoint() = default;
    constexpr IntPoint(int x_, int y_) : x(x_), y(y_) {}
    constexpr bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
};

} // namespace Dovra
