#pragma once
// The per-pixel work of the software Direct3D device, done a span of pixels at a time: texture
// sampling, modulation by the diffuse colour and the blends into a 32-bit X8R8G8B8 row. Three sets
// implement the same rules (docs/direct3d-device.md) bit for bit: plain scalar code (the
// reference), SSE2 (always there on x86-64) and AVX2 (used when the processor has it; chosen once
// at run time). Pixels are 0xAARRGGBB.
//
// Rules kept here:
//  - Div255(x) is round(x / 255) for 0 <= x <= 255 * 255, computed as
//    t = x + 128; (t + (t >> 8)) >> 8, which fits 16-bit lanes.
//  - Blends write 0xFF into the top byte of the destination.
//  - A bilinear sample mixes the two texels of each row, then the two rows, each step
//    (a * (256 - f) + b * f + 128) >> 8 per channel; f is bits 8..15 of the 16.16 coordinate
//    minus half a texel; neighbours are kept inside the texture.

#include <cstdint>

namespace ddraw::raster {

// The blends of a colour into the destination; the factors are those of the blend states.
enum class BlendKind : uint8_t {
    Copy,     // blending off: the source
    Alpha,    // SRCALPHA, INVSRCALPHA
    AlphaAdd, // SRCALPHA, ONE
    Add,      // ONE, ONE
    Keep,     // ZERO, ONE: the destination stays
    General,  // any other pair of ZERO, ONE, SRCALPHA, INVSRCALPHA (scalar only)
};

// Blend factor codes of the general blend.
enum class Factor : uint8_t { Zero, One, SrcAlpha, InvSrcAlpha };

// A texture as 32-bit 0xAARRGGBB texels.
struct TexView {
    const uint32_t* texels = nullptr;
    int pitch = 0; // in texels
    int width = 0;
    int height = 0;

    bool operator==(const TexView&) const = default;
};

struct Kernels {
    const char* name;
    // dst[i] = blend(src[i], dst[i]) with the top byte set; kind is never General.
    void (*blend)(uint32_t* dst, const uint32_t* src, int n, BlendKind kind);
    // The same with one source colour for the whole span.
    void (*blendConst)(uint32_t* dst, uint32_t src, int n, BlendKind kind);
    // px[i] = px[i] × color / 255 per channel, rounded (alpha too).
    void (*modulate)(uint32_t* px, int n, uint32_t color);
    // px[i] = px[i] × colors[i] / 255 per channel, rounded.
    void (*modulateVarying)(uint32_t* px, const uint32_t* colors, int n);
    // out[k] = bilinear sample at (s + k·ds, t + k·dt), 16.16 texel coordinates.
    void (*sampleLinear)(uint32_t* out, int n, const TexView& tex, int32_t s, int32_t t, int32_t ds,
                         int32_t dt);
    // The textured span of the commonest draw in one pass: the bilinear samples of sampleLinear,
    // modulated by color unless it is 0xFFFFFFFF, blended into dst[0..n) by kind (never General
    // or Keep). The same pixels as the three kernels one after the other.
    void (*linearBlend)(uint32_t* dst, int n, const TexView& tex, int32_t s, int32_t t, int32_t ds,
                        int32_t dt, uint32_t color, BlendKind kind);
};

// linearBlend done by a set's sampleLinear, modulate and blend over a buffer, a piece at a time
// (the reference, and the sets without a fused pass).
void LinearBlendInSteps(const Kernels& k, uint32_t* dst, int n, const TexView& tex, int32_t s,
                        int32_t t, int32_t ds, int32_t dt, uint32_t color, BlendKind kind);

const Kernels& ScalarKernels();
const Kernels& Sse2Kernels();
// Null when the processor lacks AVX2.
const Kernels* Avx2Kernels();
// The fastest set this processor runs.
const Kernels& ActiveKernels();

// The scalar rules, for the kernels and for callers working a pixel at a time.
inline uint32_t Div255(uint32_t x) {
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t FactorValue(Factor f, uint32_t srcAlpha) {
    switch (f) {
    case Factor::Zero:
        return 0;
    case Factor::One:
        return 255;
    case Factor::SrcAlpha:
        return srcAlpha;
    default:
        return 255 - srcAlpha;
    }
}

// One channel of the general blend: min(255, round((s·fs + d·fd) / 255)).
inline uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t fs, uint32_t fd) {
    const uint32_t v = (s * fs + d * fd + 127) / 255;
    return v > 255 ? 255 : v;
}

// The general blend of all four channels (alpha included, for targets that keep it).
uint32_t BlendGeneral(uint32_t src, uint32_t dst, Factor fs, Factor fd);

// One bilinear sample (the reference of sampleLinear).
uint32_t SampleLinearAt(const TexView& tex, int32_t s, int32_t t);
// One point sample: texel (floor(s), floor(t)) kept inside the texture.
inline uint32_t SamplePointAt(const TexView& tex, int32_t s, int32_t t) {
    int x = s >> 16;
    int y = t >> 16;
    x = x < 0 ? 0 : (x >= tex.width ? tex.width - 1 : x);
    y = y < 0 ? 0 : (y >= tex.height ? tex.height - 1 : y);
    return tex.texels[static_cast<intptr_t>(y) * tex.pitch + x];
}

} // namespace ddraw::raster
