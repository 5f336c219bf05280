#pragma once
// The last queue a device carried out whose pixels did not depend on what its target held, with
// what it drew from (the stamps of the target and of every texture and palette it sampled). A
// queue the same in every respect, on the target nobody touched since, would draw exactly the
// pixels the target still holds: it is not drawn again. A screen whose widgets are all redrawn
// after every update, moving or not, costs the rasterizer nothing while it stands still.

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
    // pixels do not depend on the target's, taking its storage and leaving the old one's in
    // `queue` and `sampled`; otherwise forgets what was kept.
    void Keep(DrawQueue& queue, std::vector<Sampled>& sampled, const void* target,
              uint64_t targetStamp, const Kernels* kernels, int width, int height);
    void Forget() { kept_ = false; }

private:
    bool kept_ = false;
    DrawQueue queue_;
    std::vector<Sampled> sampled_;
    const void* target_ = nullptr;
    uint64_t targetStamp_ = 0;
    const Kernels* kernels_ = nullptr;
};

} // namespace ddraw::raster
