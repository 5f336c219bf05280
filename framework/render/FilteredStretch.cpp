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

// The taps of one axis of the filtered stretch: for each output, the inputs and their weights.
using TapLists = std::vector<std::vector<std::pair<int, int>>>;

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
    // Destination column j is accumulator position j + 1, row i row i + 1; the others are never
    // drawn.
    TapLists across(size_t(p.width));
    ForEachAcrossTap(p, q, area, view.width, [&](int pos, int column, int weight) {
        if (pos >= 1 && pos <= p.width) across[size_t(pos - 1)].push_back({column, weight});
    });
    TapLists down(size_t(p.height));
    ForEachDownTap(p, q, area, [&](int outRow, int hRow, int weight) {
        if (outRow >= 1 && outRow <= p.height) down[size_t(outRow - 1)].push_back({hRow, weight});
    });

    // The column taps padded to one count (weight 0 adds nothing) and stored tap by tap; a
    // padding tap reads the column's last source column, which keeps each tap's columns close
    // together along the row.
    size_t taps = 1;
    for (const auto& list : across) taps = std::max(taps, list.size());
    const size_t count = size_t(p.width);
    std::vector<int32_t> column(count * taps, 0), weight(count * taps, 0);
    bool small = true;
    for (size_t j = 0; j < count; ++j)
        for (size_t t = 0; t < taps; ++t) {
            if (t < across[j].size()) {
                column[t * count + j] = across[j][t].first;
                weight[t * count + j] = across[j][t].second;
                small = small && across[j][t].second >= 0 && across[j][t].second <= 257;
            } else if (!across[j].empty()) {
                column[t * count + j] = across[j].back().first;
            }
        }
    const FilterTaps filterTaps{column.data(), weight.data(), int(taps), view.width, small};

    // A ring of filtered source rows deep enough that no destination row's rows share a slot.
    int depth = 1;
    for (const auto& list : down) {
        if (list.empty()) continue;
        int low = list[0].first, high = low;
        for (const auto& tap : list) {
            low = std::min(low, tap.first);
            high = std::max(high, tap.first);
        }
        depth = std::max(depth, high - low + 1);
    }
    const size_t planeInts = size_t(p.width) * 4;
    std::vector<int32_t> ring(size_t(depth) * planeInts);
    std::vector<int> held(size_t(depth), -1);
    std::vector<uint32_t> expanded(view.pixels ? 0 : size_t(view.width));
    std::vector<int32_t> sum(planeInts);
    std::vector<const int32_t*> planes;
    std::vector<int32_t> weights;
    for (int i = std::max(firstRow, 0); i < std::min(endRow, p.height); ++i) {
        if (down[size_t(i)].empty()) continue;
        planes.clear();
        weights.clear();
        for (const auto& [hRow, w] : down[size_t(i)]) {
            const size_t slot = size_t(hRow % depth);
            int32_t* plane = ring.data() + slot * planeInts;
            if (held[slot] != hRow) {
                const uint32_t* row;
                if (view.pixels) {
                    row = view.pixels + size_t(y0 + hRow) * size_t(view.width);
                } else {
                    for (int x = 0; x < view.width; ++x)
                        expanded[size_t(x)] = view.At(x, y0 + hRow);
                    row = expanded.data();
                }
                fast.filterRow(plane, p.width, row, filterTaps);
                held[slot] = hRow;
            }
            planes.push_back(plane);
            weights.push_back(w);
        }
        fast.filterColumn(sum.data(), p.width, planes.data(), weights.data(), int(planes.size()));
        sink.Row(i, sum.data(), p.width);
    }
}

} // namespace Dovra
