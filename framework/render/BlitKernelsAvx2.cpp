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
