/*
 * Hands out blocks of one size from an array allocated up front, and falls back to operator new
 * when it is used up. freeSlots_ serves as a stack with used_ as its mark: the entries from used_
 * upward are free, those below are stale. Free tells array blocks from heap blocks by address
 * alone.
 */
#include "engine/effects/BlockPool.h"

#include <atomic>
#include <cassert>
#include <functional>
#include <new>

namespace {

std::atomic<size_t> liveBytes{0};

// Block sizes are rounded up so that every block of the array stays aligned for any scalar.
size_t Rounded(unsigned size) {
    const size_t unit = sizeof(std::max_align_t);
    // With a unit of 16, a size of 20 gives 35 / 16 = 2 units, so 32 bytes.
    return (size_t(size) + unit - 1) / unit * unit;
}

} // namespace

BlockPool::BlockPool(unsigned elementSize, unsigned capacity)
    : elementSize_(elementSize == 0 ? 1 : elementSize), capacity_(capacity) {
    const size_t stride = Rounded(elementSize_);
    const size_t units = stride / sizeof(std::max_align_t) * capacity_;
    array_ = std::make_unique<std::max_align_t[]>(units);
    freeSlots_.resize(capacity_);
    auto* bytes = reinterpret_cast<unsigned char*>(array_.get());
    for (unsigned i = 0; i < capacity_; ++i) freeSlots_[i] = bytes + stride * i;
    liveBytes += stride * capacity_;
}

BlockPool::~BlockPool() { liveBytes -= Rounded(elementSize_) * capacity_; }

size_t BlockPool::LiveBytes() { return liveBytes; }

bool BlockPool::InArray(const void* block) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(array_.get());
    // std::less and its kin order unrelated pointers too, which the built-in operators do not
    // guarantee for a heap block.
    std::less_equal<const void*> atOrBefore;
    std::less<const void*> before;
    return capacity_ != 0 && atOrBefore(bytes, block) &&
           before(block, bytes + Rounded(elementSize_) * capacity_);
}

void* BlockPool::Allocate() {
    if (used_ < capacity_) {
        return freeSlots_[used_++];
    }
    ++overflow_;
    return ::operator new(Rounded(elementSize_));
}

void BlockPool::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    if (!InArray(block)) {
        ::operator delete(block);
        --overflow_;
        return;
    }
    // A block of the array given back twice (or never handed out) would overrun the slots.
    assert(used_ > 0);
    if (used_ == 0) {
        return;
    }
    // The block returned last is handed out next; blocks may come back in any order.
    freeSlots_[--used_] = block;
}
