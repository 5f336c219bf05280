/*
 * Fills rectangles and blends glyph coverage masks into 16-bit or 32-bit pixels whose colour
 * layout is given by masks. Prepare turns the masks into shifts and maxima and must run before any
 * drawing, since Pack and both blending paths rely on its results and Drawable does not check for
 * them. BlendMask cuts the mask to the clip rectangle, then uses SSE2 rows when each channel is a
 * whole byte, or else widens, blends and narrows pixel by pixel.
 */
#include "platform/gdi/PixelTarget.h"

#include <cstddef>
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// The test for a zero mask ends the loop, so an absent channel gets shift 0 instead of looping
// forever.
int LowBit(uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}

// Counts the run of ones that starts at the lowest set bit: 0x07E0 is shifted down to 0x3F and
// gives 6.
int BitCount(uint32_t m) {
    m >>= LowBit(m);
    int n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

// round(v / 255) for 0 <= v <= 65535.
inline uint32_t Div255(uint32_t v) {
    // Adding half of 256 and then the value's own high byte replaces the division. Blending 200
    // over 100 at coverage 64 gives v = 31900; 32028 + 125 = 32153, and the shift leaves 125.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline uint32_t Blend8(uint32_t src, uint32_t dst, uint32_t c) {
    return Div255(src * c + dst * (255 - c));
}

// Four 32-bit pixels at a time: every byte is blended, then the bytes outside the colour masks
// are taken back from the old pixels.
void BlendRow32(uint32_t* row, const uint8_t* cov, int n, uint32_t packed, uint32_t colorMask) {
    const __m128i zero = _mm_setzero_si128();
    // Two copies of the packed colour as 16-bit values. One register serves both halves of the
    // four pixels because they all get the same colour.
    const __m128i src16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(packed)), zero);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c128 = _mm_set1_epi16(128);
    const __m128i keep = _mm_set1_epi32(int(~colorMask));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t c4;
        std::memcpy(&c4, cov + i, 4);
        // Four uncovered pixels need no read or write, which skips the blank parts of a glyph
        // quickly.
        if (c4 == 0) continue;
        __m128i c = _mm_cvtsi32_si128(int(c4));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi16(c, c); // each coverage byte four times
        const __m128i cLo = _mm_unpacklo_epi8(c, zero);
        const __m128i cHi = _mm_unpackhi_epi8(c, zero);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i dLo = _mm_unpacklo_epi8(d, zero);
        const __m128i dHi = _mm_unpackhi_epi8(d, zero);
        // The two products share a weight of 255, so their sum is at most 65025. Even with the
        // rounding steps below it stays under 65536, so unsigned 16-bit lanes never overflow.
        __m128i vLo = _mm_add_epi16(_mm_mullo_epi16(src16, cLo),
                                    _mm_mullo_epi16(dLo, _mm_sub_epi16(c255, cLo)));
        __m128i vHi = _mm_add_epi16(_mm_mullo_epi16(src16, cHi),
                                    _mm_mullo_epi16(dHi, _mm_sub_epi16(c255, cHi)));
        vLo = _mm_add_epi16(vLo, c128);
        vHi = _mm_add_epi16(vHi, c128);
        vLo = _mm_srli_epi16(_mm_add_epi16(vLo, _mm_srli_epi16(vLo, 8)), 8);
        vHi = _mm_srli_epi16(_mm_add_epi16(vHi, _mm_srli_epi16(vHi, 8)), 8);
        const __m128i blended = _mm_packus_epi16(vLo, vHi);
        const __m128i out = _mm_or_si128(_mm_and_si128(d, keep), _mm_andnot_si128(keep, blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), out);
    }
    // The last one to three pixels use the scalar form of the same arithmetic, so a pixel's result
    // does not depend on its position in the row.
    for (; i < n; ++i) {
        const uint32_t c = cov[i];
        const uint32_t d = row[i];
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) out |= Blend8((packed >> s) & 255, (d >> s) & 255, c) << s;
        row[i] = (d & ~colorMask) | (out & colorMask);
    }
}

} // namespace

void PixelTarget::Prepare() {
    auto channel = [](uint32_t mask) {
        Channel c;
        c.mask = mask;
        c.shift = LowBit(mask);
        // For a 5-6-5 green mask of 0x07E0 the shift is 5 and the maximum 63. A zero mask gives a
        // maximum of 0.
        c.max = mask >> c.shift;
        return c;
    };
    red = channel(redMask);
    green = channel(greenMask);
    blue = channel(blueMask);
    // The fast path blends whole bytes, so each channel must be 8 bits wide and start on a byte
    // boundary. The order of the channels does not matter, as the packed colour has the same
    // layout.
    eightBitChannels = bitsPerPixel == 32 && BitCount(redMask) == 8 && BitCount(greenMask) == 8 &&
                       BitCount(blueMask) == 8 && red.shift % 8 == 0 && green.shift % 8 == 0 &&
                       blue.shift % 8 == 0;
}

uint32_t PixelTarget::Pack(COLORREF color) const {
    return red.Narrow(GetRValue(color)) | green.Narrow(GetGValue(color)) |
           blue.Narrow(GetBValue(color));
}

void PixelTarget::Fill(const RECT& rc, COLORREF color) const {
    // Only empty or inverted rectangles are caught here; one that reaches beyond the target would
    // write outside its pixels.
    if (!Drawable() || rc.left >= rc.right || rc.top >= rc.bottom) return;
    const uint32_t packed = Pack(color);
    for (int y = rc.top; y < rc.bottom; ++y) {
        // The row offset is computed in ptrdiff_t because the pitch may be negative.
        uint8_t* row = bits + std::ptrdiff_t(y) * pitch;
        if (bitsPerPixel == 32) {
            std::fill_n(reinterpret_cast<uint32_t*>(row) + rc.left, rc.right - rc.left, packed);
        } else {
            std::fill_n(reinterpret_cast<uint16_t*>(row) + rc.left, rc.right - rc.left,
                        uint16_t(packed));
        }
    }
}

void PixelTarget::BlendMask(int x, int y, const uint8_t* coverage, int w, int h, int coveragePitch,
                            const RECT& clip, COLORREF color) const {
    if (!Drawable()) return;
    const int x0 = std::max(x, int(clip.left));
    const int y0 = std::max(y, int(clip.top));
    const int x1 = std::min(x + w, int(clip.right));
    const int y1 = std::min(y + h, int(clip.bottom));
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    if (eightBitChannels) {
        const uint32_t packed = Pack(color);
        const uint32_t colorMask = redMask | greenMask | blueMask;
        for (int row = y0; row < y1; ++row) {
            auto* dst = reinterpret_cast<uint32_t*>(bits + std::ptrdiff_t(row) * pitch) + x0;
            // Skips the rows and columns that the clip cut off. A mask placed at x = -3 with a
            // clip from 0 starts reading at its fourth column.
            const uint8_t* cov = coverage + std::ptrdiff_t(row - y) * coveragePitch + (x0 - x);
            BlendRow32(dst, cov, n, packed, colorMask);
        }
        return;
    }
    const Channel &r = red, &g = green, &b = blue;
    const uint32_t sr = GetRValue(color), sg = GetGValue(color), sb = GetBValue(color);
    const uint32_t colorMask = redMask | greenMask | blueMask;
    for (int row = y0; row < y1; ++row) {
        uint8_t* line = bits + std::ptrdiff_t(row) * pitch;
        const uint8_t* cov = coverage + std::ptrdiff_t(row - y) * coveragePitch + (x0 - x);
        for (int i = 0; i < n; ++i) {
            const uint32_t c = cov[i];
            uint32_t d;
            if (bitsPerPixel == 32) {
                std::memcpy(&d, line + 4 * (x0 + i), 4);
            } else {
                uint16_t v;
                std::memcpy(&v, line + 2 * (x0 + i), 2);
                d = v;
            }
            const uint32_t out = r.Narrow(Blend8(sr, r.Widen(d), c)) |
                                 g.Narrow(Blend8(sg, g.Widen(d), c)) |
                                 b.Narrow(Blend8(sb, b.Widen(d), c));
            // Bits outside the masks, such as alpha, come from the old pixel.
            const uint32_t v = (d & ~colorMask) | (out & colorMask);
            if (bitsPerPixel == 32) {
                std::memcpy(line + 4 * (x0 + i), &v, 4);
            } else {
                const uint16_t v16 = uint16_t(v);
                std::memcpy(line + 2 * (x0 + i), &v16, 2);
            }
        }
    }
}

} // namespace gdi
