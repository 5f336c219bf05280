#pragma once
// The software triangle rasterizer's shared types: the vertex of a strip, the destination pixel
// formats, and the span table set-up. The strip itself is drawn by RasterizeTriangleStripBits
// (TriangleStripDriver.h) on plain pixel arrays and small views of the texture and the clip
// rectangle, so nothing here knows the image classes that draw through it.

#include <cstdint>

namespace Dovra {

// One vertex of a strip: destination pixel position, texture coordinates as fractions of the
// texture's size (0..1 across it), and a packed 0xAARRGGBB colour (0 = the vertex has no colour).
struct TriangleVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

// Destination pixel formats.
enum TrianglePixelFormat : int {
    kPixelFormat8888 = 0x8888,
    kPixelFormat888 = 0x888,
    kPixelFormat565 = 0x565,
    kPixelFormat555 = 0x555,
};

// Fills the table of span-filling variants that the strip driver dispatches to.
void InitTriangleSpanTable();

} // namespace Dovra
