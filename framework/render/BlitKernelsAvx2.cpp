// The AVX2 set of the blit row loops: eight pixels per step, the rules of BlitKernelRows.h.
// Compiled for AVX2 on its own (everything below the target switch has internal linkage, so no
// AVX2 copy of a shared inline function can reach a processor without it); used only when the
// processor reports it.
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

// The gather of indices that lie close together (a stretch's columns): one or two plain loads
// from the first index and a lane permutation, which this processor does much faster than a
// gather; indices spread wider, or loads that would pass end, take the gather.
inline GatherValue GatherNear(const uint32_t* base, GatherIndex index, int32_t end) {
    const int32_t first = index[0];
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
