#include "engine/scene/PolygonRegion.h"

#include <algorithm>
#include <cstdint>

PolygonRegion::PolygonRegion(std::vector<Dovra::IntPoint> vertices)
    : vertices_(std::move(vertices)) {
    if (vertices_.empty()) {
        return;
    }
    left_ = right_ = vertices_[0].x;
    top_ = bottom_ = vertices_[0].y;
    for (const Dovra::IntPoint& v : vertices_) {
        left_ = std::min(left_, v.x);
        right_ = std::max(right_, v.x);
        top_ = std::min(top_, v.y);
        bottom_ = std::max(bottom_, v.y);
    }
}

bool PolygonRegion::Contains(int x, int y) const {
    if (vertices_.size() < 3 || x < left_ || x >= right_ || y < top_ || y >= bottom_) {
        return false;
    }
    // Doubled coordinates: the pixel centre becomes an odd integer point.
    const int64_t px = 2 * int64_t(x) + 1;
    const int64_t py = 2 * int64_t(y) + 1;
    int winding = 0;
    const size_t n = vertices_.size();
    for (size_t i = 0; i < n; ++i) {
        const int64_t ax = 2 * int64_t(vertices_[i].x);
        const int64_t ay = 2 * int64_t(vertices_[i].y);
        const int64_t bx = 2 * int64_t(vertices_[(i + 1) % n].x);
        const int64_t by = 2 * int64_t(vertices_[(i + 1) % n].y);
        // > 0: the centre lies left of a -> b; a centre exactly on a sloped edge (0) counts for
        // neither side, so that edge keeps it out.
        const int64_t side = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
        if (ay <= py && py < by && side > 0) {
            ++winding;
        } else if (by <= py && py < ay && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}
