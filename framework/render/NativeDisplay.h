#pragma once
// The screen's pixel layout, which the image classes read to pack colours for the display.
// Filled by the display from the primary surface's pixel format.

#include <cstdint>

namespace Dovra {

class NativeDisplay {
public:
    virtual ~NativeDisplay() = default;

    uint32_t bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t redBits = 0; // width of each mask in bits
    uint32_t greenBits = 0;
    uint32_t blueBits = 0;
    uint32_t redShift = 0; // index of the lowest set bit of each mask
    uint32_t greenShift = 0;
    uint32_t blueShift = 0;
};

} // namespace Dovra
