#pragma once
// The row loops of the software blits at three levels that give the same pixels bit for bit:
// plain (the per-pixel loops written in the blit bodies themselves, the reference), SSE2 (always
// there on x86-64) and AVX2 (chosen at run time when the processor has it). A blit body asks
// FastBlitKernels() once per call: null means plain, otherwise it hands its rows to the set.
//
// Rules kept here:
// - A kernel computes exactly what the plain loop beside its caller computes, pixel for pixel,
//   with the same unsigned 32-bit wrap-around; where the plain loop divides by a value that
//   varies per pixel (a destination that is not opaque), the kernel does that pixel with the
//   plain rule from MemoryImageBlend.h.
// - x / 255 for x <= 65535 is (x * 0x8081) >> 23, exactly.
// - A surface channel mix (uint64(value & mask) * w) >> 8 & mask is done on the channel moved to
//   bit 0 first and moved back by its shift minus 8, which is the same number without 64 bits.
// - Tests force each level (ForceBlitLevel) and compare whole draws with the plain level over
//   random sizes, clips, colours and alphas (tests/render/BlitAgreementTest.cpp).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Dovra {

enum class BlitLevel : int { Plain = 0, Sse2 = 1, Avx2 = 2 };

// The best level this processor runs.
BlitLevel BestBlitLevel();
// The level in use: the best one unless a test forced another.
BlitLevel CurrentBlitLevel();
// Forces a level for the whole process (tests); a level the processor lacks becomes the best it
// has. ForceBlitLevel(BestBlitLevel()) goes back to normal.
void ForceBlitLevel(BlitLevel level);

// The tint of a memory blit with a colour other than white (channels 0..255).
struct TintParams {
    uint32_t r, g, b, a;
    bool grey; // r == g == b: the grey rule
};

// The additive memory blit: the colour's tint (a · channel / 255) unless white, and whether the
// source's alpha weighs its channels.
struct AddParams {
    bool white, srcAlpha;
    uint32_t tR, tG, tB;
};

// A rotated (bilinear) blit of a memory image: the source part's first pixel and the source's
// width, the colour's channels and the additive tint (a · channel / 255).
struct RotatedParams {
    const uint32_t* base;
    int stride;
    bool additive; // any mode but the normal one
    bool white;
    uint32_t r, g, b, a;
    uint32_t tR, tG, tB;
};

// A locked surface's layout for the surface row loops.
struct SurfaceParams {
    uint32_t m[3];   // red, green, blue masks of the surface
    uint32_t ms[3];  // the lowest bit of each mask
    uint32_t s[3];   // the display's shifts (the additive rules)
    uint32_t top[3]; // the largest value of each channel (the saturation tables are min(i, top))
    uint32_t spread; // the 16-bit spread mask (5-6-5 or 5-5-5), 0 for others
};

// The constants of a surface blend run (the tint's k = a · channel / 255 and its alpha).
struct SurfaceTint {
    bool white;
    bool grey; // k[0] == k[1] == k[2]
    uint32_t k[3];
    uint32_t a;
};

// A rotated (bilinear) blit into a surface: the source part's first pixel, the source's width and
// the part's size, the colour, the display's channel widths and the 16-bit spread mask of an
// RGB-ordered screen (0 otherwise).
struct SurfaceRotatedParams {
    const uint32_t* base;
    int stride;
    int width, height;
    bool additive;
    bool white;
    uint32_t ch[3]; // the colour's red, green, blue
    uint32_t k[3];  // channel · alpha / 255
    uint32_t a;
    uint32_t n[3];
    uint32_t spread;
    bool spread565; // the spread mask is the 5-6-5 one
};

// The filtered stretch's horizontal taps: for each destination column `taps` source columns and
// weights (padded with weight 0 on a column the destination column already reads), stored tap by
// tap so that a vector of destination columns loads its columns at once; columns index a source
// row of rowLength pixels.
struct FilterTaps {
    const int32_t* column; // taps × count: column[t · count + j]
    const int32_t* weight; // taps × count
    int taps;
    int rowLength;
    bool small; // every weight lies in 0..257, so a channel times a weight fits in 16 bits
    // How each tap's columns are read: planColumns' plan of each tap's row of count columns, one
    // after the other (worked out once per geometry and level); null to plan them on the spot.
    const int32_t* plan;
};

// A display's channel layout for turning 8-bit channels into native values: each channel keeps
// its top `bits` (1..8) bits at `shift`.
struct NativeChannels {
    uint32_t bits[3], shift[3], mask[3]; // red, green, blue
};

// The filtered source rows that one destination row of the filtered stretch adds up: `rows` plane
// sets (blue, green, red, alpha planes of `stride` ints each, readable to whole vectors) and
// their weights.
struct FilterRowSet {
    const int32_t* const* planes;
    const int32_t* weights;
    int rows;
    int stride;
};

struct BlitKernels {
    // --- memory rows (32-bit ARGB) -------------------------------------------------------------
    // The tinted blit rule over n pixels.
    void (*tintRow)(uint32_t* d, const uint32_t* s, int n, const TintParams& tint);
    // The blit rule for every source pixel whose alpha is not 0.
    void (*blitRuleRow)(uint32_t* d, const uint32_t* s, int n);
    // The additive rule over n pixels (each channel saturates at 255; the destination keeps its
    // alpha).
    void (*addRow)(uint32_t* d, const uint32_t* s, int n, const AddParams& add);
    // A stretch's columns (source column of each of count destination columns, all inside a
    // row of rowLength values) prepared for the nearest row loops of this level: how each vector
    // of columns reads the source, worked out once per draw since every row reads the same
    // columns.
    void (*planColumns)(std::vector<int32_t>& plan, const int32_t* column, int count,
                        int rowLength);
    // The blit rule for the samples row[column[j]] of a nearest stretch, sampled and drawn in
    // one pass; plan is planColumns' of the same columns.
    void (*nearestBlitRow)(uint32_t* d, const uint32_t* row, const int32_t* column,
                           const int32_t* plan, int n);
    // A row of the rotated blit: count pixels from 16.16 source position (u, v), stepping by
    // (du, dv); every sample and its right and lower neighbours lie inside the source part.
    void (*rotatedRow)(uint32_t* d, int count, int32_t u, int32_t v, int32_t du, int32_t dv,
                       const RotatedParams& p);
    // One row of the filtered stretch's horizontal pass into four planes of `count` ints
    // (blue, green, red, alpha).
    void (*filterRow)(int32_t* planes, int count, const uint32_t* row, const FilterTaps& taps);
    // out = Σ weight[i] · planes[i] over `rows` plane sets of 4 × count ints.
    void (*filterColumn)(int32_t* out, int count, const int32_t* const* planes,
                         const int32_t* weights, int rows);
    // The filtered stretch's write of `count` accumulated pixels onto d; the planes lie `stride`
    // ints apart.
    void (*filterEmit)(uint32_t* d, const int32_t* planes, int stride, int count);
    // filterColumn and then filterEmit of the row's first count columns in one pass, without the
    // sums' store: the rows' sums go from registers onto d.
    void (*filterBlend)(uint32_t* d, const FilterRowSet& rows, int count);
    // filterBlend's pixels for a filtered stretch at scale 1 on whole pixels, from the source
    // rows themselves (each sum is then a source channel times 257 · 256): rows of count pixels,
    // `stride` pixels apart, from source rows `sourceStride` pixels apart.
    void (*unitBlend)(uint32_t* d, ptrdiff_t stride, const uint32_t* s, ptrdiff_t sourceStride,
                      int count, int rows);

    // --- surface rows ----------------------------------------------------------------------------
    // The source's native values onto a row; with skipClear values of alpha 0 are left out.
    void (*nativeCopy16)(uint16_t* d, const uint32_t* n, int count, bool skipClear);
    void (*nativeCopy32)(uint32_t* d, const uint32_t* n, int count, bool skipClear);
    // A row of the rotated blit from 16.16 position (u, v) stepping by (du, dv) with wrap-around;
    // samples whose neighbourhood leaves the source part leave the pixel.
    void (*rotated16)(uint16_t* d, int count, uint32_t u, uint32_t v, int32_t du, int32_t dv,
                      const SurfaceParams& p, const SurfaceRotatedParams& r);
    void (*rotated32)(uint32_t* d, int count, uint32_t u, uint32_t v, int32_t du, int32_t dv,
                      const SurfaceParams& p, const SurfaceRotatedParams& r);
    // Whole rows of the run blend and the additive runs, each pixel by its own class.
    void (*classBlend16)(uint16_t* d, const uint32_t* n, int count, const SurfaceParams& p,
                         const SurfaceTint& t);
    void (*classBlend32)(uint32_t* d, const uint32_t* n, int count, const SurfaceParams& p,
                         const SurfaceTint& t);
    void (*classAdd16)(uint16_t* d, const uint32_t* n, int count, const SurfaceParams& p,
                       const SurfaceTint& t);
    void (*classAdd32)(uint32_t* d, const uint32_t* n, int count, const SurfaceParams& p,
                       const SurfaceTint& t);
    // A row of the filtered stretch on a surface: the rows' sums (what filterColumn gives) of
    // count pixels written onto transparent black, turned into native values with their alpha
    // in the top byte and drawn onto d by alpha class as classBlend (or classAdd when additive)
    // would draw them, in one pass.
    void (*filterClass16)(uint16_t* d, const FilterRowSet& rows, int count, const NativeChannels& c,
                          const SurfaceParams& p, const SurfaceTint& t, bool additive);
    void (*filterClass32)(uint32_t* d, const FilterRowSet& rows, int count, const NativeChannels& c,
                          const SurfaceParams& p, const SurfaceTint& t, bool additive);
    // filterClass16/32's drawing for a filtered stretch at scale 1 on whole pixels, from the
    // source rows themselves instead of the rows' sums: rows of count pixels `pitch` bytes
    // apart, from source rows `sourceStride` pixels apart.
    void (*unitClass16)(uint16_t* d, ptrdiff_t pitch, const uint32_t* s, ptrdiff_t sourceStride,
                        int count, int rows, const NativeChannels& c, const SurfaceParams& p,
                        const SurfaceTint& t, bool additive);
    void (*unitClass32)(uint32_t* d, ptrdiff_t pitch, const uint32_t* s, ptrdiff_t sourceStride,
                        int count, int rows, const NativeChannels& c, const SurfaceParams& p,
                        const SurfaceTint& t, bool additive);
    // The nearest stretch's rule over the native values row[column[j]], sampled and drawn in
    // one pass; plan is planColumns' of the same columns.
    void (*nearest16)(uint16_t* d, const uint32_t* row, const int32_t* column, const int32_t* plan,
                      int count, const SurfaceParams& p, const SurfaceTint& t, bool additive);
    void (*nearest32)(uint32_t* d, const uint32_t* row, const int32_t* column, const int32_t* plan,
                      int count, const SurfaceParams& p, const SurfaceTint& t, bool additive);
};

// The runs of mapped columns of a stretch's column table (the source column of each destination
// column, -1 where nothing is drawn), as [first, end) pairs: worked out once for all rows.
inline std::vector<std::pair<int, int>> MappedRuns(const int32_t* column, int count) {
    std::vector<std::pair<int, int>> runs;
    for (int j = 0; j < count;) {
        if (column[j] < 0) {
            ++j;
            continue;
        }
        const int first = j;
        while (j < count && column[j] >= 0) ++j;
        runs.emplace_back(first, j);
    }
    return runs;
}

// A run of mapped columns [first, end) of a stretch's column table with its plan for the nearest
// row loops of one level.
struct PlannedRun {
    int first, end;
    std::vector<int32_t> plan;
};

// The runs of a stretch's column table (MappedRuns), each planned by `kernels`; the columns index
// rows of rowLength values.
inline std::vector<PlannedRun> PlannedRuns(const BlitKernels& kernels, const int32_t* column,
                                           int count, int rowLength) {
    std::vector<PlannedRun> planned;
    for (const auto& [first, end] : MappedRuns(column, count)) {
        planned.push_back({first, end, {}});
        kernels.planColumns(planned.back().plan, column + first, end - first, rowLength);
    }
    return planned;
}

// The rows of a rotated blit for the row loops, drawn once the rows are known: draw(row, first,
// last) for each strip of `strip` columns down all rows. Each row writes only its own pixels, so
// the order does not change the picture; strips keep the source rows a strip reads in the
// first-level cache from one destination row to the next. A Row has int64_t first and last.
inline constexpr int64_t kRotatedStrip = 128;
// The memory rows draw sixteen samples a step and measured best with wider strips.
inline constexpr int64_t kRotatedMemoryStrip = 256;

template <class Row, class Draw>
void ForEachRowInStrips(const std::vector<Row>& rows, int64_t strip, Draw draw) {
    if (rows.empty()) return;
    int64_t low = rows[0].first, high = rows[0].last;
    for (const Row& r : rows) {
        low = std::min(low, r.first);
        high = std::max(high, r.last);
    }
    for (int64_t x0 = low; x0 <= high; x0 += strip)
        for (const Row& r : rows) {
            const int64_t f = std::max(r.first, x0), l = std::min(r.last, x0 + strip - 1);
            if (f <= l) draw(r, f, l);
        }
}

// A prefetch of the line of base[offset] (the rotated blits' source rows ahead of their walk);
// the offset may lead outside the picture (a prefetch never faults), so the address is worked
// out as a number.
[[gnu::always_inline]] inline void PrefetchAt(const uint32_t* base, ptrdiff_t offset) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) +
                                                     uintptr_t(offset) * sizeof(uint32_t)));
}

// The set of the current level; null at the plain level.
const BlitKernels* FastBlitKernels();

// The sets of each level (null where the processor lacks it), for the level switch.
const BlitKernels& Sse2BlitKernels();
const BlitKernels* Avx2BlitKernels();

} // namespace Dovra
