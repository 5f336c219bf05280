#pragma once
// The blend arithmetic shared by the memory image's drawing files. Everything is integer.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "framework/render/BlitKernels.h"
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

// The rotated blit's bilinear sample of the four neighbours at 16.16 position (u, v) onto dp.
inline uint32_t RotatedSample(uint32_t dp, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                              uint32_t u, uint32_t v, const RotatedParams& c) {
    const uint32_t fx = (u & 0xFFFEu) + 1, fy = (v & 0xFFFEu) + 1;
    uint32_t w00 = ((((0x10000u - fx) * (0x10000u - fy)) >> 16) * A(p00)) >> 16;
    uint32_t w10 = (((fx * (0x10000u - fy)) >> 16) * A(p10)) >> 16;
    uint32_t w01 = ((((0x10000u - fx) * fy) >> 16) * A(p01)) >> 16;
    uint32_t w11 = (((fx * fy) >> 16) * A(p11)) >> 16;
    if (!c.additive && !c.white) {
        w00 = (c.a * w00) >> 8;
        w10 = (c.a * w10) >> 8;
        w01 = (c.a * w01) >> 8;
        w11 = (c.a * w11) >> 8;
    }
    const uint32_t W = w00 + w10 + w01 + w11;
    const uint32_t sR = R(p00) * w00 + R(p10) * w10 + R(p01) * w01 + R(p11) * w11;
    const uint32_t sG = G(p00) * w00 + G(p10) * w10 + G(p01) * w01 + G(p11) * w11;
    const uint32_t sB = B(p00) * w00 + B(p10) * w10 + B(p01) * w01 + B(p11) * w11;
    if (!c.additive) {
        if (W == 0) return dp;
        uint32_t vr = sR >> 8, vg = sG >> 8, vb = sB >> 8;
        if (!c.white) {
            vr = (vr * c.r) >> 8;
            vg = (vg * c.g) >> 8;
            vb = (vb * c.b) >> 8;
        }
        if (W >= 251) return Pack(255, vr, vg, vb);
        const uint32_t dA = A(dp);
        const uint32_t den = 256 - (((256 - W) * (256 - dA)) >> 8);
        return Pack(den - 1, ((vr * 256) + ((R(dp) * dA) >> 8) * (256 - W)) / den,
                    ((vg * 256) + ((G(dp) * dA) >> 8) * (256 - W)) / den,
                    ((vb * 256) + ((B(dp) * dA) >> 8) * (256 - W)) / den);
    }
    const uint8_t* clamp = MemoryImage::AddClampTable();
    if (c.white)
        return (dp & 0xFF000000u) | (uint32_t(clamp[R(dp) + (sR >> 8)]) << 16) |
               (uint32_t(clamp[G(dp) + (sG >> 8)]) << 8) | clamp[B(dp) + (sB >> 8)];
    return (dp & 0xFF000000u) | (uint32_t(clamp[R(dp) + (((sR >> 8) * c.tR) >> 8)]) << 16) |
           (uint32_t(clamp[G(dp) + ((sG * c.tG) >> 16)]) << 8) | clamp[B(dp) + ((sB * c.tB) >> 16)];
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
