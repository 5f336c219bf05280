#pragma once
// Small helpers for the pixel tests of the memory image.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "framework/render/MemoryImage.h"

namespace rendertest {

// An image of w x h pixels all set to fill; flags rescanned unless forced afterwards.
inline void Fill(Dovra::MemoryImage& im, int w, int h, uint32_t fill) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), fill);
    im.SetPixels(px.data(), w, h, true);
}

inline void Set(Dovra::MemoryImage& im, int w, int h, std::initializer_list<uint32_t> px) {
    std::vector<uint32_t> v(px);
    im.SetPixels(v.data(), w, h, true);
}

inline uint32_t At(Dovra::MemoryImage& im, int x, int y) {
    return im.GetPixels()[y * im.width + x];
}

inline std::vector<uint32_t> All(Dovra::MemoryImage& im) {
    const uint32_t* p = im.GetPixels();
    return std::vector<uint32_t>(p, p + im.PixelCount());
}

} // namespace rendertest
