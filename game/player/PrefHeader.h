#pragma once
// The 40-byte head of "pref.dat": the signature and version that mark a file of this layout, the
// sound and screen options, and the current profile's index (-1 for none).

#include <cstdint>

#include "game/player/PrefLayout.h"

struct PrefHeader {
    uint8_t signature[16] = {};
    int32_t version = 0;
    int32_t musicVolume = 0; // 0 to 100
    int32_t soundVolume = 0; // 0 to 100
    uint8_t windowed = 0;    // 1 window, 0 full screen
    uint8_t mute = 0;        // 1 all sound off
    int32_t currentProfile = 0;

    // The defaults of a fresh file: signature, version 15, volumes 60, full screen, sound on, no
    // current profile.
    static PrefHeader Defaults();

    // The fields of 40 bytes. The padding (30-31) and the reserved int (36-39) are not kept: they
    // are written as 0.
    static PrefHeader FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;

    // The signature and the version are this layout's.
    bool HasOurMark() const;
};
