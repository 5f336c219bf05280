#pragma once
// The image side of the software triangle rasterizer: a MemoryImage texture, an RgbaColor and an
// IntRect clip become the rasterizer's own views (StripTexture, SpanColor, StripClip). The
// texture's transparency flags are refreshed first, since they decide whether its pixels are
// blended at all.

#include "framework/swtri/TriangleRasterizer.h"

namespace Dovra {

class MemoryImage;
struct RgbaColor;
struct IntRect;

// Draws the vertices as a strip (every three consecutive vertices are a triangle) clipped to
// `clip`, which must lie inside the destination. Fewer than three vertices draw nothing.
// `drawMode` is accepted and not applied.
void RasterizeTriangleStrip(const TriangleVertex* vertices, int count, MemoryImage* texture,
                            const RgbaColor& color, int drawMode, const IntRect& clip,
                            void* destBits, int destPitchBytes, int pixelFormat, bool bilinear,
                            bool vertexColors);

} // namespace Dovra
