#pragma once
// Reference counting shared by the DirectDraw objects: an object deletes itself when its last
// reference is released, as callers of these interfaces expect.

#include <atomic>
#include <cstdint>

namespace ddraw {

class ComObject {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    uint32_t AddRef() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() {
        uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<uint32_t> references_{1};
};

} // namespace ddraw
