#pragma once
// An integer rectangle; the right and bottom edges (x + width, y + height) are exclusive.

namespace Dovra {

struct IntRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr IntRect() = default;
    constexpr IntRect(int x_, int y_, int w, int h) : x(x_), y(y_), width(w), height(h) {}

    // The overlap of the two; a width or height of exactly 0 is kept (an empty rectangle on the
    // meeting edge), a negative one gives (0, 0, 0, 0).
    constexpr IntRect OverlapWith(const IntRect& o) const {
        const int nx = x > o.x ? x : o.x;
        const int r = (x + width) < (o.x + o.width) ? (x + width) : (o.x + o.width);
        const int nw = r - nx;
        if (nw < 0) return IntRect();
        const int ny = y > o.y ? y : o.y;
        const int b = (y + height) < (o.y + o.height) ? (y + height) : (o.y + o.height);
        const int nh = b - ny;
        if (nh < 0) return IntRect();
        return IntRect(nx, ny, nw, nh);
    }

    constexpr bool operator==(const IntRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const IntRect& o) const { return !(*this == o); }
};

} // namespace Dovra
