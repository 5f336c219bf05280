#pragma once
// The last two queues a device carried out whose pixels did not depend on what their target held,
// with what they drew from (the stamps of the target and of every texture and palette sampled).
// A queue the same in every respect as one of them, on a target whose pixels still carry the
// stamp that queue gave them, would draw exactly the pixels the target holds: it is not drawn
// again. Two are kept because a flip chain's back buffer holds, after a flip, the frame before
// the last. A screen whose widgets are all redrawn after every update, moving or not, costs the
// rasterizer nothing while it stands still.

#include <cstdint>
#include <vector>

#include "platform/ddraw/SoftRaster.h"

namespace ddraw::raster {

class RepeatedQueue {
public:
    // What one of a queue's states samples: its texture's pixel stamp and its palette's (0 for
    // none).
    struct Sampled {
        uint64_t pixels = 0;
        uint64_t palette = 0;

        bool operator==(const Sampled&) const = default;
    };

    // True when `queue`, sampling `sampled` (one entry per state), drawn on the target known by
    // `target` whose pixels carry `targetStamp`, with `kernels`, would leave the target as it is.
    bool Repeats(const DrawQueue& queue, const std::vector<Sampled>& sampled, const void* target,
                 uint64_t targetStamp, const Kernels* kernels) const;
    // After `queue` was drawn (the target's pixels now carry `targetStamp`): keeps it when its
    // pixels do not depend on the target's, in place of the older one kept, taking its storage
    // and leaving the dropped one's in `queue` and `sampled`.
    void Keep(DrawQueue& queue, std::vector<Sampled>& sampled, const void* target,
              uint64_t targetStamp, const Kernels* kernels, int width, int height);

private:
    struct Kept {
        bool valid = false;
        DrawQueue queue;
        std::vector<Sampled> sampled;
        const void* target = nullptr;
        uint64_t targetStamp = 0;
        const Kernels* kernels = nullptr;
    };
    Kept kept_[2]; // the newer first
};

} // namespace ddraw::raster
