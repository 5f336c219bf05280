/*
 * Adds 16-bit PCM to an interleaved stereo float accumulator and turns the accumulated sum into
 * 16-bit output, with one set of kernels for SSE2 and one for AVX2. The resampling kernels step
 * through the source by a 32.32 fixed-point position and interpolate between neighbouring frames;
 * the copy kernels take the source frame by frame. Both kinds add to acc, so it must hold its
 * starting values before the first source, and the output kernel comes after the last. The kernels
 * keep no state and check no bounds, so the caller must choose frame counts that stay inside the
 * source.
 */
#include "platform/dsound/MixKernels.h"

#include <immintrin.h>

#include <cstring>

namespace dsound {

namespace {

constexpr float kFracScale = 1.0f / 16777216.0f; // 24 fraction bits kept

// The low 32 bits of a position are the fraction. Its top 24 bits fit a float exactly, so the
// result stays below 1: 0x80000000 >> 8 is 8388608, and times 2^-24 that is 0.5. Rounding all 32
// bits could reach 1.
inline float Frac(uint64_t pos) {
    return static_cast<float>(static_cast<uint32_t>(pos) >> 8) * kFracScale;
}

inline int FracBits(uint64_t pos) { return static_cast<int>(static_cast<uint32_t>(pos) >> 8); }

// Four 16-bit samples to floats.
inline __m128 Load4(const int16_t* s) {
    // Loads just 8 bytes. Each sample is doubled into both halves of a 32-bit lane, and the
    // arithmetic shift then extends its sign: 0xFFFE becomes 0xFFFEFFFE and then -2.
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}

// Two consecutive 16-bit samples as one 32-bit lane (the first in the low half).
inline int Pair(const int16_t* s) {
    int v;
    // The address is only sure to be aligned for 16 bits, so the bytes are copied instead of read
    // through an int pointer.
    std::memcpy(&v, s, 4);
    return v;
}

// The left shift throws away the upper sample and the right shift extends the sign of the lower
// one. For 0x0002FFFF this gives -1, and High16 gives 2.
inline __m128 Low16(__m128i pairs) {
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
}
inline __m128 High16(__m128i pairs) { return _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16)); }

// ---- SSE2 ----

void MonoResampleSse2(const int16_t* src, uint64_t pos, uint64_t step, float gl, float gr,
                      float* acc, uint32_t frames) {
    const __m128 vgl = _mm_set1_ps(gl);
    const __m128 vgr = _mm_set1_ps(gr);
    const __m128 scale = _mm_set1_ps(kFracScale);
    uint32_t i = 0;
    // The sample after each position is read even when the fraction is 0, so the source needs one
    // readable sample past the last position used. With a step of 0x80000000 from 0, samples 0 and
    // 100 give 0, then 50.
    for (; i + 4 <= frames; i += 4) {
        const uint64_t p0 = pos, p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
        pos = p3 + step;
        // Each lane holds a sample and its successor.
        const __m128i pairs = _mm_setr_epi32(Pair(src + (p0 >> 32)), Pair(src + (p1 >> 32)),
                                             Pair(src + (p2 >> 32)), Pair(src + (p3 >> 32)));
        const __m128 a = Low16(pairs);
        const __m128 b = High16(pairs);
        const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(FracBits(p0), FracBits(p1),
                                                                   FracBits(p2), FracBits(p3))),
                                    scale);
        const __m128 s = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
        const __m128 l = _mm_mul_ps(s, vgl);
        const __m128 r = _mm_mul_ps(s, vgr);
        float* o = acc + 2 * i;
        // Interleaving l and r gives L0 R0 L1 R1 here and frames 2 and 3 below, the order of acc.
        // Values stay on the 16-bit scale.
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
    }
    // Takes the last one to three frames; pos already stands at the first of them.
    for (; i < frames; ++i, pos += step) {
        const int16_t* s = src + (pos >> 32);
        const float a = s[0];
        const float v = a + (static_cast<float>(s[1]) - a) * Frac(pos);
        acc[2 * i] += v * gl;
        acc[2 * i + 1] += v * gr;
    }
}

void StereoResampleSse2(const int16_t* src, uint64_t pos, uint64_t step, float gl, float gr,
                        float* acc, uint32_t frames) {
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
    uint32_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        const uint64_t p0 = pos, p1 = p0 + step;
        pos = p1 + step;
        // The integer part counts frames, and a stereo frame is two samples.
        const int16_t* s0 = src + 2 * (p0 >> 32);
        const int16_t* s1 = src + 2 * (p1 >> 32);
        // Each load gives a frame and its successor (L, R, next L, next R).
        const __m128 v0 = Load4(s0);
        const __m128 v1 = Load4(s1);
        // Collects the two current frames in a and their successors in b, so one subtraction
        // interpolates left and right of both frames.
        const __m128 a = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 b = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 3, 2));
        const float f0 = Frac(p0), f1 = Frac(p1);
        const __m128 f = _mm_setr_ps(f0, f0, f1, f1);
        const __m128 s = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
        float* o = acc + 2 * i;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(s, gains)));
    }
    for (; i < frames; ++i, pos += step) {
        const int16_t* s = src + 2 * (pos >> 32);
        const float f = Frac(pos);
        const float l = s[0], r = s[1];
        acc[2 * i] += (l + (static_cast<float>(s[2]) - l) * f) * gl;
        acc[2 * i + 1] += (r + (static_cast<float>(s[3]) - r) * f) * gr;
    }
}

// Takes no position or step: src must already point at the first frame wanted. Without
// interpolation, no sample past the last frame is read.
void MonoCopySse2(const int16_t* src, float gl, float gr, float* acc, uint32_t frames) {
    const __m128 vgl = _mm_set1_ps(gl);
    const __m128 vgr = _mm_set1_ps(gr);
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 s = Load4(src + i);
        const __m128 l = _mm_mul_ps(s, vgl);
        const __m128 r = _mm_mul_ps(s, vgr);
        float* o = acc + 2 * i;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
    }
    for (; i < frames; ++i) {
        acc[2 * i] += src[i] * gl;
        acc[2 * i + 1] += src[i] * gr;
    }
}

void StereoCopySse2(const int16_t* src, float gl, float gr, float* acc, uint32_t frames) {
    const __m128 gains = _mm_setr_ps(gl, gr, gl, gr);
    uint32_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        float* o = acc + 2 * i;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(Load4(src + 2 * i), gains)));
    }
    for (; i < frames; ++i) {
        acc[2 * i] += src[2 * i] * gl;
        acc[2 * i + 1] += src[2 * i + 1] * gr;
    }
}

inline int16_t OutputOne(float v, float gain) {
    float x = v * gain;
    // The limit comes before the conversion because a float too large for an int converts to the
    // lowest int, which would turn a loud positive peak into a negative value.
    x = x < -32768.0f ? -32768.0f : (x > 32767.0f ? 32767.0f : x);
    return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(x)));
}

// Overwrites out instead of adding to it, and samples counts single values, two for each stereo
// frame. The vector and the scalar conversion follow the same rounding mode, so the tail rounds
// like the rest; by default 2.5 becomes 2 and 3.5 becomes 4.
void OutputSse2(const float* acc, float gain, int16_t* out, uint32_t samples) {
    const __m128 g = _mm_set1_ps(gain);
    const __m128 lo = _mm_set1_ps(-32768.0f);
    const __m128 hi = _mm_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(acc + i), g), lo), hi);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(acc + i + 4), g), lo), hi);
        const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    for (; i < samples; ++i) {
        out[i] = OutputOne(acc[i], gain);
    }
}

// ---- AVX2 ----

__attribute__((target("avx2"))) void MonoResampleAvx2(const int16_t* src, uint64_t pos,
                                                      uint64_t step, float gl, float gr, float* acc,
                                                      uint32_t frames) {
    const __m256 vgl = _mm256_set1_ps(gl);
    const __m256 vgr = _mm256_set1_ps(gr);
    const __m256 scale = _mm256_set1_ps(kFracScale);
    // Lanes 0-3 and 4-7 as 64-bit positions; both move on by eight steps per round.
    const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
    // AVX2 has no full 64-bit multiply, so the step is multiplied in halves and put together
    // again. For a step of 1.5 (0x180000000), lane 3 gets 3 * 0.5 = 1.5 from the low half and 3
    // from the high half, 4.5 in all.
    const __m256i stepLo = _mm256_set1_epi64x(static_cast<long long>(step & 0xFFFFFFFFu));
    const __m256i stepHi = _mm256_set1_epi64x(static_cast<long long>(step >> 32));
    const __m256i offset = _mm256_add_epi64(_mm256_mul_epu32(lanes, stepLo),
                                            _mm256_slli_epi64(_mm256_mul_epu32(lanes, stepHi), 32));
    const __m256i four = _mm256_set1_epi64x(static_cast<long long>(4 * step));
    const __m256i eight = _mm256_set1_epi64x(static_cast<long long>(8 * step));
    __m256i p0 = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(pos)), offset);
    __m256i p1 = _mm256_add_epi64(p0, four);
    // The odd 32-bit lanes of the positions are the frame numbers and the even ones the fractions.
    // Each pick gathers four of them in the lower half, and the 0x20 permute joins the halves from
    // p0 and p1.
    const __m256i pickHigh = _mm256_setr_epi32(1, 3, 5, 7, 0, 0, 0, 0);
    const __m256i pickLow = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    // The gather scales its index by 2 bytes, so the index counts 16-bit samples although the
    // pointer is to int: index 5 reads bytes 10 to 13, samples 5 and 6. Indices are signed, so
    // frame numbers must stay below 2^31.
    const int* base = reinterpret_cast<const int*>(src);
    uint32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256i idx =
                _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(p0, pickHigh),
                                          _mm256_permutevar8x32_epi32(p1, pickHigh), 0x20);
        const __m256i frac = _mm256_srli_epi32(
                _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(p0, pickLow),
                                          _mm256_permutevar8x32_epi32(p1, pickLow), 0x20),
                8);
        // One gather of 32 bits at each sample gives the sample and its successor.
        const __m256i pairs = _mm256_i32gather_epi32(base, idx, 2);
        const __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(frac), scale);
        const __m256 s = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f));
        const __m256 l = _mm256_mul_ps(s, vgl);
        const __m256 r = _mm256_mul_ps(s, vgr);
        const __m256 i0 = _mm256_unpacklo_ps(l, r); // frames 0,1 | 4,5
        const __m256 i1 = _mm256_unpackhi_ps(l, r); // frames 2,3 | 6,7
        float* o = acc + 2 * i;
        // Unpacking works within 128-bit halves, so 0x20 joins the low halves into frames 0 to 3,
        // and 0x31 below joins the high halves into frames 4 to 7.
        _mm256_storeu_ps(o,
                         _mm256_add_ps(_mm256_loadu_ps(o), _mm256_permute2f128_ps(i0, i1, 0x20)));
        _mm256_storeu_ps(
                o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_permute2f128_ps(i0, i1, 0x31)));
        p0 = _mm256_add_epi64(p0, eight);
        p1 = _mm256_add_epi64(p1, eight);
    }
    // The vector loop moved p0 and p1 but not pos, so pos catches up here before the tail.
    pos += static_cast<uint64_t>(i) * step;
    for (; i < frames; ++i, pos += step) {
        const int16_t* s = src + (pos >> 32);
        const float a = s[0];
        const float v = a + (static_cast<float>(s[1]) - a) * Frac(pos);
        acc[2 * i] += v * gl;
        acc[2 * i + 1] += v * gr;
    }
}

__attribute__((target("avx2"))) void MonoCopyAvx2(const int16_t* src, float gl, float gr,
                                                  float* acc, uint32_t frames) {
    const __m256 vgl = _mm256_set1_ps(gl);
    const __m256 vgr = _mm256_set1_ps(gr);
    uint32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 s = _mm256_cvtepi32_ps(
                _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
        const __m256 l = _mm256_mul_ps(s, vgl);
        const __m256 r = _mm256_mul_ps(s, vgr);
        const __m256 i0 = _mm256_unpacklo_ps(l, r);
        const __m256 i1 = _mm256_unpackhi_ps(l, r);
        float* o = acc + 2 * i;
        _mm256_storeu_ps(o,
                         _mm256_add_ps(_mm256_loadu_ps(o), _mm256_permute2f128_ps(i0, i1, 0x20)));
        _mm256_storeu_ps(
                o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_permute2f128_ps(i0, i1, 0x31)));
    }
    for (; i < frames; ++i) {
        acc[2 * i] += src[i] * gl;
        acc[2 * i + 1] += src[i] * gr;
    }
}

__attribute__((target("avx2"))) void StereoCopyAvx2(const int16_t* src, float gl, float gr,
                                                    float* acc, uint32_t frames) {
    const __m256 gains = _mm256_setr_ps(gl, gr, gl, gr, gl, gr, gl, gr);
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        float* o = acc + 2 * i;
        const __m256 s = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i))));
        // Source and accumulator are both interleaved L, R, so the four frames are already in
        // order and need no permute.
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(s, gains)));
    }
    for (; i < frames; ++i) {
        acc[2 * i] += src[2 * i] * gl;
        acc[2 * i + 1] += src[2 * i + 1] * gr;
    }
}

__attribute__((target("avx2"))) void OutputAvx2(const float* acc, float gain, int16_t* out,
                                                uint32_t samples) {
    const __m256 g = _mm256_set1_ps(gain);
    const __m256 lo = _mm256_set1_ps(-32768.0f);
    const __m256 hi = _mm256_set1_ps(32767.0f);
    uint32_t i = 0;
    for (; i + 16 <= samples; i += 16) {
        const __m256 a =
                _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(acc + i), g), lo), hi);
        const __m256 b = _mm256_min_ps(
                _mm256_max_ps(_mm256_mul_ps(_mm256_loadu_ps(acc + i + 8), g), lo), hi);
        // packs works within 128-bit halves; the permute puts the halves back in order.
        const __m256i packed = _mm256_packs_epi32(_mm256_cvtps_epi32(a), _mm256_cvtps_epi32(b));
        // packs leaves the 64-bit quarters as a low, b low, a high, b high; 0xD8 picks quarters 0,
        // 2, 1, 3, so samples 0 to 15 come out in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    for (; i < samples; ++i) {
        out[i] = OutputOne(acc[i], gain);
    }
}

const MixKernels kSse2{&MonoResampleSse2, &StereoResampleSse2, &MonoCopySse2,
                       &StereoCopySse2,   &OutputSse2,         "sse2"};
// Stereo resampling uses the SSE2 kernel in this table too; the other kernels are AVX2 versions
// and must not run on a processor without AVX2.
const MixKernels kAvx2{&MonoResampleAvx2, &StereoResampleSse2, &MonoCopyAvx2,
                       &StereoCopyAvx2,   &OutputAvx2,         "avx2"};

bool HasAvx2() {
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace

const MixKernels& Sse2MixKernels() { return kSse2; }
// Null tells the caller that this processor cannot run the AVX2 set, whereas ActiveMixKernels
// falls back to SSE2.
const MixKernels* Avx2MixKernels() { return HasAvx2() ? &kAvx2 : nullptr; }
const MixKernels& ActiveMixKernels() { return HasAvx2() ? kAvx2 : kSse2; }

} // namespace dsound
