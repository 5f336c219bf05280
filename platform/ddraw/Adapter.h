#pragma once
// The one display adapter this DirectDraw offers, described in one place so that a test can give
// it other properties: what identifies it, its video memory, what its Direct3D device can do, how
// many bands of rows the device draws at once, and two faults that make the hardware test's render
// tests see a broken device. Read when a DirectDraw object, a Direct3D device or a draw is made;
// set it before making them (tests set it on the main thread, between runs).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ddraw/DDrawTypes.h"
#include "platform/ddraw/SpanKernels.h"

namespace ddraw {

struct AdapterSettings {
    std::string driver = "tovina_swdisplay.drv";
    std::string description = "Tovina Software Display Adapter";
    GUID deviceGuid{0x7E1A5C0D, 0x2F4B, 0x4C6A, {0x9D, 0x31, 0x54, 0x6F, 0x76, 0x69, 0x6E, 0x61}};
    uint64_t videoMemoryBytes = 128ull * 1024 * 1024;
    // The driver file's date in the system folder (its 1 January); 0: the folder has no such file.
    int driverYear = 2024;

    // The Direct3D device.
    std::vector<DDPIXELFORMAT> textureFormats; // in enumeration order; the default: all four
    DWORD minTextureWidth = 1;
    DWORD minTextureHeight = 1;
    DWORD maxTextureWidth = 2048;
    DWORD maxTextureHeight = 2048;
    DWORD maxTextureAspect = 0; // 0: any
    bool alphaPalette = true;
    // Threads that draw a frame's bands: 0 picks by the processor (at most 4), 1 draws alone.
    int bands = 0;
    // Draw everything through the general triangle path (tests compare it with the fast paths).
    bool generalPathOnly = false;
    // The span kernels; null: the fastest set the processor runs.
    const raster::Kernels* kernels = nullptr;
    // Draw a queue even when it would draw the pixels its target already holds (the benchmarks of
    // the rasterizer draw one frame over and over).
    bool redrawRepeats = false;

    // The desktop's depth as this adapter shows it (0: the host's). No host reports 24 bits;
    // a test sets it to see the callers refuse such a desktop.
    int desktopBits = 0;

    // Faults. blendIgnored: blending is off whatever the state says. edgeShift: a primitive with a
    // vertex more than a pixel left of or above the target is drawn one pixel further right and
    // down.
    bool blendIgnored = false;
    bool edgeShift = false;

    AdapterSettings();
};

// The settings in use (process-wide).
AdapterSettings& Adapter();
// Back to the defaults above.
void ResetAdapter();

// The formats the default device enumerates: A8R8G8B8, A4R4G4B4, R5G6B5, Palette8.
std::vector<DDPIXELFORMAT> DefaultTextureFormats();

} // namespace ddraw
