#pragma once
// The records every span function works on. After the strip driver has converted a clipped
// polygon, all rasterizer arithmetic is integer arithmetic on these.

#include <cstdint>

namespace Dovra {

// One vertex as the span functions see it: 16.16 fixed point throughout. Colour channels carry
// their 0..255 value in the whole part; u and v are in texels (0 = left/top edge of the texture).
struct SpanVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t a = 0;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// The texture of the textured span functions. Texels do not wrap: a linear index outside
// 0..texelCount - 1 reads as transparent black.
struct SpanTexture {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t texelCount = 0;
};

// The global colour, channels 0..255.
struct SpanColor {
    int32_t alpha = 255;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
};

// Draws one triangle given as three consecutive records. It does no clipping (the driver clips
// first) and never writes to the records: the driver reuses the first one across a whole fan.
using TriangleSpanFunction = void (*)(const SpanVertex* vertices, void* destination, int pitchBytes,
                                      const SpanTexture& texture, const SpanColor& color);

} // namespace Dovra
