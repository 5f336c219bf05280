/*
 * Names the routines that each handle one triangle, split by destination format, texturing,
 * filtering, blending and colour source, so that these choices are made once per triangle and not
 * at each pixel. They share the signature TriangleSpanFunction, which lets a caller pick one and
 * call it without knowing the variant. Control passes from the chosen function through the scan
 * conversion to its operation's Plot, which skips, overwrites or blends the pixel through the
 * store of that format. Vertices must be clipped beforehand, because these functions do no
 * clipping.
 */
#pragma once
// Every span function of the rasterizer by name. They are all the one scan converter of
// TriangleScanConverter.h instantiated with a pixel operation; the table of TriangleSpanTable.h
// holds them by case.

#include "framework/swtri/SpanTypes.h"

namespace Dovra {

// Writes nothing: the entry of untextured triangles without vertex colours.
void SpanSetUpOnly(const SpanVertex* vertices, void* destination, int pitchBytes,
                   const SpanTexture& texture, const SpanColor& color);

// Untextured, interpolated vertex colour; the modulated ones first scale the vertex colours by the
// global colour (on their own copy of the records).
extern const TriangleSpanFunction SpanVertexColor8888;
// The scaling needs a copy because the strip driver reuses the first record across a fan: scaled
// in place, it would take the global colour again with each further triangle. A namespace-scope
// const has internal linkage without extern, so the defining source must see these declarations or
// repeat the extern.
extern const TriangleSpanFunction SpanVertexColorModulated8888;
extern const TriangleSpanFunction SpanVertexColor888;
extern const TriangleSpanFunction SpanVertexColorModulated888;
// Channels lose their low bits here: 200 in all three becomes the fields 25, 50 and 25.
extern const TriangleSpanFunction SpanVertexColor565;
extern const TriangleSpanFunction SpanVertexColorModulated565;
extern const TriangleSpanFunction SpanVertexColor555;
extern const TriangleSpanFunction SpanVertexColorModulated555;

// Textured members, k = 8·alphaBlend + 4·vertexColors + 2·globalColor + bilinear. The 0x888 quarter
// has no k = 0 and k = 1 of its own: the 0x8888 ones already write every pixel with a top byte 0xFF.
extern const TriangleSpanFunction SpanTextured8888;
// The filter weights colour by texel alpha, and this member overwrites the pixel whatever the
// alpha, so samples next to transparent texels darken toward black.
extern const TriangleSpanFunction SpanTexturedBilinear8888;
// Without alphaBlend the texel's alpha is ignored, but the global alpha still counts as (alpha ·
// 255) >> 8: 241 gives 240 and overwrites, 240 gives 239 and blends.
extern const TriangleSpanFunction SpanTexturedModulated8888;
extern const TriangleSpanFunction SpanTexturedModulatedBilinear8888;
extern const TriangleSpanFunction SpanTexturedVertexColor8888;
extern const TriangleSpanFunction SpanTexturedVertexColorBilinear8888;
extern const TriangleSpanFunction SpanTexturedVertexColorModulated8888;
extern const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear8888;
// Texel alpha up to 8 leaves the pixel alone, 9 to 239 blends, and 240 or more overwrites.
extern const TriangleSpanFunction SpanTexturedBlend8888;
extern const TriangleSpanFunction SpanTexturedBlendBilinear8888;
extern const TriangleSpanFunction SpanTexturedBlendModulated8888;
extern const TriangleSpanFunction SpanTexturedBlendModulatedBilinear8888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColor8888;
// k = 8 + 4 + 1 = 13: six fields are interpolated, a, r, g, b, u and v, where members without
// vertex colours need only u and v.
extern const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear8888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulated8888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear8888;

extern const TriangleSpanFunction SpanTexturedModulated888;
extern const TriangleSpanFunction SpanTexturedModulatedBilinear888;
extern const TriangleSpanFunction SpanTexturedVertexColor888;
extern const TriangleSpanFunction SpanTexturedVertexColorBilinear888;
extern const TriangleSpanFunction SpanTexturedVertexColorModulated888;
extern const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear888;
// Source 200 at alpha 128 over 100 gives (200 · 128 >> 8) + (100 · 127 >> 8) = 100 + 49 = 149.
extern const TriangleSpanFunction SpanTexturedBlend888;
extern const TriangleSpanFunction SpanTexturedBlendBilinear888;
extern const TriangleSpanFunction SpanTexturedBlendModulated888;
extern const TriangleSpanFunction SpanTexturedBlendModulatedBilinear888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColor888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulated888;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear888;

extern const TriangleSpanFunction SpanTextured565;
extern const TriangleSpanFunction SpanTexturedBilinear565;
extern const TriangleSpanFunction SpanTexturedModulated565;
extern const TriangleSpanFunction SpanTexturedModulatedBilinear565;
extern const TriangleSpanFunction SpanTexturedVertexColor565;
extern const TriangleSpanFunction SpanTexturedVertexColorBilinear565;
extern const TriangleSpanFunction SpanTexturedVertexColorModulated565;
extern const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear565;
// The destination weight has 32 steps: alpha 128 gives (255 - 128) >> 3 = 15, so a full red field
// of 31 keeps 31 · 15 >> 5 = 14.
extern const TriangleSpanFunction SpanTexturedBlend565;
extern const TriangleSpanFunction SpanTexturedBlendBilinear565;
extern const TriangleSpanFunction SpanTexturedBlendModulated565;
extern const TriangleSpanFunction SpanTexturedBlendModulatedBilinear565;
extern const TriangleSpanFunction SpanTexturedBlendVertexColor565;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear565;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulated565;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear565;

// Green has five bits here and red starts at bit 10, so each write leaves the top bit 0.
extern const TriangleSpanFunction SpanTextured555;
extern const TriangleSpanFunction SpanTexturedBilinear555;
extern const TriangleSpanFunction SpanTexturedModulated555;
extern const TriangleSpanFunction SpanTexturedModulatedBilinear555;
extern const TriangleSpanFunction SpanTexturedVertexColor555;
extern const TriangleSpanFunction SpanTexturedVertexColorBilinear555;
extern const TriangleSpanFunction SpanTexturedVertexColorModulated555;
extern const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear555;
extern const TriangleSpanFunction SpanTexturedBlend555;
extern const TriangleSpanFunction SpanTexturedBlendBilinear555;
extern const TriangleSpanFunction SpanTexturedBlendModulated555;
extern const TriangleSpanFunction SpanTexturedBlendModulatedBilinear555;
extern const TriangleSpanFunction SpanTexturedBlendVertexColor555;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear555;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulated555;
extern const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear555;

} // namespace Dovra
