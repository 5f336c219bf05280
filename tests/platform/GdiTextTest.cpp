// The GDI text layer over FreeType: arithmetic, handles, DIB sections, blending into 32- and
// 16-bit pixels, measuring, clipping and surface contexts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <thread>

#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/FaceFinder.h"
#include "platform/gdi/Gdi.h"

using namespace gdi;

namespace {

// Tests that pin this file need it at exactly this path; where it cannot be loaded, the
// expectation in Pinned's constructor fails.
const std::string kLiberationSans =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Maps the face name "Test Sans" to the font file for one scope, so glyph shapes do not depend on
// how the machine's fonts are configured. Declare it before the first Font16() call. The
// constructor uses EXPECT because gtest's ASSERT macros return from the function, which a
// constructor does not allow.
struct Pinned {
    Pinned() { EXPECT_TRUE(PinFace("Test Sans", kLiberationSans)); }
    ~Pinned() { UnpinFaces(); }
};

// The negative height asks for a 16-pixel em rather than a 16-pixel cell, so tmHeight need not be
// 16. The caller deletes the font.
HFONT Font16(bool underline = false) {
    return CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, underline, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Test Sans");
}

HGDIOBJ Obj(void* h) { return reinterpret_cast<HGDIOBJ>(h); }

// A memory context drawing into a new w × h DIB section filled with the colour.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // This memory belongs to the bitmap and goes with it in the destructor; copy the pixels out if
    // they must outlive the Dib.
    uint32_t* bits = nullptr;
    int w, h;
    Dib(int width, int height, int fillBrush) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info;
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run top-down, so row 0 comes first in memory and At()
        // can index with y * w + x. Rows of 32-bit pixels need no padding, so the stride is
        // exactly w.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        // The bitmap must be selected before the fill, since FillRect draws into whatever the
        // context holds.
        SelectObject(dc, Obj(bitmap));
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(fillBrush)));
        // With an opaque background TextOutW would also paint the cell behind the glyphs, and the
        // tests could not tell uncovered pixels by their fill.
        SetBkMode(dc, TRANSPARENT);
    }
    ~Dib() {
        // The context goes first: a bitmap still selected into a context refuses deletion.
        DeleteDC(dc);
        DeleteObject(Obj(bitmap));
    }
    // Returns all 32 bits, including the top byte that is no colour channel, so callers mask
    // before comparing. Coordinates are not checked.
    uint32_t At(int x, int y) const { return bits[y * w + x]; }
};

} // namespace

TEST(GdiText, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // Each row is a * b / c. 11 * 96 / 72 is 14.67 and gives 15; 10 / -4 is -2.5 and gives -3; 21
    // / 2 is 10.5 and gives 11. A zero divisor or a result beyond int gives -1, which is also a
    // valid result, as for -1 / 2. INT_MAX * 2 / 2 must come back as INT_MAX, so the product needs
    // more than 32 bits.
    const std::vector<Case> cases = {
            {12, 96, 72, 16}, {10, 96, 72, 13},    {11, 96, 72, 15},         {1, 1, 2, 1},
            {-1, 1, 2, -1},   {3, 1, 2, 2},        {-3, 1, 2, -2},           {10, 1, -4, -3},
            {5, 1, 0, -1},    {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}, {-7, -3, 2, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(GdiText, HandlesAreCheckedBeforeUse) {
    Pinned pin;
    HFONT font = Font16();
    ASSERT_NE(font, nullptr);
    LOGFONTA lf;
    EXPECT_EQ(GetObjectA(Obj(font), sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(GetObjectA(Obj(font), 4, &lf), 0); // too small
    EXPECT_TRUE(DeleteObject(Obj(font)));
    // The second delete and the query after it must both notice that the handle is stale.
    EXPECT_FALSE(DeleteObject(Obj(font)));
    EXPECT_EQ(GetObjectA(Obj(font), sizeof lf, &lf), 0);

    HDC dc = GetDC(nullptr);
    EXPECT_EQ(SelectObject(dc, Obj(font)), nullptr); // deleted
    int bogus = 0;
    // The address of a local is a handle no call ever gave out; it must be refused, even with a
    // valid stock object beside it.
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&bogus), GetStockObject(WHITE_BRUSH)), nullptr);
    EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_FALSE(DeleteDC(dc)); // a window's context is released, not deleted
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    // After release, the context's queries answer 0 and measuring fails.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
    SIZE size;
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, &size));
}

TEST(GdiText, DibSectionsAreThirtyTwoBitAndBounded) {
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP ok = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(ok, nullptr);
    // Index 7 is the last of the 4 × 2 pixels: row 1, column 3.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[7], 0u); // zeroed

    // Selected into a context it cannot be deleted; a second context cannot take it.
    HDC dc = CreateCompatibleDC(nullptr);
    HDC other = CreateCompatibleDC(nullptr);
    // Keeps the context's original bitmap; selecting it back below is what frees the DIB section
    // for deletion.
    HGDIOBJ first = SelectObject(dc, Obj(ok));
    EXPECT_NE(first, nullptr);
    EXPECT_FALSE(DeleteObject(Obj(ok)));
    EXPECT_EQ(SelectObject(other, Obj(ok)), nullptr);
    SelectObject(dc, first);
    EXPECT_TRUE(DeleteObject(Obj(ok)));
    DeleteDC(dc);
    DeleteDC(other);

    // Spoils one field of an otherwise good header, so a refusal can only come from that field.
    // The output pointer starts non-null to show that a failed call clears it.
    auto refused = [&](auto change) {
        BITMAPINFO bad = info;
        change(bad.bmiHeader);
        void* b = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &b, nullptr, 0), nullptr);
        EXPECT_EQ(b, nullptr);
    };
    refused([](BITMAPINFOHEADER& h) { h.biBitCount = 24; });
    refused([](BITMAPINFOHEADER& h) { h.biWidth = 0; });
    refused([](BITMAPINFOHEADER& h) { h.biHeight = 0; });
    refused([](BITMAPINFOHEADER& h) { h.biCompression = 3; });
    // 2^20 × 2^20 pixels of 4 bytes come to 2^42 bytes, which a 32-bit size calculation would wrap
    // to 0.
    refused([](BITMAPINFOHEADER& h) {
        h.biWidth = 1 << 20;
        h.biHeight = -(1 << 20);
    });
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiText, MeasuringLinesAndEmptyText) {
    Pinned pin;
    HFONT font = Font16();
    HDC dc = GetDC(nullptr);
    SelectObject(dc, Obj(font));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // Starts at 9 so that the 0 below proves the call wrote the width.
    SIZE size{9, 9};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    RECT r{0, 0, 0, 0};
    EXPECT_EQ(DrawTextExW(dc, u"", 0, &r, DT_CALCRECT | DT_NOPREFIX, nullptr), 0);
    EXPECT_EQ(r.right, 0);

    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Cafe", 4, &size));
    const int cafe = size.cx;
    EXPECT_EQ(size.cy, tm.tmHeight);
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Tovina Cafe", 11, &size));
    const int both = size.cx;
    r = RECT{5, 7, 5, 7};
    // "\r\n" counts as one break and a lone "\r" as another, giving three lines. The return value
    // is the height alone, while the rectangle keeps its origin: right is 5 plus the widest line
    // and bottom is 7 plus three line heights.
    EXPECT_EQ(DrawTextExW(dc, u"Cafe\r\nTovina Cafe\rCafe", -1, &r, DT_CALCRECT | DT_NOPREFIX,
                          nullptr),
              3 * tm.tmHeight);
    EXPECT_EQ(r.right, 5 + both);
    EXPECT_EQ(r.bottom, 7 + 3 * tm.tmHeight);
    r = RECT{0, 0, 0, 0};
    DrawTextExW(dc, u"Cafe\nCafe", -1, &r, DT_CALCRECT | DT_SINGLELINE, nullptr);
    EXPECT_EQ(r.right, 2 * cafe); // control characters take no room
    // A surrogate pair is one character.
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"\U0001F600", 2, &size));
    SIZE one;
    // Lengths count UTF-16 units, so two characters are passed as 4.
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"\U0001F600\U0001F600", 4, &one));
    EXPECT_EQ(one.cx, 2 * size.cx);
    ReleaseDC(nullptr, dc);
    DeleteObject(Obj(font));
}

TEST(GdiText, TextBlendsTheColourByCoverageAndKeepsToTheClip) {
    Pinned pin;
    HFONT font = Font16();
    Dib white(80, 24, BLACK_BRUSH);
    SelectObject(white.dc, Obj(font));
    SetTextColor(white.dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOutW(white.dc, 2, 2, u"Hello", 5));
    // White over black: each channel is the coverage.
    int full = 0, partial = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            // Drops the top byte, which holds no colour.
            const uint32_t p = white.At(x, y) & 0xFFFFFF;
            EXPECT_TRUE((p & 0xFF) == (p >> 8 & 0xFF) && (p & 0xFF) == (p >> 16));
            full += p == 0xFFFFFF;
            partial += p != 0 && p != 0xFFFFFF;
        }
    // Solid pixels show that strokes reach full coverage, partial ones that edges are smoothed.
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 10);

    // The same text in colour: covered pixels take the colour exactly, others keep the
    // background exactly; a clip rectangle keeps the rest untouched.
    Dib coloured(80, 24, WHITE_BRUSH);
    // The same font, text and position as before, so the white picture serves as a coverage map
    // for this one.
    SelectObject(coloured.dc, Obj(font));
    SetTextColor(coloured.dc, RGB(10, 200, 30));
    EXPECT_EQ(IntersectClipRect(coloured.dc, 0, 0, 20, 24), SIMPLEREGION);
    TextOutW(coloured.dc, 2, 2, u"Hello", 5);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            const uint32_t c = white.At(x, y) & 0xFF, p = coloured.At(x, y) & 0xFFFFFF;
            // The clip's right edge is exclusive: column 19 may be drawn, column 20 may not.
            if (x >= 20 || c == 0) {
                EXPECT_EQ(p, 0xFFFFFFu) << x << "," << y;
            } else if (c == 255) {
                // RGB(10, 200, 30) is 0x0A, 0xC8, 0x1E; the pixel holds red in the high byte,
                // whereas a COLORREF holds it in the low one. Partly covered pixels are not
                // checked here.
                EXPECT_EQ(p, 0x0AC81Eu);
            }
        }
    DeleteObject(Obj(font));
}

TEST(GdiText, UnderlineIsARowBelowTheBaseline) {
    Pinned pin;
    HFONT plain = Font16(false), underlined = Font16(true);
    Dib a(60, 24, BLACK_BRUSH), b(60, 24, BLACK_BRUSH);
    SelectObject(a.dc, Obj(plain));
    SelectObject(b.dc, Obj(underlined));
    SetTextColor(a.dc, RGB(255, 255, 255));
    SetTextColor(b.dc, RGB(255, 255, 255));
    TextOutW(a.dc, 0, 0, u"ooo", 3);
    TextOutW(b.dc, 0, 0, u"ooo", 3);
    TEXTMETRICA tm;
    GetTextMetricsA(b.dc, &tm);
    int underlineRow = -1;
    // Searches from the first row below the baseline to the cell's bottom for one that is fully
    // white across the text's width.
    for (int y = tm.tmAscent; y < tm.tmHeight && underlineRow < 0; ++y) {
        bool solid = true;
        SIZE s;
        GetTextExtentPoint32W(b.dc, u"ooo", 3, &s);
        for (int x = 0; x < s.cx; ++x) solid = solid && (b.At(x, y) & 0xFF) == 255;
        if (solid) underlineRow = y;
    }
    EXPECT_GE(underlineRow, tm.tmAscent);
    // "ooo" has no descenders, so the same row must be empty without the underline.
    EXPECT_EQ(a.At(1, underlineRow) & 0xFF, 0u);
    DeleteObject(Obj(plain));
    DeleteObject(Obj(underlined));
}

TEST(GdiText, SixteenBitTargetsKeepUncoveredPixelsExactly) {
    Pinned pin;
    HFONT font = Font16();
    Dib coverage(60, 24, BLACK_BRUSH);
    SelectObject(coverage.dc, Obj(font));
    SetTextColor(coverage.dc, RGB(255, 255, 255));
    TextOutW(coverage.dc, 1, 1, u"Wave", 4);

    struct Layout {
        int bits;
        DWORD r, g, b;
        uint32_t fill, white;
    };
    // The fill has bits outside the colour masks in the last two layouts, and they must survive
    // drawing: white in 5-5-5 is 0x7FFF, and with the top bit of 0x8421 kept it reads 0xFFFF.
    for (const Layout& l : {Layout{16, 0xF800, 0x07E0, 0x001F, 0x1234, 0xFFFF},
                            Layout{16, 0x7C00, 0x03E0, 0x001F, 0x8421, 0xFFFF}, // top bit kept
                            Layout{32, 0xFF0000, 0xFF00, 0xFF, 0x7F123456, 0x7FFFFFFF}}) {
        // Eight spare bytes per row: 128 for 16-bit pixels, 248 for 32-bit ones. They stay zero
        // unless drawing runs past the row.
        const int pitch = 60 * l.bits / 8 + 8;
        std::vector<uint8_t> pixels(size_t(pitch) * 24);
        // Copies only the pixel's own bytes into a zeroed value, so 16-bit and 32-bit pixels
        // compare alike on a little-endian machine.
        auto at = [&](int x, int y) {
            uint32_t v = 0;
            std::memcpy(&v, &pixels[size_t(y) * pitch + size_t(x) * (l.bits / 8)], l.bits / 8);
            return v;
        };
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x)
                std::memcpy(&pixels[size_t(y) * pitch + size_t(x) * (l.bits / 8)], &l.fill,
                            l.bits / 8);
        HDC dc = CreateSurfaceDC(pixels.data(), pitch, 60, 24, l.bits, l.r, l.g, l.b);
        ASSERT_NE(dc, nullptr);
        SelectObject(dc, Obj(font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutW(dc, 1, 1, u"Wave", 4);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x) {
                const uint32_t c = coverage.At(x, y) & 0xFF;
                if (c == 0) {
                    EXPECT_EQ(at(x, y), l.fill) << l.r << " " << x << "," << y;
                }
                if (c == 255) {
                    EXPECT_EQ(at(x, y), l.white) << l.r << " " << x << "," << y;
                }
            }
        // Row padding is never touched.
        for (int y = 0; y < 24; ++y) EXPECT_EQ(pixels[size_t(y) * pitch + pitch - 1], 0);
        DeleteDC(dc);
    }
    EXPECT_EQ(CreateSurfaceDC(nullptr, 128, 60, 24, 16, 0xF800, 0x7E0, 0x1F), nullptr);
    uint8_t small[16];
    // 60 pixels of 2 bytes need 120 bytes a row, so a pitch of 4 is refused.
    EXPECT_EQ(CreateSurfaceDC(small, 4, 60, 1, 16, 0xF800, 0x7E0, 0x1F), nullptr);
    // Here the pitch is ample (4 × 3 = 12 bytes), so it is the 24-bit depth that is refused.
    EXPECT_EQ(CreateSurfaceDC(small, 16, 4, 1, 24, 0xFF0000, 0xFF00, 0xFF), nullptr);
    DeleteObject(Obj(font));
}

TEST(GdiText, SurfacesHandOutOneContextAndCountAsLockedMeanwhile) {
    void* out = nullptr;
    ASSERT_EQ(ddraw::DirectDrawCreateEx(nullptr, &out, ddraw::IID_IDirectDraw7, nullptr),
              ddraw::DD_OK);
    auto* dd = static_cast<ddraw::DirectDraw*>(out);
    // The caller owns the returned surface and must release it.
    auto make = [&](const ddraw::DDPIXELFORMAT& f) {
        ddraw::DDSURFACEDESC2 d;
        d.dwFlags =
                ddraw::DDSD_CAPS | ddraw::DDSD_WIDTH | ddraw::DDSD_HEIGHT | ddraw::DDSD_PIXELFORMAT;
        d.dwWidth = 16;
        d.dwHeight = 8;
        d.ddpfPixelFormat = f;
        d.ddsCaps.dwCaps = ddraw::DDSCAPS_SYSTEMMEMORY;
        ddraw::IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), ddraw::DD_OK);
        return s;
    };
    ddraw::IDirectDrawSurface7* s = make(ddraw::PixelFormatRGB565());
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), ddraw::DD_OK);
    ASSERT_NE(dc, nullptr);
    HDC second = nullptr;
    EXPECT_EQ(s->GetDC(&second), ddraw::DDERR_DCALREADYCREATED);
    ddraw::DDSURFACEDESC2 desc;
    // DDLOCK_WAIT does not wait for the context to come back; the call fails at once.
    EXPECT_EQ(s->Lock(nullptr, &desc, ddraw::DDLOCK_WAIT, nullptr), ddraw::DDERR_SURFACEBUSY);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    // A foreign handle is refused and leaves the real context out, so the next release still
    // succeeds.
    EXPECT_EQ(s->ReleaseDC(reinterpret_cast<HDC>(&desc)), ddraw::DDERR_NODC);
    EXPECT_EQ(s->ReleaseDC(dc), ddraw::DD_OK);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0); // the context is gone
    ASSERT_EQ(s->Lock(nullptr, &desc, ddraw::DDLOCK_WAIT, nullptr), ddraw::DD_OK);
    // The exclusion works both ways: a locked surface gives out no context.
    EXPECT_EQ(s->GetDC(&second), ddraw::DDERR_SURFACEBUSY);
    s->Unlock(nullptr);
    // A surface deleted while its context is out takes the context with it.
    ASSERT_EQ(s->GetDC(&dc), ddraw::DD_OK);
    s->Release();
    EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1));

    ddraw::IDirectDrawSurface7* palette = make(ddraw::PixelFormatP8());
    // Palette surfaces give out no context.
    EXPECT_EQ(palette->GetDC(&dc), ddraw::DDERR_CANTCREATEDC);
    palette->Release();
    dd->Release();
}

TEST(GdiText, ContextsAndFontsWorkFromSeveralThreads) {
    Pinned pin;
    HFONT font = Font16();
    // Each thread draws into contexts and bitmaps of its own; only the font is shared, and unlike
    // a bitmap it may be selected into several contexts at once.
    auto render = [&](std::vector<uint32_t>& out) {
        for (int i = 0; i < 20; ++i) {
            Dib dib(90, 20, BLACK_BRUSH);
            SelectObject(dib.dc, Obj(font));
            SetTextColor(dib.dc, RGB(255, 255, 255));
            TextOutW(dib.dc, 0, 0, u"Tovina \u0416\u10D0 Cafe", 14);
            // Copies the pixels before the Dib at the end of this pass frees them.
            out.assign(dib.bits, dib.bits + 90 * 20);
        }
    };
    // Sized before the threads start, so the references they hold stay valid.
    std::vector<std::vector<uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) threads.emplace_back(render, std::ref(r));
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
    DeleteObject(Obj(font));
}

TEST(GdiText, FaceNamesResolveThroughTheFontConfiguration) {
    // Nothing is pinned here, so lookup goes to the machine's fonts. Which file answers differs
    // between machines, so only a non-empty path is required.
    for (const char* face : {"Arial", "Arial Unicode MS", "Tahoma", "Courier New", "System"}) {
        const FaceFile f = FindFace(face, false, false);
        EXPECT_FALSE(f.path.empty()) << face;
    }
    EXPECT_TRUE(FindFace("Arial", true, false).bold);
    EXPECT_FALSE(PinFace("Broken", "/nonexistent/font.ttf"));
}
