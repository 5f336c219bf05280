// Textured span functions in all four formats: sampling, modulation, the choice between skip,
// opaque and blend, and each format's store. Cases marked "guarded" pin the rules that keep the
// arithmetic sound (a source alpha of 0 leaves the destination as it is; ARGB channels saturate
// instead of wrapping; a negative coordinate is outside the texture).
#include <gtest/gtest.h>

#include <vector>

#include "framework/swtri/SpanFunctions.h"
#include "tests/swtri/SwtriTestCanvas.h"

using namespace Dovra;
using swtri_test::Canvas;
using swtri_test::Vertex;

namespace {

constexpr uint32_t kNoVertexColor = 0xFFFFFFFF; // the members without vertex colours ignore it
// The fields are alpha, red, green, blue. White is not neutral for a modulating member, because
// each product is cut by >> 8: 255 * 255 >> 8 = 254, and a second factor of 255 gives 253, the
// 0xFD in the row that multiplies texel, vertex and global colour.
const SpanColor kWhite{255, 255, 255, 255};

// One row draws one triangle with a constant colour and a constant sample point, so the pixels it
// covers must all end up as expected. Rows are filled by position, so a field added or moved here
// shifts the meaning of the initializers in the table.
struct TexturedCase {
    const char* name;
    // Its pixel size must agree with wide. The destination is handed over as void*, so the
    // compiler cannot catch a 16-bit function that is given a 32-bit canvas, or the reverse.
    const TriangleSpanFunction* member;
    bool wide; // 32-bit destination
    // ARGB texels, row after row. Their count is also the limit of the texture: four texels at
    // width 2 make two rows, so v = 2.5 asks for index 2 * 2 + 0 = 4, which is already outside.
    std::vector<uint32_t> texels;
    // A nearest sample past the last column is held against the whole texel count, not against
    // this width. With width 2, u = 2.5 and v = 0.5 give index 2, the first texel of the next row
    // (0xFF000003). At v = 1.5 the index is 4 of 4 texels, and the pixel turns black.
    int textureWidth;
    // Texel centres lie at .5. At u = 0.25 the filter takes 3/4 of column 0 and 1/4 of its left
    // neighbour: green and blue come out as 0xBE and 0x3E, 190 and 62, a little under the exact
    // 191.25 and 63.75. In the guarded row with u = -0.01, plain index arithmetic would give 3 *
    // 256 - 1 = 767, a real white texel of the 65536, so the expected black proves that a negative
    // column is refused by itself.
    double u, v; // sample point in texels, the same at every vertex
    // Packed as 0xAARRGGBB. Vertex alpha takes part in the blend: 0x80FFFFFF on an opaque white
    // texel gives alpha 255 * 128 >> 8 = 127 and colour 255 * 255 >> 8 = 254, so over black the
    // result is 254 * 127 >> 8 = 126 = 0x7E.
    uint32_t vertexColor;
    // The product of the alphas, not the texel's own alpha, is held against the limits. In the 888
    // rows, global alpha 240 on an opaque texel gives 255 * 240 >> 8 = 239 and still blends: 254 *
    // 239 >> 8 = 237 = 0xED. Global alpha 241 gives 240 and is stored opaque, as 254 = 0xFE.
    SpanColor global;
    // Fills the drawable area before the call. Where a row expects a skip, this value must differ
    // from what a store would leave: 0x5A445566 keeps its top byte, where an 888 store puts 0xFF,
    // and 0x8000 keeps bit 15, which a 555 store clears.
    uint32_t before;
    // In the 888 blend rows the two products are cut separately and then added. Half white over
    // white is (255 * 128 >> 8) + (255 * 127 >> 8) = 127 + 126 = 253 = 0xFD, not 255, so rounding
    // the sum once would fail these rows.
    uint32_t expected;
};

// A count above 1 gives the filter real neighbours: 9 texels at width 3 surround the sample point
// (1.5, 1.5).
std::vector<uint32_t> Solid(uint32_t texel, int count = 1) {
    // The parentheses matter: braces would choose the initializer-list constructor, which takes
    // both arguments as elements.
    return std::vector<uint32_t>(size_t(count), texel);
}

// Built on the first call and kept until the program ends, so texel pointers taken from a row stay
// valid throughout a test.
const std::vector<TexturedCase>& Cases() {
    // The 888 and 555 rows probe both sides of two limits: alpha 8 skips, 9 and 239 blend, 240 is
    // stored opaque. Outside the texture the plain functions write black, while the blending ones
    // leave the pixel alone. The 16-bit blend rows fit a source weighted in 256ths and a
    // destination weighted in 32nds: for 565 blue at alpha 9 over 20, the source gives (255 * 9 >>
    // 8) >> 3 = 1 and the destination 20 * (31 - 1) >> 5 = 18, together 19, the low bits of
    // 0x1233.
    static const std::vector<TexturedCase> cases = {
            // 32-bit ARGB store.
            {"8888 blend over opaque black", &SpanTexturedBlend8888, true, Solid(0x80C86432), 1,
             0.5, 0.5, kNoVertexColor, kWhite, 0xFF000000, 0xFF643219},
            {"8888 blend over transparent", &SpanTexturedBlend8888, true, Solid(0x80C86432), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0x00000000, 0x7FC86432},
            {"8888 blend over half alpha", &SpanTexturedBlend8888, true, Solid(0x80C86432), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0x80204060, 0xBF905841},
            {"8888 blend over white", &SpanTexturedBlend8888, true, Solid(0x80C86432), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0xFFFFFFFF, 0xFFE3B198},
            {"8888 bilinear blend at a texel centre", &SpanTexturedBlendBilinear8888, true,
             Solid(0x80C86432), 1, 0.5, 0.5, kNoVertexColor, kWhite, 0xFF000000, 0xFF633118},
            {"8888 bilinear opaque white", &SpanTexturedBilinear8888, true, Solid(0xFFFFFFFF, 9), 3,
             1.5, 1.5, kNoVertexColor, kWhite, 0, 0xFFFDFDFD},
            {"8888 global alpha 0 (guarded)",
             &SpanTexturedBlendModulated8888,
             true,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 255, 255, 255},
             0xFF804020,
             0xFF804020},
            {"8888 global alpha 0 over transparent (guarded)",
             &SpanTexturedBlendModulated8888,
             true,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 255, 255, 255},
             0,
             0},
            {"8888 below the last row", &SpanTextured8888, true, Solid(0xFF123456, 4), 2, 0.5, 2.5,
             kNoVertexColor, kWhite, 0x11223344, 0xFF000000},
            {"8888 pre-weighted quotient 256 saturates (guarded)",
             &SpanTexturedModulatedBilinear8888,
             true,
             Solid(0xFFFFFFFF, 9),
             3,
             1.5,
             1.5,
             kNoVertexColor,
             {50, 255, 255, 255},
             0,
             0x30FFFFFF},
            {"8888 blend, filter, global alpha 50 saturates (guarded)",
             &SpanTexturedBlendModulatedBilinear8888,
             true,
             Solid(0xFFFFFFFF, 9),
             3,
             1.5,
             1.5,
             kNoVertexColor,
             {50, 255, 255, 255},
             0,
             0x30FFFFFF},
            {"8888 vertex 255 times global 255 is 254", &SpanTexturedVertexColorModulated8888, true,
             Solid(0xFFFFFFFF), 1, 0.5, 0.5, 0xFFFFFFFF, kWhite, 0, 0xFFFDFDFD},

            // 32-bit RGB store.
            {"888 k0 drops the texel alpha", &SpanTextured8888, true, Solid(0x80123456), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0, 0xFF123456},
            {"888 k0 outside the texture", &SpanTextured8888, true, Solid(0x80123456), 1, 1.5, 0.5,
             kNoVertexColor, kWhite, 0x00ABCDEF, 0xFF000000},
            {"888 alpha 8 skips", &SpanTexturedBlend888, true, Solid(0x08FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x5A445566, 0x5A445566},
            {"888 alpha 9 blends", &SpanTexturedBlend888, true, Solid(0x09FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0, 0xFF080808},
            {"888 alpha 240 is opaque", &SpanTexturedBlend888, true, Solid(0xF0123456), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x00ABCDEF, 0xFF123456},
            {"888 alpha 239 blends", &SpanTexturedBlend888, true, Solid(0xEF123456), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0, 0xFF103050},
            {"888 half white over black", &SpanTexturedBlend888, true, Solid(0x80FFFFFF), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0, 0xFF7F7F7F},
            {"888 half black over white", &SpanTexturedBlend888, true, Solid(0x80000000), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0xFFFFFFFF, 0xFF7E7E7E},
            {"888 ignores the destination top byte", &SpanTexturedBlend888, true, Solid(0x80000000),
             1, 0.5, 0.5, kNoVertexColor, kWhite, 0x00FFFFFF, 0xFF7E7E7E},
            {"888 global alpha 0 (guarded)",
             &SpanTexturedModulated888,
             true,
             Solid(0xFF123456),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 10, 20, 30},
             0x00808080,
             0x00808080},
            {"888 global alpha 240 blends at 239",
             &SpanTexturedModulated888,
             true,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {240, 255, 255, 255},
             0,
             0xFFEDEDED},
            {"888 global alpha 241 is opaque",
             &SpanTexturedModulated888,
             true,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {241, 255, 255, 255},
             0,
             0xFFFEFEFE},
            {"888 global blue 254",
             &SpanTexturedModulated888,
             true,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {255, 255, 255, 254},
             0,
             0xFFFEFEFD},
            {"888 filtered and modulated",
             &SpanTexturedModulatedBilinear888,
             true,
             Solid(0xFFFFFFFF, 9),
             3,
             1.5,
             1.5,
             kNoVertexColor,
             {255, 255, 255, 254},
             0,
             0xFFFBFBFA},
            {"888 nearest half white over white", &SpanTexturedBlend888, true, Solid(0x80FFFFFF, 9),
             3, 1.5, 1.5, kNoVertexColor, kWhite, 0x00FFFFFF, 0xFFFDFDFD},
            {"888 filtered half white over white", &SpanTexturedBlendBilinear888, true,
             Solid(0x80FFFFFF, 9), 3, 1.5, 1.5, kNoVertexColor, kWhite, 0x00FFFFFF, 0xFFFDFDFD},
            {"888 filtered half white over black", &SpanTexturedBlendBilinear888, true,
             Solid(0x80FFFFFF, 9), 3, 1.5, 1.5, kNoVertexColor, kWhite, 0, 0xFF7E7E7E},
            {"888 texel alpha 240 under a modulator blends",
             &SpanTexturedBlendModulated888,
             true,
             Solid(0xF0FFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {255, 255, 255, 254},
             0,
             0xFFEDEDEC},
            {"888 texel alpha 241 under a modulator is opaque",
             &SpanTexturedBlendModulated888,
             true,
             Solid(0xF1FFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {255, 255, 255, 254},
             0,
             0xFFFEFEFD},
            {"888 opaque texel, global alpha 0 (guarded)",
             &SpanTexturedBlendModulated888,
             true,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 255, 255, 255},
             0x00808080,
             0x00808080},
            {"888 vertex alpha 128", &SpanTexturedVertexColor888, true, Solid(0xFFFFFFFF), 1, 0.5,
             0.5, 0x80FFFFFF, kWhite, 0, 0xFF7E7E7E},

            // 16-bit 565 store.
            {"565 truncates each channel", &SpanTextured565, false, Solid(0x80123456), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0xFFFF, 0x11AA},
            {"565 white", &SpanTextured565, false, Solid(0xFFFFFFFF), 1, 0.5, 0.5, kNoVertexColor,
             kWhite, 0, 0xFFFF},
            {"565 (7,3,7) is black", &SpanTextured565, false, Solid(0xFF070307), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0xFFFF, 0x0000},
            {"565 outside writes black", &SpanTextured565, false, Solid(0xFFFFFFFF), 1, 0.5, 1.5,
             kNoVertexColor, kWhite, 0xFFFF, 0x0000},
            {"565 outside is skipped when blending", &SpanTexturedBlend565, false,
             Solid(0xFFFFFFFF), 1, 0.5, 1.5, kNoVertexColor, kWhite, 0x1234, 0x1234},
            {"565 half black over white", &SpanTexturedBlend565, false, Solid(0x80000000), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0xFFFF, 0x73AE},
            {"565 half white over black", &SpanTexturedBlend565, false, Solid(0x80FFFFFF), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0, 0x7BEF},
            {"565 alpha 9", &SpanTexturedBlend565, false, Solid(0x09FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0x1233},
            {"565 alpha 8", &SpanTexturedBlend565, false, Solid(0x08FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0x1234},
            {"565 alpha 240", &SpanTexturedBlend565, false, Solid(0xF0FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0xFFFF},
            {"565 global alpha 0 (guarded)",
             &SpanTexturedModulated565,
             false,
             Solid(0xFF00FF00),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 255, 255, 255},
             0xFFFF,
             0xFFFF},
            {"565 global alpha 240",
             &SpanTexturedModulated565,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {240, 255, 255, 254},
             0,
             0xEF7D},
            {"565 global alpha 241",
             &SpanTexturedModulated565,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {241, 255, 255, 254},
             0,
             0xFFFF},
            {"565 global red 128",
             &SpanTexturedModulated565,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {255, 128, 255, 255},
             0,
             0x7FFF},
            {"565 filtered grey", &SpanTexturedBlendBilinear565, false, Solid(0xFF808080, 9), 3,
             1.5, 1.5, kNoVertexColor, kWhite, 0, 0x7BEF},
            {"565 nearest grey", &SpanTexturedBlend565, false, Solid(0xFF808080, 9), 3, 1.5, 1.5,
             kNoVertexColor, kWhite, 0, 0x8410},
            {"565 filtered, modulated, weighted",
             &SpanTexturedModulatedBilinear565,
             false,
             Solid(0xFFFFFFFF, 9),
             3,
             1.5,
             1.5,
             kNoVertexColor,
             {255, 255, 255, 254},
             0,
             0xFFDF},
            {"565 nearest, modulated",
             &SpanTexturedModulated565,
             false,
             Solid(0xFFFFFFFF, 9),
             3,
             1.5,
             1.5,
             kNoVertexColor,
             {255, 255, 255, 254},
             0,
             0xFFFF},

            // 16-bit 555 store.
            {"555 truncates each channel", &SpanTextured555, false, Solid(0x80123456), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0xFFFF, 0x08CA},
            {"555 ignores the texel alpha", &SpanTextured555, false, Solid(0x00123456), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0xFFFF, 0x08CA},
            {"555 white", &SpanTextured555, false, Solid(0xFFFFFFFF), 1, 0.5, 0.5, kNoVertexColor,
             kWhite, 0, 0x7FFF},
            {"555 (7,7,7) is black", &SpanTextured555, false, Solid(0xFF070707), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0xFFFF, 0x0000},
            {"555 outside writes black", &SpanTextured555, false, Solid(0xFFFFFFFF), 1, 1.5, 0.5,
             kNoVertexColor, kWhite, 0x7FFF, 0x0000},
            {"555 outside is skipped when blending", &SpanTexturedBlend555, false,
             Solid(0xFFFFFFFF), 1, 1.5, 0.5, kNoVertexColor, kWhite, 0x1234, 0x1234},
            {"555 half black over white", &SpanTexturedBlend555, false, Solid(0x80000000), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0x7FFF, 0x39CE},
            {"555 half white over black", &SpanTexturedBlend555, false, Solid(0x80FFFFFF), 1, 0.5,
             0.5, kNoVertexColor, kWhite, 0, 0x3DEF},
            {"555 alpha 9", &SpanTexturedBlend555, false, Solid(0x09FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0x1213},
            {"555 alpha 8", &SpanTexturedBlend555, false, Solid(0x08FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0x1234},
            {"555 alpha 239", &SpanTexturedBlend555, false, Solid(0xEFFFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0x77DE},
            {"555 alpha 240", &SpanTexturedBlend555, false, Solid(0xF0FFFFFF), 1, 0.5, 0.5,
             kNoVertexColor, kWhite, 0x1234, 0x7FFF},
            {"555 global alpha 0 keeps white (guarded)",
             &SpanTexturedModulated555,
             false,
             Solid(0xFF00FF00),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 255, 255, 255},
             0xFFFF,
             0xFFFF},
            {"555 global alpha 0 keeps bit 15 (guarded)",
             &SpanTexturedModulated555,
             false,
             Solid(0xFF00FF00),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {0, 255, 255, 255},
             0x8000,
             0x8000},
            {"555 global alpha 240",
             &SpanTexturedModulated555,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {240, 255, 255, 254},
             0,
             0x77BD},
            {"555 global alpha 241",
             &SpanTexturedModulated555,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {241, 255, 255, 254},
             0,
             0x7FFF},
            {"555 global red 128",
             &SpanTexturedModulated555,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {255, 128, 255, 255},
             0,
             0x3FFF},
            {"555 global alpha 128",
             &SpanTexturedModulated555,
             false,
             Solid(0xFFFFFFFF),
             1,
             0.5,
             0.5,
             kNoVertexColor,
             {128, 255, 255, 255},
             0,
             0x3DEF},
            {"555 vertex red 128", &SpanTexturedVertexColor555, false, Solid(0xFFFFFFFF), 1, 0.5,
             0.5, 0xFF80FFFF, kWhite, 0, 0x3FFF},
            {"555 vertex alpha 240", &SpanTexturedVertexColor555, false, Solid(0xFFFFFFFF), 1, 0.5,
             0.5, 0xF0FFFFFF, kWhite, 0, 0x77BD},
            {"555 filtered grey", &SpanTexturedBlendBilinear555, false, Solid(0xFF808080, 4), 2,
             1.5, 1.5, kNoVertexColor, kWhite, 0, 0x3DEF},
            {"555 filtered grey without blending", &SpanTexturedBilinear555, false,
             Solid(0xFF808080, 4), 2, 1.5, 1.5, kNoVertexColor, kWhite, 0, 0x3DEF},
            {"555 nearest grey", &SpanTexturedBlend555, false, Solid(0xFF808080, 4), 2, 1.5, 1.5,
             kNoVertexColor, kWhite, 0, 0x4210},
            {"555 nearest grey without blending", &SpanTextured555, false, Solid(0xFF808080, 4), 2,
             1.5, 1.5, kNoVertexColor, kWhite, 0, 0x4210},
            {"555 skipped pixel keeps bit 15", &SpanTexturedBlend555, false, Solid(0x00FFFFFF), 1,
             0.5, 0.5, kNoVertexColor, kWhite, 0x8000, 0x8000},
            {"555 blended pixel loses bit 15", &SpanTexturedBlend555, false, Solid(0x80FFFFFF), 1,
             0.5, 0.5, kNoVertexColor, kWhite, 0x8000, 0x3DEF},

            // Sampling.
            {"nearest one past the last column reads the next row",
             &SpanTextured8888,
             true,
             {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004},
             2,
             2.5,
             0.5,
             kNoVertexColor,
             kWhite,
             0,
             0xFF000003},
            {"nearest one past the last column of the last row",
             &SpanTextured8888,
             true,
             {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004},
             2,
             2.5,
             1.5,
             kNoVertexColor,
             kWhite,
             0x12345678,
             0xFF000000},
            {"nearest left of column 0 is outside (guarded)", &SpanTextured8888, true,
             Solid(0xFFFFFFFF, 65536), 256, -0.01, 3.5, kNoVertexColor, kWhite, 0x12345678,
             0xFF000000},
            {"nearest above row 0 is outside (guarded)", &SpanTextured8888, true,
             Solid(0xFFFFFFFF, 65536), 256, 3.5, -0.01, kNoVertexColor, kWhite, 0x12345678,
             0xFF000000},
            {"filter left of column 0 takes the row above's last texel",
             &SpanTexturedBilinear8888,
             true,
             {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF},
             2,
             0.25,
             1.5,
             kNoVertexColor,
             kWhite,
             0,
             0xFF00BE3E},
            {"filter left of column 0 on row 0 is transparent",
             &SpanTexturedBilinear8888,
             true,
             {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF},
             2,
             0.25,
             0.5,
             kNoVertexColor,
             kWhite,
             0,
             0xFFBE0000},
    };
    return cases;
}

// The pixels (0, 0) and (1, 1) lie inside the triangle, and (3, 0) is its right end. Exact values
// also catch a pixel that is blended twice: half white over black is 0x7F after one pass but 127 +
// (127 * 127 >> 8) = 190 = 0xBE after two.
TEST(TexturedSpans, GoldenPixelsInAllFormats) {
    for (const TexturedCase& c : Cases()) {
        // Adds the row's name to any failure in this pass; the checks below share their source
        // lines among all rows.
        SCOPED_TRACE(c.name);
        // The third field is the total number of texels, not the number of rows.
        const SpanTexture texture{c.texels.data(), c.textureWidth, int32_t(c.texels.size())};
        // Equal attributes at the three corners leave no gradient, so the result does not depend
        // on which covered pixel is read.
        const SpanVertex v[3] = {Vertex(0, 0, c.vertexColor, c.u, c.v),
                                 Vertex(3, 0, c.vertexColor, c.u, c.v),
                                 Vertex(0, 3, c.vertexColor, c.u, c.v)};
        // The pixel type fixes the pitch as well as the store: 4 pixels plus the frame take 80
        // bytes per row here and 40 in the other branch.
        if (c.wide) {
            Canvas<uint32_t> canvas(4, 4, c.before);
            (*c.member)(v, canvas.Bits(), canvas.Pitch(), texture, c.global);
            // The hex text is added because the check itself prints plain integers in decimal,
            // which hides the channels.
            EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << canvas.At(0, 0);
            EXPECT_EQ(canvas.At(1, 1), c.expected);
            // A span stops before its right end, so the pixel at x = 3 must keep its old value.
            EXPECT_EQ(canvas.At(3, 0), c.before);
            EXPECT_TRUE(canvas.FrameIntact());
        } else {
            // The canary is 0x5A5A, the low half of the default. Grey 0x80 is the lowest value of
            // its 5-bit level, so in these rows the small loss of the filter shows as a whole
            // step: 128 >> 3 = 16 for the nearest sample (0x8410), but 15 once filtered (0x7BEF).
            Canvas<uint16_t> canvas(4, 4, uint16_t(c.before), 0x5A5A);
            (*c.member)(v, canvas.Bits(), canvas.Pitch(), texture, c.global);
            // The 16-bit pixel is compared with a 32-bit field, so expected and before must fit in
            // 16 bits in these rows; any higher bit could never match.
            EXPECT_EQ(canvas.At(0, 0), c.expected) << std::hex << canvas.At(0, 0);
            EXPECT_EQ(canvas.At(1, 1), c.expected);
            EXPECT_EQ(canvas.At(3, 0), c.before);
            EXPECT_TRUE(canvas.FrameIntact());
        }
    }
}

// Anywhere inside an opaque white texture, filtering gives 251..253 per channel and a filtered
// alpha of 252..254, which the blending member writes opaque.
TEST(TexturedSpans, FilteredOpaqueWhiteIsWrittenOpaqueEverywhere) {
    const std::vector<uint32_t> white = Solid(0xFFFFFFFF, 16 * 16);
    const SpanTexture texture{white.data(), 16, 16 * 16};
    // Starts transparent, so an alpha of 0xFF can only come from the drawing and not from the
    // background.
    Canvas<uint32_t> canvas(28, 28, 0x00000000);
    // Texture coordinates from texel centre (1, 1) to (14, 14): all four neighbours always inside.
    const SpanVertex v[3] = {Vertex(0, 0, kNoVertexColor, 1.5, 1.5),
                             Vertex(27, 0, kNoVertexColor, 14.5, 1.5),
                             Vertex(0, 27, kNoVertexColor, 1.5, 14.5)};
    // The blending member is the one at risk here: a filtered alpha just under 255 that was
    // blended over transparent pixels would leave the result short of opaque.
    SpanTexturedBlendBilinear8888(v, canvas.Bits(), canvas.Pitch(), texture, kWhite);
    int seen = 0;
    // Row y runs from 0 up to but not including 27 - y; the pixels on the slanted edge itself are
    // left out, like (3, 0) in the table test.
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x + y < 27; ++x) {
            const uint32_t p = canvas.At(x, y);
            // Stops at the first bad pixel, as one wrong rule would otherwise report hundreds of
            // them.
            ASSERT_EQ(p >> 24, 0xFFu) << x << "," << y;
            // Shifts 0, 8 and 16 pick blue, green and red; alpha is already checked above.
            for (int shift = 0; shift < 24; shift += 8) {
                EXPECT_GE((p >> shift) & 0xFF, 251u);
                EXPECT_LE((p >> shift) & 0xFF, 253u);
            }
            ++seen;
        }
    // The loops visit 27 + 26 + ... + 1 = 378 pixels, so this fails if the bounds are ever changed
    // to something that checks almost nothing.
    EXPECT_GT(seen, 300);
}

// Vertex colour × global colour is formed per pixel: the records are never scaled, so every
// triangle of a fan that shares the first record shows the same colour there.
TEST(TexturedSpans, BothColourFlagsEqualThePreScaledVertexColour) {
    const std::vector<uint32_t> white = Solid(0xFFFFFFFF);
    const SpanTexture texture{white.data(), 1, 1};
    // Four different factors, so that a swapped channel changes the result.
    const SpanColor global{200, 150, 100, 50};
    const uint32_t vertex = 0x80FFFFFF;
    // Repeats the per-channel product with the same cut by >> 8: alpha 128 * 200 >> 8 = 100, red
    // 255 * 150 >> 8 = 149, green 99 and blue 49, or 0x64956331. The cut must come before the
    // texel is multiplied in, or the two drawings could differ by one.
    const uint32_t prescaled = (((0x80u * 200) >> 8) << 24) | (((0xFFu * 150) >> 8) << 16) |
                               (((0xFFu * 100) >> 8) << 8) | ((0xFFu * 50) >> 8);
    const SpanVertex both[3] = {Vertex(0, 0, vertex, 0.5, 0.5), Vertex(3, 0, vertex, 0.5, 0.5),
                                Vertex(0, 3, vertex, 0.5, 0.5)};
    const SpanVertex scaled[3] = {Vertex(0, 0, prescaled, 0.5, 0.5),
                                  Vertex(3, 0, prescaled, 0.5, 0.5),
                                  Vertex(0, 3, prescaled, 0.5, 0.5)};
    // Both start from 0, so a difference can only come from how the colours were combined.
    Canvas<uint32_t> a(4, 4, 0), b(4, 4, 0);
    SpanTexturedVertexColorModulated888(both, a.Bits(), a.Pitch(), texture, global);
    SpanTexturedVertexColor888(scaled, b.Bits(), b.Pitch(), texture, kWhite);
    EXPECT_EQ(a.At(0, 0), b.At(0, 0));
    // Two canvases that were never drawn to would be equal as well. Here the final alpha is 255 *
    // 100 >> 8 = 99, well inside the blending range, and a blended 888 pixel has 0xFF in its top
    // byte.
    EXPECT_NE(a.At(0, 0), 0u);
    // Drawn twice with the same records: no hidden scaling between calls.
    Canvas<uint32_t> c(4, 4, 0);
    SpanTexturedVertexColorModulated888(both, c.Bits(), c.Pitch(), texture, global);
    // Had the first call changed the records or kept a scaled copy, this pixel would have been
    // scaled twice and come out darker.
    EXPECT_EQ(a.At(0, 0), c.At(0, 0));
}

} // namespace
