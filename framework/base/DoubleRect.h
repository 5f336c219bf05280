/*
 * Holds position and size rather than edges, so OverlapWith derives the right and bottom edges,
 * takes the inner ones and converts back.
 */
#pragma once
// A rectangle in doubles, used by the float-positioned image draws.

namespace Dovra {

struct DoubleRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    constexpr DoubleRect() = default;
    constexpr DoubleRect(double x_, double y_, double w, double h)
        : x(x_), y(y_), width(w), height(h) {}

    // Same rule as IntRect::OverlapWith.
    constexpr DoubleRect OverlapWith(const DoubleRect& o) const {
        const double nx = x > o.x ? x : o.x;
        const double r = (x + width) < (o.x + o.width) ? (x + width) : (o.x + o.width);
        const double nw = r - nx;
        // Only a negative size means apart. (0, 0, 10, 10) and (10, 0, 5, 5) share an edge and
        // give (10, 0, 0, 5), not the zero rectangle.
        if (nw < 0) return DoubleRect();
        const double ny = y > o.y ? y : o.y;
        const double b = (y + height) < (o.y + o.height) ? (y + height) : (o.y + o.height);
        const double nh = b - ny;
        if (nh < 0) return DoubleRect();
        return DoubleRect(nx, ny, nw, nh);
    }

    constexpr bool operator==(const DoubleRect& o) const {
        // Compares exactly, without tolerance, so rounding differences count as unequal.
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

} // namespace Dovra
