/*
 * Translates between numeric format codes and pixel formats, and picks texture dimensions for
 * image pieces. Recognising a format compares it with the one built for each code, so both
 * directions rest on one mapping. Sizes come from a table built on first use, or from plain
 * rounding up, and are then fitted to the shared limit variables, which must hold the device's
 * values by then.
 */
#include "framework/render/D3DTextureFormat.h"

#include <array>

namespace Dovra {

using namespace ddraw;

// Until these are changed, ComputeTextureSize yields 64 × 64 for every input.
int MinTextureWidth = 64;
int MinTextureHeight = 64;
int MaxTextureWidth = 64;
int MaxTextureHeight = 64;
int MaxTextureAspect = 1;
int SupportedTextureFormats = 0;

namespace {

bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return a.dwFlags == b.dwFlags && a.dwRGBBitCount == b.dwRGBBitCount &&
           a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask && a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Gives 1 for zero and negative input. v must not exceed 2^30, the largest power of two an int
// holds.
int SmallestPowerOfTwoNotBelow(int v) {
    int c = 1;
    while (c < v) c <<= 1;
    return c;
}

} // namespace

const char* TextureFormatName(int code) {
    switch (code) {
    case kTextureA8R8G8B8:
        return "A8R8G8B8";
    case kTextureA4R4G4B4:
        return "A4R4G4B4";
    case kTextureR5G6B5:
        return "R5G6B5";
    case kTexturePalette8:
        return "Palette8";
    default:
        return "";
    }
}

DDPIXELFORMAT TextureFormatPixelFormat(int code) {
    switch (code) {
    case kTextureA8R8G8B8:
        return PixelFormatARGB8888();
    case kTextureA4R4G4B4:
        return PixelFormatARGB4444();
    case kTextureR5G6B5:
        return PixelFormatRGB565();
    case kTexturePalette8:
        return PixelFormatP8();
    default:
        return DDPIXELFORMAT();
    }
}

int TextureFormatCodeOf(const DDPIXELFORMAT& format) {
    for (int code : {kTextureA8R8G8B8, kTextureA4R4G4B4, kTextureR5G6B5, kTexturePalette8})
        if (SameFormat(format, TextureFormatPixelFormat(code))) return code;
    return kTextureNone;
}

int TextureFormatBytes(int code) {
    switch (code) {
    case kTexturePalette8:
        return 1;
    case kTextureR5G6B5:
    case kTextureA4R4G4B4:
        return 2;
    default:
        return 4;
    }
}

int TextureSizeTableEntry(int size) {
    static const std::array<int, 1024> table = [] {
        std::array<int, 1024> t{};
        for (int i = 0; i < 1024; ++i) {
            const int c = SmallestPowerOfTwoNotBelow(i);
            if (c - i <= 64) {
                t[size_t(i)] = c;
                continue;
            }
            // The leftover i % d is what remains after cutting whole pieces of d. For 600, c is
            // 1024, and 512, 256 and 128 each leave 88, so d falls to 64, which leaves 24. For
            // 640, 512 leaves 128, a power of two, so 512 stays.
            int d = c / 2;
            while (d > 1 && i % d >= 64 && !IsPowerOfTwo(i % d)) d /= 2;
            t[size_t(i)] = d;
        }
        return t;
    }();
    if (size < 0) return 1;
    return size < 1024 ? table[size_t(size)] : 1024;
}

void ComputeTextureSize(int& width, int& height, bool remainder, int flags) {
    if (flags & 2) {
        width = height = 64;
        return;
    }
    auto side = [&](int v, int maximum) {
        if (v >= maximum) return maximum;
        return (remainder || (flags & 1)) ? SmallestPowerOfTwoNotBelow(v)
                                          : TextureSizeTableEntry(v);
    };
    // Both branches of side return at least 1 when the maximum is positive, which the doubling
    // below relies on: a zero side would never grow.
    width = side(width, MaxTextureWidth);
    height = side(height, MaxTextureHeight);
    if (width < MinTextureWidth) width = MinTextureWidth;
    if (height < MinTextureHeight) height = MinTextureHeight;
    // Doubling the shorter side until the aspect limit holds (a limit below 1 cannot be met).
    if (MaxTextureAspect >= 1) {
        while (width > int64_t(MaxTextureAspect) * height) height *= 2;
        while (height > int64_t(MaxTextureAspect) * width) width *= 2;
    }
}

} // namespace Dovra
