#pragma once
// Reference counting of the DirectSound objects: an object deletes itself when its last reference
// is released, as callers of these interfaces expect.

#include <atomic>
#include <cstdint>

namespace dsound {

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

// Releases on destruction; for owners that hold one reference.
struct ComRelease {
    void operator()(ComObject* object) const {
        if (object != nullptr) {
            object->Release();
        }
    }
};

} // namespace dsound
