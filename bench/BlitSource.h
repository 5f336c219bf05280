#pragma once
// The frame and the source picture the blit benchmarks draw, shared so that the memory-image and
// surface-image figures measure the same work.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/render/MemoryImage.h"

namespace bench {

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
constexpr int64_t kFramePixels = int64_t(kFrameWidth) * kFrameHeight;

// A picture with a deterministic pattern; alphaMode 0 opaque, 1 varied alpha.
inline void MakeSource(Dovra::MemoryImage& im, int w, int h, int alphaMode) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    uint32_t s = 12345;
    for (auto& p : px) {
        s = s * 1103515245u + 12345u;
        uint32_t a = 255;
        if (alphaMode == 1)
            a = (s >> 24) % 3 == 0 ? 0 : ((s >> 24) % 3 == 1 ? 255 : (s >> 16) & 255);
        p = (a << 24) | ((s >> 8) & 0xFFFFFF);
    }
    // Runs of equal alpha class, as real sprites have: repeat each value over 16 pixels.
    for (size_t i = 0; i < px.size(); ++i) px[i] = px[i & ~size_t(15)];
    im.SetPixels(px.data(), w, h, true);
}

} // namespace bench
