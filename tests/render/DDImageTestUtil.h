/*
 * Gives the image tests a display that was never put through Init. Start builds a display around a
 * headless DirectDraw object, and UseLayout derives shifts, widths and saturation tables from a
 * pixel format and keeps that format for later surfaces. SurfaceImage and MemoryBacked then create
 * images that the fixture owns, while Get and Put reach single raw pixels by locking the surface.
 * UseRecorder swaps the renderer for one that notes call names, and Start and TearDown swap it
 * back before the display goes. Start has to come before the other fixture helpers, and images
 * must be destroyed before their display.
 */
#pragma once
// A display without a window for the surface-backed image tests: a DirectDraw object on the
// headless desktop, the layout fields and saturation tables of a chosen pixel format, surfaces of
// any format adopted by images, and a recording stand-in for the Direct3D renderer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/host/HeadlessHost.h"

namespace ddtest {

using namespace Dovra;
using namespace ddraw;

// One pixel format under test. StartWith turns the masks into the display's layout fields and
// copies rgbOrder to the global ScreenRGBOrder.
struct Layout {
    const char* name;
    // Storage size of a pixel, not the number of colour bits: 555 uses 15 bits and 444 uses 12,
    // yet both are stored in 16.
    DWORD bits;
    DWORD r, g, b;
    bool rgbOrder; // blue < green < red
};

inline const std::vector<Layout>& Layouts() {
    static const std::vector<Layout> all = {
            {"565", 16, 0xF800, 0x07E0, 0x001F, true},
            {"555", 16, 0x7C00, 0x03E0, 0x001F, true},
            {"444", 16, 0x0F00, 0x00F0, 0x000F, true},
            {"BGR565", 16, 0x001F, 0x07E0, 0xF800, false},
            {"X888", 32, 0xFF0000, 0x00FF00, 0x0000FF, true},
            {"XBGR888", 32, 0x0000FF, 0x00FF00, 0xFF0000, false},
    };
    return all;
}

inline DDPIXELFORMAT FormatOf(const Layout& l) {
    DDPIXELFORMAT f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = l.bits;
    f.dwRBitMask = l.r;
    f.dwGBitMask = l.g;
    f.dwBBitMask = l.b;
    return f;
}

// Counts the zero bits below the mask's lowest set bit, which is the channel's shift: 0x07E0 gives
// 5. The test on m ends the loop for an empty mask, which gives 0.
inline uint32_t LowBit(uint32_t m) {
    uint32_t s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
// Moves the mask down to bit 0 and counts the unbroken run of ones: 0x07E0 becomes 0x3F and gives
// 6. A mask with gaps would be counted up to its first gap.
inline uint32_t Width(uint32_t m) {
    m >>= LowBit(m);
    uint32_t n = 0;
    while (m & 1) {
        m >>= 1;
        ++n;
    }
    return n;
}
// Saturation table indexed by the sum of two channel values. For 5 bits top is 31, so sums run
// from 0 to 62 and the table has 63 entries: entry 20 is 20, and entries 31 to 62 are 31.
inline std::vector<int> Clamp(uint32_t bits) {
    const int top = (1 << bits) - 1;
    std::vector<int> t(size_t(2 * top + 1));
    for (int i = 0; i <= 2 * top; ++i) t[size_t(i)] = i < top ? i : top;
    return t;
}

// Records every call the screen image hands to the renderer.
class RecordingD3D : public D3DInterface {
public:
    std::vector<std::string> calls;
    // The answer HasTransform gives; a test sets it to choose what the caller sees.
    bool transform = false;
    // Written just by the calls that carry a linear argument, so after DrawImageClipped or
    // DrawImageRotated it still holds the value of an earlier call.
    bool lastLinear = false;
    bool lastMirror = false;
    bool FillPolygon(const IntPoint*, int, const IntRect&, const RgbaColor&, DrawMode, int,
                     int) override {
        calls.push_back("FillPolygon");
        return true;
    }
    void FillRectangle(const IntRect&, const RgbaColor&, DrawMode) override {
        calls.push_back("FillRectangle");
    }
    void DrawLine(double, double, double, double, const RgbaColor&, DrawMode) override {
        calls.push_back("DrawLine");
    }
    void DrawImage(Image*, float, float, const IntRect&, const RgbaColor&, DrawMode,
                   bool linear) override {
        calls.push_back("DrawImage");
        lastLinear = linear;
    }
    void DrawImageClipped(Image*, float, float, const IntRect&, const IntRect&, const RgbaColor&,
                          DrawMode) override {
        calls.push_back("DrawImageClipped");
    }
    void DrawImageRotated(Image*, float, float, const IntRect&, const RgbaColor&, DrawMode, double,
                          float, float, const IntRect&) override {
        calls.push_back("DrawImageRotated");
    }
    void DrawImageScaled(Image*, const IntRect&, const IntRect&, const IntRect&, const RgbaColor&,
                         DrawMode, bool linear, bool mirror) override {
        calls.push_back("DrawImageScaled");
        lastLinear = linear;
        lastMirror = mirror;
    }
    void DrawImageTransformed(Image*, const IntRect&, const RgbaColor&, DrawMode, const IntRect&,
                              const Matrix3x3&, bool linear, float, float, bool) override {
        calls.push_back("DrawImageTransformed");
        lastLinear = linear;
    }
    void DrawTexturedTriangles(const TriangleVertex (*)[3], int, const RgbaColor&, DrawMode, Image*,
                               float, float, bool linear) override {
        calls.push_back("DrawTexturedTriangles");
        lastLinear = linear;
    }
    void DrawImageMirrored(Image*, float, float, const IntRect&, const RgbaColor&, DrawMode,
                           bool linear) override {
        calls.push_back("DrawImageMirrored");
        lastLinear = linear;
    }
    bool HasTransform() const override { return transform; }
    // Name of the latest call, or an empty string when nothing was recorded.
    std::string Last() const { return calls.empty() ? "" : calls.back(); }
};

// The desktop depth decides the format of surfaces built from pixels: 16 → 5-6-5, 15 → 5-5-5,
// 32 → X8R8G8B8.
class SurfaceWorld : public ::testing::Test {
protected:
    // May be called again within a test: the earlier images, recorder and display are taken down
    // first, in that order.
    void Start(int desktopBits) {
        // Images of an earlier display go before it does.
        images.clear();
        // The recorder is a member of the fixture, not a heap object, so a heap-allocated renderer
        // takes its place before the display is destroyed.
        if (display && display->d3d == &recorder) display->d3d = new D3DInterface();
        display.reset();
        h = host::Headless();
        h->Reset();
        host::DesktopMode mode;
        mode.width = 640;
        mode.height = 480;
        mode.bitsPerPixel = desktopBits;
        mode.refreshRate = 60;
        h->SetDesktop(mode, false);
        display = std::make_unique<DDInterface>(&app);
        void* dd = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, IID_IDirectDraw7, nullptr), DD_OK);
        // Goes from the untyped pointer through the concrete class, then hands the new object to
        // the display's own pointer. Init, which would otherwise create it, is not called here.
        display->directDraw7 = ComPtr<IDirectDraw7>::Adopt(static_cast<DirectDraw*>(dd));
        display->is3D = false;
        DDPIXELFORMAT f = PixelFormatForDepth(desktopBits);
        UseLayout(f);
        ScreenRGBOrder = true;
    }
    void StartWith(const Layout& l) {
        // Start applies the layout of a 32-bit desktop and sets the order flag to true, so the
        // chosen layout must come after it. The host desktop stays at 32 bits even for a 16-bit
        // layout.
        Start(32);
        UseLayout(FormatOf(l));
        ScreenRGBOrder = l.rgbOrder;
    }
    // Keeps masks, shifts, widths and tables in step. For a green mask of 0x07E0 the shift is 5,
    // the width 6 and the table 127 entries long.
    void UseLayout(const DDPIXELFORMAT& f) {
        display->bitsPerPixel = f.dwRGBBitCount;
        display->redMask = f.dwRBitMask;
        display->greenMask = f.dwGBitMask;
        display->blueMask = f.dwBBitMask;
        display->redShift = LowBit(f.dwRBitMask);
        display->greenShift = LowBit(f.dwGBitMask);
        display->blueShift = LowBit(f.dwBBitMask);
        display->redBits = Width(f.dwRBitMask);
        display->greenBits = Width(f.dwGBitMask);
        display->blueBits = Width(f.dwBBitMask);
        display->redClamp = Clamp(display->redBits);
        display->greenClamp = Clamp(display->greenBits);
        display->blueClamp = Clamp(display->blueBits);
        // SurfaceImage builds from this copy, so a change of layout affects later surfaces and not
        // existing ones.
        format = f;
    }
    void TearDown() override {
        if (display && display->d3d == &recorder) display->d3d = new D3DInterface();
        images.clear();
        display.reset();
        // The flag is global and outlives the fixture, so a reversed layout must not leak into the
        // next test.
        ScreenRGBOrder = true;
        if (h) h->Reset();
    }

    // The caller receives a reference and has to release it.
    IDirectDrawSurface* NewSurface(int w, int hgt, const DDPIXELFORMAT& f) {
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(hgt);
        d.ddpfPixelFormat = f;
        d.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(display->directDraw7->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }

    // An image whose picture is a surface of the current layout, every value set to fill.
    DDImage* SurfaceImage(int w, int hgt, uint32_t fill) {
        IDirectDrawSurface* s = NewSurface(w, hgt, format);
        auto im = std::make_unique<DDImage>(display.get());
        im->AdoptSurface(s);
        // Gives back the reference from CreateSurface. The image goes on using the surface, so it
        // has to hold one of its own by now.
        s->Release();
        FillSurface(*im, fill);
        images.push_back(std::move(im));
        return images.back().get();
    }
    void FillSurface(DDImage& im, uint32_t value) {
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) Put(im, x, y, value);
    }
    // Returns the raw stored value, not a colour. Rows are found by the pitch in bytes, which may
    // exceed the width, and a 16-bit pixel is widened with zeros.
    static uint32_t Get(DDImage& im, int x, int y) {
        DDSURFACEDESC d;
        // A non-fatal check, because the fatal ASSERT macros can be used just in functions
        // returning void.
        EXPECT_EQ(im.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const auto* row = static_cast<uint8_t*>(d.lpSurface) + int64_t(y) * d.lPitch;
        const uint32_t v = d.ddpfPixelFormat.dwRGBBitCount == 16
                                   ? reinterpret_cast<const uint16_t*>(row)[x]
                                   : reinterpret_cast<const uint32_t*>(row)[x];
        im.surface->Unlock(nullptr);
        return v;
    }
    // Stores a raw value in the surface's own pixel size; on a 16-bit surface the upper half of v
    // is dropped.
    static void Put(DDImage& im, int x, int y, uint32_t v) {
        DDSURFACEDESC d;
        ASSERT_EQ(im.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        auto* row = static_cast<uint8_t*>(d.lpSurface) + int64_t(y) * d.lPitch;
        if (d.ddpfPixelFormat.dwRGBBitCount == 16)
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
        else
            reinterpret_cast<uint32_t*>(row)[x] = v;
        im.surface->Unlock(nullptr);
    }
    static std::vector<uint32_t> Row(DDImage& im, int y) {
        std::vector<uint32_t> out;
        for (int x = 0; x < im.width; ++x) out.push_back(Get(im, x, y));
        return out;
    }
    // Row by row from the top, so pixel (x, y) is at index y * width + x.
    static std::vector<uint32_t> AllOf(DDImage& im) {
        std::vector<uint32_t> out;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) out.push_back(Get(im, x, y));
        return out;
    }
    // Packs an 8-bit colour into the current layout by dropping low bits.
    uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) const {
        // In 5-6-5, the colour (0xFF, 0x80, 0x08) becomes 31, 32 and 1, packed as 0xFC01. Channel
        // widths may not exceed 8, or the shift count would go negative.
        return ((r >> (8 - display->redBits)) << display->redShift) |
               ((g >> (8 - display->greenBits)) << display->greenShift) |
               ((b >> (8 - display->blueBits)) << display->blueShift);
    }
    // px has to hold w * hgt values. The image is owned by the fixture, as in SurfaceImage.
    DDImage* MemoryBacked(int w, int hgt, const std::vector<uint32_t>& px) {
        auto im = std::make_unique<DDImage>(display.get());
        im->SetPixels(px.data(), w, hgt, true);
        images.push_back(std::move(im));
        return images.back().get();
    }
    void UseRecorder() {
        // Deletes the heap renderer in place, so this may run once after each Start; a second call
        // would delete the recorder member itself.
        delete display->d3d;
        display->d3d = &recorder;
    }

    host::HeadlessHost* h = nullptr;
    DovraAppBase app;
    // Built with the address of app, which is declared earlier and therefore outlives it.
    std::unique_ptr<DDInterface> display;
    DDPIXELFORMAT format;
    RecordingD3D recorder;
    std::vector<std::unique_ptr<DDImage>> images;
};

} // namespace ddtest
