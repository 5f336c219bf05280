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

TOVINA_AVX2 inline __m256i Div255(__m256i x) {
    const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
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

TOVINA_AVX2 inline __m256i Mix16(__m256i a, __m256i b, __m256i f, __m256i nf) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, nf), _mm256_mullo_epi16(b, f));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

TOVINA_AVX2 void SampleLinear(uint32_t* out, int n, const TexView& tex, int32_t s, int32_t t,
                              int32_t ds, int32_t dt) {
    auto times = [](int32_t v, uint32_t k) {
        return static_cast<int32_t>(static_cast<uint32_t>(v) * k);
    };
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i sv = _mm256_add_epi32(_mm256_set1_epi32(s),
                                  _mm256_mullo_epi32(steps, _mm256_set1_epi32(ds)));
    __m256i tv = _mm256_add_epi32(_mm256_set1_epi32(t),
                                  _mm256_mullo_epi32(steps, _mm256_set1_epi32(dt)));
    const __m256i ds8 = _mm256_set1_epi32(times(ds, 8));
    const __m256i dt8 = _mm256_set1_epi32(times(dt, 8));
    const __m256i half = _mm256_set1_epi32(0x8000);
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i rbMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i w256 = _mm256_set1_epi16(256);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i maxX = _mm256_set1_epi32(tex.width - 1);
    const __m256i maxY = _mm256_set1_epi32(tex.height - 1);
    const __m256i pitch = _mm256_set1_epi32(tex.pitch);
    const int* base = reinterpret_cast<const int*>(tex.texels);
    for (int i = 0; i < n; i += 8) {
        const __m256i sh = _mm256_sub_epi32(sv, half);
        const __m256i th = _mm256_sub_epi32(tv, half);
        const __m256i x = _mm256_srai_epi32(sh, 16);
        const __m256i y = _mm256_srai_epi32(th, 16);
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(sh, 8), lowByte);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(th, 8), lowByte);
        const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(x, zero), maxX);
        const __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x, one), zero), maxX);
        const __m256i r0 =
                _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(y, zero), maxY), pitch);
        const __m256i r1 = _mm256_mullo_epi32(
                _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y, one), zero), maxY), pitch);
        const __m256i a = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x0), 4);
        const __m256i b = _mm256_i32gather_epi32(base, _mm256_add_epi32(r0, x1), 4);
        const __m256i c = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x0), 4);
        const __m256i d = _mm256_i32gather_epi32(base, _mm256_add_epi32(r1, x1), 4);
        const __m256i fx16 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
        const __m256i fy16 = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
        const __m256i nfx = _mm256_sub_epi16(w256, fx16);
        const __m256i nfy = _mm256_sub_epi16(w256, fy16);
        const __m256i topRb =
                Mix16(_mm256_and_si256(a, rbMask), _mm256_and_si256(b, rbMask), fx16, nfx);
        const __m256i topAg = Mix16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8), fx16, nfx);
        const __m256i botRb =
                Mix16(_mm256_and_si256(c, rbMask), _mm256_and_si256(d, rbMask), fx16, nfx);
        const __m256i botAg = Mix16(_mm256_srli_epi16(c, 8), _mm256_srli_epi16(d, 8), fx16, nfx);
        const __m256i rb = Mix16(topRb, botRb, fy16, nfy);
        const __m256i ag = Mix16(topAg, botAg, fy16, nfy);
        const __m256i result = _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
        if (i + 8 <= n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
        } else {
            alignas(32) uint32_t r[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(r), result);
            std::memcpy(out + i, r, static_cast<size_t>(n - i) * 4);
        }
        sv = _mm256_add_epi32(sv, ds8);
        tv = _mm256_add_epi32(tv, dt8);
    }
}

bool ProcessorHasAvx2() {
    __builtin_cpu_init(); // may run before the run time's own feature probe
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace

const Kernels* Avx2Kernels() {
    static const Kernels k{"avx2", Blend, BlendConst, Modulate, ModulateVarying, SampleLinear};
    static const bool available = ProcessorHasAvx2();
    return available ? &k : nullptr;
}

} // namespace ddraw::raster
