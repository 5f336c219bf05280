// The span table: every case's entry, the index of a case, and the table being ready from the start.
#include <gtest/gtest.h>

#include "framework/swtri/SpanFunctions.h"
#include "framework/swtri/TriangleRasterizer.h"
#include "framework/swtri/TriangleSpanTable.h"

using namespace Dovra;

namespace {

// The check means something only if it runs first. HoldsTheEntryOfEveryCase refills the table, so
// a table that was empty at start-up would go unnoticed after it. googletest runs a suite's tests
// in the order they are defined unless told to shuffle, so keep this one at the top.
TEST(SpanTable, IsFilledBeforeAnyoneInitialisesIt) {
    // No test in this process calls InitTriangleSpanTable before this one reads the table.
    for (int i = 0; i < kTriangleSpanTableSize; ++i)
        EXPECT_NE(GetTriangleSpanFunction(i), nullptr) << i;
}

// The expected table is written out by hand instead of being computed with TriangleSpanIndex, so a
// wrong index formula cannot hide a wrong entry. IndexOfACase checks the formula on its own.
TEST(SpanTable, HoldsTheEntryOfEveryCase) {
    InitTriangleSpanTable(); // a second fill writes the same values
    // One pixel format's 32 entries, starting at `base`. The first 16 are the untextured cases,
    // which need only two drawing functions; the last 16 are the textured ones. In textured[k],
    // bit 1 of k is filtering, 2 the global colour, 4 vertex colours and 8 blending, so the order
    // of the initialisers matters: k = 5 must be the bilinear vertex colour function.
    struct Quarter {
        int base;
        TriangleSpanFunction vertexColor, modulated, textured[16];
    };
    // The 888 quarter deliberately expects the 8888 functions in its first two textured places,
    // the plain and the bilinear copy; its other entries are 888 functions.
    const Quarter quarters[] = {
            {0,
             SpanVertexColor8888,
             SpanVertexColorModulated8888,
             {SpanTextured8888, SpanTexturedBilinear8888, SpanTexturedModulated8888,
              SpanTexturedModulatedBilinear8888, SpanTexturedVertexColor8888,
              SpanTexturedVertexColorBilinear8888, SpanTexturedVertexColorModulated8888,
              SpanTexturedVertexColorModulatedBilinear8888, SpanTexturedBlend8888,
              SpanTexturedBlendBilinear8888, SpanTexturedBlendModulated8888,
              SpanTexturedBlendModulatedBilinear8888, SpanTexturedBlendVertexColor8888,
              SpanTexturedBlendVertexColorBilinear8888, SpanTexturedBlendVertexColorModulated8888,
              SpanTexturedBlendVertexColorModulatedBilinear8888}},
            {32,
             SpanVertexColor888,
             SpanVertexColorModulated888,
             {SpanTextured8888, SpanTexturedBilinear8888, SpanTexturedModulated888,
              SpanTexturedModulatedBilinear888, SpanTexturedVertexColor888,
              SpanTexturedVertexColorBilinear888, SpanTexturedVertexColorModulated888,
              SpanTexturedVertexColorModulatedBilinear888, SpanTexturedBlend888,
              SpanTexturedBlendBilinear888, SpanTexturedBlendModulated888,
              SpanTexturedBlendModulatedBilinear888, SpanTexturedBlendVertexColor888,
              SpanTexturedBlendVertexColorBilinear888, SpanTexturedBlendVertexColorModulated888,
              SpanTexturedBlendVertexColorModulatedBilinear888}},
            {64,
             SpanVertexColor565,
             SpanVertexColorModulated565,
             {SpanTextured565, SpanTexturedBilinear565, SpanTexturedModulated565,
              SpanTexturedModulatedBilinear565, SpanTexturedVertexColor565,
              SpanTexturedVertexColorBilinear565, SpanTexturedVertexColorModulated565,
              SpanTexturedVertexColorModulatedBilinear565, SpanTexturedBlend565,
              SpanTexturedBlendBilinear565, SpanTexturedBlendModulated565,
              SpanTexturedBlendModulatedBilinear565, SpanTexturedBlendVertexColor565,
              SpanTexturedBlendVertexColorBilinear565, SpanTexturedBlendVertexColorModulated565,
              SpanTexturedBlendVertexColorModulatedBilinear565}},
            {96,
             SpanVertexColor555,
             SpanVertexColorModulated555,
             {SpanTextured555, SpanTexturedBilinear555, SpanTexturedModulated555,
              SpanTexturedModulatedBilinear555, SpanTexturedVertexColor555,
              SpanTexturedVertexColorBilinear555, SpanTexturedVertexColorModulated555,
              SpanTexturedVertexColorModulatedBilinear555, SpanTexturedBlend555,
              SpanTexturedBlendBilinear555, SpanTexturedBlendModulated555,
              SpanTexturedBlendModulatedBilinear555, SpanTexturedBlendVertexColor555,
              SpanTexturedBlendVertexColorBilinear555, SpanTexturedBlendVertexColorModulated555,
              SpanTexturedBlendVertexColorModulatedBilinear555}},
    };
    int setUpOnly = 0;
    for (const Quarter& q : quarters) {
        // Without a texture only the bits 4 (vertex colours) and 2 (global colour) choose the
        // function. Offsets 4, 5, 12 and 13 give vertexColor, 6, 7, 14 and 15 give modulated, and
        // the other eight have no colour source and give SpanSetUpOnly.
        for (int offset = 0; offset < 16; ++offset) {
            const TriangleSpanFunction expected =
                    (offset & 4) == 0 ? SpanSetUpOnly
                                      : ((offset & 2) ? q.modulated : q.vertexColor);
            EXPECT_EQ(GetTriangleSpanFunction(q.base + offset), expected) << q.base + offset;
            setUpOnly += expected == SpanSetUpOnly;
        }
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(GetTriangleSpanFunction(q.base + 16 + k), q.textured[k]) << q.base + 16 + k;
    }
    // Eight such offsets in each of four quarters make 32. A higher count would mean that a vertex
    // colour function listed above is the same as SpanSetUpOnly.
    EXPECT_EQ(setUpOnly, 32);
    // The valid indices are 0 to 127, four quarters of 32. One step outside at either end must
    // give null.
    EXPECT_EQ(GetTriangleSpanFunction(-1), nullptr);
    EXPECT_EQ(GetTriangleSpanFunction(128), nullptr);
}

// The index is a sum: 16 for textured, 8 for alpha blending, 4 for vertex colours, 2 for a global
// colour and 1 for bilinear, plus 0, 32, 64 or 96 for the format 8888, 888, 565 or 555. The fourth
// case, for example, is 64 + 16 + 8 + 2 + 1 = 91.
TEST(SpanTable, IndexOfACase) {
    struct IndexCase {
        bool textured, alphaBlend, vertexColors, globalColor;
        int format;
        bool bilinear;
        int index;
    };
    // The last three rows pass formats that are none of the four; they must fall into the 8888
    // quarter, so 0x8889 with texture, blending and filtering gives 16 + 8 + 1 = 25.
    const IndexCase cases[] = {
            {false, false, false, false, 0x8888, false, 0},
            {true, true, true, true, 0x8888, true, 31},
            {true, false, false, false, 0x888, false, 48},
            {true, true, false, true, 0x565, true, 91},
            {true, true, true, true, 0x555, true, 127},
            {false, false, true, false, 0x555, false, 100},
            {true, false, false, false, 0, false, 16},
            {true, false, false, false, 0x1234, false, 16},
            {true, true, false, false, 0x8889, true, 25},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(TriangleSpanIndex(c.textured, c.alphaBlend, c.vertexColors, c.globalColor,
                                    c.format, c.bilinear),
                  c.index);
}

} // namespace
