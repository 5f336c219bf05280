// The SSE2 set of the blit row loops: four pixels per step, the rules of BlitKernelRows.h.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/render/BlitKernels.h"
#include "framework/render/MemoryImageBlend.h"

namespace Dovra {

namespace {

constexpr int kLanes = 4;
using GatherIndex = int32_t __attribute__((vector_size(16)));
using GatherValue = uint32_t __attribute__((vector_size(16)));

inline GatherValue Gather(const uint32_t* base, GatherIndex index) {
    return GatherValue{base[index[0]], base[index[1]], base[index[2]], base[index[3]]};
}

// Without a lane permutation at this level, close indices are gathered like any others: a plan
// keeps the indices (entry + 2) only.
inline GatherValue GatherNear(const uint32_t* base, GatherIndex index, int32_t) {
    return Gather(base, index);
}
inline void PlanNear(GatherIndex index, int32_t, int32_t* entry) {
    entry[0] = 2;
    entry[1] = 0;
    std::memcpy(entry + 2, &index, sizeof index);
}
inline GatherValue GatherPlanned(const uint32_t* base, const int32_t* entry) {
    GatherIndex index;
    std::memcpy(&index, entry + 2, sizeof index);
    return Gather(base, index);
}

// The bytes of two vectors added, each saturating at 255.
inline GatherValue AddSaturate8(GatherValue a, GatherValue b) {
    __m128i x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const __m128i z = _mm_adds_epu8(x, y);
    GatherValue out;
    std::memcpy(&out, &z, sizeof out);
    return out;
}

// The upper halves of the products of 16-bit lanes.
using Lanes16 = uint16_t __attribute__((vector_size(16)));
inline Lanes16 MulHi16(Lanes16 a, Lanes16 b) {
    __m128i x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const __m128i z = _mm_mulhi_epu16(x, y);
    Lanes16 out;
    std::memcpy(&out, &z, sizeof out);
    return out;
}

// The four neighbours of every lane's index, and a prefetch of the lines at base + ahead from
// every other lane's index on.
[[gnu::always_inline]] inline void GatherSquare(const uint32_t* base, GatherIndex index,
                                                int32_t stride, GatherValue& p00, GatherValue& p10,
                                                GatherValue& p01, GatherValue& p11,
                                                ptrdiff_t ahead) {
    PrefetchAt(base, ahead + ptrdiff_t(uint32_t(index[0])));
    PrefetchAt(base, ahead + ptrdiff_t(uint32_t(index[2])));
    p00 = Gather(base, index);
    p10 = Gather(base, index + 1);
    p01 = Gather(base, index + stride);
    p11 = Gather(base, index + stride + 1);
}

inline bool AnyLane(GatherIndex mask) {
    __m128i m;
    std::memcpy(&m, &mask, sizeof m);
    return _mm_movemask_epi8(m) != 0;
}

// Four 16-bit values widened to 32-bit lanes, and back (the low halves).
inline GatherValue Widen16(const uint16_t* p) {
    using Halves = uint16_t __attribute__((vector_size(8)));
    Halves h;
    std::memcpy(&h, p, sizeof h);
    return __builtin_convertvector(h, GatherValue);
}
inline void Narrow16(uint16_t* p, GatherValue v) {
    using Halves = uint16_t __attribute__((vector_size(8)));
    const Halves h = __builtin_convertvector(v, Halves);
    std::memcpy(p, &h, sizeof h);
}

// Any bit of any lane set: the byte mask test needs whole-lane masks.
inline bool AnyBit(GatherIndex v) { return AnyLane(v != 0); }

} // namespace

#include "framework/render/BlitKernelRows.h"

const BlitKernels& Sse2BlitKernels() { return kRows; }

} // namespace Dovra
