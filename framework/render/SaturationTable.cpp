// The saturation table and its plain form (SaturationTable.h).
#include "framework/render/SaturationTable.h"

#include <algorithm>
#include <utility>

namespace Dovra {

namespace {

// The last entry is the only candidate for top: {0, 1, 2, 2} gives 2, while {0, 1, 3, 3} fails at
// i = 2, where min(2, 3) is 2.
int PlainTopOf(const std::vector<int>& t) {
    if (t.empty()) return -1;
    const int last = int(t.size() - 1);
    const int top = t.back();
    if (top < 0 || top > last) return -1;
    for (int i = 0; i <= last; ++i)
        if (t[size_t(i)] != std::min(i, top)) return -1;
    return top;
}

} // namespace

// values_ is declared before plainTop_, so the scan reads the values already moved in.
SaturationTable::SaturationTable(std::vector<int> values)
    : values_(std::move(values)), plainTop_(PlainTopOf(values_)) {}

SaturationTable& SaturationTable::operator=(std::vector<int> values) {
    values_ = std::move(values);
    plainTop_ = PlainTopOf(values_);
    return *this;
}

} // namespace Dovra
