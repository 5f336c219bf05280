#pragma once
// The software triangle rasterizer's entry points, used by MemoryImage and DDImage for transformed
// and triangle drawing without hardware 3D.

#include <cstdint>

namespace Dovra {

class MemoryImage;
struct RgbaColor;
struct IntRect;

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

// Draws the vertices as a strip (every three consecutive vertices are a triangle) clipped to
// `clip`, which must lie inside the destination. Fewer than three vertices draw nothing.
// `drawMode` is accepted and not applied.
void RasterizeTriangleStrip(const TriangleVertex* vertices, int count, MemoryImage* texture,
                            const RgbaColor& color, int drawMode, const IntRect& clip,
                            void* destBits, int destPitchBytes, int pixelFormat, bool bilinear,
                            bool vertexColors);

// Fills the table of span-filling variants that RasterizeTriangleStrip dispatches to.
void InitTriangleSpanTable();

} // namespace Dovra
