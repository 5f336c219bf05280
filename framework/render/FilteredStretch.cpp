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
    const int x0 = area.x0, y0 = area.y0, columns = area.columns, rows = area.rows;
    const int lastColumn = view.width - 1;
    // Destination column j is accumulator position j + 1; other positions are never drawn.
    TapLists across(size_t(p.width));
    auto addAcross = [&](int pos, int column, int weight) {
        if (pos >= 1 && pos <= p.width) across[size_t(pos - 1)].push_back({column, weight});
    };
    if (p.width <= q.width) {
        const double h = p.width / q.width;
        for (int i = 0; i < columns; ++i) {
            const double l = h * (x0 - q.x) + 1 + h * i;
            const int u = Trunc(l);
            const int v = Trunc(h + l);
            if (u == v) {
                addAcross(u, x0 + i, Trunc(h * 257));
            } else {
                addAcross(u, x0 + i, Trunc((v - l) * 257));
                addAcross(u + 1, x0 + i, Trunc((h + l - v) * 257));
            }
        }
    } else {
        const double f = p.width == 1 ? q.width / p.width : (q.width - 1) / (p.width - 1);
        for (int i = 1; i <= p.width; ++i) {
            const double t = f * (i - 1) + q.x;
            const int pc = Trunc(t);
            const int w0 = Trunc((1 - (t - pc)) * 257);
            addAcross(i, std::clamp(pc, 0, lastColumn), w0);
            addAcross(i, std::clamp(pc + 1, 0, lastColumn), 257 - w0);
        }
    }
    // Destination row i is accumulator row i + 1.
    TapLists down(size_t(p.height));
    auto addDown = [&](int outRow, int hRow, int weight) {
        if (outRow >= 1 && outRow <= p.height) down[size_t(outRow - 1)].push_back({hRow, weight});
    };
    if (p.height <= q.height) {
        const double ratio = p.height / q.height;
        for (int i = 0; i < rows; ++i) {
            const double u = ratio * (y0 - q.y) + 1 + ratio * i;
            const double fu = std::floor(u);
            const double fe = std::floor(u + ratio);
            if (fu == fe) {
                addDown(Trunc(fu), i, Trunc(ratio * 256));
            } else {
                addDown(Trunc(fu), i, Trunc((fe - u) * 256));
                addDown(Trunc(fe), i, Trunc((u + ratio - fe) * 256));
            }
        }
    } else {
        const double m = p.height == 1 ? q.height / p.height : (q.height - 1) / (p.height - 1);
        for (int i = 1; i <= p.height; ++i) {
            const double v = (q.y - y0) + m * (i - 1);
            const int row = std::clamp(Trunc(v), 0, rows - 1);
            const int next = std::min(row + 1, rows - 1);
            const int w = Trunc((1 - (v - std::floor(v))) * 256);
            addDown(i, row, w);
            addDown(i, next, 256 - w);
        }
    }

    // The column taps padded to one count (weight 0 adds nothing).
    size_t taps = 1;
    for (const auto& list : across) taps = std::max(taps, list.size());
    std::vector<int32_t> column(size_t(p.width) * taps, 0), weight(size_t(p.width) * taps, 0);
    for (size_t j = 0; j < across.size(); ++j)
        for (size_t t = 0; t < across[j].size(); ++t) {
            column[j * taps + t] = across[j][t].first;
            weight[j * taps + t] = across[j][t].second;
        }
    const FilterTaps filterTaps{column.data(), weight.data(), int(taps)};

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
