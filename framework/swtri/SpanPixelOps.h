#pragma once
// What a span function does at one pixel: the stores of the four destination formats and the
// two pixel operations (vertex colour, textured) that the scan converter is instantiated with.
//
// Rules kept here, each guarding against a fault that would show on screen:
//  - a blend whose source alpha is 0 leaves the destination as it is (the formula alone would
//    darken it);
//  - the ARGB blend of two alphas of 0 leaves the pixel alone (the formula would divide by zero);
//  - blended channels saturate at 255 (a pre-weighted source could wrap to 0);
//  - interpolated colour channels are clamped to 0..255.99 before use, so that a value that
//    extrapolation took a hair below 0 cannot wrap into an opaque stray pixel;
//  - a negative texture coordinate samples outside the texture.

#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/swtri/SpanTypes.h"
#include "framework/swtri/TriangleScanConverter.h"

namespace Dovra::SpanDetail {

// ceil(2^32 / d) for d = 1..256: (n × table[d]) >> 32 equals n / d for every n below 2^17,
// which covers every ARGB blend sum.
inline constexpr std::array<uint64_t, 257> kDivideTable = [] {
    std::array<uint64_t, 257> t{};
    for (uint64_t d = 1; d <= 256; ++d) {
        t[d] = ((uint64_t(1) << 32) + d - 1) / d;
    }
    return t;
}();

inline uint32_t DivideSmall(uint32_t n, uint32_t d) {
    return static_cast<uint32_t>((n * kDivideTable[d]) >> 32);
}

inline uint32_t Saturate255(uint32_t c) { return c > 255 ? 255 : c; }

inline uint32_t Clamp255(int32_t c) { return c < 0 ? 0u : (c > 255 ? 255u : uint32_t(c)); }

// An interpolated 16.16 channel, kept inside 0 .. 255 + 65535/65536.
inline uint32_t ClampChannel(int32_t c) {
    if (c < 0) return 0;
    if (c > 0xFFFFFF) return 0xFFFFFF;
    return static_cast<uint32_t>(c);
}

// ---- Stores -------------------------------------------------------------------------------

// 32-bit ARGB: the destination alpha takes part and is replaced by the combined alpha.
struct Store8888 {
    using Pixel = uint32_t;

    static Pixel Opaque(uint32_t r, uint32_t g, uint32_t b) {
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }

    // outA = 256 - ((256 - dA)(256 - sA) >> 8); each channel (d·dA >> 8)(256 - sA) + source term,
    // divided by outA; the stored alpha is outA - 1.
    template <class SourceTerm>
    [[gnu::always_inline]] static Pixel Combine(Pixel d, uint32_t sA, SourceTerm sourceTerm) {
        const uint32_t dA = d >> 24;
        if (dA == 255) {
            // Over an opaque pixel outA is 256: the divisions are shifts.
            const uint32_t inv = 256 - sA;
            const uint32_t r =
                    Saturate255((((((d >> 16) & 0xFF) * 255) >> 8) * inv + sourceTerm(0)) >> 8);
            const uint32_t g =
                    Saturate255((((((d >> 8) & 0xFF) * 255) >> 8) * inv + sourceTerm(1)) >> 8);
            const uint32_t b = Saturate255(((((d & 0xFF) * 255) >> 8) * inv + sourceTerm(2)) >> 8);
            return 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        const uint32_t outA = 256 - (((256 - dA) * (256 - sA)) >> 8);
        if (outA == 0) {
            return d;
        }
        const uint32_t inv = 256 - sA;
        const uint32_t dr = ((((d >> 16) & 0xFF) * dA) >> 8) * inv;
        const uint32_t dg = ((((d >> 8) & 0xFF) * dA) >> 8) * inv;
        const uint32_t db = (((d & 0xFF) * dA) >> 8) * inv;
        const uint32_t r = Saturate255(DivideSmall(dr + sourceTerm(0), outA));
        const uint32_t g = Saturate255(DivideSmall(dg + sourceTerm(1), outA));
        const uint32_t b = Saturate255(DivideSmall(db + sourceTerm(2), outA));
        return ((outA - 1) << 24) | (r << 16) | (g << 8) | b;
    }

    [[gnu::always_inline]] static Pixel Blend(Pixel d, uint32_t r, uint32_t g, uint32_t b,
                                              uint32_t sA, bool preWeighted) {
        const uint32_t c[3] = {r, g, b};
        if (preWeighted) {
            return Combine(d, sA, [&](int i) { return c[i] << 8; });
        }
        return Combine(d, sA, [&](int i) { return ((c[i] * sA) >> 8) << 8; });
    }

    // The untextured blend keeps the three source channels at different precisions: red at full
    // 16.16, green to 1/256, blue to whole units.
    static Pixel VertexBlend(Pixel d, uint32_t sA, uint32_t R, uint32_t G, uint32_t B) {
        return Combine(d, sA, [&](int i) -> uint32_t {
            if (i == 0) return ((R * sA) >> 24) << 8;
            if (i == 1) return (((G >> 8) * sA) >> 16) << 8;
            return ((B >> 16) * sA) & ~0xFFu;
        });
    }
};

// 32-bit RGB: the top byte is neither a channel nor read; every write makes it 0xFF.
struct Store888 {
    using Pixel = uint32_t;

    static Pixel Opaque(uint32_t r, uint32_t g, uint32_t b) {
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }

    [[gnu::always_inline]] static Pixel Blend(Pixel d, uint32_t r, uint32_t g, uint32_t b,
                                              uint32_t alpha, bool preWeighted) {
        const uint32_t keep = 255 - alpha;
        auto channel = [&](uint32_t s, uint32_t dc) {
            const uint32_t source = preWeighted ? s : (s * alpha) >> 8;
            return Saturate255(source + ((dc * keep) >> 8));
        };
        return 0xFF000000u | (channel(r, (d >> 16) & 0xFF) << 16) |
               (channel(g, (d >> 8) & 0xFF) << 8) | channel(b, d & 0xFF);
    }

    static Pixel VertexBlend(Pixel d, uint32_t sA, uint32_t R, uint32_t G, uint32_t B) {
        return Blend(d, R >> 16, G >> 16, B >> 16, sA, false);
    }
};

// 16-bit with 5-bit red and blue fields and a green field of GreenBits (6 for 565, 5 for 555).
// The destination weight is quantised to 32nds so the fields scale in place.
template <int GreenBits>
struct Store16 {
    using Pixel = uint16_t;
    static constexpr int kGreenShift = 5;
    static constexpr int kRedShift = 5 + GreenBits;
    static constexpr uint32_t kGreenMax = (1u << GreenBits) - 1;

    static Pixel Opaque(uint32_t r, uint32_t g, uint32_t b) {
        return static_cast<Pixel>(((r >> 3) << kRedShift) |
                                  ((g >> (8 - GreenBits)) << kGreenShift) | (b >> 3));
    }

    [[gnu::always_inline]] static Pixel Blend(Pixel d, uint32_t r, uint32_t g, uint32_t b,
                                              uint32_t alpha, bool preWeighted) {
        if (!preWeighted) {
            r = (r * alpha) >> 8;
            g = (g * alpha) >> 8;
            b = (b * alpha) >> 8;
        }
        const uint32_t inv = (255 - alpha) >> 3;
        const uint32_t dr = (((d >> kRedShift) & 31) * inv) >> 5;
        const uint32_t dg = (((d >> kGreenShift) & kGreenMax) * inv) >> 5;
        const uint32_t db = ((d & 31) * inv) >> 5;
        auto limit = [](uint32_t v, uint32_t max) { return v > max ? max : v; };
        const uint32_t nr = limit(dr + (r >> 3), 31);
        const uint32_t ng = limit(dg + (g >> (8 - GreenBits)), kGreenMax);
        const uint32_t nb = limit(db + (b >> 3), 31);
        return static_cast<Pixel>((nr << kRedShift) | (ng << kGreenShift) | nb);
    }

    static Pixel VertexBlend(Pixel d, uint32_t sA, uint32_t R, uint32_t G, uint32_t B) {
        return Blend(d, R >> 16, G >> 16, B >> 16, sA, false);
    }
};

using Store565 = Store16<6>;
using Store555 = Store16<5>;

// ---- Pixel operations ---------------------------------------------------------------------

// Untextured: the interpolated vertex colour, opaque above 240.0, blended above 8.0.
template <class Store>
struct VertexColorOp {
    using Pixel = typename Store::Pixel;
    static constexpr int kFirstField = 2; // a, r, g, b
    static constexpr int kFieldCount = 4;

    [[gnu::always_inline]] void Plot(Pixel& pixel, const int32_t* c) const {
        const uint32_t A = ClampChannel(c[0]);
        if (A <= 0x80000) {
            return;
        }
        const uint32_t R = ClampChannel(c[1]);
        const uint32_t G = ClampChannel(c[2]);
        const uint32_t B = ClampChannel(c[3]);
        if (A > 0xF00000) {
            pixel = Store::Opaque(R >> 16, G >> 16, B >> 16);
        } else {
            pixel = Store::VertexBlend(pixel, A >> 16, R, G, B);
        }
    }
};

struct Filtered {
    uint32_t red, green, blue, alpha;
};

// The four texels weighted by their bilinear weights and their own alphas: fractions fu, fv are
// odd, 1..65535. Each weight is ((b × texel alpha) >> 16) with b the texel's share; the colour is
// (Σ weight × channel) >> 8 and the filtered alpha Σ weight, which never exceeds 255.
inline Filtered FilterBilinearScalar(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11,
                                     uint32_t fu, uint32_t fv) {
    const uint32_t w00 = ((((65536 - fu) * (65536 - fv)) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t w10 = (((fu * (65536 - fv)) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t w01 = ((((65536 - fu) * fv) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t w11 = (((fu * fv) >> 16) * (t11 >> 24)) >> 16;
    // Each channel's sum stays below 2^16, so red and blue can share one product.
    const uint32_t rb = w00 * (t00 & 0x00FF00FF) + w10 * (t10 & 0x00FF00FF) +
                        w01 * (t01 & 0x00FF00FF) + w11 * (t11 & 0x00FF00FF);
    const uint32_t gg = w00 * (t00 & 0x0000FF00) + w10 * (t10 & 0x0000FF00) +
                        w01 * (t01 & 0x0000FF00) + w11 * (t11 & 0x0000FF00);
    return {rb >> 24, gg >> 16, (rb & 0xFFFF) >> 8, w00 + w10 + w01 + w11};
}

#if defined(__SSE2__)
// The same arithmetic in 16-bit lanes: an unsigned high multiply is exactly (x × y) >> 16, and
// every product and sum fits 16 bits. The alpha lanes carry 256 so that they sum to 256 × Σ weight.
[[gnu::always_inline]] inline Filtered FilterBilinear(uint32_t t00, uint32_t t10, uint32_t t01,
                                                      uint32_t t11, uint32_t fu, uint32_t fv) {
    const __m128i zero = _mm_setzero_si128();
    const int16_t gu = int16_t(uint16_t(65536 - fu)), hu = int16_t(uint16_t(fu));
    const int16_t gv = int16_t(uint16_t(65536 - fv)), hv = int16_t(uint16_t(fv));
    const __m128i shares = _mm_mulhi_epu16(_mm_setr_epi16(gu, hu, gu, hu, 0, 0, 0, 0),
                                           _mm_setr_epi16(gv, gv, hv, hv, 0, 0, 0, 0));
    const __m128i texels = _mm_setr_epi32(int32_t(t00), int32_t(t10), int32_t(t01), int32_t(t11));
    const __m128i alphas = _mm_packs_epi32(_mm_srli_epi32(texels, 24), zero);
    const __m128i weights = _mm_mulhi_epu16(shares, alphas);    // w00 w10 w01 w11
    const __m128i pairs = _mm_unpacklo_epi16(weights, weights); // w00 w00 w10 w10 w01 w01 w11 w11
    const __m128i wLow = _mm_unpacklo_epi32(pairs, pairs);      // w00 × 4, w10 × 4
    const __m128i wHigh = _mm_unpackhi_epi32(pairs, pairs);     // w01 × 4, w11 × 4
    const __m128i colourMask = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i alpha256 = _mm_setr_epi16(0, 0, 0, 256, 0, 0, 0, 256);
    const __m128i low =
            _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi8(texels, zero), colourMask), alpha256);
    const __m128i high =
            _mm_or_si128(_mm_and_si128(_mm_unpackhi_epi8(texels, zero), colourMask), alpha256);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(low, wLow), _mm_mullo_epi16(high, wHigh));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    const uint32_t packed =
            uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 8), zero)));
    return {(packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF, packed >> 24};
}
#else
inline Filtered FilterBilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                               uint32_t fv) {
    return FilterBilinearScalar(t00, t10, t01, t11, fu, fv);
}
#endif

inline uint32_t FetchTexel(const SpanTexture& texture, uint32_t index) {
    return index < static_cast<uint32_t>(texture.texelCount) ? texture.pixels[index] : 0u;
}

// Textured member k = 8·alphaBlend + 4·vertexColors + 2·globalColor + bilinear.
template <class Store, int K>
struct TexturedOp {
    using Pixel = typename Store::Pixel;
    static constexpr bool kAlphaBlend = (K & 8) != 0;
    static constexpr bool kVertexColors = (K & 4) != 0;
    static constexpr bool kGlobalColor = (K & 2) != 0;
    static constexpr bool kBilinear = (K & 1) != 0;
    static constexpr bool kModulated = kVertexColors || kGlobalColor;
    static constexpr int kFirstField = kVertexColors ? 2 : 6; // [a, r, g, b,] u, v
    static constexpr int kFieldCount = kVertexColors ? 6 : 2;

    SpanTexture texture;
    uint32_t globalA, globalR, globalG, globalB;

    TexturedOp(const SpanTexture& t, const SpanColor& color)
        : texture(t), globalA(Clamp255(color.alpha)), globalR(Clamp255(color.red)),
          globalG(Clamp255(color.green)), globalB(Clamp255(color.blue)) {
        if (texture.texelCount < 0) texture.texelCount = 0;
    }

    [[gnu::always_inline]] void Plot(Pixel& pixel, const int32_t* c) const {
        const int32_t u = c[kFieldCount - 2];
        const int32_t v = c[kFieldCount - 1];
        uint32_t r, g, b, ta;
        if constexpr (!kBilinear) {
            uint32_t texel = 0;
            if ((u | v) >= 0) {
                const uint32_t index =
                        (uint32_t(v) >> 16) * uint32_t(texture.width) + (uint32_t(u) >> 16);
                texel = FetchTexel(texture, index);
            }
            ta = texel >> 24;
            r = (texel >> 16) & 0xFF;
            g = (texel >> 8) & 0xFF;
            b = texel & 0xFF;
        } else {
            const int32_t us = AddWrap(u, -32768);
            const int32_t vs = AddWrap(v, -32768);
            const int32_t fu0 = us & ~0xFFFF;
            const int32_t fv0 = vs & ~0xFFFF;
            const uint32_t width = uint32_t(texture.width);
            const uint32_t index = uint32_t(fv0 >> 16) * width + uint32_t(fu0 >> 16);
            uint32_t t00, t10, t01, t11;
            if (index + width + 1 < uint32_t(texture.texelCount) && index + width + 1 > index) {
                // All four inside (the common case): one test instead of four.
                const uint32_t* p = texture.pixels + index;
                t00 = p[0];
                t10 = p[1];
                t01 = p[width];
                t11 = p[width + 1];
            } else {
                t00 = FetchTexel(texture, index);
                t10 = FetchTexel(texture, index + 1);
                t01 = FetchTexel(texture, index + width);
                t11 = FetchTexel(texture, index + width + 1);
            }
            const uint32_t fu = (uint32_t(us - fu0) & 0xFFFE) + 1;
            const uint32_t fv = (uint32_t(vs - fv0) & 0xFFFE) + 1;
            const Filtered f = FilterBilinear(t00, t10, t01, t11, fu, fv);
            r = f.red;
            g = f.green;
            b = f.blue;
            ta = f.alpha;
        }

        if constexpr (kAlphaBlend) {
            if (ta <= 8) {
                return;
            }
        }

        uint32_t alpha = 255;
        if constexpr (kModulated) {
            uint32_t ma, mr, mg, mb;
            if constexpr (kVertexColors && kGlobalColor) {
                ma = (ClampChannel(c[0]) * globalA) >> 24;
                mr = (ClampChannel(c[1]) * globalR) >> 24;
                mg = (ClampChannel(c[2]) * globalG) >> 24;
                mb = (ClampChannel(c[3]) * globalB) >> 24;
            } else if constexpr (kVertexColors) {
                ma = ClampChannel(c[0]) >> 16;
                mr = ClampChannel(c[1]) >> 16;
                mg = ClampChannel(c[2]) >> 16;
                mb = ClampChannel(c[3]) >> 16;
            } else {
                ma = globalA;
                mr = globalR;
                mg = globalG;
                mb = globalB;
            }
            r = (r * mr) >> 8;
            g = (g * mg) >> 8;
            b = (b * mb) >> 8;
            if constexpr (kBilinear) {
                r = (r * ma) >> 8;
                g = (g * ma) >> 8;
                b = (b * ma) >> 8;
            }
            alpha = kAlphaBlend ? (ma * ta) >> 8 : (ma * 255) >> 8;
        } else if constexpr (kAlphaBlend) {
            alpha = ta;
        }

        if (alpha >= 240) {
            pixel = Store::Opaque(r, g, b);
        } else if (alpha != 0) {
            pixel = Store::Blend(pixel, r, g, b, alpha, kBilinear);
        }
    }
};

} // namespace Dovra::SpanDetail
