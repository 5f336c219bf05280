#pragma once
// The DirectDraw names, records and flag values that the display, the surface-backed images, the
// renderer and the hardware test use, in our own software implementation. Values that reach logs
// or files (result codes) keep their Windows values; flag values are ours where nothing outside
// the process sees them, but follow the Windows numbering so that code reads as it always has.
//
// Rules of this implementation (what callers may rely on):
// - Surfaces live in ordinary memory; "system" and "video" memory are recorded attributes that
//   GetSurfaceDesc reports. Pixel formats: 16-bit 5-6-5 and 5-5-5 (and any other 16-bit masks given
//   explicitly), 32-bit X8R8G8B8 and A8R8G8B8, 16-bit A4R4G4B4, 8-bit palette indices; a 24-bit
//   format and an 8-bit desktop exist only so that the callers' refusals of them can be tested.
// - Lock always locks the whole surface and gives the bits, a pitch that is larger than the row
//   (so pitch mistakes show), the size and the pixel format. A locked surface refuses Blt, Flip and
//   a second Lock with DDERR_SURFACEBUSY.
// - Blt copies between surfaces of one pixel layout (X8R8G8B8 and A8R8G8B8 count as one); sizes that
//   differ stretch by nearest sample: destination column i takes source column
//   srcLeft + i * srcWidth / dstWidth (rows alike). DDBLT_KEYSRC skips source pixels equal to the
//   source's colour key under the colour masks. Rectangles must lie inside both surfaces, except
//   that a destination with a clipper is clipped to the clipper's window (the source rectangle is cut
//   by the same proportion).
// - The primary surface presents through the host: windowed, it is desktop-sized and every change
//   shows the part under the clipper's window; full screen, Flip shows the back buffer.
// - Every operation can be made to fail through the host's failure table (host::ShouldFail with
//   the operation's name, e.g. "SetDisplayMode" or "CreateSurface Primary").

#include <cstdint>
#include <cstring>

#include "platform/win32/Types.h"

namespace ddraw {

using HRESULT = int32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using HWND = win32::HWND;
using HDC = win32::HDC;
using RECT = win32::RECT;
using POINT = win32::POINT;

inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
    friend bool operator==(const GUID& a, const GUID& b) {
        return std::memcmp(&a, &b, sizeof(GUID)) == 0;
    }
};
using IID = GUID;
using REFIID = const IID&;

// Interface identifiers (ours: only identity matters).
inline constexpr IID IID_IDirectDraw{
        0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDraw7{
        0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirectDrawSurface{
        0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectDrawSurface7{
        0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
inline constexpr IID IID_IDirect3D7{
        0xF5049E77, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
inline constexpr IID IID_IDirect3DHALDevice{
        0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};

// ---- Pixel formats ------------------------------------------------------------------------
inline constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
inline constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
inline constexpr DWORD DDPF_RGB = 0x00000040;

struct DDPIXELFORMAT {
    DWORD dwSize = sizeof(DDPIXELFORMAT);
    DWORD dwFlags = 0;
    DWORD dwFourCC = 0;
    DWORD dwRGBBitCount = 0;
    DWORD dwRBitMask = 0;
    DWORD dwGBitMask = 0;
    DWORD dwBBitMask = 0;
    DWORD dwRGBAlphaBitMask = 0;
};

// The formats this implementation makes.
DDPIXELFORMAT PixelFormatRGB565();
DDPIXELFORMAT PixelFormatRGB555();
DDPIXELFORMAT PixelFormatXRGB8888();
DDPIXELFORMAT PixelFormatARGB8888();
DDPIXELFORMAT PixelFormatARGB4444();
DDPIXELFORMAT PixelFormatRGB888(); // 24-bit, for refusing desktops of that depth
DDPIXELFORMAT PixelFormatP8();
// The desktop format of a bit depth: 16 → 5-6-5, 15 → 5-5-5 (16 bits), 24 → 24-bit, 8 → palette
// indices, else X8R8G8B8.
DDPIXELFORMAT PixelFormatForDepth(int bitsPerPixel);

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue = 0;
    DWORD dwColorSpaceHighValue = 0;
};

// ---- Surface descriptions ------------------------------------------------------------------
inline constexpr DWORD DDSD_CAPS = 0x00000001;
inline constexpr DWORD DDSD_HEIGHT = 0x00000002;
inline constexpr DWORD DDSD_WIDTH = 0x00000004;
inline constexpr DWORD DDSD_PITCH = 0x00000008;
inline constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
inline constexpr DWORD DDSD_LPSURFACE = 0x00000800;
inline constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
inline constexpr DWORD DDSD_CKSRCBLT = 0x00010000;

inline constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
inline constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
inline constexpr DWORD DDSCAPS_FLIP = 0x00000010;
inline constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
inline constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
inline constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
inline constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
inline constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
inline constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
inline constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
inline constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
inline constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
inline constexpr DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
inline constexpr DWORD DDSCAPS2_D3DTEXTUREMANAGE = 0x00020000;

struct DDSCAPS2 {
    DWORD dwCaps = 0;
    DWORD dwCaps2 = 0;
    DWORD dwCaps3 = 0;
    DWORD dwCaps4 = 0;
};

// The version-7 description (what every caller fills).
struct DDSURFACEDESC2 {
    DWORD dwSize = sizeof(DDSURFACEDESC2);
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    LONG lPitch = 0;
    DWORD dwBackBufferCount = 0;
    DWORD dwMipMapCount = 0;
    DWORD dwAlphaBitDepth = 0;
    DWORD dwReserved = 0;
    void* lpSurface = nullptr;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
};

// The first-version description, used only with DirectDrawCreate's object (no colour keys copied).
struct DDSURFACEDESC {
    DWORD dwSize = 108;
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    LONG lPitch = 0;
    DWORD dwBackBufferCount = 0;
    DWORD dwMipMapCount = 0;
    DWORD dwAlphaBitDepth = 0;
    DWORD dwReserved = 0;
    void* lpSurface = nullptr;
    DDPIXELFORMAT ddpfPixelFormat;
    DWORD dwCaps = 0;
};

// ---- Locks, blits, flips --------------------------------------------------------------------
inline constexpr DWORD DDLOCK_WAIT = 0x00000001;
inline constexpr DWORD DDLOCK_READONLY = 0x00000010;
inline constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;

inline constexpr DWORD DDBLT_COLORFILL = 0x00000400;
inline constexpr DWORD DDBLT_KEYSRC = 0x00008000;
inline constexpr DWORD DDBLT_WAIT = 0x01000000;

struct DDBLTFX {
    DWORD dwSize = 100;
    DWORD dwFillColor = 0;
};

inline constexpr DWORD DDFLIP_WAIT = 0x00000001;
inline constexpr DWORD DDCKEY_SRCBLT = 0x00000008;

// ---- DirectDraw object --------------------------------------------------------------------
inline constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
inline constexpr DWORD DDSCL_NORMAL = 0x00000008;
inline constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

inline constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;

inline constexpr DWORD DDPCAPS_8BIT = 0x00000004;
inline constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;
inline constexpr DWORD DDPCAPS_ALPHA = 0x00080000;

struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0; // alpha, with DDPCAPS_ALPHA
};

struct DDDEVICEIDENTIFIER2 {
    char szDriver[512] = {};
    char szDescription[512] = {};
    uint64_t liDriverVersion = 0;
    DWORD dwVendorId = 0;
    DWORD dwDeviceId = 0;
    DWORD dwSubSysId = 0;
    DWORD dwRevision = 0;
    GUID guidDeviceIdentifier;
    DWORD dwWHQLLevel = 0;
};

} // namespace ddraw
