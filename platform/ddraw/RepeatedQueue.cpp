#include "platform/ddraw/RepeatedQueue.h"

#include <utility>

namespace ddraw::raster {

bool RepeatedQueue::Repeats(const DrawQueue& queue, const std::vector<Sampled>& sampled,
                            const void* target, uint64_t targetStamp,
                            const Kernels* kernels) const {
    for (const Kept& k : kept_) {
        if (k.valid && k.target == target && k.targetStamp == targetStamp && k.kernels == kernels &&
            k.sampled == sampled && queue.SameDraws(k.queue))
            return true;
    }
    return false;
}

void RepeatedQueue::Keep(DrawQueue& queue, std::vector<Sampled>& sampled, const void* target,
                         uint64_t targetStamp, const Kernels* kernels, int width, int height) {
    if (!queue.ReplacesTarget(width, height)) return;
    // The older one kept makes room; its storage goes back to the caller to be cleared.
    std::swap(kept_[0], kept_[1]);
    Kept& k = kept_[0];
    std::swap(k.queue, queue);
    std::swap(k.sampled, sampled);
    k.valid = true;
    k.target = target;
    k.targetStamp = targetStamp;
    k.kernels = kernels;
}

} // namespace ddraw::raster
