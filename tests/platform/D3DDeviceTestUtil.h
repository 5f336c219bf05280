#pragma once
// A software Direct3D device on a headless DirectDraw object, with helpers that draw the way the
// renderer does (quads moved by half a pixel, four-vertex strips) and read the target back.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ddraw/Adapter.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/Direct3DDevice.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/host/HeadlessHost.h"

namespace d3dtest {

using namespace ddraw;

struct Released {
    template <class T>
    void operator()(T* object) const {
        if (object) object->Release();
    }
};
using SurfacePtr = std::unique_ptr<DirectDrawSurface, Released>;
using DevicePtr = std::unique_ptr<Direct3DDevice, Released>;

inline D3DTLVERTEX Vertex(float x, float y, uint32_t color, float u = 0, float v = 0) {
    D3DTLVERTEX p;
    p.sx = x;
    p.sy = y;
    p.color = color;
    p.tu = u;
    p.tv = v;
    return p;
}

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        ResetAdapter();
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd_), IID_IDirectDraw7,
                                     nullptr),
                  DD_OK);
    }
    void TearDown() override {
        device_.reset();
        target_.reset();
        if (dd_) dd_->Release();
        ResetAdapter();
        host::Headless()->Reset();
    }

    SurfacePtr Surface(int w, int h, const DDPIXELFORMAT& format, DWORD caps) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = caps;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), DD_OK);
        return SurfacePtr(s);
    }

    // A render target of the format and a device on it, in a scene, states as the renderer sets
    // them (alpha blending on, SRCALPHA/INVSRCALPHA, ALPHAOP modulate, point filtering).
    void MakeDevice(int w, int h, const DDPIXELFORMAT& format = PixelFormatXRGB8888()) {
        device_.reset();
        target_ = Surface(w, h, format, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
        DeviceOnTarget();
    }

    // The same on the render target the test put in target_.
    void DeviceOnTarget() {
        device_.reset();
        Direct3D* d3d = nullptr;
        ASSERT_EQ(dd_->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
        Direct3DDevice* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target_.get(), &device), DD_OK);
        d3d->Release();
        device_.reset(device);
        device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }

    void Blend(DWORD src, DWORD dst) {
        device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
        device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
    }

    void Linear(bool on) {
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, on ? D3DTFG_LINEAR : D3DTFG_POINT);
        device_->SetTextureStageState(0, D3DTSS_MINFILTER, on ? D3DTFN_LINEAR : D3DTFN_POINT);
    }

    // A texture of w × h 0xAARRGGBB texels (A8R8G8B8), or of raw values in another format.
    SurfacePtr Texture(int w, int h, const std::function<uint32_t(int, int)>& texel,
                       const DDPIXELFORMAT& format = PixelFormatARGB8888()) {
        SurfacePtr t = Surface(w, h, format, DDSCAPS_TEXTURE);
        DDSURFACEDESC2 d;
        EXPECT_EQ(t->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        const int bytes = int(std::max<DWORD>(format.dwRGBBitCount, 8) / 8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t v = texel(x, y);
                std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, &v,
                            size_t(bytes));
            }
        t->Unlock(nullptr);
        return t;
    }

    // A quad placed as the renderer places a w × h part at (x, y): corners moved by −0.5,
    // a four-vertex strip top-left, bottom-left, top-right, bottom-right.
    HRESULT Quad(float x, float y, float w, float h, uint32_t color, float u0 = 0, float v0 = 0,
                 float u1 = 1, float v1 = 1) {
        const float l = x - 0.5f, t = y - 0.5f;
        const D3DTLVERTEX v[4] = {Vertex(l, t, color, u0, v0), Vertex(l, t + h, color, u0, v1),
                                  Vertex(l + w, t, color, u1, v0),
                                  Vertex(l + w, t + h, color, u1, v1)};
        return device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, D3DDP_WAIT);
    }

    // The target's pixels (raw values), row by row.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out;
        DDSURFACEDESC2 d;
        EXPECT_EQ(target_->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        const int bytes = int(d.ddpfPixelFormat.dwRGBBitCount / 8);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes,
                            size_t(bytes));
                out.push_back(v);
            }
        target_->Unlock(nullptr);
        return out;
    }
    uint32_t Pixel(int x, int y) { return Pixels()[size_t(y) * target_->Width() + x]; }

    DirectDraw* dd_ = nullptr;
    SurfacePtr target_;
    DevicePtr device_;
};

} // namespace d3dtest
