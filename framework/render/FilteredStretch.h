#pragma once
// The filtered stretch by destination row, for the fast blit levels: the weights of every column
// and row are worked out once, each source row is filtered across once into four planes of ints
// (blue, green, red, alpha) kept in a small ring, and each destination row adds its rows' planes.
// The sums are those of the accumulating form in MemoryImage::StretchFiltered (the plain level),
// taken in another order; a sink gets each finished row to write.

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

class FilteredRowSink {
public:
    // Destination row i of the part (0-based): `planes` holds p.width accumulated pixels per
    // plane, the planes `stride` ints apart.
    virtual void Row(int i, const int32_t* planes, int stride) = 0;

protected:
    ~FilteredRowSink() = default;
};

// Rows [firstRow, endRow) of the destination part p of a filtered stretch of q.
void FilterStretchRows(const BlitKernels& fast, const blend::SourceView& view, const IntRect& p,
                       const DoubleRect& q, const FilterArea& area, int firstRow, int endRow,
                       FilteredRowSink& sink);

} // namespace Dovra
