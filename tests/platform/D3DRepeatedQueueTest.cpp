// The software Direct3D device leaves a queue undrawn when it would draw exactly the pixels its
// target holds: the same primitives and states as the queue that made them, from textures and
// palettes unchanged since, on a target nobody wrote since, and replacing every pixel before
// reading any. Any change draws it again, with the pixels a fresh device gives.
#include <functional>
#include <string>

#include "platform/gdi/Gdi.h"
#include "tests/platform/D3DDeviceTestUtil.h"

using namespace d3dtest;

namespace {

class D3DRepeatedQueue : public DeviceFixture {
protected:
    static constexpr int kW = 16, kH = 16;

    // Opaque texels, each its own.
    static uint32_t Opaque(int x, int y) {
        return 0xFF000000u | uint32_t(x * 13) << 16 | uint32_t(y * 7) << 8 | 0x31;
    }

    // A frame as the game draws one: the background in two opaque tiles side by side, a
    // half-clear quad over it and a sprite from `sprite`.
    void Frame(DirectDrawSurface* background, DirectDrawSurface* sprite, float spriteX = 9) {
        device_->SetTexture(0, background);
        ASSERT_EQ(Quad(0, 0, kW / 2, kH, 0xFFFFFFFF, 0, 0, 0.5f, 1), D3D_OK);
        ASSERT_EQ(Quad(kW / 2, 0, kW / 2, kH, 0xFFFFFFFF, 0.5f, 0, 1, 1), D3D_OK);
        device_->SetTexture(0, nullptr);
        ASSERT_EQ(Quad(2, 2, 5, 5, 0x80FF2000u), D3D_OK);
        device_->SetTexture(0, sprite);
        ASSERT_EQ(Quad(spriteX, 6, 4, 4, 0xFFFFFFFF), D3D_OK);
        device_->SetTexture(0, nullptr);
    }

    uint64_t Repeated() const { return device_->QueuesRepeated(); }
};

TEST_F(D3DRepeatedQueue, TheSameFrameOnAnUntouchedTargetIsNotDrawnAgainAndKeepsItsPixels) {
    MakeDevice(kW, kH);
    SurfacePtr background = Texture(kW, kH, Opaque);
    SurfacePtr sprite = Texture(4, 4, [](int x, int y) { return (x + y) % 2 ? 0xFF00FF00u : 0; });
    Frame(background.get(), sprite.get());
    device_->FinishQueue();
    const std::vector<uint32_t> first = Pixels();
    EXPECT_EQ(Repeated(), 0u);
    for (uint64_t n = 1; n <= 3; ++n) {
        Frame(background.get(), sprite.get());
        device_->FinishQueue();
        EXPECT_EQ(Repeated(), n);
        EXPECT_EQ(Pixels(), first);
    }
    // Reading the target (a blit from it) does not change it.
    SurfacePtr copy = Surface(kW, kH, PixelFormatXRGB8888(), DDSCAPS_OFFSCREENPLAIN);
    ASSERT_EQ(copy->Blt(nullptr, target_.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    Frame(background.get(), sprite.get());
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(Repeated(), 4u);
    EXPECT_EQ(Pixels(), first);
}

// Each change between two frames draws the second one again, with the pixels a fresh device
// gives it.
TEST_F(D3DRepeatedQueue, AnyChangeOfWhatTheFrameIsDrawnFromDrawsItAgain) {
    struct Scene {
        SurfacePtr background, sprite;
        DirectDrawPalette* palette = nullptr;
        float spriteX = 9;
    };
    const struct {
        const char* what;
        std::function<void(Scene&)> change;
    } cases[] = {
            {"a vertex moved", [](Scene& s) { s.spriteX = 10; }},
            {"a texel of the sprite changed in place",
             [](Scene& s) {
                 DDSURFACEDESC2 d;
                 ASSERT_EQ(s.sprite->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
                 static_cast<uint8_t*>(d.lpSurface)[1] = 0x7F;
                 s.sprite->Unlock(nullptr);
             }},
            {"the sprite's palette changed an entry",
             [](Scene& s) {
                 PALETTEENTRY green = {0x00, 0xFF, 0x00, 0xFF};
                 ASSERT_EQ(s.palette->SetEntries(0, 1, 1, &green), DD_OK);
             }},
            {"the sprite was freed and another made",
             [this](Scene& s) {
                 s.sprite.reset();
                 s.sprite = Texture(4, 4, [](int, int) { return 0xFF0000FFu; });
             }},
            {"a pixel of the target was written between the frames",
             [this](Scene&) {
                 RECT one{3, 12, 4, 13};
                 DDBLTFX fx;
                 fx.dwFillColor = 0x00ABCDEF;
                 ASSERT_EQ(target_->Blt(&one, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
             }},
            {"the target was drawn on through a device context",
             [this](Scene&) {
                 HDC dc = nullptr;
                 ASSERT_EQ(target_->GetDC(&dc), DD_OK);
                 RECT one{3, 12, 4, 13};
                 gdi::FillRect(
                         dc, &one,
                         reinterpret_cast<gdi::HBRUSH>(gdi::GetStockObject(gdi::WHITE_BRUSH)));
                 ASSERT_EQ(target_->ReleaseDC(dc), DD_OK);
             }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDevice(kW, kH);
        Scene s;
        s.background = Texture(kW, kH, Opaque);
        PALETTEENTRY entries[256] = {};
        entries[1] = {0xFF, 0x00, 0x00, 0xFF};
        ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries,
                                     &s.palette, nullptr),
                  DD_OK);
        s.sprite = Texture(
                4, 4, [](int x, int y) { return uint32_t((x + y) % 2); }, PixelFormatP8());
        ASSERT_EQ(s.sprite->SetPalette(s.palette), DD_OK);
        Frame(s.background.get(), s.sprite.get(), s.spriteX);
        device_->FinishQueue();
        Frame(s.background.get(), s.sprite.get(), s.spriteX);
        device_->FinishQueue();
        ASSERT_EQ(Repeated(), 1u) << "unchanged, the frame repeats";

        c.change(s);
        Frame(s.background.get(), s.sprite.get(), s.spriteX);
        device_->FinishQueue();
        EXPECT_EQ(Repeated(), 1u);
        const std::vector<uint32_t> drawn = Pixels();

        MakeDevice(kW, kH);
        Frame(s.background.get(), s.sprite.get(), s.spriteX);
        device_->FinishQueue();
        EXPECT_EQ(drawn, Pixels());
        s.palette->Release();
    }
}

// Only a queue that replaces every pixel before it reads one can be left undrawn: otherwise the
// pixels it draws depend on those it draws over, its own of the last time.
TEST_F(D3DRepeatedQueue, AQueueThatReadsTheTargetBeforeReplacingAllOfItIsAlwaysDrawn) {
    const struct {
        const char* what;
        std::function<void(DirectDrawSurface*)> frame;
        bool repeats;
    } cases[] = {
            {"a clear of the whole target, then a blend",
             [this](DirectDrawSurface*) {
                 device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1, 0);
                 ASSERT_EQ(Quad(1, 1, 6, 6, 0x80FFFFFFu), D3D_OK);
             },
             true},
            {"a blend first",
             [this](DirectDrawSurface*) {
                 ASSERT_EQ(Quad(1, 1, 6, 6, 0x80FFFFFFu), D3D_OK);
                 device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1, 0);
             },
             false},
            {"a clear of all but one column, then a blend",
             [this](DirectDrawSurface*) {
                 D3DRECT most{0, 0, kW - 1, kH};
                 device_->Clear(1, &most, D3DCLEAR_TARGET, 0xFF102030u, 1, 0);
                 ASSERT_EQ(Quad(1, 1, 6, 6, 0x80FFFFFFu), D3D_OK);
             },
             false},
            {"opaque texels read from a texture padded with clear ones",
             [this](DirectDrawSurface* padded) {
                 device_->SetTexture(0, padded);
                 ASSERT_EQ(Quad(0, 0, kW, kH, 0xFFFFFFFF, 0, 0, 0.5f, 0.5f), D3D_OK);
                 device_->SetTexture(0, nullptr);
             },
             true},
            {"one texel short of opaque in the part read",
             [this](DirectDrawSurface* padded) {
                 device_->SetTexture(0, padded);
                 ASSERT_EQ(Quad(0, 0, kW, kH, 0xFFFFFFFF, 0.5f, 0, 1, 0.5f), D3D_OK);
                 device_->SetTexture(0, nullptr);
             },
             false},
            {"opaque texels under a colour that is not",
             [this](DirectDrawSurface* padded) {
                 device_->SetTexture(0, padded);
                 ASSERT_EQ(Quad(0, 0, kW, kH, 0xF0FFFFFF, 0, 0, 0.5f, 0.5f), D3D_OK);
                 device_->SetTexture(0, nullptr);
             },
             false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDevice(kW, kH);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        // The top half opaque but for one nearly opaque texel in its right half, the bottom half
        // clear.
        SurfacePtr padded = Texture(2 * kW, 2 * kH, [](int x, int y) {
            if (y >= kH) return 0x00FFFFFFu;
            return x == kW + 3 && y == 3 ? 0xFE00FF00u : Opaque(x, y);
        });
        if (std::string(c.what).find("colour") != std::string::npos)
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        c.frame(padded.get());
        device_->FinishQueue();
        const std::vector<uint32_t> once = Pixels();
        c.frame(padded.get());
        device_->FinishQueue();
        EXPECT_EQ(Repeated(), c.repeats ? 1u : 0u);
        if (c.repeats) {
            EXPECT_EQ(Pixels(), once);
        }
    }
}

// Full screen, the device draws into a flip chain's back buffer, which after each flip holds the
// frame before the last: a still screen repeats from the third frame on, and every frame shown
// is the one drawn.
TEST_F(D3DRepeatedQueue, AFlipChainsBackBufferRepeatsTheFrameBeforeTheLast) {
    static int window;
    auto* hwnd = reinterpret_cast<HWND>(&window);
    ASSERT_EQ(dd_->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(kW, kH, 32), DD_OK);
    DDSURFACEDESC2 pd;
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.dwBackBufferCount = 1;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    DirectDrawSurface* primaryRaw = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&pd, &primaryRaw, nullptr), DD_OK);
    SurfacePtr primary(primaryRaw);
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    DirectDrawSurface* backRaw = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &backRaw), DD_OK);
    target_.reset(backRaw);
    DeviceOnTarget();

    SurfacePtr background = Texture(kW, kH, Opaque);
    SurfacePtr sprite = Texture(4, 4, [](int x, int) { return x % 2 ? 0xFF00FF00u : 0x80000080u; });
    // A frame: drawn, its scene ended (which carries the queue out) and the next one begun.
    auto frame = [&](float spriteX) {
        Frame(background.get(), sprite.get(), spriteX);
        ASSERT_EQ(device_->EndScene(), D3D_OK);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    };
    const struct {
        float spriteX;
        uint64_t repeated; // after the frame
    } frames[] = {{9, 0}, {9, 0}, {9, 1}, {9, 2}, {10, 2}, {10, 2}, {10, 3}, {9, 3}, {9, 3}};
    std::vector<uint32_t> shown[2];
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        frame(frames[i].spriteX);
        EXPECT_EQ(Repeated(), frames[i].repeated);
        const std::vector<uint32_t> drawn = Pixels();
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        std::vector<uint32_t>& expected = shown[frames[i].spriteX == 9 ? 0 : 1];
        if (expected.empty()) expected = drawn;
        EXPECT_EQ(drawn, expected);
    }
}

// The benchmarks of the rasterizer draw one frame over and over: the adapter setting draws every
// one of them.
TEST_F(D3DRepeatedQueue, TheAdapterCanAskForEveryQueueToBeDrawn) {
    Adapter().redrawRepeats = true;
    MakeDevice(kW, kH);
    for (int i = 0; i < 3; ++i) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1, 0);
        device_->FinishQueue();
    }
    EXPECT_EQ(Repeated(), 0u);
}

} // namespace
