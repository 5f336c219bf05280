// Instantiates every span function from the one scan converter and the pixel operations.
#include "framework/swtri/SpanFunctions.h"

#include "framework/swtri/SpanPixelOps.h"
#include "framework/swtri/TriangleScanConverter.h"

namespace Dovra {
namespace {

using namespace SpanDetail;

// Fills a triangle from the vertices' own colours. The texture and the colour are unnamed because
// they play no part: a tint passed here has no effect, and a caller that wants one needs the
// modulated form below. Both parameters stay so that the signature matches the one pointer type
// shared by the span functions.
template <class Store>
void VertexColorSpan(const SpanVertex* vertices, void* destination, int pitchBytes,
                     const SpanTexture&, const SpanColor&) {
    WalkTriangle(vertices, destination, pitchBytes, VertexColorOp<Store>{});
}

// Multiplies the tint into the three corner colours once, then runs the same walk and pixel
// operation as the untinted form, so the tint adds no work per pixel.
template <class Store>
void VertexColorModulatedSpan(const SpanVertex* vertices, void* destination, int pitchBytes,
                              const SpanTexture&, const SpanColor& color) {
    // Scaled on a copy: the caller reuses the records across a fan.
    SpanVertex scaled[3] = {vertices[0], vertices[1], vertices[2]};
    // Only a, r, g and b change; the other fields of each record pass through as copied.
    for (SpanVertex& v : scaled) {
        // Each channel becomes value × factor ÷ 256, rounded down. A value of 65280 with factor
        // 128 gives 32640; with factor 255 it gives 65025, so even a full tint lowers the value
        // slightly. The product is taken unsigned, which holds values up to 2^24 times 255 without
        // wrapping, where a signed 32-bit product would overflow from about 2^23.
        v.a = int32_t((uint32_t(v.a) * Clamp255(color.alpha)) >> 8);
        v.r = int32_t((uint32_t(v.r) * Clamp255(color.red)) >> 8);
        v.g = int32_t((uint32_t(v.g) * Clamp255(color.green)) >> 8);
        v.b = int32_t((uint32_t(v.b) * Clamp255(color.blue)) >> 8);
    }
    // The walk has to get the scaled copy; passing vertices here would silently drop the tint.
    WalkTriangle(scaled, destination, pitchBytes, VertexColorOp<Store>{});
}

// Store and K are template arguments, so each pair becomes a function of its own, with the options
// in K fixed at compile time instead of being passed on each call.
template <class Store, int K>
void TexturedSpan(const SpanVertex* vertices, void* destination, int pitchBytes,
                  const SpanTexture& texture, const SpanColor& color) {
    // The pixel operation is built anew from the texture and colour for each triangle. The
    // vertices go on unscaled even in the modulated forms: here the colour is handed to the
    // operation, not multiplied into the corners.
    WalkTriangle(vertices, destination, pitchBytes, TexturedOp<Store, K>(texture, color));
}

} // namespace

// Does nothing, but has the signature of the drawing functions, so it can be called through the
// same pointer type and leaves only the caller's own work before the call.
void SpanSetUpOnly(const SpanVertex*, void*, int, const SpanTexture&, const SpanColor&) {}

// constinit makes the compiler reject any pointer that would need run-time initialisation, so
// static initialisers elsewhere can read these in any order. A const at namespace scope is local
// to its file unless an earlier declaration says extern, so other files can use these names only
// if the header declares them that way.
constinit const TriangleSpanFunction SpanVertexColor8888 = &VertexColorSpan<Store8888>;
constinit const TriangleSpanFunction SpanVertexColorModulated8888 =
        &VertexColorModulatedSpan<Store8888>;
constinit const TriangleSpanFunction SpanVertexColor888 = &VertexColorSpan<Store888>;
constinit const TriangleSpanFunction SpanVertexColorModulated888 =
        &VertexColorModulatedSpan<Store888>;
constinit const TriangleSpanFunction SpanVertexColor565 = &VertexColorSpan<Store565>;
constinit const TriangleSpanFunction SpanVertexColorModulated565 =
        &VertexColorModulatedSpan<Store565>;
constinit const TriangleSpanFunction SpanVertexColor555 = &VertexColorSpan<Store555>;
constinit const TriangleSpanFunction SpanVertexColorModulated555 =
        &VertexColorModulatedSpan<Store555>;

// K is a sum of options, spelled out in the names: 1 Bilinear, 2 Modulated, 4 VertexColor, 8
// Blend. VertexColorModulatedBilinear is therefore 4 + 2 + 1 = 7. The instantiations share one
// type, so a wrong number still compiles; name and sum must be kept in step by hand.
constinit const TriangleSpanFunction SpanTextured8888 = &TexturedSpan<Store8888, 0>;
constinit const TriangleSpanFunction SpanTexturedBilinear8888 = &TexturedSpan<Store8888, 1>;
constinit const TriangleSpanFunction SpanTexturedModulated8888 = &TexturedSpan<Store8888, 2>;
constinit const TriangleSpanFunction SpanTexturedModulatedBilinear8888 =
        &TexturedSpan<Store8888, 3>;
constinit const TriangleSpanFunction SpanTexturedVertexColor8888 = &TexturedSpan<Store8888, 4>;
constinit const TriangleSpanFunction SpanTexturedVertexColorBilinear8888 =
        &TexturedSpan<Store8888, 5>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulated8888 =
        &TexturedSpan<Store8888, 6>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear8888 =
        &TexturedSpan<Store8888, 7>;
// Adding 8 to one of the eight sums above gives its Blend partner: Modulated, 2, becomes
// BlendModulated, 10.
constinit const TriangleSpanFunction SpanTexturedBlend8888 = &TexturedSpan<Store8888, 8>;
constinit const TriangleSpanFunction SpanTexturedBlendBilinear8888 = &TexturedSpan<Store8888, 9>;
constinit const TriangleSpanFunction SpanTexturedBlendModulated8888 = &TexturedSpan<Store8888, 10>;
constinit const TriangleSpanFunction SpanTexturedBlendModulatedBilinear8888 =
        &TexturedSpan<Store8888, 11>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColor8888 =
        &TexturedSpan<Store8888, 12>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear8888 =
        &TexturedSpan<Store8888, 13>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulated8888 =
        &TexturedSpan<Store8888, 14>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear8888 =
        &TexturedSpan<Store8888, 15>;
// The entries for Store888 run from 2 to 15, numbered as for Store8888.
constinit const TriangleSpanFunction SpanTexturedModulated888 = &TexturedSpan<Store888, 2>;
constinit const TriangleSpanFunction SpanTexturedModulatedBilinear888 = &TexturedSpan<Store888, 3>;
constinit const TriangleSpanFunction SpanTexturedVertexColor888 = &TexturedSpan<Store888, 4>;
constinit const TriangleSpanFunction SpanTexturedVertexColorBilinear888 =
        &TexturedSpan<Store888, 5>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulated888 =
        &TexturedSpan<Store888, 6>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear888 =
        &TexturedSpan<Store888, 7>;
constinit const TriangleSpanFunction SpanTexturedBlend888 = &TexturedSpan<Store888, 8>;
constinit const TriangleSpanFunction SpanTexturedBlendBilinear888 = &TexturedSpan<Store888, 9>;
constinit const TriangleSpanFunction SpanTexturedBlendModulated888 = &TexturedSpan<Store888, 10>;
constinit const TriangleSpanFunction SpanTexturedBlendModulatedBilinear888 =
        &TexturedSpan<Store888, 11>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColor888 = &TexturedSpan<Store888, 12>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear888 =
        &TexturedSpan<Store888, 13>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulated888 =
        &TexturedSpan<Store888, 14>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear888 =
        &TexturedSpan<Store888, 15>;
// Store565 takes the whole range from 0 to 15. Only the store differs from the 8888 entries, so a
// change to the operation for one K reaches this format as well.
constinit const TriangleSpanFunction SpanTextured565 = &TexturedSpan<Store565, 0>;
constinit const TriangleSpanFunction SpanTexturedBilinear565 = &TexturedSpan<Store565, 1>;
constinit const TriangleSpanFunction SpanTexturedModulated565 = &TexturedSpan<Store565, 2>;
constinit const TriangleSpanFunction SpanTexturedModulatedBilinear565 = &TexturedSpan<Store565, 3>;
constinit const TriangleSpanFunction SpanTexturedVertexColor565 = &TexturedSpan<Store565, 4>;
constinit const TriangleSpanFunction SpanTexturedVertexColorBilinear565 =
        &TexturedSpan<Store565, 5>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulated565 =
        &TexturedSpan<Store565, 6>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear565 =
        &TexturedSpan<Store565, 7>;
constinit const TriangleSpanFunction SpanTexturedBlend565 = &TexturedSpan<Store565, 8>;
constinit const TriangleSpanFunction SpanTexturedBlendBilinear565 = &TexturedSpan<Store565, 9>;
// Even and odd neighbours differ only by the 1 for Bilinear, as 10 and 11 do here.
constinit const TriangleSpanFunction SpanTexturedBlendModulated565 = &TexturedSpan<Store565, 10>;
constinit const TriangleSpanFunction SpanTexturedBlendModulatedBilinear565 =
        &TexturedSpan<Store565, 11>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColor565 = &TexturedSpan<Store565, 12>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear565 =
        &TexturedSpan<Store565, 13>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulated565 =
        &TexturedSpan<Store565, 14>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear565 =
        &TexturedSpan<Store565, 15>;
// Store555 repeats the same sixteen sums; every K listed for a format costs one more instantiation
// of the scan converter.
constinit const TriangleSpanFunction SpanTextured555 = &TexturedSpan<Store555, 0>;
constinit const TriangleSpanFunction SpanTexturedBilinear555 = &TexturedSpan<Store555, 1>;
constinit const TriangleSpanFunction SpanTexturedModulated555 = &TexturedSpan<Store555, 2>;
constinit const TriangleSpanFunction SpanTexturedModulatedBilinear555 = &TexturedSpan<Store555, 3>;
constinit const TriangleSpanFunction SpanTexturedVertexColor555 = &TexturedSpan<Store555, 4>;
constinit const TriangleSpanFunction SpanTexturedVertexColorBilinear555 =
        &TexturedSpan<Store555, 5>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulated555 =
        &TexturedSpan<Store555, 6>;
constinit const TriangleSpanFunction SpanTexturedVertexColorModulatedBilinear555 =
        &TexturedSpan<Store555, 7>;
constinit const TriangleSpanFunction SpanTexturedBlend555 = &TexturedSpan<Store555, 8>;
constinit const TriangleSpanFunction SpanTexturedBlendBilinear555 = &TexturedSpan<Store555, 9>;
constinit const TriangleSpanFunction SpanTexturedBlendModulated555 = &TexturedSpan<Store555, 10>;
constinit const TriangleSpanFunction SpanTexturedBlendModulatedBilinear555 =
        &TexturedSpan<Store555, 11>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColor555 = &TexturedSpan<Store555, 12>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorBilinear555 =
        &TexturedSpan<Store555, 13>;
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulated555 =
        &TexturedSpan<Store555, 14>;
// The highest sum, with all four options on: 8 + 4 + 2 + 1 = 15.
constinit const TriangleSpanFunction SpanTexturedBlendVertexColorModulatedBilinear555 =
        &TexturedSpan<Store555, 15>;

} // namespace Dovra
