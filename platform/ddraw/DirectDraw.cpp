/*
 * Answers DirectDraw calls from state held in one object: the cooperative level, the display mode,
 * a simulated beam position and a video memory budget. SetCooperativeLevel has to grant exclusive
 * mode before SetDisplayMode or a flipping primary is accepted, and the mode set then decides the
 * size and format that GetDisplayMode and CreateSurface work with. Without a mode, both fall back
 * to the desktop. mutex_ guards the mode and the beam, while budget_ is handed to the surfaces
 * made here. Many calls also ask Injected() whether to fail on purpose, with an error code fitting
 * the call.
 */
#include "platform/ddraw/DirectDraw.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/Adapter.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/Injection.h"
#include "platform/ddraw/Refresh.h"
#include "platform/host/Host.h"
#include "platform/win32/SystemFiles.h"
#include "platform/win32/Window.h"

namespace ddraw {

namespace {

// Paletted formats must be exactly 8 bits; the others need 16, 24 or 32 bits and a non-zero red,
// green and blue mask. The alpha mask is not looked at, so formats with and without alpha both
// pass.
bool ValidFormat(const DDPIXELFORMAT& f) {
    if (f.dwFlags & DDPF_PALETTEINDEXED8) {
        return f.dwRGBBitCount == 8;
    }
    switch (f.dwRGBBitCount) {
    case 16:
    case 24:
    case 32:
        return f.dwRBitMask && f.dwGBitMask && f.dwBBitMask;
    default:
        return false;
    }
}

// The result is the detail string given to Injected() for CreateSurface. The primary bit is tested
// first, so a surface with both the primary and the texture bit counts as "Primary".
const char* KindOf(DWORD caps) {
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        return "Primary";
    }
    if (caps & DDSCAPS_TEXTURE) {
        return "Texture";
    }
    return "Offscreen";
}

} // namespace

DirectDraw::DirectDraw() : budget_(std::make_shared<DeviceShared>(Adapter().videoMemoryBytes)) {
    // The adapter's driver file, as the system folder shows it.
    const AdapterSettings& adapter = Adapter();
    // A driver name with a slash or backslash is a path and is left alone; a bare file name is
    // registered with the date 1 January of driverYear. Without a year the name is unregistered,
    // so an entry from an earlier adapter setting does not stay behind.
    if (adapter.driver.find_first_of("/\\") == std::string::npos) {
        if (adapter.driverYear > 0) {
            win32::RegisterSystemFile(adapter.driver,
                                      win32::FileTimeOfDate(adapter.driverYear, 1, 1));
        } else {
            win32::UnregisterSystemFile(adapter.driver);
        }
    }
}

HRESULT DirectDraw::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    // Both DirectDraw interfaces are this same object, so the caller gets one more reference to
    // it. A query for IID_IDirect3D7 instead makes a new Direct3D object each time.
    if (iid == IID_IDirectDraw || iid == IID_IDirectDraw7) {
        AddRef();
        *out = this;
        return DD_OK;
    }
    if (iid == IID_IDirect3D7) {
        if (Injected("QueryInterface", "IID_IDirect3D7")) {
            return E_NOINTERFACE;
        }
        *out = new Direct3D(this);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

// Takes mutex_, which is not recursive: methods that already hold it read exclusive_ directly.
bool DirectDraw::Exclusive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exclusive_;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    bool wantExclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Exclusive and full screen must be asked for together or not at all; one flag without the
    // other is refused.
    if (wantExclusive != ((flags & DDSCL_FULLSCREEN) != 0)) {
        return DDERR_INVALIDPARAMS;
    }
    if (Injected("SetCooperativeLevel", wantExclusive ? "FullScreen" : "Normal")) {
        return DDERR_EXCLUSIVEMODEALREADYSET;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    exclusive_ = wantExclusive;
    window_ = wantExclusive ? window : nullptr;
    // Leaving exclusive mode also drops the display mode, so sizes and formats come from the
    // desktop again.
    if (!exclusive_) {
        modeSet_ = false;
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD) {
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        return DDERR_INVALIDPARAMS;
    }
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        return DDERR_INVALIDMODE;
    }
    // The window is read under the lock but moved after it is released. Code run by the move can
    // then call back into this object without deadlocking on mutex_.
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!exclusive_) {
            return DDERR_NOEXCLUSIVEMODE;
        }
        if (Injected("SetDisplayMode")) {
            return DDERR_UNSUPPORTEDMODE;
        }
        modeSet_ = true;
        modeWidth_ = static_cast<int>(width);
        modeHeight_ = static_cast<int>(height);
        modeBits_ = static_cast<int>(bitsPerPixel);
        window = window_;
    }
    // The exclusive window covers the new mode, whatever size it was made: the pointer over any
    // pixel of the screen is over that window, and its client area is the whole mode.
    if (window != nullptr && win32::IsWindow(window)) {
        win32::SetWindowPos(window, nullptr, 0, 0, static_cast<int>(width),
                            static_cast<int>(height), win32::SWP_NOZORDER | win32::SWP_NOACTIVATE);
    }
    return DD_OK;
}

// Only the mode is forgotten: exclusive_ and window_ stay, so SetDisplayMode may be called again
// without a new SetCooperativeLevel.
HRESULT DirectDraw::RestoreDisplayMode() {
    std::lock_guard<std::mutex> lock(mutex_);
    modeSet_ = false;
    return DD_OK;
}

// The caller must hold mutex_, as the mode fields are read without locking here; the same goes for
// PrimarySize. With no mode set, a non-zero desktopBits of the adapter overrides the depth of the
// host's desktop.
DDPIXELFORMAT DirectDraw::PrimaryFormat() const {
    if (modeSet_) {
        return PixelFormatForDepth(modeBits_);
    }
    const int adapterBits = Adapter().desktopBits;
    return PixelFormatForDepth(adapterBits ? adapterBits : host::TheHost().Desktop().bitsPerPixel);
}

void DirectDraw::PrimarySize(int& width, int& height) const {
    if (modeSet_) {
        width = modeWidth_;
        height = modeHeight_;
        return;
    }
    host::DesktopMode desktop = host::TheHost().Desktop();
    width = desktop.width;
    height = desktop.height;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* desc) {
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    int w, h;
    PrimarySize(w, h);
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(w);
    desc->dwHeight = static_cast<DWORD>(h);
    desc->ddpfPixelFormat = PrimaryFormat();
    return DD_OK;
}

// Works on local copies of the caps, so the caller's description is not changed. *out is cleared
// before the later checks and stays null on every failure after that.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* desc, DirectDrawSurface** out, void* outer) {
    if (!desc || !out || outer) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (!(desc->dwFlags & DDSD_CAPS)) {
        return DDERR_INVALIDCAPS;
    }
    DWORD caps = desc->ddsCaps.dwCaps;
    DWORD caps2 = desc->ddsCaps.dwCaps2;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    if (Injected("CreateSurface", KindOf(caps))) {
        return (caps & DDSCAPS_SYSTEMMEMORY) ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY;
    }

    // Held until the surface is made, so the mode and the exclusive state cannot change between
    // choosing the size, the format and the primary kind.
    std::lock_guard<std::mutex> lock(mutex_);
    int width, height;
    DDPIXELFORMAT format;
    DirectDrawSurface::PrimaryKind kind = DirectDrawSurface::PrimaryKind::None;
    if (primary) {
        // A primary takes its size and format from the current mode or desktop, so a description
        // that gives its own is refused.
        if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) {
            return DDERR_INVALIDPARAMS;
        }
        const bool flipping = (caps & DDSCAPS_FLIP) != 0;
        if (flipping && !exclusive_) {
            return DDERR_NOEXCLUSIVEMODE;
        }
        // A flipping primary must be a complex surface with exactly one back buffer; the doubled
        // byte count and the single attached buffer below rely on that.
        if (flipping && (!(caps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT) ||
                         desc->dwBackBufferCount != 1)) {
            return DDERR_INVALIDCAPS;
        }
        PrimarySize(width, height);
        format = PrimaryFormat();
        kind = exclusive_ ? DirectDrawSurface::PrimaryKind::FullScreen
                          : DirectDrawSurface::PrimaryKind::Windowed;
        if (!(caps & DDSCAPS_SYSTEMMEMORY)) {
            caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        }
        caps |= DDSCAPS_FRONTBUFFER;
    } else {
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
            desc->dwHeight == 0 || desc->dwWidth > 16384 || desc->dwHeight > 16384) {
            return DDERR_INVALIDPARAMS;
        }
        width = static_cast<int>(desc->dwWidth);
        height = static_cast<int>(desc->dwHeight);
        // The format is checked even when it is inherited from the primary.
        format = (desc->dwFlags & DDSD_PIXELFORMAT) ? desc->ddpfPixelFormat : PrimaryFormat();
        if (!ValidFormat(format)) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) {
            return DDERR_INVALIDCAPS;
        }
        // Surfaces in neither system memory nor texture management go to video memory. Managed
        // textures do not get the flag here, so unless the caller set it, they skip the budget
        // check below.
        if (!(caps & DDSCAPS_SYSTEMMEMORY) &&
            !(caps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE))) {
            caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
        }
    }
    if (caps & DDSCAPS_VIDEOMEMORY) {
        // The 64-bit cast comes first because the product is in bits before the division: 16384 x
        // 16384 x 32 is 2^33, too big for 32 bits. A 640 x 480 surface at 16 bits takes 614,400
        // bytes, and a flipping primary of that size 1,228,800 with its back buffer.
        uint64_t bytes = static_cast<uint64_t>(width) * height *
                         std::max<DWORD>(format.dwRGBBitCount, 8) / 8;
        if (primary && (caps & DDSCAPS_FLIP)) {
            bytes *= 2;
        }
        if (budget_->used.load() + bytes > budget_->totalBytes) {
            return DDERR_OUTOFVIDEOMEMORY;
        }
    }
    auto* surface = new DirectDrawSurface(width, height, format, caps, caps2, kind, budget_);
    if (primary && (caps & DDSCAPS_FLIP)) {
        // The back buffer keeps the memory, flip and complex flags of the front but swaps the
        // primary and front-buffer bits for the back-buffer bit. Its kind is None, and it is
        // reached through the front surface it is attached to.
        DWORD backCaps =
                (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
        surface->AttachBackBuffer(new DirectDrawSurface(width, height, format, backCaps, caps2,
                                                        DirectDrawSurface::PrimaryKind::None,
                                                        budget_));
    }
    *out = surface;
    return DD_OK;
}

// Widens the older description into the version-7 one, whose caps sit in ddsCaps, and passes it
// on. The other overload checks out and outer.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** out, void* outer) {
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    DDSURFACEDESC2 full;
    full.dwFlags = desc->dwFlags;
    full.dwHeight = desc->dwHeight;
    full.dwWidth = desc->dwWidth;
    full.lPitch = desc->lPitch;
    full.dwBackBufferCount = desc->dwBackBufferCount;
    full.dwMipMapCount = desc->dwMipMapCount;
    full.dwAlphaBitDepth = desc->dwAlphaBitDepth;
    full.dwReserved = desc->dwReserved;
    full.lpSurface = desc->lpSurface;
    full.ddpfPixelFormat = desc->ddpfPixelFormat;
    full.ddsCaps.dwCaps = desc->dwCaps;
    return CreateSurface(&full, out, outer);
}

HRESULT DirectDraw::CreateClipper(DWORD, DirectDrawClipper** out, void* outer) {
    if (!out || outer) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (Injected("CreateClipper")) {
        return DDERR_OUTOFMEMORY;
    }
    *out = new DirectDrawClipper();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, PALETTEENTRY* entries, DirectDrawPalette** out,
                                  void* outer) {
    if (!out || outer || !entries) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (!(flags & DDPCAPS_8BIT)) {
        return DDERR_UNSUPPORTED;
    }
    if (Injected("CreatePalette")) {
        return DDERR_OUTOFMEMORY;
    }
    *out = new DirectDrawPalette(flags, entries);
    return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface() {
    return Injected("FlipToGDISurface") ? DDERR_NOTFOUND : DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(DWORD* hz) {
    if (!hz) {
        return DDERR_INVALIDPARAMS;
    }
    if (Injected("GetMonitorFrequency")) {
        return DDERR_UNSUPPORTED;
    }
    // A rate the host does not know, zero or negative, is reported as 0 with DD_OK.
    int rate = host::TheHost().Desktop().refreshRate;
    *hz = rate > 0 ? static_cast<DWORD>(rate) : 0;
    return DD_OK;
}

HRESULT DirectDraw::GetScanLine(DWORD* line) {
    if (!line) {
        return DDERR_INVALIDPARAMS;
    }
    if (!host::TheHost().IsHeadless() || Injected("GetScanLine")) {
        return DDERR_UNSUPPORTED;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    int w, h;
    PrimarySize(w, h);
    int total = h + kBlankLines;
    beam_ = (beam_ + kScanLineStep) % total;
    if (beam_ >= h) {
        *line = 0;
        return DDERR_VERTICALBLANKINPROGRESS;
    }
    *line = static_cast<DWORD>(beam_);
    return DD_OK;
}

HRESULT DirectDraw::WaitForVerticalBlank(DWORD, void*) {
    if (Injected("WaitForVerticalBlank")) {
        return DDERR_UNSUPPORTED;
    }
    host::Host& h = host::TheHost();
    if (h.IsHeadless()) {
        std::lock_guard<std::mutex> lock(mutex_);
        int w, height;
        PrimarySize(w, height);
        // The first line past the picture is where the blank starts, so with a height of 480 the
        // next GetScanLine moves to 517 and still reports the blank.
        beam_ = height;
        return DD_OK;
    }
    const uint64_t period = RefreshPeriodMicros(h);
    const uint64_t now = h.NowMicros();
    // Microseconds are cut to whole milliseconds: 5,900 left gives a sleep of 5 ms, and less than
    // 1,000 gives none.
    uint32_t waitMs = static_cast<uint32_t>((NextBlankMicros(now, period) - now) / 1000);
    if (waitMs > 0) {
        h.SleepMs(waitMs);
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD) {
    if (!identifier) {
        return DDERR_INVALIDPARAMS;
    }
    if (Injected("GetDeviceIdentifier")) {
        return DDERR_UNSUPPORTED;
    }
    *identifier = DDDEVICEIDENTIFIER2{};
    const AdapterSettings& adapter = Adapter();
    // The structure was zeroed above and at most size - 1 characters are copied, so a name that is
    // too long is cut but still ends in a null.
    std::strncpy(identifier->szDriver, adapter.driver.c_str(), sizeof(identifier->szDriver) - 1);
    std::strncpy(identifier->szDescription, adapter.description.c_str(),
                 sizeof(identifier->szDescription) - 1);
    identifier->liDriverVersion = 0x0001000000000000ull;
    identifier->guidDeviceIdentifier = adapter.deviceGuid;
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(DDSCAPS2*, DWORD* total, DWORD* free) {
    if (!total && !free) {
        return DDERR_INVALIDPARAMS;
    }
    if (Injected("GetAvailableVidMem")) {
        return DDERR_UNSUPPORTED;
    }
    // The results are 32-bit, so the total is capped at 0xFFFFFFFF, and the used amount is capped
    // at that total to keep the subtraction from wrapping below zero.
    const uint64_t all = std::min<uint64_t>(budget_->totalBytes, 0xFFFFFFFFu);
    const uint64_t used = std::min<uint64_t>(budget_->used.load(), all);
    if (total) {
        *total = static_cast<DWORD>(all);
    }
    if (free) {
        *free = static_cast<DWORD>(all - used);
    }
    return DD_OK;
}

HRESULT DirectDrawCreate(GUID* device, DirectDraw** out, void* outer) {
    if (!out || device || outer) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (Injected("DirectDrawCreate")) {
        return DDERR_NODIRECTDRAWHW;
    }
    *out = new DirectDraw();
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* device, void** out, REFIID iid, void* outer) {
    if (!out || device || outer) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    // Only the version-7 interface can be asked for here. The object goes out as void*, to be cast
    // back to DirectDraw*.
    if (!(iid == IID_IDirectDraw7)) {
        return DDERR_INVALIDPARAMS;
    }
    if (Injected("DirectDrawCreateEx")) {
        return DDERR_NODIRECTDRAWHW;
    }
    *out = new DirectDraw();
    return DD_OK;
}

void* GetDirectDrawProcAddress(const std::string& name) {
    // The failure table is asked before the name is matched. Callers must cast the result back to
    // the function type that belongs to the name.
    if (Injected("GetProcAddress " + name)) {
        return nullptr;
    }
    if (name == "DirectDrawCreate") {
        return reinterpret_cast<void*>(&DirectDrawCreate);
    }
    if (name == "DirectDrawCreateEx") {
        return reinterpret_cast<void*>(&DirectDrawCreateEx);
    }
    return nullptr;
}

} // namespace ddraw
