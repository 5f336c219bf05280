/*
 * Implements Windows-style drawing calls on contexts, fonts, bitmaps and brushes that are looked
 * up by handle in a shared object table. Text is decoded from UTF-16 to code points, each glyph
 * comes from the font's SizedFace, and the context's PixelTarget blends it within the draw area.
 * Measuring and drawing add up the same glyph advances, so their widths agree. Calls that draw or
 * change a selection, mode, colour or clip hold the recursive context mutex; a face's own mutex is
 * taken after it and is held while its glyphs are used.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiObjects.h"
#include "platform/host/Host.h"

namespace gdi {

namespace {

constexpr int kDotsPerInch = 96;
// The largest DIB section made (pixels): larger requests fail instead of exhausting memory.
constexpr int64_t kMaxDibPixels = int64_t(1) << 26;

using objects::FindContext;

// Gives null for an unknown handle or another kind of object. The cast is unchecked, so T must be
// the class that belongs to the kind passed in.
template <class T>
std::shared_ptr<T> FindAs(HGDIOBJ handle, GdiObject::Kind kind) {
    std::shared_ptr<GdiObject> o = objects::Find(handle);
    if (!o || o->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(o);
}

// Walks UTF-16 text as code points: a surrogate pair is one character, a lone surrogate stands
// for itself (and draws the missing-glyph shape).
template <class F>
void ForEachCodePoint(const char16_t* text, int count, F&& f) {
    for (int i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra step of i then keeps the low half from being visited as a
            // character of its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        f(c);
    }
}

// A context without a selected font uses the default one, so callers get a font object either way;
// its face may still be null and has to be tested.
std::shared_ptr<FontObject> CurrentFont(const DeviceContext& dc) {
    return dc.font ? dc.font : objects::DefaultFont();
}

// Sum of the advances, with the face's lock held by the caller.
int64_t Advance(SizedFace& face, const char16_t* text, int count) {
    // Summed in 64 bits so that long text cannot overflow; callers narrow the result with Clamped.
    int64_t width = 0;
    ForEachCodePoint(text, count, [&](char32_t c) { width += face.GlyphFor(c).advance; });
    return width;
}

int Clamped(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

void DrawLine(const PixelTarget& t, const RECT& area, int64_t x0, int64_t x1, int top,
              int thickness, COLORREF color) {
    // Clipping left and right first keeps the mask no longer than the area is wide, however long
    // the text, and makes the casts to int below fit. Rows are clipped by the area passed to
    // BlendMask.
    x0 = std::max<int64_t>(x0, area.left);
    x1 = std::min<int64_t>(x1, area.right);
    if (x0 >= x1) return;
    // One row of full coverage serves the whole line: the row step of 0 passed below makes each
    // row of the thickness read it again.
    const std::vector<uint8_t> full(size_t(x1 - x0), 255);
    t.BlendMask(int(x0), top, full.data(), int(x1 - x0), thickness, 0, area, color);
}

} // namespace

// ---- Fonts and objects ---------------------------------------------------------------------------

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // Tested rather than cast, as a flag such as 0x100 would become 0 in a BYTE.
    lf.lfItalic = BYTE(italic ? 1 : 0);
    lf.lfUnderline = BYTE(underline ? 1 : 0);
    lf.lfStrikeOut = BYTE(strikeOut ? 1 : 0);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face) {
        // Longer names are cut, as the record holds 31 characters and the terminator.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    }
    return CreateFontIndirectA(&lf);
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) return nullptr;
    LOGFONTA lf = *logFont;
    // The caller's record may fill all 32 bytes of the name, so the copy is terminated here before
    // anything reads it as a string.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(objects::Add(std::make_shared<FontObject>(lf)));
}

// With a null buffer the result is the size needed; a buffer smaller than that gets 0 and is left
// untouched. Bitmaps give their BITMAPINFOHEADER, and kinds other than font and bitmap fail.
int GetObjectA(HGDIOBJ object, int size, void* out) {
    std::shared_ptr<GdiObject> o = objects::Find(object);
    if (!o) return 0;
    const void* data = nullptr;
    int bytes = 0;
    if (o->kind == GdiObject::Kind::Font) {
        data = &static_cast<FontObject*>(o.get())->logFont;
        bytes = int(sizeof(LOGFONTA));
    } else if (o->kind == GdiObject::Kind::Bitmap) {
        data = &static_cast<BitmapObject*>(o.get())->header;
        bytes = int(sizeof(BITMAPINFOHEADER));
    } else {
        return 0;
    }
    if (!out) return bytes;
    if (size < bytes) return 0;
    std::memcpy(out, data, size_t(bytes));
    return bytes;
}

BOOL DeleteObject(HGDIOBJ object) { return objects::Remove(object) ? win32::TRUE : win32::FALSE; }

HGDIOBJ GetStockObject(int index) { return objects::StockObject(index); }

// ---- Contexts --------------------------------------------------------------------------------------

HDC GetDC(HWND window) {
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Window);
    dc->window = window;
    return objects::AddContext(std::move(dc));
}

int ReleaseDC(HWND, HDC handle) {
    auto dc = FindContext(handle);
    // Window contexts end here and the other kinds in DeleteDC; each call refuses the other's
    // contexts. The window argument plays no part.
    if (!dc || dc->kind != DeviceContext::Kind::Window) return 0;
    return objects::RemoveContext(handle) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC handle) {
    // A null handle is accepted, while a handle that is not a live context fails.
    if (handle && !FindContext(handle)) return nullptr;
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Memory);
    // Starting with the default bitmap gives the first SelectObject of a bitmap something to
    // return, which the caller can select back later.
    dc->bitmap = objects::DefaultBitmap();
    return objects::AddContext(std::move(dc));
}

HDC CreateSurfaceDC(void* bits, int pitch, int width, int height, int bitsPerPixel, DWORD redMask,
                    DWORD greenMask, DWORD blueMask) {
    if (!bits || width <= 0 || height <= 0 || (bitsPerPixel != 16 && bitsPerPixel != 32))
        return nullptr;
    // The pitch may be negative, so its size is compared: 100 pixels at 32 bits need at least 400
    // bytes either way. 64 bits keep the product and the absolute value from overflowing.
    if (std::abs(int64_t(pitch)) < int64_t(width) * (bitsPerPixel / 8)) return nullptr;
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Surface);
    PixelTarget& t = dc->surface;
    t.bits = static_cast<uint8_t*>(bits);
    t.pitch = pitch;
    t.width = width;
    t.height = height;
    t.bitsPerPixel = bitsPerPixel;
    t.redMask = redMask;
    t.greenMask = greenMask;
    t.blueMask = blueMask;
    // Runs after all fields are set and before Drawable is asked, so a layout the target cannot
    // draw to gets no handle.
    t.Prepare();
    if (!t.Drawable()) return nullptr;
    return objects::AddContext(std::move(dc));
}

BOOL DeleteDC(HDC handle) {
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    if (!dc || dc->kind == DeviceContext::Kind::Window) return win32::FALSE;
    // Frees the bitmap for selection into another context; otherwise it would keep pointing at a
    // context that is gone. Stock bitmaps are shared and carry no such mark.
    if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedInto = nullptr;
    return objects::RemoveContext(handle) ? win32::TRUE : win32::FALSE;
}

int GetDeviceCaps(HDC handle, int index) {
    auto dc = FindContext(handle);
    if (!dc) return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kDotsPerInch;
    case HORZRES:
        return host::TheHost().Desktop().width;
    case VERTRES:
        return host::TheHost().Desktop().height;
    case BITSPIXEL:
        // A surface reports the depth of its own pixels; window and memory contexts report the
        // desktop's.
        if (dc->kind == DeviceContext::Kind::Surface) return dc->surface.bitsPerPixel;
        return host::TheHost().Desktop().bitsPerPixel;
    default:
        return 0;
    }
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    std::shared_ptr<GdiObject> o = objects::Find(object);
    if (!dc || !o) return nullptr;
    if (o->kind == GdiObject::Kind::Font) {
        std::shared_ptr<FontObject> previous = CurrentFont(*dc);
        // The context shares ownership, so the font object lives at least as long as it stays
        // selected.
        dc->font = std::static_pointer_cast<FontObject>(o);
        return reinterpret_cast<HGDIOBJ>(previous.get());
    }
    if (o->kind == GdiObject::Kind::Bitmap && dc->kind == DeviceContext::Kind::Memory) {
        auto bitmap = std::static_pointer_cast<BitmapObject>(o);
        if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != dc.get())
            return nullptr; // a bitmap is selected into one context at a time
        std::shared_ptr<BitmapObject> previous = dc->bitmap;
        // The old mark is cleared before the new one is set. When a bitmap is selected again into
        // the context that already holds it, both are the same object, and the reverse order would
        // leave it marked as free.
        if (previous && !previous->stock) previous->selectedInto = nullptr;
        if (!bitmap->stock) bitmap->selectedInto = dc.get();
        dc->bitmap = bitmap;
        return reinterpret_cast<HGDIOBJ>(previous.get());
    }
    // Reached for a brush, or for a bitmap offered to a window or surface context; nothing has
    // changed.
    return nullptr;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* tm) {
    auto dc = FindContext(handle);
    if (!dc || !tm) return win32::FALSE;
    std::shared_ptr<FontObject> font = CurrentFont(*dc);
    *tm = TEXTMETRICA();
    const LOGFONTA& lf = font->logFont;
    // The weight and style fields repeat what was asked for in the LOGFONTA, not what the font
    // file provides; an unspecified weight is reported as normal.
    tm->tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    tm->tmCharSet = lf.lfCharSet;
    tm->tmDigitizedAspectX = kDotsPerInch;
    tm->tmDigitizedAspectY = kDotsPerInch;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmPitchAndFamily = 0x06; // variable pitch, TrueType
    // Without a face the call still succeeds, and the size fields keep their initial values.
    if (!font->face) return win32::TRUE;
    const FaceMetrics& m = font->face->Metrics();
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    return win32::TRUE;
}

int SetBkMode(HDC handle, int mode) {
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    // An unknown mode returns 0 and leaves the current one in place.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = dc->backMode;
    dc->backMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF color) {
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->textColor;
    // Only the three colour bytes are kept: 0x02FF8040 is stored as 0x00FF8040.
    dc->textColor = color & 0x00FFFFFF;
    return previous;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    if (!dc) return ERROR;
    RECT r{left, top, right, bottom};
    // The first call sets the clip as given, later ones can only shrink it: 0..100 followed by
    // 50..200 leaves 50..100. Rectangles that do not meet leave an empty clip, reported as
    // NULLREGION.
    if (dc->clipped) {
        r.left = std::max(r.left, dc->clip.left);
        r.top = std::max(r.top, dc->clip.top);
        r.right = std::min(r.right, dc->clip.right);
        r.bottom = std::min(r.bottom, dc->clip.bottom);
    }
    dc->clip = r;
    dc->clipped = true;
    return r.left < r.right && r.top < r.bottom ? SIMPLEREGION : NULLREGION;
}

// ---- Text ------------------------------------------------------------------------------------------

BOOL TextOutW(HDC handle, int x, int y, const char16_t* text, int count) {
    if (count < 0 || (count > 0 && !text)) return win32::FALSE;
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    if (!dc) return win32::FALSE;
    std::shared_ptr<FontObject> font = CurrentFont(*dc);
    const PixelTarget& target = dc->Target();
    // A font without a face or a target that cannot be drawn to, such as a window's, counts as
    // success with nothing drawn.
    if (!font->face || !target.Drawable()) return win32::TRUE;
    SizedFace& face = *font->face;
    const RECT area = dc->DrawArea();
    // Held to the end of the call because the metrics and glyph references below belong to the
    // face.
    std::lock_guard<std::mutex> faceLock(face.Mutex());
    const FaceMetrics& m = face.Metrics();
    // y is the top of the cell, so with y 10 and ascent 12 the baseline is 22, and a glyph whose
    // top is 9 starts at row 13.
    const int64_t baseline = int64_t(y) + m.ascent;
    if (dc->backMode == OPAQUE) {
        const int64_t right = x + Advance(face, text, count);
        // The cell is cut to the draw area in 64 bits before it is narrowed, and filled before the
        // glyphs so that it does not cover them.
        RECT cell{std::max<LONG>(x, area.left), std::max<LONG>(Clamped(y), area.top),
                  Clamped(std::min<int64_t>(right, area.right)),
                  Clamped(std::min<int64_t>(int64_t(y) + m.height, area.bottom))};
        target.Fill(cell, dc->backColor);
    }
    int64_t pen = x;
    const COLORREF color = dc->textColor;
    ForEachCodePoint(text, count, [&](char32_t c) {
        const Glyph& g = face.GlyphFor(c);
        const int64_t gx = pen + g.left;
        const int64_t gy = baseline - g.top;
        // The overlap test runs on the 64-bit positions, so only glyphs that touch the area reach
        // the casts to int. The pen moves on for skipped glyphs too, which keeps later ones in
        // place and gives the lines below their full length.
        if (g.width > 0 && gx < area.right && gx + g.width > area.left && gy < area.bottom &&
            gy + g.height > area.top)
            target.BlendMask(int(gx), int(gy), g.coverage.data(), g.width, g.height, g.width, area,
                             color);
        pen += g.advance;
    });
    const LOGFONTA& lf = font->logFont;
    if (lf.lfUnderline) {
        // Centred on the underline position: baseline 22, position 2 and thickness 2 give top 23.
        const int top = Clamped(baseline + m.underlinePosition - m.underlineThickness / 2);
        DrawLine(target, area, x, pen, top, m.underlineThickness, color);
    }
    if (lf.lfStrikeOut) {
        const int top = Clamped(baseline - m.ascent / 3);
        DrawLine(target, area, x, pen, top, m.underlineThickness, color);
    }
    return win32::TRUE;
}

BOOL GetTextExtentPoint32W(HDC handle, const char16_t* text, int count, SIZE* size) {
    if (!size || count < 0 || (count > 0 && !text)) return win32::FALSE;
    auto dc = FindContext(handle);
    if (!dc) return win32::FALSE;
    std::shared_ptr<FontObject> font = CurrentFont(*dc);
    // Cleared before the face is tested, so a font without one reports an empty size instead of
    // leaving the caller's values. Empty text with a face has width 0 but the full cell height.
    size->cx = 0;
    size->cy = 0;
    if (!font->face) return win32::TRUE;
    std::lock_guard<std::mutex> faceLock(font->face->Mutex());
    size->cx = Clamped(Advance(*font->face, text, count));
    size->cy = font->face->Metrics().height;
    return win32::TRUE;
}

int DrawTextExW(HDC handle, const char16_t* text, int count, RECT* rect, UINT format,
                DRAWTEXTPARAMS*) {
    auto dc = FindContext(handle);
    if (!dc || !rect || (count != 0 && !text)) return 0;
    if (count < 0) {
        count = 0;
        while (text[count]) ++count;
    }
    std::shared_ptr<FontObject> font = CurrentFont(*dc);
    const int lineHeight = font->face ? font->face->Metrics().height : 0;
    // The lines: [start, end) ranges broken at CR LF, CR or LF.
    std::vector<std::pair<int, int>> lines;
    int start = 0;
    for (int i = 0; i < count; ++i) {
        // With DT_SINGLELINE no character breaks a line, and the whole text becomes one range.
        if ((format & DT_SINGLELINE) || (text[i] != u'\r' && text[i] != u'\n')) continue;
        lines.emplace_back(start, i);
        // Steps over the LF of a CR LF pair so that it breaks once: "ab\r\nc" gives [0, 2) and [4,
        // 5).
        if (text[i] == u'\r' && i + 1 < count && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    // The rest of the text is added even when empty, so "a\n" counts as two lines.
    lines.emplace_back(start, count);
    int64_t widest = 0;
    if (font->face) {
        // The lock ends with this block because TextOutW below takes the same non-recursive mutex.
        std::lock_guard<std::mutex> faceLock(font->face->Mutex());
        for (auto [a, b] : lines) widest = std::max(widest, Advance(*font->face, text + a, b - a));
    }
    // Empty text still has one empty range in the list, but its height is 0.
    const int64_t textHeight = count == 0 ? 0 : int64_t(lines.size()) * lineHeight;
    // Measuring moves only the right and bottom edges and draws nothing: three lines of height 16
    // put the bottom 48 below the top.
    if (format & DT_CALCRECT) {
        rect->right = Clamped(rect->left + widest);
        rect->bottom = Clamped(rect->top + textHeight);
        return Clamped(textHeight);
    }
    for (size_t i = 0; i < lines.size(); ++i)
        TextOutW(handle, rect->left, Clamped(rect->top + int64_t(i) * lineHeight),
                 text + lines[i].first, lines[i].second - lines[i].first);
    return Clamped(textHeight);
}

// ---- Fills and DIB sections --------------------------------------------------------------------------

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    std::lock_guard<std::recursive_mutex> lock(objects::ContextMutex());
    auto dc = FindContext(handle);
    auto b = FindAs<BrushObject>(reinterpret_cast<HGDIOBJ>(brush), GdiObject::Kind::Brush);
    if (!dc || !b) return 0;
    const RECT area = dc->DrawArea();
    const RECT r{std::max(rect->left, area.left), std::max(rect->top, area.top),
                 std::min(rect->right, area.right), std::min(rect->bottom, area.bottom)};
    dc->Target().Fill(r, b->color);
    return 1;
}

HBITMAP CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits, void*,
                         DWORD) {
    // Cleared before the checks, so each failure leaves the caller a null pointer.
    if (bits) *bits = nullptr;
    if (handle && !FindContext(handle)) return nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only uncompressed 32-bit pixels are made. INT32_MIN is refused because the negation below
    // would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 ||
        h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return nullptr;
    // A negative height marks rows stored top down: -480 means 480 rows with the top one first.
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The limit is 67,108,864 pixels, so 8192 × 8192 just passes. The product is taken in 64 bits,
    // as two large sides would overflow an int.
    if (int64_t(h.biWidth) * height > kMaxDibPixels) return nullptr;
    auto bitmap = std::make_shared<BitmapObject>(h.biWidth, height, h.biHeight < 0);
    // The pixels belong to the bitmap object, so the caller's pointer lasts only as long as the
    // bitmap does. It is read before the move below empties the local pointer.
    if (bits) *bits = bitmap->pixels.get();
    return reinterpret_cast<HBITMAP>(objects::Add(std::move(bitmap)));
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    int64_t p = int64_t(a) * int64_t(b);
    int64_t q = c;
    // Moving the sign to p leaves a positive divisor for the rounding; in 64 bits even the
    // smallest int can be negated.
    if (q < 0) {
        p = -p;
        q = -q;
    }
    // Half the divisor is added to the magnitude: 7 / 2 gives (7 + 1) / 2 = 4, and -7 / 2 gives
    // -4.
    const int64_t r = p >= 0 ? (p + q / 2) / q : -((-p + q / 2) / q);
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return int(r);
}

std::string FontFileFor(HFONT handle, char32_t c) {
    auto font = FindAs<FontObject>(reinterpret_cast<HGDIOBJ>(handle), GdiObject::Kind::Font);
    // An unknown handle, another kind of object or a font without a face gives an empty string.
    if (!font || !font->face) return std::string();
    std::lock_guard<std::mutex> faceLock(font->face->Mutex());
    return font->face->FileFor(c);
}

} // namespace gdi
