#pragma once
// The pixel arithmetic that the memory drawing files (MemoryImage*.cpp) and the surface drawing
// files (DDImage*.cpp) share: the one float-to-int conversion of coordinates, the colour channels
// brought into 0..255, the image bounds test, horizontal and vertical lines as fills, and the
// Bresenham walk of plain lines.
//
// Rules kept here:
// - Every double or float coordinate becomes an int through Trunc: truncation toward zero, NaN
//   gives 0, values beyond the int range give INT_MIN or INT_MAX. No bare cast of a coordinate.
// - The two paths walk a plain line alike but for its ends (LineEnds): the memory path starts the
//   major axis at trunc(start + 1) and stops at the box of the truncated end points, the surface
//   path starts at trunc(start) + 1 and stops at the box of the end points as doubles.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"

namespace Dovra::pixel {

// Truncation toward zero that stays defined for values outside the int range.
inline int Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// A sum or difference of truncated coordinates, saturated back into the int range.
inline int SaturatedInt(int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

// The channels of a drawing colour, brought into 0..255 so that no product can overflow.
struct Channels {
    uint32_t r, g, b, a;
    explicit Channels(const RgbaColor& c)
        : r(uint32_t(Clamp255(c.red))), g(uint32_t(Clamp255(c.green))),
          b(uint32_t(Clamp255(c.blue))), a(uint32_t(Clamp255(c.alpha))) {}
    bool IsWhite() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

inline bool Inside(int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

// A horizontal or vertical line as the rectangle that fills it; false for any other line.
inline bool AxisLineRect(double x1, double y1, double x2, double y2, IntRect& rect) {
    if (y1 == y2) {
        const int left = Trunc(std::min(x1, x2));
        const int right = Trunc(std::max(x1, x2));
        rect = IntRect(left, Trunc(y1), SaturatedInt(int64_t(right) - left + 1),
                       Trunc(y2 - y1 + 1));
        return true;
    }
    if (x1 == x2) {
        const int top = Trunc(std::min(y1, y2));
        const int bottom = Trunc(std::max(y1, y2));
        rect = IntRect(Trunc(x1), top, Trunc(x2 - x1 + 1), SaturatedInt(int64_t(bottom) - top + 1));
        return true;
    }
    return false;
}

enum class LineEnds { Truncated, Exact };

// The Bresenham walk of a plain line on double end points; plot(x, y) for every pixel, which may
// lie outside the image. With fractionalSeed the error starts with the start's sub-pixel part.
template <class Plot>
void WalkLine(double x1, double y1, double x2, double y2, bool fractionalSeed, LineEnds ends,
              Plot plot) {
    const bool majorY = std::fabs(x2 - x1) <= std::fabs(y2 - y1);
    double maj1 = majorY ? y1 : x1, maj2 = majorY ? y2 : x2;
    double min1 = majorY ? x1 : y1, min2 = majorY ? x2 : y2;
    if (maj2 < maj1) {
        std::swap(maj1, maj2);
        std::swap(min1, min2);
    }
    const int dir = (min2 - min1) < 0 ? -1 : 1;
    const double dMin = std::fabs(min2 - min1);
    const double dMaj = maj2 - maj1;
    const int64_t straight = Trunc(2 * dMin);
    const int64_t diagonal = Trunc(2 * (dMin - dMaj));
    const int64_t seed = Trunc(2 * dMin - dMaj);
    int64_t error =
            fractionalSeed ? Trunc((min1 - Trunc(min1)) * double(straight) + double(seed)) : seed;
    const double lowMinor = std::min(min1, min2), highMinor = std::max(min1, min2);
    auto outside = [&](int64_t major, int64_t minor) {
        if (ends == LineEnds::Exact) {
            return double(minor) < lowMinor || double(minor) > highMinor || double(major) < maj1 ||
                   double(major) > maj2;
        }
        return minor < Trunc(lowMinor) || minor > Trunc(highMinor) || major < Trunc(maj1) ||
               major > Trunc(maj2);
    };
    auto put = [&](int64_t major, int64_t minor) {
        if (majorY)
            plot(int(minor), int(major));
        else
            plot(int(major), int(minor));
    };
    int64_t minor = Trunc(min1);
    put(Trunc(maj1), minor);
    const int64_t first = ends == LineEnds::Exact ? int64_t(Trunc(maj1)) + 1 : Trunc(maj1 + 1);
    for (int64_t m = first; m <= INT_MAX && double(m) <= maj2; ++m) {
        if (error >= 1) {
            minor += dir;
            if (outside(m, minor)) return;
            error += diagonal;
        } else {
            error += straight;
        }
        put(m, minor);
    }
}

} // namespace Dovra::pixel
