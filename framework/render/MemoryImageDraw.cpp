// Software drawing into the memory image's own pixels: fills, lines, blits, transformed draws.
// Graphics clips before calling; the bodies still keep every access inside both images so that
// a careless caller cannot write outside them.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framework/render/BlitKernels.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/MemoryImageBlend.h"
#include "framework/render/MemoryImageTriangles.h"

namespace Dovra {

using namespace blend;

namespace {

// Clips a blit of source part s at (x, y) to the source and destination images.
bool ClipBlit(int& x, int& y, IntRect& s, int srcW, int srcH, int dstW, int dstH) {
    // A source part that begins before column 0 pushes the destination right by the same amount,
    // so the pixels that remain land where they would have anyway: s.x = -3 and width 10 at x = 5
    // become s.x = 0 and width 7 at x = 8.
    if (s.x < 0) {
        x -= s.x;
        s.width += s.x;
        s.x = 0;
    }
    if (s.y < 0) {
        y -= s.y;
        s.height += s.y;
        s.y = 0;
    }
    // The far edges are cut only once the start is non-negative, because srcW - s.x is the room
    // left from that start.
    s.width = std::min(s.width, srcW - s.x);
    s.height = std::min(s.height, srcH - s.y);
    // A negative destination start skips that many source pixels instead: x = -4 with s.x = 2 and
    // width 10 gives x = 0, s.x = 6 and width 6. This only raises s.x and shrinks the width
    // equally, so the source's far edge still holds.
    if (x < 0) {
        s.x -= x;
        s.width += x;
        x = 0;
    }
    if (y < 0) {
        s.y -= y;
        s.height += y;
        y = 0;
    }
    s.width = std::min(s.width, dstW - x);
    s.height = std::min(s.height, dstH - y);
    // The subtractions above can leave a size negative when the parts do not meet at all, so the
    // test is for more than 0, not for different from 0.
    return s.width > 0 && s.height > 0;
}

// The blit rule onto an opaque destination with g = sA and k = 256 - sA; alpha stays 255.
// Red and green share one 64-bit multiply lane each way; blue is rounded on its own.
#if defined(__x86_64__)
// Eight pixels in 256-bit integer lanes; the same lane arithmetic as the four-pixel form below.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendEightOntoOpaque(__m256i sv,
                                                                                   __m256i dv) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set1_epi16(256);
    // The arguments run from the highest lane to the lowest, so this marks lane 0 of every pixel,
    // where blue sits once the little-endian ARGB bytes are widened to 16 bits.
    const __m256i blueLanes = _mm256_set_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    auto half = [&](__m256i sp, __m256i dp) __attribute__((target("avx2"))) {
        // Selector 0xFF picks lane 3 four times, which spreads each pixel's own alpha over its
        // four lanes as the weight g.
        const __m256i g = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sp, 0xFF), 0xFF);
        const __m256i p = _mm256_mullo_epi16(sp, g);
        const __m256i q = _mm256_mullo_epi16(dp, _mm256_sub_epi16(k256, g));
        // The sum of both products is at most 255·256 = 65280, so it fits an unsigned 16-bit lane
        // before the shift.
        const __m256i together = _mm256_srli_epi16(_mm256_add_epi16(p, q), 8);
        // Blue drops the fraction of each product before adding, so it can come out one lower than
        // red or green: with s = d = 1 and g = 128 both products are 128, which gives 1 when added
        // first but 0 here.
        const __m256i apart = _mm256_add_epi16(_mm256_srli_epi16(p, 8), _mm256_srli_epi16(q, 8));
        return _mm256_or_si256(_mm256_and_si256(blueLanes, apart),
                               _mm256_andnot_si256(blueLanes, together));
    };
    // Unpacking and packing both work within each 128-bit half, so the packed result has its
    // pixels back in their first order without a permute.
    const __m256i lo = half(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
    const __m256i hi = half(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
    // Every lane is at most 255 by now, so the saturating pack changes no value. The alpha lanes
    // hold a blended value of no use, and the OR sets them to 255.
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque);
}

// Eight pixels at a time; returns how many pixels it did.
__attribute__((target("avx2"))) int BlendOntoOpaqueWide(uint32_t* d, const uint32_t* s, int count) {
    int k = 0;
    // Up to seven pixels stay undone; the returned count tells the caller where to go on.
    for (; k + 8 <= count; k += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), BlendEightOntoOpaque(sv, dv));
    }
    return k;
}

#endif

// Each step takes over at the k the wider one reached: 15 pixels at the AVX2 level are done as 8,
// then 4, then 3 singly. All widths must round alike, or a picture would depend on where its runs
// begin. Fully opaque pixels should be copied by the caller instead: at g = 255 a source value of
// 200 over 0 gives (200·255) >> 8 = 199.
inline void BlendOntoOpaque(uint32_t* d, const uint32_t* s, int count, BlitLevel level) {
    int k = 0;
#if defined(__x86_64__)
    // The AVX2 level is in force only where the processor has it.
    if (count >= 8 && level == BlitLevel::Avx2) k = BlendOntoOpaqueWide(d, s, count);
#endif
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes: s·g + d·k never exceeds 255·256.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i blueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    auto half = [&](__m128i sp, __m128i dp) {
        const __m128i g = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sp, 0xFF), 0xFF);
        const __m128i p = _mm_mullo_epi16(sp, g);
        const __m128i q = _mm_mullo_epi16(dp, _mm_sub_epi16(k256, g));
        const __m128i together = _mm_srli_epi16(_mm_add_epi16(p, q), 8);
        const __m128i apart = _mm_add_epi16(_mm_srli_epi16(p, 8), _mm_srli_epi16(q, 8));
        return _mm_or_si128(_mm_and_si128(blueLanes, apart), _mm_andnot_si128(blueLanes, together));
    };
    // The Plain level fails this test at once and leaves the whole row to the scalar loop.
    for (; level != BlitLevel::Plain && k + 4 <= count; k += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; k < count; ++k) {
        const uint32_t sp = s[k], dp = d[k];
        const uint32_t g = sp >> 24, kk = 256 - g;
        // Red is moved up to bit 32 and green stays at bit 8, so green's weighted sum, below 2^24,
        // cannot carry into red.
        const uint64_t srg = (uint64_t(sp & 0xFF0000) << 16) | (sp & 0xFF00);
        const uint64_t drg = (uint64_t(dp & 0xFF0000) << 16) | (dp & 0xFF00);
        const uint64_t rg =
                (srg * g + drg * kk) >> 8; // red sum in bits 24.., green sum in bits 0..15
        // After the shift by 8 each sum has its whole part in its upper byte, so the masks both
        // drop the fractions and put the channels in their ARGB places.
        const uint32_t red = uint32_t(rg >> 16) & 0xFF0000;
        const uint32_t green = uint32_t(rg) & 0xFF00;
        const uint32_t blue = (((sp & 255) * g) >> 8) + (((dp & 255) * kk) >> 8);
        d[k] = 0xFF000000u | red | green | blue;
    }
}

#if defined(__x86_64__)
// A row of the white blit onto an opaque image by the source's alpha runs (rl), eight pixels a
// step where the processor has 256-bit lanes: opaque runs copied, clear ones skipped, the rest
// blended; a run's last pixels past whole vectors go through BlendOntoOpaque's narrower steps.
// Everything stays inside one function, so a run costs no call.
__attribute__((target("avx2"))) void BlitRunsOntoOpaqueWide(uint32_t* d, const uint32_t* s,
                                                            const uint8_t* rl, int n) {
    int i = 0;
    while (i < n) {
        // A table entry counts on from its own pixel and knows nothing of the clipped part, so it
        // is cut at the row's end. The first pixel's alpha then decides for the whole run.
        const int run = std::min<int>(rl[i], n - i);
        const uint32_t a = s[i] >> 24;
        if (a == 255) {
            int k = 0;
            for (; k + 8 <= run; k += 8)
                _mm256_storeu_si256(
                        reinterpret_cast<__m256i*>(d + i + k),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k)));
            for (; k < run; ++k) d[i + k] = s[i + k];
        } else if (a != 0) {
            int k = 0;
            for (; k + 8 <= run; k += 8) {
                const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k));
                const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + k));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + k),
                                    BlendEightOntoOpaque(sv, dv));
            }
            // Fewer than eight pixels are left here, so the 256-bit step could not apply and the
            // narrower level is asked for directly.
            if (k < run) BlendOntoOpaque(d + i + k, s + i + k, run - k, BlitLevel::Sse2);
        }
        // Moving on by at least one pixel keeps the loop from standing still on a table entry of
        // 0.
        i += std::max(run, 1);
    }
}
#endif

} // namespace

// ---------------------------------------------------------------- fills

void MemoryImage::FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode) {
    // The mode is not read: an additive fill is drawn as a normal fill.
    const IntRect r = rect.OverlapWith(IntRect(0, 0, width, height));
    // An empty overlap leaves before GetPixels, so no pixel array is rebuilt and no change is
    // reported for a fill that touches nothing.
    if (r.width <= 0 || r.height <= 0) return;
    uint32_t* px = GetPixels();
    const uint32_t packed = color.ToPackedArgb();
    // An opaque colour is stored directly, which is quicker and also exact: Over with weight 255
    // computes (s·255 + d) >> 8 and would turn 200 over 0 into 199.
    if ((packed >> 24) == 255) {
        for (int y = r.y; y < r.y + r.height; ++y)
            std::fill_n(px + size_t(y) * size_t(width) + size_t(r.x), size_t(r.width), packed);
    } else {
        const Color c(color);
        // Over divides by the resulting alpha, which would be 0 for weight 0 on a transparent
        // pixel, so a clear colour has to stop here.
        if (c.a == 0) return;
        for (int y = r.y; y < r.y + r.height; ++y) {
            uint32_t* row = px + size_t(y) * size_t(width);
            for (int x = r.x; x < r.x + r.width; ++x) row[x] = Over(row[x], c.r, c.g, c.b, c.a);
        }
    }
    OnPixelsChanged();
}

// Stores 0 in all four channels without blending, so the area becomes transparent black whatever
// it held before.
void MemoryImage::ClearRectangle(const IntRect& rect) {
    const IntRect r = rect.OverlapWith(IntRect(0, 0, width, height));
    if (r.width <= 0 || r.height <= 0) return;
    uint32_t* px = GetPixels();
    for (int y = r.y; y < r.y + r.height; ++y)
        std::fill_n(px + size_t(y) * size_t(width) + size_t(r.x), size_t(r.width), 0u);
    OnPixelsChanged();
}

// Blends one colour through an 8-bit coverage mask. (coverageX, coverageY) is the image position
// of the mask's first byte, and the mask has to reach over each span's columns and row, since the
// tests below are against the image's bounds.
void MemoryImage::FillCoveredSpans(const FillSpan* spans, int count, const RgbaColor& color,
                                   DrawMode, const uint8_t* coverage, int coverageX, int coverageY,
                                   int coveragePitch, int) {
    if (!spans || !coverage || count <= 0) return;
    uint32_t* px = GetPixels();
    const Color c(color);
    for (int n = 0; n < count; ++n) {
        const FillSpan& s = spans[n];
        if (s.y < 0 || s.y >= height) continue;
        // With the mask at (4, 10) and a pitch of 32, a span starting at (5, 12) reads from byte
        // 2·32 + 1 = 65. The signed cast keeps the row difference from being taken as unsigned.
        const uint8_t* cov =
                coverage + ptrdiff_t(s.y - coverageY) * coveragePitch + (s.x - coverageX);
        uint32_t* row = px + size_t(s.y) * size_t(width);
        for (int i = 0; i < s.width; ++i) {
            const int x = s.x + i;
            // Adding 1 makes full coverage return the colour's own alpha: 200·256 >> 8 = 200,
            // while coverage 127 gives 100 and coverage 0 gives 0.
            const uint32_t a = (c.a * (uint32_t(cov[i]) + 1)) >> 8;
            // Columns outside the image are passed over one at a time, so cov[i] stays in step
            // with the pixel it belongs to. A weight of 0 must not reach Over, which could then
            // divide by 0.
            if (a == 0 || x < 0 || x >= width) continue;
            row[x] = Over(row[x], c.r, c.g, c.b, a);
        }
    }
    OnPixelsChanged();
}

// ---------------------------------------------------------------- lines

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                           DrawMode mode) {
    IntRect axis;
    // Lines that AxisLineRect can express as a rectangle are filled; FillRectangle reports the
    // change itself, hence the early return.
    if (pixel::AxisLineRect(x1, y1, x2, y2, axis)) {
        FillRectangle(axis, color, mode);
        return;
    }
    if (mode == DrawMode::Normal)
        PlotLineNormal(x1, y1, x2, y2, color);
    else if (mode == DrawMode::Additive)
        PlotLineAdditive(x1, y1, x2, y2, color);
    OnPixelsChanged();
}

void MemoryImage::DrawSmoothLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                                 DrawMode mode) {
    IntRect axis;
    if (pixel::AxisLineRect(x1, y1, x2, y2, axis)) {
        FillRectangle(axis, color, mode);
        return;
    }
    if (mode == DrawMode::Normal) PlotSmoothLine(x1, y1, x2, y2, color);
    OnPixelsChanged();
}

void MemoryImage::PlotLineNormal(double x1, double y1, double x2, double y2,
                                 const RgbaColor& color) {
    uint32_t* px = GetPixels();
    const Color c(color);
    uint32_t value = 0;
    uint32_t addR = 0, addG = 0, addB = 0;
    const uint32_t a = c.a;
    if (a == 255) {
        // The opaque colour is scaled by 255/256 with rounding, so a channel of 255 is stored as
        // 254.
        value = Pack(255, (c.r * 255 + 127) >> 8, (c.g * 255 + 127) >> 8, (c.b * 255 + 127) >> 8);
    } else {
        // The colour's share is the same for all pixels of the line and is worked out once: alpha
        // 128 and channel 200 give 100 in the first step and again 100 after the 255/256 scaling.
        auto part = [a](uint32_t cc) { return ((((a * cc + 128) >> 8) * 255) + 127) >> 8; };
        addR = part(c.r);
        addG = part(c.g);
        addB = part(c.b);
    }
    pixel::WalkLine(x1, y1, x2, y2, true, pixel::LineEnds::Truncated, [&](int x, int y) {
        // The line's ends are not clipped here, so each point is tested before it becomes an
        // index.
        if (!pixel::Inside(x, y, width, height)) return;
        uint32_t& d = px[size_t(y) * size_t(width) + size_t(x)];
        if (a == 255) {
            d = value;
            return;
        }
        // The old alpha is not read: a plotted pixel ends with alpha 255 even where the image was
        // transparent.
        d = Pack(255, ((R(d) * (256 - a) + 127) >> 8) + addR,
                 ((G(d) * (256 - a) + 127) >> 8) + addG, ((B(d) * (256 - a) + 127) >> 8) + addB);
    });
}

void MemoryImage::PlotLineAdditive(double x1, double y1, double x2, double y2,
                                   const RgbaColor& color) {
    uint32_t* px = GetPixels();
    const Color c(color);
    const uint8_t* clamp = AddClampTable();
    const uint32_t ar = (c.r * c.a) / 255, ag = (c.g * c.a) / 255, ab = (c.b * c.a) / 255;
    pixel::WalkLine(x1, y1, x2, y2, false, pixel::LineEnds::Truncated, [&](int x, int y) {
        if (!pixel::Inside(x, y, width, height)) return;
        uint32_t& d = px[size_t(y) * size_t(width) + size_t(x)];
        // Two bytes add up to at most 510, which stays inside the 512-entry table.
        d = Pack(255, clamp[R(d) + ar], clamp[G(d) + ag], clamp[B(d) + ab]);
    });
}

// Walks the longer axis one pixel at a time and keeps the position across it as a 16-bit fraction
// f. Each step shares 255 between the two pixels that straddle the line, by the top byte of f.
void MemoryImage::PlotSmoothLine(double x1, double y1, double x2, double y2,
                                 const RgbaColor& color) {
    uint32_t* px = GetPixels();
    const Color c(color);
    auto draw = [&](int x, int y, uint32_t cov) {
        if (!pixel::Inside(x, y, width, height)) return;
        const uint32_t a = c.a == 255 ? cov : ((c.a + 1) * cov) >> 8;
        // Over needs a weight of at least 1.
        if (a == 0) return;
        uint32_t& d = px[size_t(y) * size_t(width) + size_t(x)];
        d = Over(d, c.r, c.g, c.b, a);
    };
    int x1i = Trunc(x1), y1i = Trunc(y1), x2i = Trunc(x2), y2i = Trunc(y2);
    // The ends are swapped, both as doubles and truncated, so that y grows; xdir then carries the
    // only direction left to handle.
    if (y2i < y1i) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(x1i, x2i);
        std::swap(y1i, y2i);
    }
    const int dx = std::abs(x2i - x1i);
    const int dy = y2i - y1i;
    const int xdir = x2i >= x1i ? 1 : -1;
    // Both fractions are below 1, so f stays below 65536 and f >> 8 fits a byte. A start at (2.5,
    // 3.5) gives f = 16384 and a first weight of 255 - 64 = 191.
    int f = Trunc(std::fabs(y1 - y1i) * std::fabs(x1 - x1i) * 65536);
    draw(x1i, y1i, 255 - uint32_t(f >> 8));
    int x = x1i, y = y1i;
    int last = -1;
    if (dx < dy) {
        // Being steep, the line has y2i above y1i, so y2 - y1 is positive and the division holds.
        const int step = Trunc(std::fabs(x2 - x1) / (y2 - y1) * 65536);
        // The two end pixels are drawn outside the loop, so dy = 5 leaves four rows in between.
        for (int n = 0; n < dy - 1; ++n) {
            f += step;
            // The mask removes the carry that the next test turns into a sideways step: f =
            // 0x12345 gives cov = 0x23, moves x by one and leaves f = 0x2345.
            const int cov = (f >> 8) & 255;
            if (f > 0xFFFF) {
                x += xdir;
                f &= 0xFFFF;
            }
            ++y;
            draw(x, y, uint32_t(255 - cov));
            draw(x + xdir, y, uint32_t(cov));
            last = cov;
        }
    } else {
        const double run = std::fabs(x2 - x1);
        // Both ends may share the same x when the line stays within one pixel; a step of 0 avoids
        // dividing by 0.
        const int step = run > 0 ? Trunc((y2 - y1) / run * 65536) : 0;
        for (int n = 0; n < dx - 1; ++n) {
            f += step;
            const int cov = (f >> 8) & 255;
            if (f > 0xFFFF) {
                ++y;
                f &= 0xFFFF;
            }
            x += xdir;
            draw(x, y, uint32_t(255 - cov));
            draw(x, y + 1, uint32_t(cov));
            last = cov;
        }
    }
    // The end pixel takes the weight left by the last inner step, or by the starting fraction when
    // the line was too short to have one.
    draw(x2i, y2i, uint32_t(255 - (last >= 0 ? last : (f >> 8) & 255)));
}

// ---------------------------------------------------------------- blits

void MemoryImage::DrawImage(Image* source, int x, int y, const IntRect& sourceRect,
                            const RgbaColor& color, DrawMode mode) {
    if (!source) return;
    source->drawn = true;
    if (mode == DrawMode::Normal)
        BlitNormal(source, x, y, sourceRect, color);
    else if (mode == DrawMode::Additive)
        BlitAdditive(source, x, y, sourceRect, color);
}

void MemoryImage::BlitNormal(Image* source, int x, int y, const IntRect& sourceRect,
                             const RgbaColor& color) {
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src) return;
    IntRect s = sourceRect;
    // Clipping comes first, so a blit that misses either image neither expands pixels nor reports
    // a change.
    if (!ClipBlit(x, y, s, src->width, src->height, width, height)) return;
    const Color c(color);
    const bool white = c.IsWhite();
    // Read the destination's flags before GetPixels may touch them.
    const bool opaqueDest = !hasAlpha && !hasTrans;
    uint32_t* px = GetPixels(); // first: a palettised self-blit must read the expanded pixels
    const SourceView view(src);
    const size_t sw = size_t(src->width);

    if (opaqueDest && white) {
        const BlitLevel level = CurrentBlitLevel();
        // The table has one entry per source pixel, so the index si serves it and the pixels
        // alike.
        const uint8_t* rl = src->BuildRLAlpha();
        for (int row = 0; row < s.height; ++row) {
            const size_t si = size_t(s.y + row) * sw + size_t(s.x);
            uint32_t* d = px + size_t(y + row) * size_t(width) + size_t(x);
#if defined(__x86_64__)
            // An image drawn onto itself keeps the loop below, whose copies follow the overlap.
            if (view.pixels && src != this && level == BlitLevel::Avx2) {
                BlitRunsOntoOpaqueWide(d, view.pixels + si, rl + si, s.width);
                continue;
            }
#endif
            int i = 0;
            while (i < s.width) {
                const int run = std::min<int>(rl[si + size_t(i)], s.width - i);
                const uint32_t first = view.At(si + size_t(i));
                const uint32_t a = A(first);
                // Opaque runs are copied because the blend at weight 255 would lose up to one
                // level per channel.
                if (a == 255) {
                    if (view.pixels)
                        std::memmove(d + i, view.pixels + si + size_t(i),
                                     size_t(run) * sizeof(uint32_t));
                    else
                        for (int k = 0; k < run; ++k) d[i + k] = view.At(si + size_t(i + k));
                } else if (a != 0) {
                    if (view.pixels)
                        BlendOntoOpaque(d + i, view.pixels + si + size_t(i), run, level);
                    else
                        for (int k = i; k < i + run; ++k) {
                            // A palettised source has no pixel array to hand over, so each colour
                            // is looked up and blended alone, which takes the scalar loop.
                            const uint32_t sp = view.At(si + size_t(k));
                            BlendOntoOpaque(d + k, &sp, 1, level);
                        }
                }
                i += std::max(run, 1);
            }
        }
        OnPixelsChanged();
        return;
    }

    // With equal channels TintedBlit can scale by the red tint alone, in its shorter grey form.
    const bool grey = !white && c.r == c.g && c.g == c.b;
    const BlitKernels* fast = white ? nullptr : FastBlitKernels();
    const TintParams tint{c.r, c.g, c.b, c.a, grey};
    for (int row = 0; row < s.height; ++row) {
        const size_t si = size_t(s.y + row) * sw + size_t(s.x);
        uint32_t* d = px + size_t(y + row) * size_t(width) + size_t(x);
        // The row kernel reads an array of ARGB pixels, so a palettised source takes the loop
        // below even when kernels exist.
        if (fast && view.pixels) {
            fast->tintRow(d, view.pixels + si, s.width, tint);
            continue;
        }
        for (int i = 0; i < s.width; ++i) {
            const uint32_t sp = view.At(si + size_t(i));
            if (white) {
                const uint32_t sA = A(sp);
                // Alpha 0 is skipped because BlitRule would divide by a resulting alpha of 0 on a
                // transparent destination.
                if (sA != 0) d[i] = BlitRule(d[i], sp, sA);
                continue;
            }
            d[i] = TintedBlit(d[i], sp, c.r, c.g, c.b, c.a, grey);
        }
    }
    OnPixelsChanged();
}

void MemoryImage::BlitAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                               const RgbaColor& color) {
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src) return;
    IntRect s = sourceRect;
    if (!ClipBlit(x, y, s, src->width, src->height, width, height)) return;
    const Color c(color);
    const bool white = c.IsWhite();
    const bool srcAlpha = src->hasAlpha; // as currently set, not rescanned
    uint32_t* px = GetPixels(); // first: a palettised self-blit must read the expanded pixels
    const SourceView view(src);
    const uint8_t* clamp = AddClampTable();
    // The tint's alpha is folded into its channels once: alpha 128 with channel 200 gives 100.
    const uint32_t tR = (c.a * c.r) / 255, tG = (c.a * c.g) / 255, tB = (c.a * c.b) / 255;
    const size_t sw = size_t(src->width);
    const BlitKernels* fast = view.pixels ? FastBlitKernels() : nullptr;
    const AddParams add{white, srcAlpha, tR, tG, tB};
    for (int row = 0; row < s.height; ++row) {
        const size_t si = size_t(s.y + row) * sw + size_t(s.x);
        uint32_t* d = px + size_t(y + row) * size_t(width) + size_t(x);
        int i = 0;
        if (fast) {
            fast->addRow(d, view.pixels + si, s.width, add);
            // The kernel has done the whole row, so the loop below finds nothing left.
            i = s.width;
        }
        for (; i < s.width; ++i) {
            const uint32_t sp = view.At(si + size_t(i));
            const uint32_t sA = A(sp);
            uint32_t ar, ag, ab;
            if (white) {
                if (srcAlpha) {
                    ar = (R(sp) * sA) >> 8;
                    ag = (G(sp) * sA) >> 8;
                    ab = (B(sp) * sA) >> 8;
                } else {
                    ar = R(sp);
                    ag = G(sp);
                    ab = B(sp);
                }
            } else if (srcAlpha) {
                // Three bytes multiplied stay below 2^24, so one shift at the end suffices and
                // keeps the most precision.
                ar = (R(sp) * tR * sA) >> 16;
                ag = (G(sp) * tG * sA) >> 16;
                // Blue is cut after each factor and may come out lower: 3, 100 and 255 give 1 with
                // a single shift by 16 but 0 this way.
                ab = (((B(sp) * tB) >> 8) * sA) >> 8;
            } else {
                ar = (R(sp) * tR) >> 8;
                ag = (G(sp) * tG) >> 8;
                ab = (B(sp) * tB) >> 8;
            }
            const uint32_t dp = d[i];
            // The destination keeps its alpha; only the colour channels grow, held at 255 by the
            // table.
            d[i] = (dp & 0xFF000000u) | (uint32_t(clamp[R(dp) + ar]) << 16) |
                   (uint32_t(clamp[G(dp) + ag]) << 8) | clamp[B(dp) + ab];
        }
    }
    OnPixelsChanged();
}

// ---------------------------------------------------------------- transformed and triangle draws

void MemoryImage::DrawImageTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                                       const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                       const IntRect& sourceRect, bool bilinear) {
    if (!source) return;
    source->drawn = true;
    // The rasterizer gets a bare buffer and a pitch, so the clip rectangle is what confines it to
    // this image.
    const IntRect c = clip.OverlapWith(IntRect(0, 0, width, height));
    DrawTransformedToBits(source, x, y, matrix, c, color, mode, sourceRect, GetPixels(), width * 4,
                          TrianglePixelFormat(), bilinear);
    OnPixelsChanged();
}

void MemoryImage::DrawTexturedTriangles(Image* texture, const TriangleVertex (*triangles)[3],
                                        int count, const IntRect& clip, const RgbaColor& color,
                                        DrawMode mode, float offsetX, float offsetY,
                                        bool bilinear) {
    if (texture) texture->drawn = true;
    const IntRect c = clip.OverlapWith(IntRect(0, 0, width, height));
    DrawTrianglesToBits(texture, triangles, count, c, color, mode, GetPixels(), width * 4,
                        TrianglePixelFormat(), offsetX, offsetY, bilinear);
    OnPixelsChanged();
}

void MemoryImage::DrawTransformedToBits(Image* source, float x, float y, const Matrix3x3& matrix,
                                        const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                        const IntRect& sourceRect, void* bits, int pitchBytes,
                                        int pixelFormat, bool bilinear) {
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src || !bits || src->width <= 0 || src->height <= 0) return;
    const float w = float(src->width), h = float(src->height);
    const IntRect& s = sourceRect;
    // Texture coordinates are fractions of the whole source: columns 16 to 48 of a 64-pixel-wide
    // image give u0 = 0.25 and u1 = 0.75. The size test above keeps the divisor from being 0.
    const float u0 = float(s.x) / w, u1 = float(s.x + s.width) / w;
    const float v0 = float(s.y) / h, v1 = float(s.y + s.height) / h;
    TriangleVertex v[4] = {
            {0.0f, 0.0f, u0, v0, 0xFFFFFFFFu},
            {float(s.width), 0.0f, u1, v0, 0xFFFFFFFFu},
            {0.0f, float(s.height), u0, v1, 0xFFFFFFFFu},
            {float(s.width), float(s.height), u1, v1, 0xFFFFFFFFu},
    };
    // The half-pixel shift puts texel centres on pixel centres.
    const float ox = x - 0.5f, oy = y - 0.5f;
    for (TriangleVertex& t : v) {
        // The third component of 1 lets the matrix's translation take part.
        const FloatVector3 p = matrix.TransformVector(FloatVector3(t.x, t.y, 1.0f));
        t.x = p.x + ox;
        t.y = p.y + oy;
    }
    RasterizeTriangleStrip(v, 4, src, color, int(mode), clip, bits, pitchBytes, pixelFormat,
                           bilinear, false);
}

void MemoryImage::DrawTrianglesToBits(Image* texture, const TriangleVertex (*triangles)[3],
                                      int count, const IntRect& clip, const RgbaColor& color,
                                      DrawMode mode, void* bits, int pitchBytes, int pixelFormat,
                                      float offsetX, float offsetY, bool bilinear) {
    if (count <= 0 || !triangles || !bits) return;
    // A null texture, or one that is not a memory image, goes on to the rasterizer as null.
    auto* tex = dynamic_cast<MemoryImage*>(texture);
    for (int n = 0; n < count; ++n) {
        TriangleVertex v[3];
        bool vertexColors = false;
        for (int k = 0; k < 3; ++k) {
            // The vertices are copied because the offsets are added to them and the caller's array
            // is const.
            v[k] = triangles[n][k];
            v[k].x += offsetX;
            v[k].y += offsetY;
            // Decided afresh for each triangle: one vertex with a colour other than 0 turns vertex
            // colours on for all three.
            vertexColors = vertexColors || v[k].color != 0;
        }
        RasterizeTriangleStrip(v, 3, tex, color, int(mode), clip, bits, pitchBytes, pixelFormat,
                               bilinear, vertexColors);
    }
}

} // namespace Dovra
