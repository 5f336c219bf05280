// The AVX2 set of the blit row loops: eight pixels per step, the rules of BlitKernelRows.h.
// Compiled for AVX2 on its own (everything below the target switch has internal linkage, so no
// AVX2 copy of a shared inline function can reach a processor without it); used only when the
// processor reports it.
#include <algorithm>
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

inline GatherValue Gather(const uint32_t* base, GatherIndex index) {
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

// The two halves of eight 64-bit values (lanes in order) as two vectors of 32-bit lanes.
inline void SplitPairs(__m256i low, __m256i high, GatherValue& first, GatherValue& second) {
    const __m256 l = _mm256_castsi256_ps(low), h = _mm256_castsi256_ps(high);
    // The shuffles leave the lanes in the order 0 1 4 5 2 3 6 7; the 64-bit permutation puts
    // them back.
    const __m256i f =
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(l, h, 0x88)), 0xD8);
    const __m256i s =
            _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(l, h, 0xDD)), 0xD8);
    std::memcpy(&first, &f, sizeof first);
    std::memcpy(&second, &s, sizeof second);
}

// The four neighbours base[i], base[i + 1], base[i + stride], base[i + stride + 1] of every
// lane's index i, each pair read as one plain 64-bit load: on this processor sixteen scalar
// loads beat any gather instruction.
inline void GatherSquare(const uint32_t* base, GatherIndex index, int32_t stride, GatherValue& p00,
                         GatherValue& p10, GatherValue& p01, GatherValue& p11) {
    alignas(32) int32_t at[kLanes];
    std::memcpy(at, &index, sizeof at);
    long long top[kLanes], bottom[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        std::memcpy(&top[l], base + at[l], sizeof top[l]);
        std::memcpy(&bottom[l], base + at[l] + stride, sizeof bottom[l]);
    }
    SplitPairs(_mm256_set_epi64x(top[3], top[2], top[1], top[0]),
               _mm256_set_epi64x(top[7], top[6], top[5], top[4]), p00, p10);
    SplitPairs(_mm256_set_epi64x(bottom[3], bottom[2], bottom[1], bottom[0]),
               _mm256_set_epi64x(bottom[7], bottom[6], bottom[5], bottom[4]), p01, p11);
}

// The gather of indices that lie close together (a stretch's columns): one or two plain loads
// from the first index and a lane permutation, which this processor does much faster than a
// gather; indices spread wider, or loads that would pass end, take the gather.
inline GatherValue GatherNear(const uint32_t* base, GatherIndex index, int32_t end) {
    // Indices that rise or fall along the vector start at one of its ends.
    const int32_t first = std::min(index[0], index[kLanes - 1]);
    const GatherIndex off = index - first;
    const GatherValue uoff = GatherValue(off);
    if (first >= 0 && !AnyLane(GatherIndex(uoff >= 16u))) {
        __m256i o;
        std::memcpy(&o, &off, sizeof o);
        const __m256i* at = reinterpret_cast<const __m256i*>(base + first);
        __m256i v;
        if (!AnyLane(GatherIndex(uoff >= 8u)) && end - first >= 8) {
            v = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), o);
        } else if (end - first >= 16) {
            const __m256i low = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), o);
            const __m256i high = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), o);
            const __m256i useHigh = _mm256_cmpgt_epi32(o, _mm256_set1_epi32(7));
            v = _mm256_blendv_epi8(low, high, useHigh);
        } else {
            return Gather(base, index);
        }
        GatherValue out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
    return Gather(base, index);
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
