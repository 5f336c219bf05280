#pragma once
// The filtered stretch by destination row, for the fast blit levels: the weights of every column
// and row are worked out once, each source row is filtered across once into four planes of ints
// (blue, green, red, alpha) kept in a small ring, and each destination row adds its rows' planes.
// The sums are those of the accumulating form in MemoryImage::StretchFiltered (the plain level),
// taken in another order; a sink gets each finished row to write.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/base/DoubleRect.h"
#include "framework/base/IntRect.h"
#include "framework/render/BlitKernels.h"
#include "framework/render/MemoryImageBlend.h"

namespace Dovra {

// The source area a filtered stretch of source part q reads; false when it is empty.
struct FilterArea {
    int x0 = 0, y0 = 0, columns = 0, rows = 0;
    bool Of(const DoubleRect& q, int sourceWidth, int sourceHeight);
};

// Whether destination part p takes source part q at scale 1 on whole source pixels, all inside
// the source: then every tap but one weighs 0, and each destination pixel's sums are one source
// pixel's channels times 257 across and 256 down (unitBlend, unitClass16 and unitClass32).
inline bool AtUnitScale(const IntRect& p, const DoubleRect& q, int sourceWidth, int sourceHeight) {
    return q.width == p.width && q.height == p.height && q.x == std::floor(q.x) &&
           q.y == std::floor(q.y) && q.x >= 0 && q.y >= 0 && q.x + q.width <= sourceWidth &&
           q.y + q.height <= sourceHeight;
}

// The horizontal weights of a filtered stretch: add(pos, column, weight) for each source column
// (an index into a source row) that adds to accumulator position pos, where position 1 is the
// first destination column; positions outside 1..p.width are a border that is never drawn.
template <class Add>
void ForEachAcrossTap(const IntRect& p, const DoubleRect& q, const FilterArea& area,
                      int sourceWidth, Add add) {
    using blend::Trunc;
    const int x0 = area.x0;
    if (p.width <= q.width) {
        const double h = p.width / q.width;
        for (int i = 0; i < area.columns; ++i) {
            const double l = h * (x0 - q.x) + 1 + h * i;
            const int u = Trunc(l);
            const int v = Trunc(h + l);
            if (u == v) {
                add(u, x0 + i, Trunc(h * 257));
            } else {
                add(u, x0 + i, Trunc((v - l) * 257));
                add(u + 1, x0 + i, Trunc((h + l - v) * 257));
            }
        }
    } else {
        const int lastColumn = sourceWidth - 1;
        const double f = p.width == 1 ? q.width / p.width : (q.width - 1) / (p.width - 1);
        for (int i = 1; i <= p.width + 2; ++i) {
            const double t = f * (i - 1) + q.x;
            const int pc = Trunc(t);
            const int w0 = Trunc((1 - (t - pc)) * 257);
            add(i, std::clamp(pc, 0, lastColumn), w0);
            add(i, std::clamp(pc + 1, 0, lastColumn), 257 - w0);
        }
    }
}

// The vertical weights: add(outRow, hRow, weight) for each source row of the area (0-based) that
// adds to accumulator row outRow, where row 1 is the first destination row.
template <class Add>
void ForEachDownTap(const IntRect& p, const DoubleRect& q, const FilterArea& area, Add add) {
    using blend::Trunc;
    const int y0 = area.y0, rows = area.rows;
    if (p.height <= q.height) {
        const double ratio = p.height / q.height;
        for (int i = 0; i < rows; ++i) {
            const double u = ratio * (y0 - q.y) + 1 + ratio * i;
            const double fu = std::floor(u);
            const double fe = std::floor(u + ratio);
            if (fu == fe) {
                add(Trunc(fu), i, Trunc(ratio * 256));
            } else {
                add(Trunc(fu), i, Trunc((fe - u) * 256));
                add(Trunc(fe), i, Trunc((u + ratio - fe) * 256));
            }
        }
    } else {
        const double m = p.height == 1 ? q.height / p.height : (q.height - 1) / (p.height - 1);
        for (int i = 1; i <= p.height; ++i) {
            const double v = (q.y - y0) + m * (i - 1);
            const int row = std::clamp(Trunc(v), 0, rows - 1);
            const int next = std::min(row + 1, rows - 1);
            const int w = Trunc((1 - (v - std::floor(v))) * 256);
            add(i, row, w);
            add(i, next, 256 - w);
        }
    }
}

// The ints of each plane of a filtered row: the part's width rounded up to whole vectors (of the
// widest level), so that the row loops run whole vectors only; the columns past the part's width
// have no taps and hold zero.
constexpr int FilterStride(int width) { return (width + 7) & ~7; }

class FilteredRowSink {
public:
    // Destination row i of the part (0-based): the filtered source rows it adds up, each plane
    // of p.width accumulated pixels followed by zeros, stride FilterStride(p.width); `scratch`
    // has room for one summed plane set (4 × stride ints) for a sink that adds them up first
    // (filterColumn).
    virtual void Row(int i, const FilterRowSet& rows, int32_t* scratch) = 0;

protected:
    ~FilteredRowSink() = default;
};

// Rows [firstRow, endRow) of the destination part p of a filtered stretch of q.
void FilterStretchRows(const BlitKernels& fast, const blend::SourceView& view, const IntRect& p,
                       const DoubleRect& q, const FilterArea& area, int firstRow, int endRow,
                       FilteredRowSink& sink);

} // namespace Dovra
