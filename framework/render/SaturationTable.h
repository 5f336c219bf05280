#pragma once
// A channel's saturation table: entry i is the value a channel sum of i saturates to. It is only
// ever written as a whole, so whether it has the plain form min(i, top) (which the surface row
// loops compute instead of reading the table) is worked out once per write, not once per draw.

#include <cstddef>
#include <vector>

namespace Dovra {

class SaturationTable {
public:
    SaturationTable() = default;
    SaturationTable(std::vector<int> values); // NOLINT: a table is written as its values
    SaturationTable& operator=(std::vector<int> values);

    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const int* data() const { return values_.data(); }
    int operator[](size_t i) const { return values_[i]; }

    // top where every entry i is min(i, top) and 0 <= top <= the last index; -1 otherwise.
    int PlainTop() const { return plainTop_; }

private:
    std::vector<int> values_;
    int plainTop_ = -1;
};

} // namespace Dovra
