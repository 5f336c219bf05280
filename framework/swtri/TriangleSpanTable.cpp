// The span table is filled during static initialisation, before any thread can draw: software
// transformed drawing works from the first frame, not only once the play board has been built.
// Entries are atomics because InitTriangleSpanTable may still be called again from any thread.
#include "framework/swtri/TriangleSpanTable.h"

#include <atomic>

#include "framework/swtri/SpanFunctions.h"
#include "framework/swtri/TriangleRasterizer.h"

namespace Dovra {
namespace {

// Static storage starts zeroed, so an entry reads as null until FillTable stores to it. The array
// must stay above tableFilledAtStart, whose initialiser writes to it. Its 128 entries are four
// formats times 32 flag combinations.
std::atomic<TriangleSpanFunction> spanTable[kTriangleSpanTableSize];

// Bases are 32 apart because the five flags of TriangleSpanIndex take up the values 0 to 31; a
// smaller gap would make two formats share entries.
int FormatBase(int pixelFormat) {
    switch (pixelFormat) {
    case kPixelFormat888:
        return 32;
    case kPixelFormat565:
        return 64;
    case kPixelFormat555:
        return 96;
    default:
        return 0;
    }
}

// One format's functions. The position in textured is itself a set of flags: 1 for bilinear, 2 for
// global colour, 4 for vertex colours and 8 for alphaBlend, so textured[5] is the bilinear
// function with vertex colours. Reordering the list would silently draw with the wrong function.
struct FormatMembers {
    int base;
    TriangleSpanFunction vertexColor;
    TriangleSpanFunction vertexColorModulated;
    TriangleSpanFunction textured[16];
};

// Stores all 128 entries, 16 untextured and 16 textured for each format. Every run stores the same
// pointers, so a repeat call leaves a concurrent reader with the same function either way.
void FillTable() {
    // The rows must follow the bit order of textured. The 888 row shares the 8888 functions at
    // positions 0 and 1, and has its own from position 2 on.
    const FormatMembers formats[] = {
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
    for (const FormatMembers& f : formats) {
        for (int offset = 0; offset < 16; ++offset) {
            // Untextured: without vertex colours nothing is drawn; alphaBlend and bilinear make no
            // difference; the global colour picks the modulated function.
            const bool vertexColors = (offset & 4) != 0;
            const bool globalColor = (offset & 2) != 0;
            // Offsets 0 to 3 and 8 to 11 keep this entry. It is a real function, not null, so
            // DispatchTriangleSpans still calls it. Offsets 6, 7, 14 and 15 all get the modulated
            // function.
            TriangleSpanFunction entry = SpanSetUpOnly;
            if (vertexColors) {
                entry = globalColor ? f.vertexColorModulated : f.vertexColor;
            }
            // Release here pairs with the acquire load in GetTriangleSpanFunction.
            spanTable[f.base + offset].store(entry, std::memory_order_release);
        }
        // The 16 added to the base is the textured flag, and k holds the other four.
        for (int k = 0; k < 16; ++k) {
            spanTable[f.base + 16 + k].store(f.textured[k], std::memory_order_release);
        }
    }
}

// Fills the table before main, so the first software draw already finds it.
[[maybe_unused]] const bool tableFilledAtStart = (FillTable(), true);

} // namespace

// Builds the index that FillTable's layout expects, so the weights here and the offsets there must
// change together.
int TriangleSpanIndex(bool textured, bool alphaBlend, bool vertexColors, bool globalColor,
                      int pixelFormat, bool bilinear) {
    // Each flag has its own bit below the format's base, so no two cases collide and the largest
    // index is 96 + 31 = 127. For 565, textured, blended and bilinear it is 64 + 16 + 8 + 1 = 89,
    // which holds textured[9], SpanTexturedBlendBilinear565.
    return FormatBase(pixelFormat) + 16 * int(textured) + 8 * int(alphaBlend) +
           4 * int(vertexColors) + 2 * int(globalColor) + int(bilinear);
}

TriangleSpanFunction GetTriangleSpanFunction(int index) {
    // Tested before the array is touched, since an index from a caller may be negative or too
    // large.
    if (index < 0 || index >= kTriangleSpanTableSize) {
        return nullptr;
    }
    return spanTable[index].load(std::memory_order_acquire);
}

void DispatchTriangleSpans(bool textured, bool alphaBlend, bool vertexColors, bool globalColor,
                           const SpanVertex* vertices, void* destination, int pitchBytes,
                           const SpanTexture& texture, const SpanColor& color, int pixelFormat,
                           bool bilinear) {
    // The index is worked out anew for each triangle, so a strip clipped into several fan
    // triangles looks up the same entry several times.
    const TriangleSpanFunction entry = GetTriangleSpanFunction(TriangleSpanIndex(
            textured, alphaBlend, vertexColors, globalColor, pixelFormat, bilinear));
    if (entry) {
        entry(vertices, destination, pitchBytes, texture, color);
    }
}

void InitTriangleSpanTable() { FillTable(); }

} // namespace Dovra
