#pragma once
// Stamps for the contents of surfaces and palettes: every change takes a stamp no surface or
// palette of the process ever had, so two equal stamps are the same contents of the same object,
// even after one object was freed and another made at its address.

#include <atomic>
#include <cstdint>

namespace ddraw {

inline uint64_t NextContentStamp() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace ddraw
