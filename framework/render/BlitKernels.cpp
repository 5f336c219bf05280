// The level switch of the blit row loops.
#include "framework/render/BlitKernels.h"

#include <atomic>

namespace Dovra {

namespace {

// Negative means nothing is forced; otherwise this holds a BlitLevel as an int.
std::atomic<int> forcedLevel{-1};

} // namespace

BlitLevel BestBlitLevel() { return Avx2BlitKernels() ? BlitLevel::Avx2 : BlitLevel::Sse2; }

BlitLevel CurrentBlitLevel() {
    // Relaxed order is enough because no other data is published through this value.
    const int forced = forcedLevel.load(std::memory_order_relaxed);
    return forced < 0 ? BestBlitLevel() : BlitLevel(forced);
}

void ForceBlitLevel(BlitLevel level) {
    // Without this fallback, FastBlitKernels() would return null for a forced but unavailable
    // Avx2, just as it does for Plain.
    if (level == BlitLevel::Avx2 && !Avx2BlitKernels()) level = BestBlitLevel();
    forcedLevel.store(int(level), std::memory_order_relaxed);
}

// Null is the normal result for Plain, so check before dereferencing.
const BlitKernels* FastBlitKernels() {
    switch (CurrentBlitLevel()) {
    case BlitLevel::Plain:
        return nullptr;
    case BlitLevel::Sse2:
        return &Sse2BlitKernels();
    case BlitLevel::Avx2:
        return Avx2BlitKernels();
    }
    return nullptr;
}

} // namespace Dovra
