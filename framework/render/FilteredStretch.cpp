// The filtered stretch by destination row (FilteredStretch.h).
#include "framework/render/FilteredStretch.h"

#include <algorithm>
#include <cmath>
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

// The working memory of a filtered stretch, kept from one draw to the next on each thread so that
// a draw (a particle is one) allocates nothing once the buffers have grown to its size.
struct FilterScratch {
    TapTable across, down;
    std::vector<int32_t> column, weight, ring, sum, weights;
    std::vector<int> held;
    std::vector<uint32_t> expanded;
    std::vector<const int32_t*> planes;
};

FilterScratch& Scratch() {
    thread_local FilterScratch scratch;
    return scratch;
}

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
    // Destination column j is accumulator position j + 1, row i row i + 1; the others are never
    // drawn.
    TapTable& across = w.across;
    across.Begin(p.width);
    ForEachAcrossTap(p, q, area, view.width, [&](int pos, int column, int weight) {
        if (pos >= 1 && pos <= p.width) across.Add(pos - 1, column, weight);
    });
    across.Group();
    TapTable& down = w.down;
    down.Begin(p.height);
    ForEachDownTap(p, q, area, [&](int outRow, int hRow, int weight) {
        if (outRow >= 1 && outRow <= p.height) down.Add(outRow - 1, hRow, weight);
    });
    down.Group();

    // The column taps padded to one count (weight 0 adds nothing) and stored tap by tap; a
    // padding tap reads the column's last source column, which keeps each tap's columns close
    // together along the row.
    size_t taps = 1;
    for (int j = 0; j < p.width; ++j) taps = std::max(taps, across.Count(j));
    const size_t count = size_t(p.width);
    w.column.assign(count * taps, 0);
    w.weight.assign(count * taps, 0);
    bool small = true;
    for (size_t j = 0; j < count; ++j) {
        const std::pair<int, int>* list = across.begin(int(j));
        const size_t listSize = across.Count(int(j));
        for (size_t t = 0; t < taps; ++t) {
            if (t < listSize) {
                w.column[t * count + j] = list[t].first;
                w.weight[t * count + j] = list[t].second;
                small = small && list[t].second >= 0 && list[t].second <= 257;
            } else if (listSize > 0) {
                w.column[t * count + j] = list[listSize - 1].first;
            }
        }
    }
    const FilterTaps filterTaps{w.column.data(), w.weight.data(), int(taps), view.width, small};

    // A ring of filtered source rows deep enough that no destination row's rows share a slot.
    int depth = 1;
    for (int i = 0; i < p.height; ++i) {
        if (down.Count(i) == 0) continue;
        int low = down.begin(i)->first, high = low;
        for (const auto* tap = down.begin(i); tap != down.end(i); ++tap) {
            low = std::min(low, tap->first);
            high = std::max(high, tap->first);
        }
        depth = std::max(depth, high - low + 1);
    }
    const size_t planeInts = size_t(p.width) * 4;
    // Every slot is filtered into before it is read (held), so the ring needs no clearing.
    w.ring.resize(size_t(depth) * planeInts);
    w.held.assign(size_t(depth), -1);
    w.expanded.resize(view.pixels ? 0 : size_t(view.width));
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
                if (view.pixels) {
                    row = view.pixels + size_t(y0 + hRow) * size_t(view.width);
                } else {
                    for (int x = 0; x < view.width; ++x)
                        w.expanded[size_t(x)] = view.At(x, y0 + hRow);
                    row = w.expanded.data();
                }
                fast.filterRow(plane, p.width, row, filterTaps);
                w.held[slot] = hRow;
            }
            w.planes.push_back(plane);
            w.weights.push_back(tap->second);
        }
        fast.filterColumn(w.sum.data(), p.width, w.planes.data(), w.weights.data(),
                          int(w.planes.size()));
        sink.Row(i, w.sum.data(), p.width);
    }
}

} // namespace Dovra
