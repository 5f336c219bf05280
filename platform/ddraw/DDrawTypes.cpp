/*
 * Makes pixel format records by value from a bit count and four channel masks, and picks one of
 * them for a desktop bit depth.
 */
#include "platform/ddraw/DDrawTypes.h"

namespace ddraw {

namespace {

DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT format;
    // The alpha flag follows from the mask: ARGB4444 passes 0xF000 and gets it, RGB565 passes 0
    // and does not.
    format.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bits;
    format.dwRBitMask = r;
    format.dwGBitMask = g;
    format.dwBBitMask = b;
    format.dwRGBAlphaBitMask = a;
    return format;
}

} // namespace

DDPIXELFORMAT PixelFormatRGB565() { return Rgb(16, 0xF800, 0x07E0, 0x001F, 0); }
DDPIXELFORMAT PixelFormatRGB555() { return Rgb(16, 0x7C00, 0x03E0, 0x001F, 0); }
DDPIXELFORMAT PixelFormatXRGB8888() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0); }
DDPIXELFORMAT PixelFormatARGB8888() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u); }
DDPIXELFORMAT PixelFormatARGB4444() { return Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
DDPIXELFORMAT PixelFormatRGB888() { return Rgb(24, 0xFF0000, 0xFF00, 0xFF, 0); }

DDPIXELFORMAT PixelFormatP8() {
    DDPIXELFORMAT format;
    // Both flags are set, so a test of DDPF_RGB alone also matches this format; its channel masks
    // stay zero.
    format.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    format.dwRGBBitCount = 8;
    return format;
}

DDPIXELFORMAT PixelFormatForDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 16:
        return PixelFormatRGB565();
    case 15:
        return PixelFormatRGB555();
    case 24:
        return PixelFormatRGB888();
    case 8:
        return PixelFormatP8();
    default:
        return PixelFormatXRGB8888();
    }
}

} // namespace ddraw
