#pragma once
// The blend arithmetic shared by the memory image's drawing files. Everything is integer.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/render/MemoryImage.h"
#include "framework/render/PixelMath.h"

namespace Dovra::blend {

inline uint32_t A(uint32_t p) { return p >> 24; }
inline uint32_t R(uint32_t p) { return (p >> 16) & 255; }
inline uint32_t G(uint32_t p) { return (p >> 8) & 255; }
inline uint32_t B(uint32_t p) { return p & 255; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}

using pixel::Clamp255;
using pixel::Trunc;
using Color = pixel::Channels;

// Over rule: source weight a in 1..255 onto d.
inline uint32_t Over(uint32_t d, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t a) {
    const uint32_t dA = A(d);
    const uint32_t outA = dA + ((255 - dA) * a) / 255;
    const uint32_t g = (a * 255) / outA;
    const uint32_t k = 256 - g;
    return Pack(outA, (sr * g + R(d) * k) >> 8, (sg * g + G(d) * k) >> 8, (sb * g + B(d) * k) >> 8);
}

// outA, g and k of the over and blit rules for weight a in 1..255.
struct Weights {
    uint32_t outA, g, k;
    Weights(uint32_t dA, uint32_t a) {
        if (dA == 255) { // opaque destination: outA = 255, g = a
            outA = 255;
            g = a;
        } else {
            outA = dA + ((255 - dA) * a) / 255;
            g = (a * 255) / outA;
        }
        k = 256 - g;
    }
};

// Blit rule: red and green share a lane, blue is rounded in its own.
inline uint32_t BlitRule(uint32_t d, uint32_t s, uint32_t a) {
    const Weights w(A(d), a);
    return Pack(w.outA, (R(s) * w.g + R(d) * w.k) >> 8, (G(s) * w.g + G(d) * w.k) >> 8,
                ((B(s) * w.g) >> 8) + ((B(d) * w.k) >> 8));
}

// The blit rule with a tint other than white: the source's alpha scaled by the tint's, the
// channels by the tint's (by its red alone when grey). A weight of 0 leaves d.
inline uint32_t TintedBlit(uint32_t dp, uint32_t sp, uint32_t cr, uint32_t cg, uint32_t cb,
                           uint32_t ca, bool grey) {
    const uint32_t m = (A(sp) * ca) / 255;
    if (m == 0) return dp;
    const Weights w(A(dp), m);
    if (grey) {
        const uint32_t t = cr;
        const uint32_t tR = (R(sp) * t) >> 8, tB = (B(sp) * t) >> 8;
        return Pack(w.outA, (tR * w.g + R(dp) * w.k) >> 8,
                    (((G(sp) * w.g * t) >> 8) + G(dp) * w.k) >> 8,
                    ((tB * w.g) >> 8) + ((B(dp) * w.k) >> 8));
    }
    return Pack(w.outA, (R(sp) * w.g * cr + 256 * R(dp) * w.k) >> 16,
                (((G(sp) * w.g * cg) >> 8) + G(dp) * w.k) >> 8,
                ((B(sp) * w.g * cb) >> 16) + ((B(dp) * w.k) >> 8));
}

// Reads a source image through its pixels or, when palettised, through palette and indices.
struct SourceView {
    const uint32_t* pixels = nullptr;
    const uint32_t* palette = nullptr;
    const uint8_t* indices = nullptr;
    int width = 0;
    int height = 0;

    // Makes sure the source has a readable form without ending a palettised one.
    explicit SourceView(MemoryImage* src) : width(src->width), height(src->height) {
        if (!src->pixels && !(src->palette && src->indices)) src->GetPixels();
        pixels = src->pixels.get();
        if (!pixels) {
            palette = src->palette.get();
            indices = src->indices.get();
        }
    }
    bool Valid() const { return pixels || (palette && indices); }
    uint32_t At(size_t i) const { return pixels ? pixels[i] : palette[indices[i]]; }
    uint32_t At(int x, int y) const { return At(size_t(y) * size_t(width) + size_t(x)); }
};

} // namespace Dovra::blend
