// The filtered stretch by destination row (FilteredStretch.h).
#include "framework/render/FilteredStretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace Dovra {

using blend::SourceView;
using blend::Trunc;

namespace {

// The taps of one axis of the filtered stretch grouped by output, each output's taps in the order
// they were added: output o's taps are items[start[o]] up to items[start[o + 1]].
struct TapTable {
    struct Tap {
        int output, input, weight;
    };
    std::vector<Tap> added;
    std::vector<int> start, next;
    std::vector<std::pair<int, int>> items;

    void Begin(int outputs) {
        added.clear();
        start.assign(size_t(outputs) + 1, 0);
    }
    void Add(int output, int input, int weight) {
        added.push_back({output, input, weight});
        ++start[size_t(output) + 1];
    }
    void Group() {
        for (size_t o = 1; o < start.size(); ++o) start[o] += start[o - 1];
        next.assign(start.begin(), start.end() - 1);
        items.resize(added.size());
        for (const Tap& t : added) items[size_t(next[size_t(t.output)]++)] = {t.input, t.weight};
    }
    const std::pair<int, int>* begin(int o) const { return items.data() + start[size_t(o)]; }
    const std::pair<int, int>* end(int o) const { return items.data() + start[size_t(o) + 1]; }
    size_t Count(int o) const { return size_t(start[size_t(o) + 1] - start[size_t(o)]); }
};

// Everything a filtered stretch works out from its geometry alone (the destination size, the
// source part and the source's size): the row taps, the column taps laid out for the row loops
// and the depth of the ring of filtered rows.
struct FilterGeometry {
    bool valid = false;
    int width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
    DoubleRect q;
    TapTable down;
    std::vector<int32_t> column, weight;
    int taps = 1;
    bool small = true;
    int depth = 1;
    // The taps' read plans (FilterTaps::plan) for the level of `planned` and rows of planLength.
    std::vector<int32_t> plan;
    const BlitKernels* planned = nullptr;
    int planLength = 0;

    bool Is(const IntRect& p, const DoubleRect& r, int sw, int sh) const {
        return valid && width == p.width && height == p.height && sourceWidth == sw &&
               sourceHeight == sh && q == r;
    }
};

// The working memory of a filtered stretch, kept from one draw to the next on each thread so that
// a draw (a particle is one) allocates nothing once the buffers have grown to its size; the last
// few geometries are kept too, since small draws (particles) repeat a handful of sizes.
struct FilterScratch {
    static constexpr size_t kGeometries = 16;
    std::array<FilterGeometry, kGeometries> geometries;
    size_t nextGeometry = 0;
    TapTable across;
    std::vector<int32_t> ring, sum, weights;
    std::vector<int> held;
    std::vector<uint32_t> expanded;
    std::vector<const int32_t*> planes;
};

FilterScratch& Scratch() {
    thread_local FilterScratch scratch;
    return scratch;
}

// Works the taps of geometry g out for destination part p of source part q.
void BuildGeometry(FilterGeometry& g, TapTable& across, const IntRect& p, const DoubleRect& q,
                   const FilterArea& area, int sourceWidth, int sourceHeight) {
    g.valid = true;
    g.planned = nullptr; // the taps change: their plans are worked out again
    g.width = p.width;
    g.height = p.height;
    g.sourceWidth = sourceWidth;
    g.sourceHeight = sourceHeight;
    g.q = q;
    // Destination column j is accumulator position j + 1, row i row i + 1; the others are never
    // drawn.
    across.Begin(p.width);
    ForEachAcrossTap(p, q, area, sourceWidth, [&](int pos, int column, int weight) {
        if (pos >= 1 && pos <= p.width) across.Add(pos - 1, column, weight);
    });
    across.Group();
    TapTable& down = g.down;
    down.Begin(p.height);
    ForEachDownTap(p, q, area, [&](int outRow, int hRow, int weight) {
        if (outRow >= 1 && outRow <= p.height) down.Add(outRow - 1, hRow, weight);
    });
    down.Group();

    // The column taps padded to one count (weight 0 adds nothing) and stored tap by tap, each
    // tap's row padded to the stride; a padding tap reads the column's last source column (past
    // the last column, the last column's), which keeps each tap's columns close together along
    // the row.
    size_t taps = 1;
    for (int j = 0; j < p.width; ++j) taps = std::max(taps, across.Count(j));
    const size_t stride = size_t(FilterStride(p.width));
    g.taps = int(taps);
    g.column.assign(stride * taps, 0);
    g.weight.assign(stride * taps, 0);
    g.small = true;
    int32_t last = area.x0;
    for (size_t j = 0; j < stride; ++j) {
        const bool inside = j < size_t(p.width);
        const std::pair<int, int>* list = inside ? across.begin(int(j)) : nullptr;
        const size_t listSize = inside ? across.Count(int(j)) : 0;
        if (listSize > 0) last = list[listSize - 1].first;
        for (size_t t = 0; t < taps; ++t) {
            if (t < listSize) {
                g.column[t * stride + j] = list[t].first;
                g.weight[t * stride + j] = list[t].second;
                g.small = g.small && list[t].second >= 0 && list[t].second <= 257;
            } else {
                g.column[t * stride + j] = last;
            }
        }
    }

    // A ring of filtered source rows deep enough that no destination row's rows share a slot.
    g.depth = 1;
    for (int i = 0; i < p.height; ++i) {
        if (down.Count(i) == 0) continue;
        int low = down.begin(i)->first, high = low;
        for (const auto* tap = down.begin(i); tap != down.end(i); ++tap) {
            low = std::min(low, tap->first);
            high = std::max(high, tap->first);
        }
        g.depth = std::max(g.depth, high - low + 1);
    }
}

FilterGeometry& GeometryOf(FilterScratch& w, const IntRect& p, const DoubleRect& q,
                           const FilterArea& area, int sourceWidth, int sourceHeight) {
    for (FilterGeometry& g : w.geometries)
        if (g.Is(p, q, sourceWidth, sourceHeight)) return g;
    FilterGeometry& g = w.geometries[w.nextGeometry];
    w.nextGeometry = (w.nextGeometry + 1) % FilterScratch::kGeometries;
    BuildGeometry(g, w.across, p, q, area, sourceWidth, sourceHeight);
    return g;
}

// Source rows shorter than this are copied into a longer buffer first, so that the row loops
// read a vector's columns with plain loads instead of a gather near the row's end.
constexpr int kShortRow = 64;
constexpr int kRowSlack = 16;

} // namespace

bool FilterArea::Of(const DoubleRect& q, int sourceWidth, int sourceHeight) {
    x0 = std::max(0, Trunc(std::floor(q.x)));
    y0 = std::max(0, Trunc(std::floor(q.y)));
    columns = std::min(Trunc(std::ceil(q.x - x0 + q.width)), sourceWidth - x0);
    rows = std::min(Trunc(std::ceil(q.y - y0 + q.height)), sourceHeight - y0);
    return columns >= 1 && rows >= 1;
}

void FilterStretchRows(const BlitKernels& fast, const SourceView& view, const IntRect& p,
                       const DoubleRect& q, const FilterArea& area, int firstRow, int endRow,
                       FilteredRowSink& sink) {
    const int y0 = area.y0;
    FilterScratch& w = Scratch();
    FilterGeometry& g = GeometryOf(w, p, q, area, view.width, view.height);
    const TapTable& down = g.down;
    const int stride = FilterStride(p.width);
    // Short or palettised rows are read through a copy with room past the row's end.
    const bool copyRows = !view.pixels || view.width < kShortRow;
    const int rowLength = copyRows ? view.width + kRowSlack : view.width;
    // Every row reads the same columns: how, is worked out once per geometry and level.
    if (g.planned != &fast || g.planLength != rowLength) {
        g.plan.clear();
        std::vector<int32_t> one;
        for (int t = 0; t < g.taps; ++t) {
            fast.planColumns(one, g.column.data() + size_t(t) * size_t(stride), stride, rowLength);
            g.plan.insert(g.plan.end(), one.begin(), one.end());
        }
        g.planned = &fast;
        g.planLength = rowLength;
    }
    const FilterTaps filterTaps{g.column.data(), g.weight.data(), g.taps,
                                rowLength,       g.small,         g.plan.data()};

    const size_t planeInts = size_t(stride) * 4;
    const int depth = g.depth;
    // Every slot is filtered into before it is read (held), so the ring needs no clearing.
    w.ring.resize(size_t(depth) * planeInts);
    w.held.assign(size_t(depth), -1);
    if (copyRows) w.expanded.assign(size_t(rowLength), 0);
    w.sum.resize(planeInts);
    for (int i = std::max(firstRow, 0); i < std::min(endRow, p.height); ++i) {
        if (down.Count(i) == 0) continue;
        w.planes.clear();
        w.weights.clear();
        for (const auto* tap = down.begin(i); tap != down.end(i); ++tap) {
            const int hRow = tap->first;
            const size_t slot = size_t(hRow % depth);
            int32_t* plane = w.ring.data() + slot * planeInts;
            if (w.held[slot] != hRow) {
                const uint32_t* row;
                const size_t at = size_t(y0 + hRow) * size_t(view.width);
                if (!copyRows) {
                    row = view.pixels + at;
                } else if (view.pixels) {
                    std::memcpy(w.expanded.data(), view.pixels + at, size_t(view.width) * 4);
                    row = w.expanded.data();
                } else {
                    for (int x = 0; x < view.width; ++x)
                        w.expanded[size_t(x)] = view.At(at + size_t(x));
                    row = w.expanded.data();
                }
                fast.filterRow(plane, stride, row, filterTaps);
                w.held[slot] = hRow;
            }
            w.planes.push_back(plane);
            w.weights.push_back(tap->second);
        }
        sink.Row(i, FilterRowSet{w.planes.data(), w.weights.data(), int(w.planes.size()), stride},
                 w.sum.data());
    }
}

} // namespace Dovra
