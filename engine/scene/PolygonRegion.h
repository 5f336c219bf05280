#pragma once
// A polygon hit region in screen pixels with the winding fill rule: a pixel belongs to the region
// when its centre has a non-zero winding number about the polygon. The vertices are joined in
// order and the last one back to the first.
//
// Rules kept here:
// - Pixel (x, y) is tested at its centre (x + 0.5, y + 0.5), so a polygon's left and top edges
//   take their pixels and its right and bottom edges do not: the rectangle (0, 0) (10, 0)
//   (10, 10) (0, 10) holds the pixels 0..9 x 0..9.
// - An edge counts for the rows from its lower y up to, not including, its upper y; the
//   arithmetic is exact (doubled integer coordinates in 64 bits).
// - Where the polygon crosses itself, the parts wound twice are inside (not holes).

#include <vector>

#include "framework/base/IntPoint.h"

class PolygonRegion {
public:
    explicit PolygonRegion(std::vector<Dovra::IntPoint> vertices);

    bool Contains(int x, int y) const;
    const std::vector<Dovra::IntPoint>& Vertices() const { return vertices_; }

private:
    std::vector<Dovra::IntPoint> vertices_;
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
};
