// The AVX2 set of the blit row loops: eight pixels per step, the rules of BlitKernelRows.h.
// Compiled for AVX2 on its own (everything below the target switch has internal linkage, so no
// AVX2 copy of a shared inline function can reach a processor without it); used only when the
// processor reports it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/render/BlitKernels.h"
#include "framework/render/MemoryImageBlend.h"

// The target switch: a pragma for GCC; for clang an attribute pushed onto every function below
// (its intrinsics header gives each intrinsic its own target, so it comes first).
#if defined(__clang__)
#include <immintrin.h>
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>
#endif

namespace Dovra {

namespace {

constexpr int kLanes = 8;
using GatherIndex = int32_t __attribute__((vector_size(32)));
using GatherValue = uint32_t __attribute__((vector_size(32)));

[[maybe_unused]] inline GatherValue Gather(const uint32_t* base, GatherIndex index) {
    __m256i i;
    std::memcpy(&i, &index, sizeof i);
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), i, 4);
    GatherValue out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

inline bool AnyLane(GatherIndex mask) {
    __m256i m;
    std::memcpy(&m, &mask, sizeof m);
    return !_mm256_testz_si256(m, m);
}

// Eight 16-bit values widened to 32-bit lanes, in one instruction.
inline GatherValue Widen16(const uint16_t* p) {
    const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    GatherValue out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// The low halves of eight 32-bit lanes to p: gathered within each 128-bit half, then the two
// halves' 64-bit results side by side.
inline void Narrow16(uint16_t* p, GatherValue v) {
    __m256i x;
    std::memcpy(&x, &v, sizeof x);
    const __m256i low = _mm256_shuffle_epi8(
            x, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4,
                                5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(low, 0x08)));
}

// Any bit of any lane set (one test, where AnyLane takes whole-lane masks).
inline bool AnyBit(GatherIndex v) { return AnyLane(v); }

// The bytes of two vectors added, each saturating at 255.
inline GatherValue AddSaturate8(GatherValue a, GatherValue b) {
    __m256i x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const __m256i z = _mm256_adds_epu8(x, y);
    GatherValue out;
    std::memcpy(&out, &z, sizeof out);
    return out;
}

// The upper halves of the products of 16-bit lanes.
using Lanes16 = uint16_t __attribute__((vector_size(32)));
inline Lanes16 MulHi16(Lanes16 a, Lanes16 b) {
    __m256i x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const __m256i z = _mm256_mulhi_epu16(x, y);
    Lanes16 out;
    std::memcpy(&out, &z, sizeof out);
    return out;
}

// The two halves of eight 64-bit values as two vectors of 32-bit lanes: `low` holds the values
// of lanes 0, 1, 4, 5 and `high` those of lanes 2, 3, 6, 7, so that the shuffles (which work
// within 128-bit halves) leave the lanes in order.
inline void SplitPairs(__m256i low, __m256i high, GatherValue& first, GatherValue& second) {
    const __m256 l = _mm256_castsi256_ps(low), h = _mm256_castsi256_ps(high);
    const __m256i f = _mm256_castps_si256(_mm256_shuffle_ps(l, h, 0x88));
    const __m256i s = _mm256_castps_si256(_mm256_shuffle_ps(l, h, 0xDD));
    std::memcpy(&first, &f, sizeof first);
    std::memcpy(&second, &s, sizeof second);
}

// The four neighbours base[i], base[i + 1], base[i + stride], base[i + stride + 1] of every
// lane's index i (not negative), each pair read as one plain 64-bit load: on this processor
// sixteen scalar loads beat any gather instruction. The lines at base + ahead from every other
// lane's index on are prefetched.
[[gnu::always_inline]] inline void GatherSquare(const uint32_t* base, GatherIndex index,
                                                int32_t stride, GatherValue& p00, GatherValue& p10,
                                                GatherValue& p01, GatherValue& p11,
                                                ptrdiff_t ahead) {
    alignas(32) uint32_t at[kLanes];
    std::memcpy(at, &index, sizeof at);
    auto pairs = [&](const uint32_t* b, int l) {
        auto pair = [&](int k) {
            return _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + at[k])));
        };
        auto high = [&](__m128d low, int k) {
            return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(b + at[k])));
        };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(high(pair(l), l + 1)),
                                       high(pair(l + 4), l + 5), 1);
    };
#pragma GCC unroll 4
    for (int l = 0; l < kLanes; l += 2) PrefetchAt(base, ahead + ptrdiff_t(at[l]));
    const uint32_t* below = base + stride;
    SplitPairs(pairs(base, 0), pairs(base, 2), p00, p10);
    SplitPairs(pairs(below, 0), pairs(below, 2), p01, p11);
}

// How a vector of indices that lie close together (a stretch's columns) is read, worked out once
// for the columns that repeat on every row: entry[0] is the way (0: one plain load from entry[1]
// and a lane permutation by the offsets at entry + 2, 1: two loads and permutations, 2: the gather
// instruction with the indices at entry + 2). Indices that rise or fall along the vector start at
// one of its ends; indices spread wider than two loads, or loads that would pass end, take the
// gather, which this processor runs much slower than plain loads.
inline void PlanNear(GatherIndex index, int32_t end, int32_t* entry) {
    const int32_t first = std::min(index[0], index[kLanes - 1]);
    const GatherIndex off = index - first;
    const GatherValue uoff = GatherValue(off);
    int32_t way = 2;
    if (first >= 0 && !AnyLane(GatherIndex(uoff >= 16u))) {
        if (!AnyLane(GatherIndex(uoff >= 8u)) && end - first >= 8)
            way = 0;
        else if (end - first >= 16)
            way = 1;
    }
    entry[0] = way;
    entry[1] = way == 2 ? 0 : first;
    std::memcpy(entry + 2, way == 2 ? &index : &off, sizeof index);
}

// The values a planned vector reads (PlanNear).
inline GatherValue GatherPlanned(const uint32_t* base, const int32_t* entry) {
    __m256i o, v;
    std::memcpy(&o, entry + 2, sizeof o);
    const __m256i* at = reinterpret_cast<const __m256i*>(base + entry[1]);
    if (entry[0] == 0) {
        v = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), o);
    } else if (entry[0] == 1) {
        const __m256i low = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), o);
        const __m256i high = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), o);
        v = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(o, _mm256_set1_epi32(7)));
    } else {
        v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), o, 4);
    }
    GatherValue out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// The gather of indices that may lie close together, planned on the spot.
inline GatherValue GatherNear(const uint32_t* base, GatherIndex index, int32_t end) {
    int32_t entry[kLanes + 2];
    PlanNear(index, end, entry);
    return GatherPlanned(base, entry);
}

} // namespace

#include "framework/render/BlitKernelRows.h"

const BlitKernels* Avx2BlitKernels() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has ? &kRows : nullptr;
}

} // namespace Dovra

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
