#pragma once
// The 8-bit mu-law decoding used for AU files: the sign from bit 7 (set = positive), the
// magnitude from the byte with bit 7 forced on, by ranges, times 4. Note that 0x80 decodes to 1020
// while 0x81 gives 30592; the table is kept as it is.

#include <cstdint>

namespace Dovra {

inline int16_t MuLawToLinear(uint8_t b) {
    const int sign = b >= 0x80 ? 1 : -1;
    const int c = b | 0x80;
    int v;
    if (c >= 0xF0) {
        v = (0xFF - c) * 2;
    } else if (c >= 0xE0) {
        v = (0xFF - c) * 4 - 32;
    } else if (c >= 0xD0) {
        v = (0xEB - c) * 8;
    } else if (c >= 0xC0) {
        v = (0xDD - c) * 16;
    } else if (c >= 0xB0) {
        v = (0xCE - c) * 32;
    } else if (c >= 0xA0) {
        v = 12192 - c * 64;
    } else if (c >= 0x90) {
        v = 22368 - c * 128;
    } else if (c >= 0x81) {
        v = 40672 - c * 256;
    } else {
        v = 255;
    }
    return static_cast<int16_t>(sign * v * 4);
}

} // namespace Dovra
