#pragma once
// The table of span functions, one per case: pixel format (a quarter of 32 entries each),
// textured, alphaBlend, vertexColors, globalColor and bilinear.

#include "framework/swtri/SpanTypes.h"

namespace Dovra {

inline constexpr int kTriangleSpanTableSize = 128;

// base + 16·textured + 8·alphaBlend + 4·vertexColors + 2·globalColor + bilinear; every pixel
// format code other than 0x888, 0x565 and 0x555 selects the 0x8888 quarter (base 0).
int TriangleSpanIndex(bool textured, bool alphaBlend, bool vertexColors, bool globalColor,
                      int pixelFormat, bool bilinear);

// The entry at an index (null outside 0..127). The table is filled before the program's first
// draw can reach it, so no entry is ever found empty.
TriangleSpanFunction GetTriangleSpanFunction(int index);

// Draws one triangle with the entry of its case; an empty entry draws nothing.
void DispatchTriangleSpans(bool textured, bool alphaBlend, bool vertexColors, bool globalColor,
                           const SpanVertex* vertices, void* destination, int pitchBytes,
                           const SpanTexture& texture, const SpanColor& color, int pixelFormat,
                           bool bilinear);

} // namespace Dovra
