#pragma once
// A fixed-size allocator: one array of `capacity` blocks of `elementSize` bytes handed out and
// taken back through a list of free slots, and plain heap blocks once the array is used up.
//
// Rules kept here:
// - Allocate takes free slot [used] while used < capacity, else a heap block (overflow + 1).
// - Free gives an array block back into slot [used - 1]; a heap block goes back to the heap.
// - Blocks are raw storage aligned for any scalar; holders construct and destroy what they keep
//   there. Heap blocks still out when the pool goes are the holders' to free.
// - Every pool's array bytes are counted while it lives (LiveBytes), so tests can see that memory
//   comes back.

#include <cstddef>
#include <memory>
#include <vector>

class BlockPool {
public:
    BlockPool(unsigned elementSize, unsigned capacity);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Allocate();
    void Free(void* block);

    unsigned ElementSize() const { return elementSize_; }
    unsigned Capacity() const { return capacity_; }
    unsigned Used() const { return used_; }
    int Overflow() const { return overflow_; }
    bool HasFreeBlock() const { return used_ < capacity_; }

    // Array bytes of every live pool.
    static size_t LiveBytes();

private:
    bool InArray(const void* block) const;

    unsigned elementSize_;
    unsigned capacity_;
    unsigned used_ = 0;
    int overflow_ = 0;
    std::unique_ptr<std::max_align_t[]> array_;
    std::vector<void*> freeSlots_;
};
