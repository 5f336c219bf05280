#pragma once
// The inner loops of the mixer, one per source layout. Each adds `frames` output frames of one
// voice (16-bit samples) into an interleaved stereo float accumulator, reading the source at 32.32 fixed-point
// positions pos, pos + step, ... with linear interpolation between a frame and the next (the
// source block's guard frames make the last read safe). The caller has made sure that every
// position read lies inside the block, so the loops carry no tests per sample.
//
// SSE2 versions always exist; AVX2 versions are picked once at start when the processor has them.

#include <cstdint>

namespace dsound {

struct MixKernels {
    using Resample = void (*)(const int16_t* source, uint64_t pos, uint64_t step, float gainLeft,
                              float gainRight, float* acc, uint32_t frames);
    // step == 1.0 and a whole-frame start: no interpolation.
    using Copy = void (*)(const int16_t* source, float gainLeft, float gainRight, float* acc,
                          uint32_t frames);
    // The accumulator to 16-bit output: times gain, clamped, rounded to nearest.
    using Output = void (*)(const float* acc, float gain, int16_t* out, uint32_t samples);

    Resample monoResample;
    Resample stereoResample;
    Copy monoCopy;
    Copy stereoCopy;
    Output output;
    const char* name;
};

// The best set for this processor.
const MixKernels& ActiveMixKernels();
// The SSE2 set, and the AVX2 set (null when the processor lacks AVX2); for tests and benchmarks.
const MixKernels& Sse2MixKernels();
const MixKernels* Avx2MixKernels();

} // namespace dsound
