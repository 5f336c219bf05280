// The three drawing paths of SysFont and the alpha recovery of the memory path.
#include <emmintrin.h>

#include <algorithm>

#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/NullDrawImage.h"
#include "framework/render/SysFont.h"
#include "platform/gdi/Gdi.h"

namespace Dovra {

using namespace gdi;

namespace {

// One pixel of the recovery. Equal pixels are opaque (fully covered, or untouched where both
// backgrounds agree); white over white and black over black is untouched background, transparent.
// Otherwise each channel's coverage is d = q − p + 255 and its colour q × 255 ÷ d. A channel
// with d = 0 is white over white and black over black at once: its colour is 0 (the pixel's
// alpha is 0 there anyway). Rounding can make d reach 256 when the two passes round apart, so
// alpha and colour are held at 255.
inline uint32_t RecoverPixel(uint32_t p, uint32_t q) {
    p &= 0xFFFFFF;
    q &= 0xFFFFFF;
    if (p == q) return p | 0xFF000000u;
    if (p == 0xFFFFFF && q == 0) return 0;
    uint32_t out = 0;
    uint32_t alpha = 255;
    for (int s = 0; s < 24; s += 8) {
        const int pc = int((p >> s) & 255), qc = int((q >> s) & 255);
        const int d = qc - pc + 255;
        const uint32_t value = d > 0 ? std::min(uint32_t(qc * 255 / d), 255u) : 0u;
        out |= value << s;
        alpha = std::min(alpha, uint32_t(std::max(d, 0)));
    }
    return alpha << 24 | out;
}

} // namespace

void SysFont::RecoverAlpha(const uint32_t* overWhite, const uint32_t* overBlack, uint32_t* out,
                           size_t count) {
    // Four pixels at a time: each channel in 32-bit lanes, the quotient through single-precision
    // division (exact here: numerators stay below 2^16 and divisors below 512, so a quotient's
    // distance to the next integer is far larger than the rounding of the division).
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
    const __m128i white = rgb;
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi32(255);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(overWhite + i)), rgb);
        const __m128i q = _mm_and_si128(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(overBlack + i)), rgb);
        const __m128i same = _mm_cmpeq_epi32(p, q);
        const __m128i background =
                _mm_and_si128(_mm_cmpeq_epi32(p, white), _mm_cmpeq_epi32(q, zero));
        const __m128i plain = _mm_and_si128(same, _mm_or_si128(p, opaque));
        if (_mm_movemask_epi8(_mm_or_si128(same, background)) == 0xFFFF) {
            // Covered or untouched pixels only (most of a text's box): no division needed.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), plain);
            continue;
        }
        __m128i alpha = c255;
        __m128i colour = zero;
        for (int s = 0; s < 24; s += 8) {
            const __m128i pc = _mm_and_si128(_mm_srli_epi32(p, s), c255);
            const __m128i qc = _mm_and_si128(_mm_srli_epi32(q, s), c255);
            __m128i d = _mm_add_epi32(_mm_sub_epi32(qc, pc), c255);
            d = _mm_andnot_si128(_mm_cmplt_epi32(d, zero), d); // never below 0
            // d below 1 only where qc is 0: dividing by 1 then gives the colour 0.
            const __m128i small = _mm_cmplt_epi32(d, one);
            const __m128i divisor =
                    _mm_or_si128(_mm_andnot_si128(small, d), _mm_and_si128(small, one));
            const __m128i numerator = _mm_sub_epi32(_mm_slli_epi32(qc, 8), qc);
            __m128i value = _mm_cvttps_epi32(
                    _mm_div_ps(_mm_cvtepi32_ps(numerator), _mm_cvtepi32_ps(divisor)));
            const __m128i over = _mm_cmpgt_epi32(value, c255);
            value = _mm_or_si128(_mm_andnot_si128(over, value), _mm_and_si128(over, c255));
            colour = _mm_or_si128(colour, _mm_slli_epi32(value, s));
            const __m128i lower = _mm_cmplt_epi32(d, alpha);
            alpha = _mm_or_si128(_mm_and_si128(lower, d), _mm_andnot_si128(lower, alpha));
        }
        __m128i general = _mm_or_si128(colour, _mm_slli_epi32(alpha, 24));
        general = _mm_andnot_si128(background, general);
        const __m128i result = _mm_or_si128(plain, _mm_andnot_si128(same, general));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
    }
    for (; i < count; ++i) out[i] = RecoverPixel(overWhite[i], overBlack[i]);
}

void SysFont::RenderText(Graphics* g, int x, int y, const std::u16string& text,
                         const RgbaColor& color, const IntRect& clip) {
    if (!g || !g->destination || g->destination == NullDrawImage()) return;
    if (auto* surfaceImage = dynamic_cast<DDImage*>(g->destination)) {
        RenderToSurface(surfaceImage, g, x, y, text, color, clip);
        return;
    }
    RenderToMemory(g, x, y, text, color);
}

void SysFont::RenderToSurface(DDImage* image, Graphics* g, int x, int y, const std::u16string& text,
                              const RgbaColor& color, const IntRect& clip) {
    ddraw::IDirectDrawSurface* surface = image->EnsureSurface();
    if (!surface) return;
    // GDI cannot draw on a locked surface: a lock the caller holds is let go for the call.
    const bool relock = image->lockCount > 0;
    if (relock) surface->Unlock(nullptr);
    // Text on the Direct3D screen goes over what the open scene has drawn: end the scene first.
    if (image->DrawsThrough3D() && image->display->d3d) image->display->d3d->Flush();
    HDC dc = nullptr;
    if (surface->GetDC(&dc) == ddraw::DD_OK && dc) {
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(fontHandle));
        SetBkMode(dc, TRANSPARENT);
        IntersectClipRect(dc, clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
        const float top = float(y - ascent + 1);
        DrawPasses(dc, float(x) + g->translateX, top + g->translateY, text, color);
        SelectObject(dc, previous);
        surface->ReleaseDC(dc);
        // The surface now holds the only current copy of the pixels.
        image->FreeMemoryCopies();
    }
    if (relock) surface->Lock(nullptr, &image->lockedDesc, ddraw::DDLOCK_WAIT, nullptr);
}

void SysFont::RenderToMemory(Graphics* g, int x, int y, const std::u16string& text,
                             const RgbaColor& color) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(fontHandle));
    const int w = MeasureString(text);
    const int h = height;
    HBITMAP overWhite = nullptr;
    HBITMAP overBlack = nullptr;
    void* whiteBits = nullptr;
    void* blackBits = nullptr;
    if (w > 0 && h > 0) {
        BITMAPINFO info;
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        overWhite = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &whiteBits, nullptr, 0);
        overBlack = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &blackBits, nullptr, 0);
    }
    // Nothing to draw (empty text) or no room for the bitmaps: the text is not drawn.
    if (overWhite && overBlack && whiteBits && blackBits) {
        const RECT all{0, 0, w, h};
        HGDIOBJ previousBitmap = SelectObject(dc, reinterpret_cast<HGDIOBJ>(overWhite));
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        DrawPasses(dc, 0.0f, 0.0f, text, color);
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(overBlack));
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        DrawPasses(dc, 0.0f, 0.0f, text, color);
        SelectObject(dc, previousBitmap);

        MemoryImage image;
        image.CreateEmpty(w, h);
        RecoverAlpha(static_cast<const uint32_t*>(whiteBits),
                     static_cast<const uint32_t*>(blackBits), image.GetPixels(),
                     size_t(w) * size_t(h));
        g->DrawImageAt(&image, x, y - ascent);
    }
    if (overWhite) DeleteObject(reinterpret_cast<HGDIOBJ>(overWhite));
    if (overBlack) DeleteObject(reinterpret_cast<HGDIOBJ>(overBlack));
    SelectObject(dc, previousFont);
    DeleteDC(dc);
}

} // namespace Dovra
