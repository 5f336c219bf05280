// The AVX2 set of span kernels: eight pixels per step, the rules of SpanKernels.h bit for bit.
// Compiled for AVX2 on its own; used only when the processor reports it.
// GCC declares the AVX2 intrinsics only for code compiled for AVX2; clang declares them always.
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>
#pragma GCC pop_options
#endif

#include <cstring>

#include "platform/ddraw/SpanKernels.h"

namespace ddraw::raster {

namespace {

#define TOVINA_AVX2 __attribute__((target("avx2")))

// (t + (t >> 8)) >> 8 is (t · 257) >> 16 for t = x + 128 below 2^16: one high multiply.
TOVINA_AVX2 inline __m256i Div255(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

TOVINA_AVX2 inline __m256i AlphaLanes(__m256i p16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p16, 0xFF), 0xFF);
}

template <BlendKind K>
TOVINA_AVX2 inline __m256i Blend8(__m256i s, __m256i d) {
    const __m256i top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if constexpr (K == BlendKind::Copy) {
        return _mm256_or_si256(s, top);
    } else if constexpr (K == BlendKind::Add) {
        return _mm256_or_si256(_mm256_adds_epu8(s, d), top);
    } else if constexpr (K == BlendKind::Keep) {
        return _mm256_or_si256(d, top);
    } else {
        const __m256i zero = _mm256_setzero_si256();
        // Eight opaque sources replace, eight clear ones keep: the formula gives exactly that.
        const __m256i alpha = _mm256_srli_epi32(s, 24);
        if constexpr (K == BlendKind::Alpha) {
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255))) == -1)
                return _mm256_or_si256(s, top);
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1)
            return _mm256_or_si256(d, top);
        const __m256i sl = _mm256_unpacklo_epi8(s, zero);
        const __m256i sh = _mm256_unpackhi_epi8(s, zero);
        const __m256i al = AlphaLanes(sl);
        const __m256i ah = AlphaLanes(sh);
        if constexpr (K == BlendKind::Alpha) {
            const __m256i ff = _mm256_set1_epi16(255);
            const __m256i dl = _mm256_unpacklo_epi8(d, zero);
            const __m256i dh = _mm256_unpackhi_epi8(d, zero);
            const __m256i rl = Div255(_mm256_add_epi16(
                    _mm256_mullo_epi16(sl, al), _mm256_mullo_epi16(dl, _mm256_sub_epi16(ff, al))));
            const __m256i rh = Div255(_mm256_add_epi16(
                    _mm256_mullo_epi16(sh, ah), _mm256_mullo_epi16(dh, _mm256_sub_epi16(ff, ah))));
            return _mm256_or_si256(_mm256_packus_epi16(rl, rh), top);
        } else {
            const __m256i rl = Div255(_mm256_mullo_epi16(sl, al));
            const __m256i rh = Div255(_mm256_mullo_epi16(sh, ah));
            return _mm256_or_si256(_mm256_adds_epu8(_mm256_packus_epi16(rl, rh), d), top);
        }
    }
}

template <BlendKind K>
TOVINA_AVX2 void BlendT(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Blend8<K>(s, d));
    }
    if (i < n) {
        uint32_t s[8] = {}, d[8] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(s, src + i, rest);
        std::memcpy(d, dst + i, rest);
        const __m256i r = Blend8<K>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), r);
        std::memcpy(dst + i, d, rest);
    }
}

template <BlendKind K>
TOVINA_AVX2 void BlendConstT(uint32_t* dst, uint32_t src, int n) {
    const __m256i s = _mm256_set1_epi32(static_cast<int>(src));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Blend8<K>(s, d));
    }
    if (i < n) {
        uint32_t d[8] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(d, dst + i, rest);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                            Blend8<K>(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d))));
        std::memcpy(dst + i, d, rest);
    }
}

TOVINA_AVX2 void Blend(uint32_t* dst, const uint32_t* src, int n, BlendKind kind) {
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

TOVINA_AVX2 void BlendConst(uint32_t* dst, uint32_t src, int n, BlendKind kind) {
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

TOVINA_AVX2 inline __m256i Modulate8(__m256i p, __m256i cl, __m256i ch) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Div255(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), cl));
    const __m256i hi = Div255(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), ch));
    return _mm256_packus_epi16(lo, hi);
}

TOVINA_AVX2 void ModulateStep(uint32_t* p8, const uint32_t* c8) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i* p = reinterpret_cast<__m256i*>(p8);
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c8));
    _mm256_storeu_si256(p, Modulate8(_mm256_loadu_si256(p), _mm256_unpacklo_epi8(c, zero),
                                     _mm256_unpackhi_epi8(c, zero)));
}

TOVINA_AVX2 void Modulate(uint32_t* px, int n, uint32_t color) {
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)),
                                           _mm256_setzero_si256());
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(px + i);
        _mm256_storeu_si256(p, Modulate8(_mm256_loadu_si256(p), c, c));
    }
    if (i < n) {
        uint32_t t[8] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(t, px + i, rest);
        __m256i* p = reinterpret_cast<__m256i*>(t);
        _mm256_storeu_si256(p, Modulate8(_mm256_loadu_si256(p), c, c));
        std::memcpy(px + i, t, rest);
    }
}

TOVINA_AVX2 void ModulateVarying(uint32_t* px, const uint32_t* colors, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) ModulateStep(px + i, colors + i);
    if (i < n) {
        uint32_t t[8] = {}, c[8] = {};
        const size_t rest = static_cast<size_t>(n - i) * 4;
        std::memcpy(t, px + i, rest);
        std::memcpy(c, colors + i, rest);
        ModulateStep(t, c);
        std::memcpy(px + i, t, rest);
    }
}

// a + ((b - a)·f + 128) >> 8 in 16-bit lanes, f7 = f << 7 for a fraction f of 0 ... 255: the same
// value as (a·(256 − f) + b·f + 128) >> 8, since mulhrs rounds (x·f7 + 2^14) >> 15 and
// x·f·128 + 2^14 = 128·(x·f + 128).
TOVINA_AVX2 inline __m256i Mix16(__m256i a, __m256i b, __m256i f7) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), f7));
}

// What the bilinear samples of one span share: the texture, its bounds and the steps.
struct LinearWalk {
    const int* base;
    __m256i pitch, maxX, maxY; // the last texel's column and row
    __m256i lastX, lastY;      // the last column and row a pair of neighbours can start at
    __m256i maxS, maxT;        // the last texel's column and row in 16.16
    bool pairs;                // the texture is at least 2 x 2: neighbours are read in pairs
    __m256i sv, tv, ds8, dt8;  // the eight lanes' 16.16 coordinates and their step
};

TOVINA_AVX2 inline LinearWalk StartWalk(const TexView& tex, int32_t s, int32_t t, int32_t ds,
                                        int32_t dt) {
    auto times = [](int32_t v, uint32_t k) {
        return static_cast<int32_t>(static_cast<uint32_t>(v) * k);
    };
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    LinearWalk w;
    w.base = reinterpret_cast<const int*>(tex.texels);
    w.pitch = _mm256_set1_epi32(tex.pitch);
    w.maxX = _mm256_set1_epi32(tex.width - 1);
    w.maxY = _mm256_set1_epi32(tex.height - 1);
    w.lastX = _mm256_set1_epi32(tex.width - 2);
    w.lastY = _mm256_set1_epi32(tex.height - 2);
    // (Textures wider or higher than 32767 texels, whose 16.16 bounds would not fit, are read
    // a texel at a time.)
    w.pairs = tex.width >= 2 && tex.height >= 2 && tex.width < 32768 && tex.height < 32768;
    w.maxS = _mm256_set1_epi32(w.pairs ? (tex.width - 1) << 16 : 0);
    w.maxT = _mm256_set1_epi32(w.pairs ? (tex.height - 1) << 16 : 0);
    w.sv = _mm256_add_epi32(_mm256_set1_epi32(s), _mm256_mullo_epi32(steps, _mm256_set1_epi32(ds)));
    w.tv = _mm256_add_epi32(_mm256_set1_epi32(t), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dt)));
    w.ds8 = _mm256_set1_epi32(times(ds, 8));
    w.dt8 = _mm256_set1_epi32(times(dt, 8));
    return w;
}

// The mix of the four neighbours a (x0, y0), b (x1, y0), c (x0, y1), d (x1, y1) by the fractions
// fx7, fy7 (each fraction times 128 in both 16-bit halves of its lane), left in 16-bit lanes:
// blue and red in rb, green and alpha in ag.
[[gnu::always_inline]] TOVINA_AVX2 inline void MixSquare(__m256i a, __m256i b, __m256i c, __m256i d,
                                                         __m256i fx7, __m256i fy7, __m256i& rb,
                                                         __m256i& ag) {
    const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i topRb = Mix16(_mm256_and_si256(a, rbMask), _mm256_and_si256(b, rbMask), fx7);
    const __m256i topAg = Mix16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8), fx7);
    const __m256i botRb = Mix16(_mm256_and_si256(c, rbMask), _mm256_and_si256(d, rbMask), fx7);
    const __m256i botAg = Mix16(_mm256_srli_epi16(c, 8), _mm256_srli_epi16(d, 8), fx7);
    rb = Mix16(topRb, botRb, fy7);
    ag = Mix16(topAg, botAg, fy7);
}

// The 8-bit fraction of each lane's 16.16 coordinate (bits 8 ... 15) times 128, in both 16-bit
// halves of the lane: the fraction's byte moved into the high byte of each half, shifted down one.
TOVINA_AVX2 inline __m256i Fraction7(__m256i v) {
    const char z = static_cast<char>(0x80); // a zero byte
    const __m256i f8 = _mm256_shuffle_epi8(v, _mm256_setr_epi8(z, 1, z, 1, z, 5, z, 5, z, 9, z, 9,
                                                               z, 13, z, 13, z, 1, z, 1, z, 5, z, 5,
                                                               z, 9, z, 9, z, 13, z, 13));
    return _mm256_srli_epi16(f8, 1);
}

// Eight texel pairs (the texel at each lane's index and its right neighbour), read with plain
// 64-bit loads (this processor runs the gather instructions slowly): the pairs of lanes 0, 1, 4,
// 5 go into one vector and those of lanes 2, 3, 6, 7 into another, so that the shuffles, which
// work within 128-bit halves, put `left` (each pair's first texel) and `right` (its second) in
// lane order.
[[gnu::always_inline]] TOVINA_AVX2 inline __m128i TwoPairs(const int* base, const int32_t* index,
                                                           int lane) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + index[lane]));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low),
                                         reinterpret_cast<const double*>(base + index[lane + 1])));
}

[[gnu::always_inline]] TOVINA_AVX2 inline void LoadPairs(const int* base, const int32_t* index,
                                                         __m256i& left, __m256i& right) {
    const __m256 first = _mm256_castsi256_ps(
            _mm256_set_m128i(TwoPairs(base, index, 4), TwoPairs(base, index, 0)));
    const __m256 second = _mm256_castsi256_ps(
            _mm256_set_m128i(TwoPairs(base, index, 6), TwoPairs(base, index, 2)));
    left = _mm256_castps_si256(_mm256_shuffle_ps(first, second, 0x88));
    right = _mm256_castps_si256(_mm256_shuffle_ps(first, second, 0xDD));
}

// The eight samples at the walk's coordinates, in 16-bit lanes as MixSquare leaves them.
[[gnu::always_inline]] TOVINA_AVX2 inline void Sample8(const LinearWalk& w, __m256i& rb,
                                                       __m256i& ag) {
    const __m256i half = _mm256_set1_epi32(0x8000);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sh = _mm256_sub_epi32(w.sv, half);
    const __m256i th = _mm256_sub_epi32(w.tv, half);
    if (w.pairs) {
        // The coordinates kept within [0, last texel]: a sample left of (above) the texture is
        // on the first texel (row) with fraction 0, and one past the last on the last with
        // fraction 0. A pair starts at most at the one before the last; a sample on the last
        // takes the pair's second texel (row), moved into the first place. These are the
        // clamped neighbours the rule names.
        const __m256i sc = _mm256_min_epi32(_mm256_max_epi32(sh, zero), w.maxS);
        const __m256i tc = _mm256_min_epi32(_mm256_max_epi32(th, zero), w.maxT);
        const __m256i x = _mm256_srli_epi32(sc, 16);
        const __m256i y = _mm256_srli_epi32(tc, 16);
        const __m256i pastX = _mm256_cmpgt_epi32(x, w.lastX);
        const __m256i pastY = _mm256_cmpgt_epi32(y, w.lastY);
        const __m256i fx7 = Fraction7(sc);
        const __m256i fy7 = Fraction7(tc);
        const __m256i px = _mm256_min_epi32(x, w.lastX);
        const __m256i py = _mm256_min_epi32(y, w.lastY);
        const __m256i first = _mm256_add_epi32(_mm256_mullo_epi32(py, w.pitch), px);
        __m256i a, b, c, d;
        alignas(32) int32_t top[8], bottom[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(top), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(bottom), _mm256_add_epi32(first, w.pitch));
        // The loads of the pairs read their indices back from memory: the load ports are idle,
        // while taking them out of the vector would cost the vector units as much again.
        asm("" : "+m"(top), "+m"(bottom));
        LoadPairs(w.base, top, a, b);
        LoadPairs(w.base, bottom, c, d);
        a = _mm256_blendv_epi8(a, c, pastY);
        b = _mm256_blendv_epi8(b, d, pastY);
        a = _mm256_blendv_epi8(a, b, pastX);
        c = _mm256_blendv_epi8(c, d, pastX);
        MixSquare(a, b, c, d, fx7, fy7, rb, ag);
        return;
    }
    const __m256i x = _mm256_srai_epi32(sh, 16);
    const __m256i y = _mm256_srai_epi32(th, 16);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(x, zero), w.maxX);
    const __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x, one), zero), w.maxX);
    const __m256i r0 =
            _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(y, zero), w.maxY), w.pitch);
    const __m256i r1 = _mm256_mullo_epi32(
            _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, one), zero), w.maxY), w.pitch);
    const __m256i a = _mm256_i32gather_epi32(w.base, _mm256_add_epi32(r0, x0), 4);
    const __m256i b = _mm256_i32gather_epi32(w.base, _mm256_add_epi32(r0, x1), 4);
    const __m256i c = _mm256_i32gather_epi32(w.base, _mm256_add_epi32(r1, x0), 4);
    const __m256i d = _mm256_i32gather_epi32(w.base, _mm256_add_epi32(r1, x1), 4);
    MixSquare(a, b, c, d, Fraction7(sh), Fraction7(th), rb, ag);
}

// The same packed into 0xAARRGGBB pixels.
[[gnu::always_inline]] TOVINA_AVX2 inline __m256i Sample8(const LinearWalk& w) {
    __m256i rb, ag;
    Sample8(w, rb, ag);
    return _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
}

TOVINA_AVX2 inline void Advance(LinearWalk& w) {
    w.sv = _mm256_add_epi32(w.sv, w.ds8);
    w.tv = _mm256_add_epi32(w.tv, w.dt8);
}

TOVINA_AVX2 void SampleLinear(uint32_t* out, int n, const TexView& tex, int32_t s, int32_t t,
                              int32_t ds, int32_t dt) {
    LinearWalk w = StartWalk(tex, s, t, ds, dt);
    for (int i = 0; i < n; i += 8) {
        const __m256i result = Sample8(w);
        if (i + 8 <= n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
        } else {
            alignas(32) uint32_t r[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(r), result);
            std::memcpy(out + i, r, static_cast<size_t>(n - i) * 4);
        }
        Advance(w);
    }
}

// The blend of eight samples held as MixSquare leaves them (blue and red in rb, green and alpha
// in ag, 16-bit lanes) into d: the arithmetic of Modulate8 and Blend8 on the halves, without
// unpacking and packing the samples, and without the shortcuts for vectors all opaque or all
// clear, whose branches the texture's mixed alphas would mispredict (the formula gives the same
// pixels there).
template <BlendKind K, bool Tinted>
[[gnu::always_inline]] TOVINA_AVX2 inline __m256i BlendHalves(__m256i rb, __m256i ag, __m256i d,
                                                              __m256i colorRb, __m256i colorAg) {
    const __m256i top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
    if constexpr (Tinted) {
        rb = Div255(_mm256_mullo_epi16(rb, colorRb));
        ag = Div255(_mm256_mullo_epi16(ag, colorAg));
    }
    if constexpr (K == BlendKind::Copy || K == BlendKind::Add) {
        const __m256i s = _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
        if constexpr (K == BlendKind::Copy) return _mm256_or_si256(s, top);
        return _mm256_or_si256(_mm256_adds_epu8(s, d), top);
    } else {
        // The source alpha in both halves of each lane.
        const __m256i alpha = _mm256_shuffle_epi8(
                ag, _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3,
                                     2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15));
        if constexpr (K == BlendKind::Alpha) {
            const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
            const __m256i dRb = _mm256_and_si256(d, rbMask);
            const __m256i dAg = _mm256_srli_epi16(d, 8);
            const __m256i outRb = Div255(
                    _mm256_add_epi16(_mm256_mullo_epi16(rb, alpha), _mm256_mullo_epi16(dRb, rest)));
            const __m256i outAg = Div255(
                    _mm256_add_epi16(_mm256_mullo_epi16(ag, alpha), _mm256_mullo_epi16(dAg, rest)));
            return _mm256_or_si256(_mm256_or_si256(outRb, _mm256_slli_epi16(outAg, 8)), top);
        } else {
            const __m256i addRb = Div255(_mm256_mullo_epi16(rb, alpha));
            const __m256i addAg = Div255(_mm256_mullo_epi16(ag, alpha));
            const __m256i s = _mm256_or_si256(addRb, _mm256_slli_epi16(addAg, 8));
            return _mm256_or_si256(_mm256_adds_epu8(s, d), top);
        }
    }
}

// Sampling, modulation and the blend with the samples kept in registers. The lanes past the
// span's end sample inside the texture too (every index is clamped) and are not stored.
template <BlendKind K, bool Tinted>
TOVINA_AVX2 void LinearBlendT(uint32_t* dst, int n, const TexView& tex, int32_t s, int32_t t,
                              int32_t ds, int32_t dt, uint32_t color) {
    LinearWalk w = StartWalk(tex, s, t, ds, dt);
    const __m256i c = _mm256_set1_epi32(static_cast<int>(color));
    const __m256i colorRb = _mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF));
    const __m256i colorAg = _mm256_srli_epi16(c, 8);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i rb, ag;
        Sample8(w, rb, ag);
        __m256i* d = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(
                d, BlendHalves<K, Tinted>(rb, ag, _mm256_loadu_si256(d), colorRb, colorAg));
        Advance(w);
    }
    if (i < n) {
        __m256i rb, ag;
        Sample8(w, rb, ag);
        uint32_t rest[8] = {};
        const size_t bytes = static_cast<size_t>(n - i) * 4;
        std::memcpy(rest, dst + i, bytes);
        __m256i* d = reinterpret_cast<__m256i*>(rest);
        _mm256_storeu_si256(
                d, BlendHalves<K, Tinted>(rb, ag, _mm256_loadu_si256(d), colorRb, colorAg));
        std::memcpy(dst + i, rest, bytes);
    }
}

template <bool Tinted>
TOVINA_AVX2 void LinearBlendKind(uint32_t* dst, int n, const TexView& tex, int32_t s, int32_t t,
                                 int32_t ds, int32_t dt, uint32_t color, BlendKind kind) {
    switch (kind) {
    case BlendKind::Copy:
        return LinearBlendT<BlendKind::Copy, Tinted>(dst, n, tex, s, t, ds, dt, color);
    case BlendKind::Alpha:
        return LinearBlendT<BlendKind::Alpha, Tinted>(dst, n, tex, s, t, ds, dt, color);
    case BlendKind::AlphaAdd:
        return LinearBlendT<BlendKind::AlphaAdd, Tinted>(dst, n, tex, s, t, ds, dt, color);
    default:
        return LinearBlendT<BlendKind::Add, Tinted>(dst, n, tex, s, t, ds, dt, color);
    }
}

TOVINA_AVX2 void LinearBlend(uint32_t* dst, int n, const TexView& tex, int32_t s, int32_t t,
                             int32_t ds, int32_t dt, uint32_t color, BlendKind kind) {
    if (color == 0xFFFFFFFFu)
        LinearBlendKind<false>(dst, n, tex, s, t, ds, dt, color, kind);
    else
        LinearBlendKind<true>(dst, n, tex, s, t, ds, dt, color, kind);
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init(); // may run before the run time's own feature probe
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace

const Kernels* Avx2Kernels() {
    static const Kernels k{"avx2",          Blend,        BlendConst, Modulate,
                           ModulateVarying, SampleLinear, LinearBlend};
    static const bool available = ProcessorHasAvx2();
    return available ? &k : nullptr;
}

} // namespace ddraw::raster
