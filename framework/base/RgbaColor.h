#pragma once
// A colour of four integer channels, packed as 0xAARRGGBB. Channels are meant to lie in 0..255
// and are never clamped.

#include <cstdint>

namespace Dovra {

struct RgbaColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;

    constexpr RgbaColor() = default;
    // The alpha comes from the top byte: a value written with six hex digits is fully transparent.
    constexpr explicit RgbaColor(uint32_t packed)
        : red(int((packed >> 16) & 255)), green(int((packed >> 8) & 255)), blue(int(packed & 255)),
          alpha(int(packed >> 24)) {}
    constexpr RgbaColor(int r, int g, int b) : red(r), green(g), blue(b), alpha(255) {}
    constexpr RgbaColor(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}
    // Colour tables of three integers per entry.
    constexpr explicit RgbaColor(const int rgb[3])
        : red(rgb[0]), green(rgb[1]), blue(rgb[2]), alpha(255) {}

    constexpr int GetRed() const { return red; }
    constexpr int GetGreen() const { return green; }
    constexpr int GetBlue() const { return blue; }
    constexpr int GetAlpha() const { return alpha; }

    // Shifts and ORs only: a channel outside 0..255 spills into its neighbours.
    constexpr uint32_t ToPackedArgb() const {
        return (((((uint32_t(alpha) << 8) | uint32_t(red)) << 8) | uint32_t(green)) << 8) |
               uint32_t(blue);
    }

    constexpr bool operator==(const RgbaColor& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    constexpr bool operator!=(const RgbaColor& o) const { return !(*this == o); }

    static const RgbaColor Black;
    static const RgbaColor White;
};

} // namespace Dovra
