// The SSE2 set of span kernels: four pixels per step, the rules of SpanKernels.h bit for bit.
// A span's last pixels (fewer than four) go through the same vector code on a small copy.
#include <emmintrin.h>

#include <cstring>

#include "platform/ddraw/SpanKernels.h"

namespace ddraw::raster {

namespace {

// Rounded division by 255 in unsigned 16-bit lanes, for x up to 255·255. The largest input shows
// that nothing overflows: 65025 + 128 = 65153, plus 254 is 65407, and the shift gives 255.
inline __m128i Div255(__m128i x) {
    const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Two unpacked pixels (b g r a b g r a) → their alphas in all four lanes of each.
inline __m128i AlphaLanes(__m128i p16) {
    // Selector 0xFF repeats word 3 of each half, which is where unpacking puts the alpha.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF);
}

// K is fixed at compile time, so each instance holds only its own formula. Whatever lands in the
// alpha bytes is overwritten by the OR with top, which makes the result opaque as in the scalar
// set.
template <BlendKind K>
inline __m128i Blend4(__m128i s, __m128i d) {
    const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (K == BlendKind::Copy) {
        return _mm_or_si128(s, top);
    } else if constexpr (K == BlendKind::Add) {
        // The saturating byte add does the work of the scalar clamp at 255.
        return _mm_or_si128(_mm_adds_epu8(s, d), top);
    } else if constexpr (K == BlendKind::Keep) {
        return _mm_or_si128(d, top);
    } else {
        const __m128i zero = _mm_setzero_si128();
        // Four opaque sources replace, four clear ones keep: the formula gives exactly that.
        const __m128i alpha = _mm_srli_epi32(s, 24);
        // An opaque source replaces the destination only under Alpha. AlphaAdd still has to add
        // the destination, so it shares just the shortcut for clear sources.
        if constexpr (K == BlendKind::Alpha) {
            // The mask is 0xFFFF only if all four lanes match; a mixed group falls through to the
            // full formula.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xFFFF)
                return _mm_or_si128(s, top);
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) return _mm_or_si128(d, top);
        const __m128i sl = _mm_unpacklo_epi8(s, zero);
        const __m128i sh = _mm_unpackhi_epi8(s, zero);
        const __m128i al = AlphaLanes(sl);
        const __m128i ah = AlphaLanes(sh);
        if constexpr (K == BlendKind::Alpha) {
            const __m128i ff = _mm_set1_epi16(255);
            const __m128i dl = _mm_unpacklo_epi8(d, zero);
            const __m128i dh = _mm_unpackhi_epi8(d, zero);
            // The weights al and 255 − al add up to 255, so the sum of both products is at most
            // 65025 and fits an unsigned lane. Keeping just the low 16 bits of each product
            // therefore loses nothing.
            const __m128i rl = Div255(_mm_add_epi16(_mm_mullo_epi16(sl, al),
                                                    _mm_mullo_epi16(dl, _mm_sub_epi16(ff, al))));
            const __m128i rh = Div255(_mm_add_epi16(_mm_mullo_epi16(sh, ah),
                                                    _mm_mullo_epi16(dh, _mm_sub_epi16(ff, ah))));
            return _mm_or_si128(_mm_packus_epi16(rl, rh), top);
        } else {
            // The source is scaled and rounded first and the destination added afterwards with
            // saturation. This is the scalar order; adding before the division would round
            // differently.
            const __m128i rl = Div255(_mm_mullo_epi16(sl, al));
            const __m128i rh = Div255(_mm_mullo_epi16(sh, ah));
            return _mm_or_si128(_mm_adds_epu8(_mm_packus_epi16(rl, rh), d), top);
        }
    }
}

template <BlendKind K>
void BlendT(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
    // Loads and stores are unaligned because a span may start at any pixel.
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend4<K>(s, d));
    }
    if (i < n) {
        // The spare lanes are zero, so the opaque shortcut can't fire here, but the full formula
        // gives the same pixels.
        uint32_t s[4] = {}, d[4] = {};
        // A byte count: with n = 7 one full step is done, three pixels remain and rest is 12.
        // Copying only that much keeps reads and writes inside the span.
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(s, src + i, rest);
        std::memcpy(d, dst + i, rest);
        const __m128i r = Blend4<K>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
        std::memcpy(dst + i, d, rest);
    }
}

// The source is spread over four lanes once for the whole span. In the tail only the destination
// needs a copy; its spare lanes are blended too but never written back.
template <BlendKind K>
void BlendConstT(uint32_t* dst, uint32_t src, int n) {
    const __m128i s = _mm_set1_epi32(static_cast<int>(src));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend4<K>(s, d));
    }
    if (i < n) {
        uint32_t d[4] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(d, dst + i, rest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         Blend4<K>(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d))));
        std::memcpy(dst + i, d, rest);
    }
}

// Turns the run-time kind into a template argument once per span, which keeps the choice out of
// the pixel loop. Unlisted kinds go to Keep, which still rewrites the alpha as 255.
void Blend(uint32_t* dst, const uint32_t* src, int n, BlendKind kind) {
    switch (kind) {
    case BlendKind::Copy:
        return BlendT<BlendKind::Copy>(dst, src, n);
    case BlendKind::Alpha:
        return BlendT<BlendKind::Alpha>(dst, src, n);
    case BlendKind::AlphaAdd:
        return BlendT<BlendKind::AlphaAdd>(dst, src, n);
    case BlendKind::Add:
        return BlendT<BlendKind::Add>(dst, src, n);
    default:
        return BlendT<BlendKind::Keep>(dst, src, n);
    }
}

void BlendConst(uint32_t* dst, uint32_t src, int n, BlendKind kind) {
    switch (kind) {
    case BlendKind::Copy:
        return BlendConstT<BlendKind::Copy>(dst, src, n);
    case BlendKind::Alpha:
        return BlendConstT<BlendKind::Alpha>(dst, src, n);
    case BlendKind::AlphaAdd:
        return BlendConstT<BlendKind::AlphaAdd>(dst, src, n);
    case BlendKind::Add:
        return BlendConstT<BlendKind::Add>(dst, src, n);
    default:
        return BlendConstT<BlendKind::Keep>(dst, src, n);
    }
}

// cl and ch hold the colour already widened to 16-bit lanes, for the lower and upper two pixels.
// Every quotient is at most 255, so the final pack clips nothing.
inline __m128i Modulate4(__m128i p, __m128i cl, __m128i ch) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), cl));
    const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), ch));
    return _mm_packus_epi16(lo, hi);
}

void Modulate(uint32_t* px, int n, uint32_t color) {
    // Widening gives two copies of the colour, enough for either half of a group, so c is passed
    // twice below.
    const __m128i c =
            _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), _mm_setzero_si128());
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(px + i);
        _mm_storeu_si128(p, Modulate4(_mm_loadu_si128(p), c, c));
    }
    if (i < n) {
        uint32_t t[4] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(t, px + i, rest);
        __m128i* p = reinterpret_cast<__m128i*>(t);
        _mm_storeu_si128(p, Modulate4(_mm_loadu_si128(p), c, c));
        std::memcpy(px + i, t, rest);
    }
}

void ModulateVarying(uint32_t* px, const uint32_t* colors, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    // Shared by the loop and the tail so both follow the same arithmetic. It reads four pixels and
    // four colours, so both pointers need 16 accessible bytes.
    auto step = [&](uint32_t* p4, const uint32_t* c4) {
        __m128i* p = reinterpret_cast<__m128i*>(p4);
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c4));
        _mm_storeu_si128(p, Modulate4(_mm_loadu_si128(p), _mm_unpacklo_epi8(c, zero),
                                      _mm_unpackhi_epi8(c, zero)));
    };
    for (; i + 4 <= n; i += 4) step(px + i, colors + i);
    if (i < n) {
        uint32_t t[4] = {}, c[4] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(t, px + i, rest);
        std::memcpy(c, colors + i, rest);
        step(t, c);
        std::memcpy(px + i, t, rest);
    }
}

// SSE2 has no signed 32-bit minimum or maximum, so compare masks do the selecting: negative lanes
// become 0, then lanes above hi take hi. With hi = 63, -1 gives 0 and 64 gives 63.
inline __m128i Clamp(__m128i v, __m128i hi) {
    v = _mm_andnot_si128(_mm_cmplt_epi32(v, _mm_setzero_si128()), v);
    const __m128i over = _mm_cmpgt_epi32(v, hi);
    return _mm_or_si128(_mm_and_si128(over, hi), _mm_andnot_si128(over, v));
}

// (a·(256 − f) + b·f + 128) >> 8 in each 16-bit lane; f and 256 − f in both halves of a lane.
inline __m128i Mix16(__m128i a, __m128i b, __m128i f, __m128i nf) {
    // The sum is at most 255·256 + 128 = 65408, which still fits an unsigned 16-bit lane; the
    // shift must therefore be the logical one.
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, nf), _mm_mullo_epi16(b, f));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Computes positions and weights for four pixels at once, fetches their texels one by one since
// SSE2 has no gather, then mixes all channels in vectors.
void SampleLinear(uint32_t* out, int n, const TexView& tex, int32_t s, int32_t t, int32_t ds,
                  int32_t dt) {
    const __m128i half = _mm_set1_epi32(0x8000);
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    // Selects bytes 0 and 2 of each pixel, leaving each alone in a 16-bit lane. Bytes 1 and 3 are
    // brought down by a shift instead, so no unpacking is needed.
    const __m128i rbMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i w256 = _mm_set1_epi16(256);
    const __m128i maxX = _mm_set1_epi32(tex.width - 1);
    const __m128i maxY = _mm_set1_epi32(tex.height - 1);
    const __m128i one = _mm_set1_epi32(1);
    // Multiplies modulo 2^32, so a lane's start equals what the scalar loop reaches by repeated
    // wrapping adds.
    auto times = [](int32_t v, uint32_t k) {
        return static_cast<int32_t>(static_cast<uint32_t>(v) * k);
    };
    // The arguments run from the highest lane down, so lane 0 is the first pixel with offset 0.
    __m128i sv = _mm_add_epi32(_mm_set1_epi32(s), _mm_set_epi32(times(ds, 3), times(ds, 2), ds, 0));
    __m128i tv = _mm_add_epi32(_mm_set1_epi32(t), _mm_set_epi32(times(dt, 3), times(dt, 2), dt, 0));
    const __m128i ds4 = _mm_set1_epi32(times(ds, 4));
    const __m128i dt4 = _mm_set1_epi32(times(dt, 4));
    // The last group also computes four pixels when fewer are left. The extra texel reads stay
    // inside the texture because their indices are clamped as well.
    for (int i = 0; i < n; i += 4) {
        const __m128i sh = _mm_sub_epi32(sv, half);
        const __m128i th = _mm_sub_epi32(tv, half);
        // An arithmetic shift, so positions left of the first texel centre become -1 and not a
        // huge index.
        const __m128i x = _mm_srai_epi32(sh, 16);
        const __m128i y = _mm_srai_epi32(th, 16);
        const __m128i fx = _mm_and_si128(_mm_srli_epi32(sh, 8), lowByte);
        const __m128i fy = _mm_and_si128(_mm_srli_epi32(th, 8), lowByte);
        // The aligned stores below fault on an address that is not a multiple of 16.
        alignas(16) int32_t x0[4], x1[4], y0[4], y1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(x0), Clamp(x, maxX));
        _mm_store_si128(reinterpret_cast<__m128i*>(x1), Clamp(_mm_add_epi32(x, one), maxX));
        _mm_store_si128(reinterpret_cast<__m128i*>(y0), Clamp(y, maxY));
        _mm_store_si128(reinterpret_cast<__m128i*>(y1), Clamp(_mm_add_epi32(y, one), maxY));
        alignas(16) uint32_t p00[4], p10[4], p01[4], p11[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t* r0 = tex.texels + static_cast<intptr_t>(y0[k]) * tex.pitch;
            const uint32_t* r1 = tex.texels + static_cast<intptr_t>(y1[k]) * tex.pitch;
            p00[k] = r0[x0[k]];
            p10[k] = r0[x1[k]];
            p01[k] = r1[x0[k]];
            p11[k] = r1[x1[k]];
        }
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p00));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(p10));
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(p01));
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(p11));
        // Each pixel has two 16-bit lanes, so its fraction is copied into both halves: 0x80
        // becomes 0x00800080.
        const __m128i fx16 = _mm_or_si128(fx, _mm_slli_epi32(fx, 16));
        const __m128i fy16 = _mm_or_si128(fy, _mm_slli_epi32(fy, 16));
        const __m128i nfx = _mm_sub_epi16(w256, fx16);
        const __m128i nfy = _mm_sub_epi16(w256, fy16);
        // Rows are mixed across first and then down, with rounding at both stages, like the nested
        // Mix calls of the scalar sampler. Another order could change the lowest bits.
        const __m128i topRb = Mix16(_mm_and_si128(a, rbMask), _mm_and_si128(b, rbMask), fx16, nfx);
        const __m128i topAg = Mix16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8), fx16, nfx);
        const __m128i botRb = Mix16(_mm_and_si128(c, rbMask), _mm_and_si128(d, rbMask), fx16, nfx);
        const __m128i botAg = Mix16(_mm_srli_epi16(c, 8), _mm_srli_epi16(d, 8), fx16, nfx);
        const __m128i rb = Mix16(topRb, botRb, fy16, nfy);
        const __m128i ag = Mix16(topAg, botAg, fy16, nfy);
        // Every mixed channel is at most 255, so the two halves interleave without overlapping.
        const __m128i result = _mm_or_si128(rb, _mm_slli_epi16(ag, 8));
        if (i + 4 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
        } else {
            // The tail goes through a local array so that nothing past out[n - 1] is written.
            alignas(16) uint32_t r[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(r), result);
            std::memcpy(out + i, r, static_cast<size_t>(n - i) * 4);
        }
        sv = _mm_add_epi32(sv, ds4);
        tv = _mm_add_epi32(tv, dt4);
    }
}

// Hands this set's own table to the shared loop, so all three stages run as SSE2.
void LinearBlend(uint32_t* dst, int n, const TexView& tex, int32_t s, int32_t t, int32_t ds,
                 int32_t dt, uint32_t color, BlendKind kind) {
    LinearBlendInSteps(Sse2Kernels(), dst, n, tex, s, t, ds, dt, color, kind);
}

} // namespace

// LinearBlend calls back in here, but only while drawing, never while the table is being
// initialised.
const Kernels& Sse2Kernels() {
    static const Kernels k{"sse2",          Blend,        BlendConst, Modulate,
                           ModulateVarying, SampleLinear, LinearBlend};
    return k;
}

} // namespace ddraw::raster
