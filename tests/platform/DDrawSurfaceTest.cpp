// Software DirectDraw surfaces: formats and locks, blits (copy, stretch, source key, clipping),
// the flip chain and the primary presenting through the headless host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Gdi.h"
#include "platform/host/HeadlessHost.h"

using namespace ddraw;

namespace {

// SurfacePtr owns one reference, not the object itself, so giving it up calls Release and other
// holders of the surface are unaffected. unique_ptr skips its deleter on null, so the null check
// only matters for a direct call.
struct Released {
    void operator()(DirectDrawSurface* s) const {
        if (s) s->Release();
    }
};
using SurfacePtr = std::unique_ptr<DirectDrawSurface, Released>;

// Each test gets its own DirectDraw object on a freshly reset headless host. The host and the
// clipper's window area provider are static state shared by all the tests, so both are put back
// before and after each one. Surfaces held by a test body's SurfacePtr locals are released before
// TearDown gives up dd_.
class DDrawSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd_), IID_IDirectDraw7,
                                     nullptr),
                  DD_OK);
        // WindowedPrimary installs a provider that outlives the test using it. A test that sets
        // none must not see an earlier test's window.
        DirectDrawClipper::SetWindowAreaProvider(nullptr);
    }
    void TearDown() override {
        dd_->Release();
        DirectDrawClipper::SetWindowAreaProvider(nullptr);
        host::Headless()->Reset();
    }

    // Describes a surface by caps, size and format, and wraps the reference that CreateSurface
    // hands over. A function that returns a value cannot use ASSERT, so a failed creation is
    // recorded and the test goes on; s starts null, so the caller then holds an empty pointer
    // unless the call wrote to it.
    SurfacePtr Make(int w, int h, const DDPIXELFORMAT& format,
                    DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) {
        DDSURFACEDESC2 desc;
        // dwFlags names the fields that count. A field filled in below without its flag here would
        // not be part of the request.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = w;
        desc.dwHeight = h;
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = caps;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), DD_OK);
        return SurfacePtr(s);
    }

    // Fills every pixel with value(x, y) through a lock.
    template <typename F>
    static void Fill(DirectDrawSurface* s, F value) {
        DDSURFACEDESC2 d;
        // ASSERT returns from Fill alone. The calling test carries on after a failed lock, with
        // the failure recorded.
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        int bytes = d.ddpfPixelFormat.dwRGBBitCount / 8;
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                uint32_t v = value(int(x), int(y));
                // Rows are lPitch bytes apart, which can be more than the width in bytes, so the
                // row offset must use the pitch. The copy takes the first bytes of v, which on a
                // little-endian machine are its low ones: a 16-bit surface gets the low 16 bits of
                // the value and a 32-bit one gets all of it.
                std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, &v,
                            bytes);
            }
        }
        ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    }

    // Reads one raw pixel, including any unused or alpha byte, so a comparison covers every stored
    // bit. The lock is read-only because on a primary a writing lock is presented when it is
    // unlocked, which would change the frame counts the tests compare. The coordinates are not
    // checked and must lie inside the surface.
    static uint32_t At(DirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC2 d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        int bytes = d.ddpfPixelFormat.dwRGBBitCount / 8;
        // Starting from zero keeps the upper half clear when only two bytes are copied in, so
        // 16-bit pixels compare directly with constants such as 0xF800.
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes);
        s->Unlock(nullptr);
        return v;
    }

    // A windowed primary on a `desktop`-sized screen whose window shows `client`.
    SurfacePtr WindowedPrimary(int desktopWidth, int desktopHeight, const RECT& client,
                               int bitsPerPixel = 32) {
        host::DesktopMode mode;
        mode.width = desktopWidth;
        mode.height = desktopHeight;
        mode.bitsPerPixel = bitsPerPixel;
        // The desktop has to be set before the primary is created, because the primary's
        // description below gives no size or format and takes both from the desktop.
        host::Headless()->SetDesktop(mode, false);
        // Only the address is used, as a window handle no other object shares. It is static so
        // that the address stays valid in the provider after this function returns.
        static int window;
        auto* hwnd = reinterpret_cast<HWND>(&window);
        // The captures are by value because the provider is called later, during blits, when the
        // parameters are gone. Returning false for another handle means that only the window given
        // to the clipper has a client area.
        DirectDrawClipper::SetWindowAreaProvider([hwnd, client](HWND w, RECT& r) {
            if (w != hwnd) return false;
            r = client;
            return true;
        });
        EXPECT_EQ(dd_->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 pd;
        pd.dwFlags = DDSD_CAPS;
        pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        DirectDrawSurface* primary = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&pd, &primary, nullptr), DD_OK);
        DirectDrawClipper* clipper = nullptr;
        EXPECT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
        // The expectations above do not stop the function, so either pointer may still be null
        // here. The window goes to the clipper first and the clipper to the primary second, which
        // ties blits on the primary to the client area.
        if (primary && clipper) {
            clipper->SetHWnd(0, hwnd);
            primary->SetClipper(clipper);
        }
        // The primary holds its own reference to an attached clipper, so giving up the one from
        // CreateClipper leaves the clipper working for as long as it is attached.
        if (clipper) clipper->Release();
        return SurfacePtr(primary);
    }

    DirectDraw* dd_ = nullptr;
};

// Runs the same checks on two 16-bit and two 32-bit layouts. XRGB and ARGB share their colour
// masks, so their rows differ only in the format asked for.
TEST_F(DDrawSurfaceTest, LockGivesLayoutAndAPaddedPitchForEveryFormat) {
    struct Case {
        DDPIXELFORMAT format;
        DWORD bits, r, g, b;
    } cases[] = {
            {PixelFormatRGB565(), 16, 0xF800, 0x07E0, 0x001F},
            {PixelFormatRGB555(), 16, 0x7C00, 0x03E0, 0x001F},
            {PixelFormatXRGB8888(), 32, 0xFF0000, 0xFF00, 0xFF},
            {PixelFormatARGB8888(), 32, 0xFF0000, 0xFF00, 0xFF},
    };
    for (const Case& c : cases) {
        SurfacePtr s = Make(13, 7, c.format);
        DDSURFACEDESC2 d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(d.dwWidth, 13u);
        EXPECT_EQ(d.dwHeight, 7u);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.r);
        EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.g);
        EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.b);
        // The comparison is strict: 13 pixels take 26 bytes at 16 bits and 52 at 32, and the pitch
        // must be larger. Code that steps from row to row by width instead of pitch therefore goes
        // wrong visibly on these surfaces.
        EXPECT_GT(d.lPitch, int(13 * c.bits / 8));
        EXPECT_NE(d.lpSurface, nullptr);
        // A second lock and the operations that need the pixels are refused while locked.
        DDSURFACEDESC2 again;
        EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        SurfacePtr other = Make(13, 7, c.format);
        // Here the locked surface is the source and the destination is free, so a lock on the
        // source alone is enough to refuse the blit.
        EXPECT_EQ(other->Blt(nullptr, s.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        // The refused second lock did not count: a single Unlock frees the surface and the next
        // one finds nothing locked.
        EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    }
}

// Each description has one thing wrong with it and must give its own code. The same s goes through
// all three calls, so the null check at the end covers every refusal.
TEST_F(DDrawSurfaceTest, CreationRefusesBadDescriptions) {
    DirectDrawSurface* s = nullptr;
    DDSURFACEDESC2 noSize;
    // An offscreen surface has nothing to take its size from, unlike a primary, so leaving out the
    // width and height is an error.
    noSize.dwFlags = DDSD_CAPS;
    noSize.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    EXPECT_EQ(dd_->CreateSurface(&noSize, &s, nullptr), DDERR_INVALIDPARAMS);
    DDSURFACEDESC2 badFormat;
    badFormat.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    badFormat.dwWidth = badFormat.dwHeight = 4;
    badFormat.ddpfPixelFormat.dwFlags = DDPF_RGB;
    // The format is flagged as RGB but 12 bits a pixel is not a layout the surfaces support, so
    // the error names the format and not the parameters in general.
    badFormat.ddpfPixelFormat.dwRGBBitCount = 12;
    badFormat.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    EXPECT_EQ(dd_->CreateSurface(&badFormat, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
    DDSURFACEDESC2 flipWindowed;
    flipWindowed.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    flipWindowed.dwBackBufferCount = 1;
    flipWindowed.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    // The description is complete, but a flip chain needs exclusive mode and this test has set no
    // cooperative level.
    EXPECT_EQ(dd_->CreateSurface(&flipWindowed, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DDrawSurfaceTest, SurfaceWithoutFormatTakesTheDesktopsLayout) {
    host::DesktopMode mode;
    mode.bitsPerPixel = 16;
    // Done before CreateSurface, whose description leaves out DDSD_PIXELFORMAT and so falls back
    // on the desktop's depth at that moment.
    host::Headless()->SetDesktop(mode, false);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    DirectDrawSurface* s = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&desc, &s, nullptr), DD_OK);
    EXPECT_EQ(s->Format().dwRGBBitCount, 16u);
    // Six green bits tell RGB565 from RGB555, whose green mask is 0x03E0; the bit count alone
    // would accept both.
    EXPECT_EQ(s->Format().dwGBitMask, 0x07E0u);
    s->Release();
}

TEST_F(DDrawSurfaceTest, BltCopiesStretchesAndHonoursTheSourceKey) {
    for (DDPIXELFORMAT format : {PixelFormatRGB565(), PixelFormatXRGB8888()}) {
        SurfacePtr src = Make(4, 2, format);
        // Each source pixel gets its own value, 1 to 4 in row 0 and 11 to 14 in row 1, so a result
        // shows which pixel it came from. None of them equals the 0x77 background.
        Fill(src.get(), [](int x, int y) { return uint32_t(1 + x + 10 * y); });
        SurfacePtr dst = Make(8, 4, format);
        Fill(dst.get(), [](int, int) { return 0x77u; });

        // Copy of a part.
        RECT from{1, 0, 3, 2};
        RECT to{5, 2, 7, 4};
        // Both rectangles are 2 × 2, so this is a plain copy. Destination (5, 2) takes source (1,
        // 0), which is 2, and (6, 3) takes source (2, 1), which is 1 + 2 + 10 = 13. Column 4 lies
        // just left of the rectangle and keeps the background.
        ASSERT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(At(dst.get(), 5, 2), 2u);
        EXPECT_EQ(At(dst.get(), 6, 3), 13u);
        EXPECT_EQ(At(dst.get(), 4, 2), 0x77u);

        // Stretch 4 → 8 columns, 2 → 4 rows: column i takes source column i * 4 / 8.
        ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        std::vector<uint32_t> row;
        // Destination row 3 takes source row 3 * 2 / 4 = 1, hence values from 11 up, and each
        // source column appears twice.
        for (int x = 0; x < 8; ++x) row.push_back(At(dst.get(), x, 3));
        EXPECT_EQ(row, (std::vector<uint32_t>{11, 11, 12, 12, 13, 13, 14, 14}));

        // Source key: key 12 (compared under the colour masks) leaves those pixels alone.
        Fill(dst.get(), [](int, int) { return 0x77u; });
        // A colour key is a range from low to high; equal ends make it the single colour 12.
        DDCOLORKEY key{12, 12};
        // The key is stored on the source surface and takes effect only in a blit that passes
        // DDBLT_KEYSRC.
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        RECT left{0, 0, 4, 2};
        // The rectangle has the source's own size, so no stretching mixes with the key test. Only
        // source (1, 1) holds 12, and the 0x77 below it shows through.
        ASSERT_EQ(dst->Blt(&left, src.get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
        EXPECT_EQ(At(dst.get(), 0, 1), 11u);
        EXPECT_EQ(At(dst.get(), 1, 1), 0x77u);
        EXPECT_EQ(At(dst.get(), 2, 1), 13u);
    }
}

TEST_F(DDrawSurfaceTest, StretchesTakeTheNearestColumnAndRowInEveryLayout) {
    // Destination pixel (x, y) takes source column left + (x - dstLeft) * srcW / dstW (rows alike),
    // in 16 bits as in 32, growing (a picture onto a wider screen) or shrinking.
    struct Case {
        // Source rectangle inside the 5 × 4 surface. As with every RECT, right and bottom are
        // exclusive.
        RECT from;
        // Destination rectangle inside the 10 × 9 surface; the area around it is checked too and
        // must keep its background.
        RECT to;
    };
    const Case cases[] = {{{0, 0, 5, 4}, {1, 0, 7, 5}}, // 5 × 4 → 6 × 5, as 800 × 600 → 960 × 720
                          {{1, 1, 5, 4}, {0, 2, 9, 9}},   // a part, more than doubled
                          {{0, 0, 5, 4}, {2, 1, 5, 3}},   // shrunk
                          {{0, 0, 5, 4}, {0, 0, 10, 4}}}; // columns only
    for (DDPIXELFORMAT format : {PixelFormatRGB565(), PixelFormatXRGB8888()}) {
        SurfacePtr src = Make(5, 4, format);
        Fill(src.get(), [](int x, int y) { return uint32_t(1 + x + 10 * y); });
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << format.dwRGBBitCount << " bits, to " << c.to.left << "," << c.to.top
                         << " " << c.to.right << "," << c.to.bottom);
            // A new destination for each case, so pixels written by the case before cannot pass
            // for an untouched background.
            SurfacePtr dst = Make(10, 9, format);
            Fill(dst.get(), [](int, int) { return 0x77u; });
            // The cases are const and Blt takes pointers to plain RECTs, so it is given copies.
            RECT from = c.from, to = c.to;
            ASSERT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
            const int srcW = from.right - from.left, srcH = from.bottom - from.top;
            const int dstW = to.right - to.left, dstH = to.bottom - to.top;
            for (int y = 0; y < 9; ++y) {
                for (int x = 0; x < 10; ++x) {
                    uint32_t want = 0x77u;
                    if (x >= to.left && x < to.right && y >= to.top && y < to.bottom) {
                        // The product is taken before the division, so the truncation picks the
                        // source pixel at or before the exact position. In the second case, srcW 4
                        // over dstW 9 and srcH 3 over dstH 7, pixel (8, 8) takes column 1 + 8 * 4
                        // / 9 = 4 and row 1 + 6 * 3 / 7 = 3, which holds 1 + 4 + 30 = 35.
                        want = 1 + from.left + (x - to.left) * srcW / dstW +
                               10 * (from.top + (y - to.top) * srcH / dstH);
                    }
                    // A fatal assertion ends the test at the first wrong pixel. One wrong scaling
                    // step would otherwise report up to 90 pixels for a case.
                    ASSERT_EQ(At(dst.get(), x, y), want) << "at " << x << "," << y;
                }
            }
        }
    }
}

// The first pixel is 0xFF00FF00 and the key 0x0000FF00: they differ in the alpha byte and match
// under the colour masks, so the pixel must be left out.
TEST_F(DDrawSurfaceTest, KeyIgnoresTheAlphaByte) {
    SurfacePtr src = Make(2, 1, PixelFormatARGB8888());
    Fill(src.get(), [](int x, int) { return x == 0 ? 0xFF00FF00u : 0x12345678u; });
    DDCOLORKEY key{0x0000FF00, 0x0000FF00};
    src->SetColorKey(DDCKEY_SRCBLT, &key);
    SurfacePtr dst = Make(2, 1, PixelFormatXRGB8888());
    Fill(dst.get(), [](int, int) { return 0xABCDEFu; });
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(At(dst.get(), 0, 0), 0xABCDEFu);
    // The blit from ARGB to XRGB copies the whole 32 bits, so the source's 0x12 arrives in the
    // byte the destination does not use.
    EXPECT_EQ(At(dst.get(), 1, 0), 0x12345678u);
}

// Walks through the refusals one at a time, mostly blitting a onto itself so that formats and
// sizes match and only the point under test can fail.
TEST_F(DDrawSurfaceTest, BltRefusesWhatItCannotDo) {
    SurfacePtr a = Make(4, 4, PixelFormatRGB565());
    SurfacePtr b = Make(4, 4, PixelFormatXRGB8888());
    RECT outside{2, 2, 6, 6};
    RECT inverted{3, 0, 1, 2};
    // Blt does not convert between pixel layouts; a 32-bit source onto a 16-bit surface is
    // refused.
    EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
    // The rectangle reaches 6 on a surface 4 wide and 4 high. On a surface without a clipper it is
    // refused, not trimmed, and the next line asks the same of the source side.
    EXPECT_EQ(a->Blt(&outside, a.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(a->Blt(nullptr, a.get(), &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(a->Blt(&inverted, a.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    // No key was ever set on a, so there is nothing for DDBLT_KEYSRC to compare with.
    EXPECT_EQ(a->Blt(nullptr, a.get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr),
              DDERR_NOCOLORKEY);
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // A lost surface refuses blits until it is restored. The Restore has to come before the
    // injected failure below, or that result could not be told from a real loss.
    a->MarkLost();
    EXPECT_EQ(a->Blt(nullptr, a.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    a->Restore();
    // The count of 1 makes only the next Blt fail. The one after it succeeds without another
    // Restore, so the injected code does not leave the surface itself lost.
    host::Headless()->FailOperation("Blt", 1);
    EXPECT_EQ(a->Blt(nullptr, a.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(a->Blt(nullptr, a.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(DDrawSurfaceTest, OverlappingBltWithinOneSurfaceReadsTheOriginal) {
    SurfacePtr s = Make(5, 1, PixelFormatXRGB8888());
    Fill(s.get(), [](int x, int) { return uint32_t(x + 1); });
    RECT from{0, 0, 4, 1};
    RECT to{1, 0, 5, 1};
    // The rectangles overlap by three pixels, with the destination one step to the right. A copy
    // from left to right that reads what it has just written would spread the first pixel and give
    // 1, 1, 1, 1, 1.
    ASSERT_EQ(s->Blt(&to, s.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
    std::vector<uint32_t> row;
    for (int x = 0; x < 5; ++x) row.push_back(At(s.get(), x, 0));
    EXPECT_EQ(row, (std::vector<uint32_t>{1, 1, 2, 3, 4}));
}

TEST_F(DDrawSurfaceTest, WindowedPrimaryIsClippedToTheWindowAndShowsIt) {
    // A 16 × 8 client area at (10, 5) of a 16-bit desktop.
    SurfacePtr primary = WindowedPrimary(64, 48, RECT{10, 5, 26, 13}, 16);
    ASSERT_TRUE(primary);
    // The primary covers the whole desktop, not the client area, so blits to it use desktop
    // coordinates.
    EXPECT_EQ(primary->Width(), 64);

    SurfacePtr frame = Make(16, 8, PixelFormatRGB565());
    Fill(frame.get(), [](int x, int) { return x < 8 ? 0xFFFFu : 0xF800u; });
    // Placed half outside the window on purpose: only the client area is written.
    RECT dst{14, 5, 30, 13};
    uint64_t before = host::Headless()->FrameCount();
    // The destination spans columns 14 to 29 and the window ends before column 26, so frame
    // columns 12 to 15 are dropped. The blit is presented at once and counts as one frame.
    ASSERT_EQ(primary->Blt(&dst, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(host::Headless()->FrameCount(), before + 1);
    // Desktop column 25 takes frame column 25 - 14 = 11, which is in the red half. Column 26 is
    // cut off by the window, and column 13 is inside the window but left of the blit.
    EXPECT_EQ(At(primary.get(), 25, 5), 0xF800u);
    EXPECT_EQ(At(primary.get(), 26, 5), 0u);
    EXPECT_EQ(At(primary.get(), 13, 5), 0u);
    EXPECT_EQ(host::Headless()->FrameCount(), before + 1); // read-only locks show nothing
    host::Frame shown = host::Headless()->LastFrame();
    ASSERT_EQ(shown.width, 16);
    ASSERT_EQ(shown.height, 8);
    // The shown frame holds only the client area, so its column 3 is desktop column 13.
    EXPECT_EQ(shown.At(3, 0), 0u);        // left of the blit
    EXPECT_EQ(shown.At(4, 0), 0xFFFFFFu); // 16-bit white widened to 8 bits a channel
    // Frame column 11 again, on the last row: a full five-bit red becomes 0xFF.
    EXPECT_EQ(shown.At(15, 7), 0xFF0000u);
}

// A 32-bit frame copied onto the window's whole client area is copied and shown in one pass;
// other copies take the copy and then the host's pass. Either way the primary keeps every bit of
// the frame (the unused top byte too), the rest of the primary is untouched, and the host shows
// the client area without the top byte, once per copy.
TEST_F(DDrawSurfaceTest, WindowedPrimaryKeepsAndShowsA32BitFrameAlike) {
    const RECT client{10, 5, 23, 12}; // 13 × 7: rows end in a part vector
    struct Case {
        const char* name;
        RECT dst, src; // src in a 20 × 9 frame
    } const cases[] = {
            {"whole client area", client, RECT{0, 0, 13, 7}},
            {"whole client area from inside the frame", client, RECT{6, 2, 19, 9}},
            {"part of the client area", RECT{11, 6, 20, 10}, RECT{1, 1, 10, 5}},
            {"over the client area's edge", RECT{15, 5, 28, 12}, RECT{0, 0, 13, 7}},
    };
    auto frameValue = [](int x, int y) {
        // Odd columns carry 0x5A in the unused top byte and even ones carry zero, so losing or
        // clearing that byte shows. The colour part stays below it: its largest value, at (19, 8),
        // is 0x4B91C7, and the sum never carries into the top byte.
        return 0x5A000000u * uint32_t(x & 1) + uint32_t(x * 0x10305 + y * 0x70B0D);
    };
    for (const Case& c : cases) {
        // Each case starts on a new primary, which is what lets expected() ask for zero wherever
        // the blit did not write.
        SurfacePtr primary = WindowedPrimary(40, 20, client);
        ASSERT_TRUE(primary) << c.name;
        SurfacePtr frame = Make(20, 9, PixelFormatXRGB8888());
        Fill(frame.get(), frameValue);
        RECT dst = c.dst, src = c.src;
        const uint64_t before = host::Headless()->FrameCount();
        ASSERT_EQ(primary->Blt(&dst, frame.get(), &src, DDBLT_WAIT, nullptr), DD_OK) << c.name;
        EXPECT_EQ(host::Headless()->FrameCount(), before + 1) << c.name;
        // Gives the value a primary pixel must hold: the matching frame pixel where destination
        // and client area overlap, zero elsewhere. For the case over the edge, (22, 5) takes frame
        // (22 - 15, 0) = (7, 0), while columns 23 to 27 are clipped away.
        auto expected = [&](int x, int y) -> uint32_t {
            const bool inDst = x >= dst.left && x < dst.right && y >= dst.top && y < dst.bottom;
            const bool inClient =
                    x >= client.left && x < client.right && y >= client.top && y < client.bottom;
            return inDst && inClient ? frameValue(src.left + x - dst.left, src.top + y - dst.top)
                                     : 0u;
        };
        const host::Frame shown = host::Headless()->LastFrame();
        ASSERT_EQ(shown.width, 13) << c.name;
        ASSERT_EQ(shown.height, 7) << c.name;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(At(primary.get(), x, y), expected(x, y))
                        << c.name << " at " << x << "," << y;
                if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) {
                    // The primary was compared with all 32 bits above; the host's picture has no
                    // top byte, so it is masked off here.
                    ASSERT_EQ(shown.At(x - client.left, y - client.top), expected(x, y) & 0xFFFFFFu)
                            << c.name << " shown at " << x << "," << y;
                }
            }
    }
}

// A frame copied onto the whole client area stays shown as it was presented while the primary is
// written in any other way, until that write is presented; and after the primary is gone.
TEST_F(DDrawSurfaceTest, AFramePresentedOntoThePrimaryStaysShownAsPresentedUntilTheNextOne) {
    const RECT client{3, 2, 11, 6};                                // 8 × 4
    // The top byte 0x80 is part of what the primary stores but not of what is shown, so shows()
    // masks it off before comparing.
    const uint32_t presented = 0x80123456u, written = 0x00FFFFFFu; // white, as a stock brush
    enum class Write { Lock, DeviceContext, Released };
    for (Write how : {Write::Lock, Write::DeviceContext, Write::Released}) {
        SurfacePtr primary = WindowedPrimary(16, 8, client);
        ASSERT_TRUE(primary);
        SurfacePtr frame = Make(8, 4, PixelFormatXRGB8888());
        Fill(frame.get(), [&](int, int) { return presented; });
        RECT dst = client;
        ASSERT_EQ(primary->Blt(&dst, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        const uint64_t count = host::Headless()->FrameCount();
        // True when the last frame has the client area's size and every pixel has the given
        // colour. It returns a bool, so each expectation can add the name of the way being tested.
        auto shows = [](uint32_t colour) {
            const host::Frame f = host::Headless()->LastFrame();
            if (f.width != 8 || f.height != 4) return false;
            for (uint32_t p : f.pixels)
                if (p != (colour & 0xFFFFFFu)) return false;
            return true;
        };
        const char* name = how == Write::Lock            ? "lock"
                           : how == Write::DeviceContext ? "device context"
                                                         : "released";
        if (how == Write::Released) {
            primary.reset(); // the rows the frame was copied onto are freed
            EXPECT_TRUE(shows(presented)) << name;
            // With the primary gone there is nothing left to write or present, so the remaining
            // checks apply only to the other two ways.
            continue;
        }
        // The primary's client rows are written, and looked at before the write is presented.
        HDC dc = nullptr;
        if (how == Write::Lock) {
            DDSURFACEDESC2 d;
            // A lock without DDLOCK_READONLY. The pixels change in the primary's memory straight
            // away, but the host must go on showing the earlier frame until the unlock.
            ASSERT_EQ(primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
            for (int y = client.top; y < client.bottom; ++y)
                for (int x = client.left; x < client.right; ++x)
                    std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, &written,
                                4);
        } else {
            ASSERT_EQ(primary->GetDC(&dc), DD_OK);
            // The rectangle is in the primary's own coordinates, as for the lock, so both ways
            // write the same 8 × 4 area. FillRect returns nonzero on success.
            ASSERT_EQ(gdi::FillRect(
                              dc, &client,
                              reinterpret_cast<gdi::HBRUSH>(gdi::GetStockObject(gdi::WHITE_BRUSH))),
                      1);
        }
        EXPECT_TRUE(shows(presented)) << name << ": the write is not presented yet";
        EXPECT_EQ(host::Headless()->FrameCount(), count) << name;
        if (how == Write::Lock) {
            // Ending a writing lock presents the primary, and so does ReleaseDC in the other
            // branch. Each adds exactly one frame, which the count below checks.
            ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
        } else {
            ASSERT_EQ(primary->ReleaseDC(dc), DD_OK);
        }
        EXPECT_EQ(host::Headless()->FrameCount(), count + 1) << name;
        EXPECT_TRUE(shows(written)) << name;
    }
}

TEST_F(DDrawSurfaceTest, FlipChainShowsTheBackBuffer) {
    static int window;
    auto* hwnd = reinterpret_cast<HWND>(&window);
    // Changing the display mode needs exclusive mode, so the same call is refused before
    // SetCooperativeLevel and accepted after it.
    EXPECT_EQ(dd_->SetDisplayMode(32, 16, 32), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd_->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(32, 16, 32), DD_OK);
    DDSURFACEDESC2 pd;
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.dwBackBufferCount = 1;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DirectDrawSurface* primaryRaw = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&pd, &primaryRaw, nullptr), DD_OK);
    SurfacePtr primary(primaryRaw);
    EXPECT_EQ(primary->Width(), 32);
    DDSCAPS2 caps;
    // GetAttachedSurface picks the attached surface by these caps.
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    DirectDrawSurface* backRaw = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &backRaw), DD_OK);
    // GetAttachedSurface returns a counted reference, so the back buffer needs its own owner.
    // Declared after primary, it is released first.
    SurfacePtr back(backRaw);
    Fill(back.get(), [](int x, int) { return x == 0 ? 0x123456u : 0u; });
    // Flip exchanges what the two surfaces hold while the pointers stay the same: the primary now
    // reads the filled column, and back reads the primary's former zeros.
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(At(primary.get(), 0, 0), 0x123456u);
    EXPECT_EQ(At(back.get(), 0, 0), 0u);
    host::Frame shown = host::Headless()->LastFrame();
    ASSERT_EQ(shown.width, 32);
    EXPECT_EQ(shown.At(0, 15), 0x123456u);
    // Only the front of the chain can be flipped.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

TEST_F(DDrawSurfaceTest, FlipsShowOnePerRefreshAsADisplayDoes) {
    // The desktop refreshes at 60 Hz: a flip shows at the next vertical blank, and the next flip
    // waits for that blank (DDFLIP_WAIT) or is refused until it has passed.
    host::DesktopMode mode;
    mode.refreshRate = 60;
    host::Headless()->SetDesktop(mode, false);
    // Integer division gives 16666 microseconds, and the bounds below are multiples of this
    // rounded value.
    const uint64_t period = 1000000 / 60;
    static int window;
    ASSERT_EQ(dd_->SetCooperativeLevel(reinterpret_cast<HWND>(&window),
                                       DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(32, 16, 32), DD_OK);
    DDSURFACEDESC2 pd;
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.dwBackBufferCount = 1;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DirectDrawSurface* primaryRaw = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&pd, &primaryRaw, nullptr), DD_OK);
    SurfacePtr primary(primaryRaw);

    host::HeadlessHost& h = *host::Headless();
    const uint64_t start = h.NowMicros();
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(h.NowMicros(), start) << "the first flip has nothing to wait for";
    const uint64_t frames = h.FrameCount();
    // Without DDFLIP_WAIT the call returns at once while the first flip still waits for its blank.
    EXPECT_EQ(primary->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(h.FrameCount(), frames) << "a refused flip shows nothing";
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // Rounds start up to the next multiple of the period, where the blank falls: from 20000 the
    // waiting flip may not return before 33332.
    EXPECT_GE(h.NowMicros(), (start / period + 1) * period);
    // Flipping as fast as it can, a program is held to the refresh rate.
    const uint64_t before = h.NowMicros();
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }
    const uint64_t spent = h.NowMicros() - before;
    // The flip before the loop is still waiting for its blank, so each of the 30 flips waits about
    // one period. One period of slack on either side allows for where in a refresh the loop began,
    // giving 483314 to 516646 microseconds.
    EXPECT_GE(spent, 29 * period);
    EXPECT_LE(spent, 31 * period);
    // Once the blank has passed, a flip goes at once.
    h.AdvanceMicros(period);
    const uint64_t later = h.NowMicros();
    // Without the wait flag this would be refused if a flip were still pending, so DD_OK with an
    // unmoved clock shows that the blank has cleared it.
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(h.NowMicros(), later);
}

// Each injected failure is named after a step and lasts for one call, and must come back as the
// code DirectDraw callers handle. Where a call is repeated, the second one succeeds.
TEST_F(DDrawSurfaceTest, InjectedFailuresGiveTheirCodes) {
    static int window;
    auto* hwnd = reinterpret_cast<HWND>(&window);
    host::HeadlessHost* h = host::Headless();
    h->FailOperation("SetCooperativeLevel FullScreen", 1);
    EXPECT_EQ(dd_->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_EXCLUSIVEMODEALREADYSET);
    // This retry also sets up the next check: without exclusive mode SetDisplayMode would fail
    // with a different code.
    ASSERT_EQ(dd_->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    h->FailOperation("SetDisplayMode", 1);
    EXPECT_EQ(dd_->SetDisplayMode(800, 600, 32), DDERR_UNSUPPORTEDMODE);
    h->FailOperation("CreateSurface Offscreen", 1);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 4;
    // Video memory is asked for because the failure expected is the one for running out of it.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
    h->FailOperation("CreateClipper", 1);
    DirectDrawClipper* c = nullptr;
    EXPECT_EQ(dd_->CreateClipper(0, &c, nullptr), DDERR_OUTOFMEMORY);
    h->FailOperation("GetMonitorFrequency", 1);
    DWORD hz = 0;
    // The first call uses up the failure; the second reads the refresh rate of the host's desktop.
    EXPECT_EQ(dd_->GetMonitorFrequency(&hz), DDERR_UNSUPPORTED);
    EXPECT_EQ(dd_->GetMonitorFrequency(&hz), DD_OK);
    EXPECT_EQ(hz, 60u);
    h->FailOperation("GetProcAddress DirectDrawCreateEx", 1);
    EXPECT_EQ(GetDirectDrawProcAddress("DirectDrawCreateEx"), nullptr);
    EXPECT_NE(GetDirectDrawProcAddress("DirectDrawCreateEx"), nullptr);
    EXPECT_NE(GetDirectDrawProcAddress("DirectDrawCreate"), nullptr);
    // Direct3DCreate8 is not one of the library's entry points, so an unknown name gives null
    // without any injected failure.
    EXPECT_EQ(GetDirectDrawProcAddress("Direct3DCreate8"), nullptr);
}

TEST_F(DDrawSurfaceTest, ScanLineIsDeterministicAndReachesTheBlank) {
    host::DesktopMode mode;
    mode.width = 100;
    mode.height = 100;
    host::Headless()->SetDesktop(mode, false);
    // Each read moves the beam 37 lines over 100 visible lines and 45 blank ones.
    std::vector<HRESULT> results;
    std::vector<DWORD> lines;
    for (int i = 0; i < 4; ++i) {
        DWORD line = 0;
        // Both the result and the line are kept, because a read during the blank is reported
        // through the result. The line of the third read is not checked.
        results.push_back(dd_->GetScanLine(&line));
        lines.push_back(line);
    }
    EXPECT_EQ(lines[0], 37u);
    EXPECT_EQ(lines[1], 74u);
    EXPECT_EQ(results[2], DDERR_VERTICALBLANKINPROGRESS); // line 111
    EXPECT_EQ(results[3], DD_OK);                         // 148 wraps to line 3
    EXPECT_EQ(lines[3], 3u);
    ASSERT_EQ(dd_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    DWORD line = 0;
    EXPECT_EQ(dd_->GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS); // 100 + 37 = 137
    EXPECT_EQ(dd_->GetScanLine(&line), DD_OK);                         // 174 % 145 = 29
    EXPECT_EQ(line, 29u);
}

TEST_F(DDrawSurfaceTest, AdapterIdentityVideoMemoryAndPalettes) {
    DDDEVICEIDENTIFIER2 id;
    ASSERT_EQ(dd_->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_STREQ(id.szDriver, "tovina_swdisplay.drv");
    EXPECT_STREQ(id.szDescription, "Tovina Software Display Adapter");
    DWORD total = 0, free = 0;
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_VIDEOMEMORY;
    ASSERT_EQ(dd_->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    EXPECT_EQ(total, 128u * 1024 * 1024);
    // No surface has been created yet in this test, so all of the memory is free.
    EXPECT_EQ(free, total);
    {
        SurfacePtr v =
                Make(256, 256, PixelFormatXRGB8888(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
        dd_->GetAvailableVidMem(&caps, &total, &free);
        // The pixels alone take 262144 bytes. The surface may use more, for padded rows, so this
        // is only an upper bound on what stays free.
        EXPECT_LE(free, total - 256u * 256 * 4);
    }
    dd_->GetAvailableVidMem(&caps, &total, &free);
    // The block has released the surface, and its memory must come back in full.
    EXPECT_EQ(free, total);

    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = PALETTEENTRY{uint8_t(i), 0, uint8_t(255 - i), uint8_t(i / 2)};
    DirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, &palette,
                                 nullptr),
              DD_OK);
    SurfacePtr p8 = Make(4, 4, PixelFormatP8(), DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(p8->SetPalette(palette), DD_OK);
    palette->Release(); // the surface keeps it alive
    DirectDrawPalette* got = nullptr;
    ASSERT_EQ(p8->GetPalette(&got), DD_OK);
    PALETTEENTRY back[2];
    // Starts at entry 200 and reads two. back[0] has red 200, and back[1] is entry 201, whose
    // flags are 201 / 2 = 100; they survive because the palette was made with DDPCAPS_ALPHA.
    ASSERT_EQ(got->GetEntries(0, 200, 2, back), DD_OK);
    EXPECT_EQ(back[0].peRed, 200);
    EXPECT_EQ(back[1].peFlags, 100);
    // Entries 255 and 256 are asked for, and a palette of 256 ends at 255.
    EXPECT_EQ(got->GetEntries(0, 255, 2, back), DDERR_INVALIDPARAMS);
    // GetPalette added a reference of its own, which has to be given back.
    got->Release();
    SurfacePtr rgb = Make(4, 4, PixelFormatRGB565());
    // The format is checked even when the palette is null, so detaching from a surface that cannot
    // have one is an error too.
    EXPECT_EQ(rgb->SetPalette(nullptr), DDERR_NOTPALETTIZED);
}

} // namespace
