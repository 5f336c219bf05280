#pragma once
// A plain reference of the scan-conversion rules and a comparison of the scan converter with it
// over random triangles, shared by the test and by bench/swtri_coverage_check (millions).
//
// The rules, evaluated exactly on the 16.16 vertices one pixel at a time: pixel (i, j) is covered
// when top.y <= j < bottom.y and, on row j, left x <= i < right x, where the edges' x on the row
// are exact fractions. The converter steps its edges in 16.16 instead: a step is off by less
// than 2 units (1/65536 pixel) and the first row's x by less than 3, so after k rows an edge's x
// is off by less than 3 + 2k units. A pixel whose sample point lies that close to an edge may
// come out either way; any other difference is a fault (DifferenceExplained).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/swtri/SpanFunctions.h"
#include "tests/swtri/SwtriTestCanvas.h"

namespace swtri_test {

using Dovra::SpanVertex;

// The three records ordered by y.
struct ByHeight {
    const SpanVertex* top;
    const SpanVertex* mid;
    const SpanVertex* bot;
};

inline ByHeight OrderByHeight(const SpanVertex* v) {
    ByHeight o{&v[0], &v[1], &v[2]};
    if (o.top->y > o.mid->y) std::swap(o.top, o.mid);
    if (o.mid->y > o.bot->y) std::swap(o.mid, o.bot);
    if (o.top->y > o.mid->y) std::swap(o.top, o.mid);
    return o;
}

inline int64_t CeilDiv(__int128 num, __int128 den) { // den > 0
    __int128 q = num / den;
    if (num % den != 0 && num > 0) ++q;
    return static_cast<int64_t>(q);
}

// Which pixels of row j the rules cover: [first, end), and the exact x of the row's two edges as
// fractions (in 16.16 units) for the distance of a pixel to them. False when the row has none.
struct ReferenceRow {
    int64_t first = 0, end = 0;
    __int128 longNum = 0, longDen = 1, shortNum = 0, shortDen = 1;
};

inline bool ReferenceSpan(const SpanVertex* v, int64_t j, ReferenceRow& row) {
    const ByHeight o = OrderByHeight(v);
    const int64_t y = j << 16;
    if (y < o.top->y || y >= o.bot->y) return false;
    auto edge = [y](const SpanVertex* a, const SpanVertex* b, __int128& num, __int128& den) {
        den = int64_t(b->y) - a->y;
        num = __int128(a->x) * den + __int128(int64_t(b->x) - a->x) * (y - a->y);
    };
    edge(o.top, o.bot, row.longNum, row.longDen);
    if (y < o.mid->y) {
        edge(o.top, o.mid, row.shortNum, row.shortDen);
    } else {
        edge(o.mid, o.bot, row.shortNum, row.shortDen);
    }
    // Pixel i is inside when left <= i·65536 < right: i from ceil(left / 65536) to before
    // ceil(right / 65536).
    const bool longIsLeft = row.longNum * row.shortDen < row.shortNum * row.longDen;
    const __int128 leftNum = longIsLeft ? row.longNum : row.shortNum;
    const __int128 leftDen = longIsLeft ? row.longDen : row.shortDen;
    const __int128 rightNum = longIsLeft ? row.shortNum : row.longNum;
    const __int128 rightDen = longIsLeft ? row.shortDen : row.longDen;
    row.first = CeilDiv(leftNum, leftDen * 65536);
    row.end = CeilDiv(rightNum, rightDen * 65536);
    return row.end > row.first;
}

// The horizontal distance, in 16.16 units, from pixel (i, j)'s sample point to the nearer of its
// row's two edges; negative when the row lies outside the triangle's rows.
inline double EdgeDistance(const SpanVertex* v, int64_t i, int64_t j) {
    ReferenceRow row;
    ReferenceSpan(v, j, row);
    const ByHeight o = OrderByHeight(v);
    if ((j << 16) < o.top->y || (j << 16) >= o.bot->y) return -1;
    const __int128 x = __int128(i) << 16;
    auto distance = [&](__int128 num, __int128 den) {
        const __int128 d = x * den - num;
        return double(d < 0 ? -d : d) / double(den);
    };
    return std::min(distance(row.longNum, row.longDen), distance(row.shortNum, row.shortDen));
}

// True when pixel (i, j), covered by one of the converter and the rules and not the other, has
// its sample point within the stepping's rounding of one of the row's edges.
inline bool DifferenceExplained(const SpanVertex* v, int64_t i, int64_t j) {
    const ByHeight o = OrderByHeight(v);
    const int64_t topRow = (int64_t(o.top->y) + 0xFFFF) >> 16;
    const double distance = EdgeDistance(v, i, j);
    return distance >= 0 && distance <= 3 + 2 * double(j - topRow) + 1;
}

// Draws triangles with the converter (vertex colours, 0x8888) and compares each with the rules.
class CoverageComparer {
public:
    static constexpr int kSize = 48; // vertices lie inside [0, 40) on both axes

    struct Totals {
        int64_t triangles = 0;
        int64_t differing = 0;       // triangles with any pixel unlike the rules
        int64_t differingPixels = 0; // all of them explained by the stepping's rounding
        int64_t unexplained = 0;     // pixels that are not: faults
        int64_t dropped = 0;         // triangles the rules cover and the converter left out
        int64_t mostDropped = 0;     // pixels of the largest of those
        int64_t framesHit = 0;       // writes outside the canvas
        double farthest = 0;         // the largest edge distance of an explained pixel (units)
    };

    // Compares one triangle; returns the number of unexplained pixels.
    int64_t Compare(const SpanVertex (&v)[3]) {
        canvas_.Fill(0);
        Dovra::SpanVertexColor8888(v, canvas_.Bits(), canvas_.Pitch(), Dovra::SpanTexture{},
                                   Dovra::SpanColor{});
        if (!canvas_.FrameIntact()) {
            ++totals_.framesHit;
        }
        int64_t differing = 0, unexplained = 0, drawn = 0, expected = 0;
        for (int j = 0; j < kSize; ++j) {
            ReferenceRow row;
            const bool any = ReferenceSpan(v, j, row);
            for (int i = 0; i < kSize; ++i) {
                const bool want = any && i >= row.first && i < row.end;
                const bool got = canvas_.At(i, j) != 0;
                drawn += got;
                expected += want;
                if (want != got) {
                    ++differing;
                    if (!DifferenceExplained(v, i, j)) {
                        ++unexplained;
                    } else {
                        totals_.farthest = std::max(totals_.farthest, EdgeDistance(v, i, j));
                    }
                }
            }
        }
        ++totals_.triangles;
        if (differing) ++totals_.differing;
        totals_.differingPixels += differing;
        totals_.unexplained += unexplained;
        if (drawn == 0 && unexplained > 0) {
            ++totals_.dropped;
            totals_.mostDropped = std::max(totals_.mostDropped, expected);
        }
        return unexplained;
    }

    const Totals& Result() const { return totals_; }

private:
    Canvas<uint32_t> canvas_{kSize, kSize, 0};
    Totals totals_;
};

// Random triangles of the kinds that stress the rules: any three points, halves that are a
// sliver in y, vertices a hair off whole rows, thin needles, and the two halves of slightly
// rotated rectangles (sprites).
class TriangleSource {
public:
    explicit TriangleSource(uint32_t seed) : rng_(seed) {}

    // Fills `out` with one triangle, or two for a rotated rectangle; returns how many.
    int Next(SpanVertex (&out)[2][3]) {
        const int kind = int(rng_() % 5);
        if (kind == 4) {
            return RotatedRectangle(out);
        }
        for (SpanVertex& s : out[0]) {
            s = Vertex(0, 0);
            s.x = Coord();
            s.y = Coord();
        }
        SpanVertex* v = out[0];
        switch (kind) {
        case 1: // one half a sliver: two vertices a few units apart in y
            v[1].y = Clamp(int64_t(v[0].y) + Small(200));
            break;
        case 2: // every vertex within a few units of a whole row
            for (int k = 0; k < 3; ++k) v[k].y = Clamp((int64_t(v[k].y) & ~0xFFFF) + Small(100));
            break;
        case 3: // a needle: all three nearly on one vertical or horizontal line
            if (rng_() & 1) {
                v[1].x = Clamp(int64_t(v[0].x) + Small(300));
                v[2].x = Clamp(int64_t(v[0].x) + Small(300));
            } else {
                v[1].y = Clamp(int64_t(v[0].y) + Small(300));
                v[2].y = Clamp(int64_t(v[0].y) + Small(300));
            }
            break;
        default:
            break;
        }
        return 1;
    }

private:
    int32_t Coord() { return int32_t(rng_() % (40u << 16)); }
    int64_t Small(int range) { return int64_t(rng_() % uint32_t(2 * range + 1)) - range; }
    static int32_t Clamp(int64_t value) {
        return int32_t(std::clamp<int64_t>(value, 0, (40 << 16) - 1));
    }

    int RotatedRectangle(SpanVertex (&out)[2][3]) {
        std::uniform_real_distribution<double> size(1.0, 30.0), unit(0.0, 1.0);
        const double w = size(rng_), h = size(rng_) / 2;
        const double angle = (unit(rng_) - 0.5) * std::pow(10.0, -1.0 - 5.0 * unit(rng_));
        const double cx = 5 + 30 * unit(rng_), cy = 5 + 30 * unit(rng_);
        const double c = std::cos(angle), s = std::sin(angle);
        double corner[4][2];
        const double local[4][2] = {
                {-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
        for (int k = 0; k < 4; ++k) {
            corner[k][0] = std::clamp(cx + c * local[k][0] - s * local[k][1], 0.0, 39.99);
            corner[k][1] = std::clamp(cy + s * local[k][0] + c * local[k][1], 0.0, 39.99);
        }
        const int first[3] = {0, 1, 3}, second[3] = {1, 2, 3};
        for (int k = 0; k < 3; ++k) {
            out[0][k] = Vertex(corner[first[k]][0], corner[first[k]][1]);
            out[1][k] = Vertex(corner[second[k]][0], corner[second[k]][1]);
        }
        return 2;
    }

    std::mt19937 rng_;
};

} // namespace swtri_test
