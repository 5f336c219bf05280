// The SSE2 set of the blit row loops: four pixels per step, the rules of BlitKernelRows.h.
#include <emmintrin.h>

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

// Without a lane permutation at this level, close indices are gathered like any others.
inline GatherValue GatherNear(const uint32_t* base, GatherIndex index, int32_t) {
    return Gather(base, index);
}

inline void GatherSquare(const uint32_t* base, GatherIndex index, int32_t stride, GatherValue& p00,
                         GatherValue& p10, GatherValue& p01, GatherValue& p11) {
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

} // namespace

#include "framework/render/BlitKernelRows.h"

const BlitKernels& Sse2BlitKernels() { return kRows; }

} // namespace Dovra
