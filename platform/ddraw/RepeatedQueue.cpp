#include "platform/ddraw/RepeatedQueue.h"

#include <utility>

namespace ddraw::raster {

bool RepeatedQueue::Repeats(const DrawQueue& queue, const std::vector<Sampled>& sampled,
                            const void* target, uint64_t targetStamp,
                            const Kernels* kernels) const {
    return kept_ && target == target_ && targetStamp == targetStamp_ && kernels == kernels_ &&
           sampled == sampled_ && queue.SameDraws(queue_);
}

void RepeatedQueue::Keep(DrawQueue& queue, std::vector<Sampled>& sampled, const void* target,
                         uint64_t targetStamp, const Kernels* kernels, int width, int height) {
    kept_ = queue.ReplacesTarget(width, height);
    if (!kept_) return;
    std::swap(queue_, queue);
    std::swap(sampled_, sampled);
    target_ = target;
    targetStamp_ = targetStamp;
    kernels_ = kernels;
}

} // namespace ddraw::raster
