#pragma once
// A display drawing through the software Direct3D device on the headless host: an application
// object, the display initialised windowed with Direct3D on, and read-back of the draw buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"
#include "platform/ddraw/Adapter.h"
#include "platform/host/HeadlessHost.h"

namespace d3drender {

using namespace Dovra;
using namespace ddraw;

inline win32::HWND FakeWindow() {
    static int window;
    return reinterpret_cast<win32::HWND>(&window);
}

class Display3D : public ::testing::Test {
protected:
    void SetUp() override {
        h = host::Headless();
        h->Reset();
        ResetAdapter();
        host::DesktopMode mode;
        mode.width = 1024;
        mode.height = 768;
        mode.bitsPerPixel = 32;
        h->SetDesktop(mode, false);
        h->SetWindowPosition(0, 0);
        app.registryKey = "Tovina Tests\\Direct3D";
    }
    void TearDown() override {
        display.reset();
        ResetAdapter();
        h->Reset();
    }

    // A display of w × h drawing through Direct3D (the hardware test passes on the default
    // adapter, which turns Direct3D on).
    void Start(int w = 800, int hgt = 600, int desktopBits = 32) {
        display.reset();
        host::DesktopMode mode;
        mode.width = 1024;
        mode.height = 768;
        mode.bitsPerPixel = desktopBits;
        h->SetDesktop(mode, false);
        app.screenWidth = w;
        app.screenHeight = hgt;
        display = std::make_unique<DDInterface>(&app);
        ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK)
                << display->lastError;
        ASSERT_TRUE(display->is3D);
        ASSERT_TRUE(display->ScreenImage()->DrawsThrough3D());
    }
    // The same size drawn without Direct3D.
    void Start2D(int w, int hgt) {
        display.reset();
        app.screenWidth = w;
        app.screenHeight = hgt;
        app.adopt3DWhenAdvised = app.run3DTest = false;
        display = std::make_unique<DDInterface>(&app);
        display->is3D = false;
        ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK)
                << display->lastError;
        app.adopt3DWhenAdvised = app.run3DTest = true;
    }

    D3DInterface& d3d() { return *display->d3d; }

    // The draw buffer as 0x00RRGGBB, row by row (the scene is finished first).
    std::vector<uint32_t> Frame() {
        d3d().Flush();
        std::vector<uint32_t> out;
        DDSURFACEDESC2 d;
        EXPECT_EQ(display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr),
                  DD_OK);
        const int bytes = int(d.ddpfPixelFormat.dwRGBBitCount / 8);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes,
                            size_t(bytes));
                if (bytes == 2) {
                    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                    v = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                }
                out.push_back(v & 0xFFFFFF);
            }
        display->drawSurface->Unlock(nullptr);
        return out;
    }

    host::HeadlessHost* h = nullptr;
    DovraAppBase app;
    std::unique_ptr<DDInterface> display;
};

} // namespace d3drender
