#pragma once
// The strip driver, on plain pixel arrays: walks the strip, clips each triangle, converts the
// clipped polygon to 16.16 records and draws it as a fan through the span table. The texture and
// the clip rectangle come as small views of their own (StripTexture, StripClip), so the rasterizer
// knows nothing of the image classes above it.

#include <cstdint>

#include "framework/swtri/SpanTypes.h"
#include "framework/swtri/TriangleRasterizer.h"

namespace Dovra {

struct StripTexture {
    const uint32_t* pixels = nullptr; // width × height 0xAARRGGBB texels, row after row
    int width = 0;
    int height = 0;
    bool hasAlpha = false; // some texel has an alpha other than 0 and 255
    bool hasTrans = false; // some texel has alpha 0
};

struct StripClip {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Fewer than three vertices, an empty clip rectangle and triangles outside it draw nothing.
// The clip rectangle's last row and column are drawn; it must lie inside the destination.
void RasterizeTriangleStripBits(const TriangleVertex* vertices, int count,
                                const StripTexture* texture, const SpanColor& color,
                                const StripClip& clip, void* destBits, int destPitchBytes,
                                int pixelFormat, bool bilinear, bool vertexColors);

} // namespace Dovra
