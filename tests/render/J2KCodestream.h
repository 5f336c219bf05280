#pragma once
// A JPEG 2000 codestream of any size in a few bytes: one tile, no wavelet levels, one layer and
// an empty packet for each component, so every sample decodes to zero (mid-grey once the level
// shift of unsigned samples is undone). Small ones load; a large one costs the decoder its whole
// size however few bytes it has.
#include <cstdint>
#include <vector>

namespace j2ktest {

inline std::vector<uint8_t> EmptyCodestream(uint32_t width, uint32_t height, uint16_t components,
                                            int bits) {
    std::vector<uint8_t> b;
    auto put8 = [&](unsigned v) { b.push_back(uint8_t(v)); };
    auto put16 = [&](unsigned v) {
        put8(v >> 8);
        put8(v);
    };
    auto put32 = [&](uint32_t v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    put16(0xFF4F); // SOC
    put16(0xFF51); // SIZ: no offsets, the tile is the image
    put16(38 + 3u * components);
    put16(0);
    put32(width);
    put32(height);
    put32(0);
    put32(0);
    put32(width);
    put32(height);
    put32(0);
    put32(0);
    put16(components);
    for (uint16_t c = 0; c < components; ++c) {
        put8(unsigned(bits - 1)); // unsigned samples
        put8(1);
        put8(1);
    }
    put16(0xFF52); // COD: LRCP, one layer, no component transform, no wavelet levels,
    put16(12);     // 64 × 64 code-blocks, the reversible filter
    put8(0);
    put8(0);
    put16(1);
    put8(0);
    put8(0);
    put8(4);
    put8(4);
    put8(0);
    put8(1);
    put16(0xFF5C); // QCD: no quantisation, two guard bits, one sub-band
    put16(4);
    put8(0x40);
    put8(unsigned(bits) << 3);
    put16(0xFF90); // SOT: tile 0, its only part
    put16(10);
    put16(0);
    put32(12 + 2 + components);
    put8(0);
    put8(1);
    put16(0xFF93); // SOD, then an empty packet per component
    for (uint16_t c = 0; c < components; ++c) put8(0);
    put16(0xFFD9); // EOC
    return b;
}

} // namespace j2ktest
