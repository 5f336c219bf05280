#pragma once
// The DirectDraw object: one software adapter (Adapter.h: our own driver, 128 MB of video memory)
// whose primary surface is the host's window (windowed) or the host's full-screen mode. One object
// serves both the first and the version-7 interface; QueryInterface for IID_IDirect3D7 gives the
// Direct3D object of the adapter's software device.
//
// Headless, the scan line is deterministic: each GetScanLine moves the beam on by kScanLineStep
// lines over a frame of the mode's height plus kBlankLines lines of vertical blank, starting at
// line 0 when the object is made; WaitForVerticalBlank puts the beam at the start of the blank and
// returns at once. On a real window the scan line cannot be read (DDERR_UNSUPPORTED) and the
// vertical-blank wait sleeps to the next refresh boundary.

#include <memory>
#include <mutex>
#include <string>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/DDResults.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace ddraw {

class DirectDraw : public ComObject {
public:
    static constexpr int kScanLineStep = 37;
    static constexpr int kBlankLines = 45;

    DirectDraw();

    HRESULT QueryInterface(REFIID iid, void** out);

    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate = 0,
                           DWORD flags = 0);
    HRESULT RestoreDisplayMode();
    // The current mode (full screen) or the desktop's.
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc);

    // A description without a pixel format takes the primary's (the desktop's, or the mode's).
    HRESULT CreateSurface(DDSURFACEDESC2* desc, DirectDrawSurface** out, void* outer);
    HRESULT CreateSurface(DDSURFACEDESC* desc, DirectDrawSurface** out, void* outer);
    HRESULT CreateClipper(DWORD flags, DirectDrawClipper** out, void* outer);
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, DirectDrawPalette** out, void* outer);

    HRESULT FlipToGDISurface();
    HRESULT GetMonitorFrequency(DWORD* hz);
    HRESULT GetScanLine(DWORD* line);
    HRESULT WaitForVerticalBlank(DWORD flags, void* event);
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags);
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free);

    bool Exclusive() const;

protected:
    ~DirectDraw() override = default;

private:
    DDPIXELFORMAT PrimaryFormat() const;
    void PrimarySize(int& width, int& height) const;

    mutable std::mutex mutex_;
    std::shared_ptr<DeviceShared> budget_;
    bool exclusive_ = false;
    HWND window_ = nullptr; // the exclusive mode's window
    bool modeSet_ = false;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    int modeBits_ = 0;
    int beam_ = 0;
};

using IDirectDraw = DirectDraw;
using IDirectDraw7 = DirectDraw;

// The entry points. DirectDrawCreate gives the first interface; DirectDrawCreateEx gives the one
// asked for (IID_IDirectDraw7).
HRESULT DirectDrawCreate(GUID* device, DirectDraw** out, void* outer);
HRESULT DirectDrawCreateEx(GUID* device, void** out, REFIID iid, void* outer);

using DirectDrawCreateFunction = HRESULT (*)(GUID*, DirectDraw**, void*);
using DirectDrawCreateExFunction = HRESULT (*)(GUID*, void**, REFIID, void*);

// An entry point by name, as the loaded DirectDraw library gives it: "DirectDrawCreate" or
// "DirectDrawCreateEx"; null for any other name and for a name that the host's failure table
// hides ("GetProcAddress DirectDrawCreateEx").
void* GetDirectDrawProcAddress(const std::string& name);

} // namespace ddraw
