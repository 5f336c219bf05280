// The renderer's life: device creation, the scene of a frame, the failure record, and the
// textures of images. The drawing calls are in D3DInterfaceDraw.cpp.
#include "framework/render/D3DInterface.h"

#include <algorithm>

#include "framework/render/D3DTextureFormat.h"
#include "framework/render/DDInterface.h"
#include "framework/render/DXErrorName.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/Window.h"

namespace Dovra {

using namespace ddraw;

// Brings up a Direct3D 7 device on the display's draw surface, opens and closes the scene that
// drawing needs, and creates, refreshes, reads back and deletes the texture records of images.
// Init takes surface and sizes from the display and ends in CreateDevice, which fills the shared
// texture limits and format bits. EnsureScene then opens a scene with default render states, which
// SetBlendMode and SetTextureFiltering change until Flush ends it. PrepareTexture enters images in
// texturedImages under the display's lock, and Shutdown walks that set to free the remaining
// records before it releases the device.
std::string D3DErrorText;
// Set when EnsureScene cannot bind the draw surface as render target, and cleared by the next bind
// that succeeds.
bool D3DTargetLost = false;
// Mirrors the filter state of texture stage 0 so that SetTextureFiltering can skip repeated calls;
// it has to change together with the device state.
bool LinearFiltering = false;

D3DInterface::D3DInterface() {
    MinTextureWidth = MinTextureHeight = MaxTextureWidth = MaxTextureHeight = 64;
    MaxTextureAspect = 1;
}

D3DInterface::~D3DInterface() { Shutdown(); }

// Returns true on failure, so callers write "if (Check...) return false". Only negative results
// count as failures; a success code such as S_FALSE (1) passes and leaves the earlier error text
// in place.
bool D3DInterface::CheckD3DResult(HRESULT result, const char* step) {
    if (result >= 0) return false;
    D3DErrorText = std::string(step) + ": " + DXErrorName(result);
    if (storeRegistryString) storeRegistryString("Test3D\\RuntimeError", D3DErrorText);
    return true;
}

// The display pointer is kept for its lock, which Shutdown still takes, so the display must
// outlive this renderer's shutdown.
bool D3DInterface::Init(DDInterface* display) {
    D3DErrorText.clear();
    display_ = display;
    directDraw7 = display->directDraw7.Get();
    window = display->window;
    width = display->drawWidth;
    height = display->drawHeight;
    // Starting from a failure code sends a missing draw surface down the same error path as a
    // failed query.
    HRESULT hr = E_NOINTERFACE;
    if (display->drawSurface)
        hr = display->drawSurface->QueryInterface(IID_IDirectDrawSurface7,
                                                  reinterpret_cast<void**>(drawSurface7.Receive()));
    if (CheckD3DResult(hr, "Query DrawSurface")) return false;
    return CreateDevice();
}

bool D3DInterface::CreateDevice() {
    HRESULT hr = E_NOINTERFACE;
    if (directDraw7)
        hr = directDraw7->QueryInterface(IID_IDirect3D7,
                                         reinterpret_cast<void**>(direct3D7.Receive()));
    if (CheckD3DResult(hr, "QueryInterface IID_IDirect3D7")) return false;
    if (CheckD3DResult(
                direct3D7->CreateDevice(IID_IDirect3DHALDevice, drawSurface7, device.Receive()),
                "CreateDevice IID_IDirect3DHALDevice"))
        return false;
    D3DDEVICEDESC7 desc;
    if (CheckD3DResult(device->GetCaps(&desc), "")) return false;

    MinTextureWidth = int(desc.dwMinTextureWidth);
    MinTextureHeight = int(desc.dwMinTextureHeight);
    MaxTextureWidth = int(desc.dwMaxTextureWidth);
    MaxTextureHeight = int(desc.dwMaxTextureHeight);
    MaxTextureAspect = int(desc.dwMaxTextureAspectRatio);
    LinearFiltering = false;
    // A reported maximum width of 0 is taken as no usable limits, and 64 x 64 applies. Otherwise a
    // maximum of 2048 becomes 1024, one of 256 stays, and a minimum of 0 becomes 1. An aspect
    // ratio of 0 means unlimited, so it becomes 65536, more than 1024:1 can reach.
    if (desc.dwMaxTextureWidth == 0) {
        MinTextureWidth = MinTextureHeight = MaxTextureWidth = MaxTextureHeight = 64;
        MaxTextureAspect = 1;
    } else {
        MaxTextureWidth = std::min(MaxTextureWidth, 1024);
        MaxTextureHeight = std::min(MaxTextureHeight, 1024);
        MinTextureWidth = std::max(MinTextureWidth, 1);
        MinTextureHeight = std::max(MinTextureHeight, 1);
        if (desc.dwMaxTextureAspectRatio == 0) MaxTextureAspect = 65536;
    }

    // Cleared first because the callback only adds bits, and those of an earlier device would
    // otherwise remain.
    SupportedTextureFormats = 0;
    device->EnumTextureFormats(
            [](DDPIXELFORMAT* format, void*) -> HRESULT {
                SupportedTextureFormats |= TextureFormatCodeOf(*format);
                return D3DENUMRET_OK;
            },
            nullptr);
    // Must follow the enumeration, which could otherwise put the palette bit back.
    if (!(desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE))
        SupportedTextureFormats &= ~kTexturePalette8;

    // The window's client area; the draw size when the window has none to give.
    viewport = D3DVIEWPORT7();
    win32::RECT client{};
    const bool known = window && win32::GetClientRect(window, &client) &&
                       client.right > client.left && client.bottom > client.top;
    viewport.dwWidth = DWORD(known ? client.right - client.left : width);
    viewport.dwHeight = DWORD(known ? client.bottom - client.top : height);
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    return true;
}

// Cheap to call before each draw: with a scene already open it changes nothing. The minimised test
// comes first, so it returns false for an iconic window even while a scene is open.
bool D3DInterface::EnsureScene() {
    if (windowIconic && windowIconic()) return false;
    if (!device) return false;
    if (inScene) return true;
    // On failure inScene stays false, so the next call tries the bind again.
    if (FAILED(device->SetRenderTarget(drawSurface7, 0))) {
        D3DTargetLost = true;
        return false;
    }
    D3DTargetLost = false;
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    // With depth writes and tests off, later draws cover earlier ones; with culling off, mirrored
    // shapes are drawn too.
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    inScene = true;
    // Matches the point filters set above. If a stale true stayed here, a later request for linear
    // filtering would return early and leave point sampling on.
    LinearFiltering = false;
    return true;
}

// Source alpha weighs the source in both modes. A channel of 200 at alpha 128 over 100 gives about
// 150 normally and about 200 additively. The device must exist.
void D3DInterface::SetBlendMode(DrawMode mode) {
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND,
                           mode == DrawMode::Additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
}

void D3DInterface::SetTextureFiltering(bool linear) {
    if (linear == LinearFiltering) return;
    const char* step = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    CheckD3DResult(device->SetTextureStageState(0, D3DTSS_MINFILTER,
                                                linear ? D3DTFN_LINEAR : D3DTFN_POINT),
                   step);
    CheckD3DResult(device->SetTextureStageState(0, D3DTSS_MAGFILTER,
                                                linear ? D3DTFG_LINEAR : D3DTFG_POINT),
                   step);
    CheckD3DResult(
            device->SetTextureStageState(0, D3DTSS_MIPFILTER, linear ? D3DTFP_POINT : D3DTFP_NONE),
            step);
    LinearFiltering = linear;
}

void D3DInterface::Flush() {
    if (!inScene) return;
    device->EndScene();
    inScene = false;
}

void D3DInterface::Shutdown() {
    Flush();
    {
        std::set<MemoryImage*> images;
        if (display_) {
            // The set is swapped out under the lock, so the read-backs and deletions below run
            // without holding it.
            CriticalSectionLock lock(display_->DisplayLock);
            images.swap(texturedImages);
        } else {
            images.swap(texturedImages);
        }
        for (MemoryImage* image : images) {
            // A picture held only by its textures is read back before they go.
            if (image->pixelsInTextures) image->GetPixels();
            delete image->textureRecord;
            image->textureRecord = nullptr;
        }
    }
    // Released in the reverse order of their creation, after the textures made with the device.
    device.Reset();
    direct3D7.Reset();
    drawSurface7.Reset();
    inScene = false;
}

bool D3DInterface::PrepareTexture(MemoryImage* image) {
    if (!device || !image) return false;
    bool made = false;
    if (!image->textureRecord) {
        image->textureRecord = new ImageTextureTiles(this);
        if (display_) {
            CriticalSectionLock lock(display_->DisplayLock);
            texturedImages.insert(image);
        } else {
            texturedImages.insert(image);
        }
        made = true;
    }
    ImageTextureTiles* tiles = image->textureRecord;
    // A record made by another renderer is left alone, and the image counts as not drawable here.
    if (tiles->owner != this) return false;
    tiles->EnsureUpToDate(image, device, directDraw7);
    // Only the call that made the record lets the image give up its pixels, and only after
    // EnsureUpToDate has had its chance to read them.
    if (made && image->dropPixelsWanted)
        image->DropPixels();
    else if (made)
        image->LeavePixelsToTextures();
    return tiles->format != 0;
}

bool D3DInterface::ReadTexturePixels(MemoryImage* image, uint32_t* into) {
    ImageTextureTiles* tiles = image ? image->textureRecord : nullptr;
    if (!tiles || tiles->owner != this || tiles->format == 0) return false;
    // A differing count means the image changed after its textures were filled; reading them back
    // would replace newer pixels with an older picture.
    if (image->changeCount != tiles->version) return false;
    // Textures of another size would be written past the end of the image's pixels.
    if (image->width != tiles->width || image->height != tiles->height) return false;
    // A null target means the image's own pixel array; if that is absent too, the read fails.
    if (!into) into = image->pixels.get();
    if (!into) return false;
    return tiles->ReadBack(into);
}

// The image leaves the set before its record is deleted, so Shutdown will not visit it later. An
// image without a record is ignored.
void D3DInterface::RemoveImageTexture(MemoryImage* image) {
    ImageTextureTiles* tiles = image ? image->textureRecord : nullptr;
    if (!tiles) return;
    if (display_) {
        CriticalSectionLock lock(display_->DisplayLock);
        texturedImages.erase(image);
    } else {
        texturedImages.erase(image);
    }
    image->textureRecord = nullptr;
    delete tiles;
}

bool D3DInterface::HasTransform() const { return !transformStack.empty(); }

} // namespace Dovra
