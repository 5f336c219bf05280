// Image fonts on a small descriptor with a shadow and a fill layer and a glyph sheet made here:
// layer choice by size and tags, the scale factor, kerning, draw order, colours, the command cap
// and a golden picture of a drawn string.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/base/StringHelpers.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "tests/render/FontTestSupport.h"

using namespace Dovra;
using fonttest::DrawCall;
using fonttest::FakeFontHost;
using fonttest::SpyImage;
using fonttest::WriteDescriptor;

namespace {

// A, V and B side by side (8, 8 and 6 wide, 10 high), white with shapes in the alpha.
FontSheet GlyphSheet() {
    // 22 is the sum of the three cell widths, 8 + 8 + 6, and must stay in step with the rectangles
    // in the descriptor below.
    const int w = 22, h = 10;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cell = x < 8 ? 0 : x < 16 ? 1 : 2;
            // cx is the column inside the glyph's own cell: x = 18 lies in cell 2, so cx = 18 − 16
            // = 2.
            const int cx = x - (cell == 0 ? 0 : cell == 1 ? 8 : 16);
            uint32_t a = 0;
            // The slope widens by half a pixel a side per row. 2 * cx − 7 is odd, so row 0 has no
            // opaque pixel, just the softer 96 at cx 3 and 4; from row 7 down the full width is
            // opaque. The partial alpha gives scaling and blending something to show.
            if (cell == 0)
                a = (std::abs(2 * cx - 7) <= y) ? 255 : (std::abs(2 * cx - 7) <= y + 2 ? 96 : 0);
            // The reverse slope: rows 0 to 3 are opaque across the cell, and by row 9 just columns
            // 0 and 7 remain.
            if (cell == 1) a = (std::abs(2 * cx - 7) >= y - 2) ? 255 : 0;
            if (cell == 2) a = (cx < 2 || y == 0 || y == 9 || y == 4) ? 255 : (cx == 5 ? 160 : 0);
            // The colour stays white even where alpha is 0, so multiplying by a glyph colour
            // yields that colour unchanged.
            px[size_t(y) * size_t(w) + size_t(x)] = a << 24 | 0xFFFFFF;
        }
    auto sheet = std::make_shared<MemoryImage>();
    sheet->SetPixels(px.data(), w, h, true);
    return sheet;
}

// Command order matters. FILL is copied from SHADOW once the image, widths, ascent and kerning are
// set; offset, order and colour come after the copy and so stay with SHADOW. CHARS pairs by
// position with RECTS and the widths: 'B' is third, so it gets the rectangle at x 16, 6 wide, and
// the advance 7. Most numbers expected below derive from this text.
const std::u16string kShadowAndFill = u"SetDefaultPointSize 10;\n"
                                      u"Define CHARS ('A' 'V' 'B');\n"
                                      u"CreateHorzSpanRectList RECTS (0 0 0 10) (8 8 6);\n"
                                      u"CreateLayer SHADOW;\n"
                                      u"LayerSetImage SHADOW 'glyphs.png';\n"
                                      u"LayerSetImageMap SHADOW CHARS RECTS;\n"
                                      u"LayerSetCharWidths SHADOW CHARS (9 9 7);\n"
                                      u"LayerSetPointSize SHADOW 10;\n"
                                      u"LayerSetAscent SHADOW 8;\n"
                                      u"LayerSetKerningPairs SHADOW ('AV') (-2);\n"
                                      u"CreateLayerFrom FILL SHADOW;\n"
                                      u"LayerSetOffset SHADOW (1 1);\n"
                                      u"LayerSetBaseOrder SHADOW -1;\n"
                                      u"LayerSetColorMult SHADOW (0 0 0 0.5);\n"
                                      u"LayerSetSpacing FILL 1;\n";

// Holds one font with the host and sheet it draws from. Members are destroyed in reverse order, so
// the font goes before the host it was given a pointer to.
struct FontFixture {
    FakeFontHost host;
    FontSheet sheet = GlyphSheet();
    std::unique_ptr<ImageFont> font;

    explicit FontFixture(const std::u16string& text = kShadowAndFill) {
        const std::string path = WriteDescriptor("image_font.txt", text);
        // The sheet is registered before the font is made, because the descriptor is loaded during
        // construction. The key has to be the image name resolved against the descriptor's folder.
        host.sheets[ResolveRelativePath("glyphs.png", DirectoryPart(path, false))] = sheet;
        font = std::make_unique<ImageFont>(&host, path);
        // EXPECT is used since googletest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(font->data->loaded);
        EXPECT_TRUE(host.errors.empty());
    }
    // The names of the active layers, in order.
    std::vector<std::string> Active() {
        // Size and tag changes take effect at the next build, so the list is brought up to date
        // before it is read.
        font->EnsureLayersBuilt();
        std::vector<std::string> names;
        // An active layer carries no name here; it is found by comparing its base layer's address
        // with the named layers of the shared data.
        for (const auto& a : font->activeLayers)
            for (const auto& [name, layer] : font->data->layerNames)
                if (layer == a->baseLayer) names.push_back(name);
        return names;
    }
    // Into a recording image wide enough for every glyph (it holds no pixels).
    std::vector<DrawCall> Draw(const std::u16string& text, int x, int y, RgbaColor color,
                               int* width = nullptr, std::vector<IntRect>* rects = nullptr) {
        SpyImage spy(1 << 20, 200);
        Graphics g(&spy);
        font->RenderTextWithRects(&g, x, y, text, color, IntRect(), rects, width);
        return spy.calls;
    }
};

} // namespace

TEST(ImageFont, AtItsOwnSizeTheSheetsAreUsedAsTheyAre) {
    FontFixture f;
    // Besides checking the order (SHADOW has base order −1, so it precedes FILL), this call builds
    // the layers that the loop below walks.
    EXPECT_EQ(f.Active(), (std::vector<std::string>{"SHADOW", "FILL"}));
    for (const auto& a : f.font->activeLayers) {
        EXPECT_EQ(a->image, f.sheet.get());
        EXPECT_FALSE(a->OwnsImage());
    }
    EXPECT_EQ(f.font->GetAscent(), 8);
    EXPECT_EQ(f.font->GetHeight(), 10);
    // Descent is what the height leaves below the ascent: 10 − 8.
    EXPECT_EQ(f.font->GetDescent(), 2);
    EXPECT_EQ(f.font->GetLineSpacing(), 10);
}

TEST(ImageFont, MeasuringTakesTheWidestLayerWithKerningAndSpacing) {
    FontFixture f;
    // A: 9 in both layers. V after A: shadow 9 − 2, fill 9 − 2 + 1. B after V: 7, 7 + 1.
    EXPECT_EQ(f.font->MeasureChar(u'A'), 9);
    EXPECT_EQ(f.font->MeasureCharKerned(u'V', u'A'), 8);
    EXPECT_EQ(f.font->MeasureString(u"AV"), 17);
    // 9 for A, 8 for V and 8 for B: the fill layer is the widest at each step because of its
    // spacing of 1.
    EXPECT_EQ(f.font->MeasureString(u"AVB"), 25);
    EXPECT_EQ(f.font->MeasureString(u""), 0);
    // A character the layers do not describe takes no room.
    EXPECT_EQ(f.font->MeasureString(u"Z"), 0);
}

TEST(ImageFont, ShadowsOfTheWholeStringAreDrawnBeforeAnyFill) {
    FontFixture f;
    int width = 0;
    std::vector<IntRect> rects;
    const auto calls = f.Draw(u"AB", 20, 30, RgbaColor(200, 100, 50, 255), &width, &rects);
    ASSERT_EQ(calls.size(), 4u);
    // The shadow multiplier has zero colour, so the text colour does not show in it; its alpha is
    // 255 × 0.5 = 127.5, cut to 127.
    const RgbaColor shadow(0, 0, 0, 127), fill(200, 100, 50, 255);
    const IntRect a(0, 0, 8, 10), b(16, 0, 6, 10);
    auto expect = [&](const DrawCall& c, int x, int y, IntRect src, RgbaColor col) {
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
        EXPECT_EQ(c.source, src);
        EXPECT_EQ(c.color, col);
        EXPECT_EQ(c.image, f.sheet.get());
    };
    // y is the baseline: the fill's top is 30 − 8 = 22, and the shadow's offset of 1 moves it to
    // 23 and one pixel right.
    expect(calls[0], 21, 23, a, shadow);
    // Both layers start B from a common position, 20 plus the wider advance 9 + 1, so the shadow
    // lands at 30 + 1 and stays aligned with its fill.
    expect(calls[1], 31, 23, b, shadow);
    expect(calls[2], 20, 22, a, fill);
    expect(calls[3], 30, 22, b, fill);
    // Spacing counts between characters and not after the last: 9 + 1 + 7.
    EXPECT_EQ(width, 17);
    // The glyph rectangles come in queueing order, character by character.
    EXPECT_EQ(rects, (std::vector<IntRect>{
                             {21, 23, 8, 10}, {20, 22, 8, 10}, {31, 23, 6, 10}, {30, 22, 6, 10}}));
}

TEST(ImageFont, AnotherPointSizeScalesSheetsPositionsAdvancesAndMetrics) {
    FontFixture f;
    f.font->SetPointSize(15);                    // factor 1.5 for layers drawn at 10
    EXPECT_EQ(f.font->MeasureString(u"AV"), 25); // 13, then 13 + trunc(−1.5)
    EXPECT_EQ(f.font->GetAscent(), 12);
    EXPECT_EQ(f.font->GetHeight(), 15);
    // The measuring above has already rebuilt the layers, so the list can be read directly.
    ASSERT_EQ(f.font->activeLayers.size(), 2u);
    for (const auto& a : f.font->activeLayers) {
        ASSERT_TRUE(a->OwnsImage());
        EXPECT_EQ(a->image->width, 12 + 9 + 12); // A, B and V in code order
        EXPECT_EQ(a->image->height, 15);
        EXPECT_EQ(a->Rect(u'B'), IntRect(12, 0, 9, 15));
    }
    int width = 0;
    const auto calls = f.Draw(u"AB", 20, 30, RgbaColor::White, &width);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].x, 21); // 20 + trunc(1 × 1.5)
    EXPECT_EQ(calls[0].y, 20); // 30 − trunc((8 − 1) × 1.5)
    EXPECT_EQ(calls[0].source, IntRect(0, 0, 12, 15));
    EXPECT_EQ(calls[2].x, 20);
    EXPECT_EQ(calls[2].y, 18); // 30 − trunc(8 × 1.5)
    EXPECT_EQ(calls[3].x, 34); // 20 + 13 + trunc((0 + 1) × 1.5)
    EXPECT_EQ(width, 24);      // 14, then trunc(7 × 1.5)

    // The scaled sheet holds the glyphs: the opaque left column of B stays opaque.
    MemoryImage* scaled = static_cast<MemoryImage*>(f.font->activeLayers[1]->image);
    // Row 5, column 12 is the first column of B, whose rectangle starts at x 12 in the scaled
    // sheet.
    EXPECT_EQ(scaled->GetPixels()[5 * scaled->width + 12] >> 24, 255u);

    // A scale alone also rebuilds: factor 2 at the layers' own size.
    f.font->SetPointSize(10);
    f.font->SetScale(2.0);
    EXPECT_EQ(f.font->MeasureString(u"A"), 18);
    EXPECT_EQ(f.font->GetAscent(), 16);
}

TEST(ImageFont, LayersAreChosenByPointRangeAndTags) {
    // −1 leaves an end of the range open and the given end is included: SMALL covers 11 and below,
    // BIG 12 and above.
    FontFixture f(u"SetDefaultPointSize 11;"
                  u"CreateLayer ALWAYS;"
                  u"CreateLayer BIG; LayerPointRange BIG 12 -1;"
                  u"CreateLayer BOLD; LayerRequireTags BOLD ('bold');"
                  u"CreateLayer PLAIN; LayerExcludeTags PLAIN ('BOLD');"
                  u"CreateLayer SMALL; LayerPointRange SMALL -1 11;");
    using Names = std::vector<std::string>;
    // No size has been set yet, so the default of 11 decides.
    EXPECT_EQ(f.Active(), (Names{"ALWAYS", "PLAIN", "SMALL"}));
    f.font->SetPointSize(12);
    EXPECT_EQ(f.Active(), (Names{"ALWAYS", "BIG", "PLAIN"}));
    EXPECT_TRUE(f.font->InsertTag("bold"));
    // False means the tag was already there; a different case does not make a new tag.
    EXPECT_FALSE(f.font->InsertTag("Bold"));
    EXPECT_TRUE(f.font->ContainsTag("BOLD"));
    EXPECT_TRUE(f.font->ContainsTag("bold")); // tags compare without regard to case
    EXPECT_EQ(f.Active(), (Names{"ALWAYS", "BIG", "BOLD"}));
    EXPECT_TRUE(f.font->EraseTag("bOLD"));
    EXPECT_FALSE(f.font->EraseTag("bold"));
    EXPECT_FALSE(f.font->ContainsTag("bold"));
    EXPECT_EQ(f.Active(), (Names{"ALWAYS", "BIG", "PLAIN"}));
    // SetPointSize(12) changed the current size and left the descriptor's default alone.
    EXPECT_EQ(f.font->GetDefaultPointSize(), 11);
}

TEST(ImageFont, GlyphColourIsTheTextColourTimesTheMultiplierPlusTheAddend) {
    // The multiplier reads as alpha, red, green, blue, so 0x80 scales red; the addend puts 10 on
    // blue. The last command needs no semicolon.
    FontFixture f(u"CreateLayer C; LayerSetImage C 'glyphs.png'; LayerSetImageMap C ('A') "
                  u"((0 0 8 10)); LayerSetColorMult C 0xFF80FFFF; LayerSetColorAdd C 0x0000000A;"
                  u"LayerSetDrawMode C 1");
    const auto calls = f.Draw(u"A", 0, 10, RgbaColor::White);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].color, RgbaColor(128, 255, 255, 255)); // 255 × 128 ÷ 255; 255 + 10 held
    EXPECT_EQ(calls[0].mode, DrawMode::Additive);
}

TEST(ImageFont, TheGraphicsStateComesBackAfterDrawing) {
    FontFixture f;
    SpyImage spy(100, 50);
    Graphics g(&spy);
    // Unusual values, so that restoring the state can be told from resetting it to defaults.
    g.SetColor(RgbaColor(1, 2, 3, 4));
    g.SetDrawMode(DrawMode::Additive);
    f.font->RenderText(&g, 0, 20, u"AV", RgbaColor::White, IntRect());
    EXPECT_EQ(g.GetColor(), RgbaColor(1, 2, 3, 4));
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Additive);
    EXPECT_FALSE(g.GetTintImages());
    for (const auto& c : spy.calls) EXPECT_EQ(c.mode, DrawMode::Additive); // −1 keeps the mode
}

TEST(ImageFont, AtMost4096GlyphDrawsPerCallAndOnlyThoseCount) {
    FontFixture f;
    int width = 0;
    const auto calls = f.Draw(std::u16string(3000, u'A'), 0, 20, RgbaColor::White, &width);
    // The cap applies while glyphs are queued, before sorting by layer order. Cutting after the
    // sort would leave 3000 shadows and 1096 fills, and calls[2048] would be a shadow.
    ASSERT_EQ(calls.size(), 4096u); // 2048 characters of two layers
    // The last counted A still has its spacing of 1, because another A follows it in the string.
    EXPECT_EQ(width, 2048 * 10);
    EXPECT_EQ(calls[2047].color.red, 0);   // the last shadow
    EXPECT_EQ(calls[2048].color.red, 255); // the first fill
}

TEST(ImageFont, CopiesShareTheDataAndOwnTheirScaledSheets) {
    FontFixture f;
    f.font->InsertTag("x");
    f.font->SetPointSize(15);
    // Built before cloning, so that there are scaled sheets to copy.
    f.font->EnsureLayersBuilt();
    std::unique_ptr<Font> copy(f.font->Clone());
    auto* c = static_cast<ImageFont*>(copy.get());
    EXPECT_EQ(c->data.get(), f.font->data.get());
    EXPECT_EQ(c->data->refCount, 2);
    EXPECT_EQ(c->GetPointSize(), 15);
    EXPECT_EQ(c->tags, f.font->tags);
    ASSERT_EQ(c->activeLayers.size(), 2u);
    auto* mine = static_cast<MemoryImage*>(f.font->activeLayers[0]->image);
    auto* theirs = static_cast<MemoryImage*>(c->activeLayers[0]->image);
    // Different images with equal pixels: a copy can be destroyed without taking the original's
    // sheets with it.
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(
            std::vector<uint32_t>(mine->GetPixels(), mine->GetPixels() + mine->PixelCount()),
            std::vector<uint32_t>(theirs->GetPixels(), theirs->GetPixels() + theirs->PixelCount()));
    EXPECT_EQ(c->MeasureString(u"AVB"), f.font->MeasureString(u"AVB"));
    copy.reset();
    EXPECT_EQ(f.font->data->refCount, 1);

    f.font->SetPointSize(10);
    std::unique_ptr<Font> direct(f.font->Clone());
    auto* d = static_cast<ImageFont*>(direct.get());
    // The size change before the clone has not been built yet. At factor 1 the copy then uses the
    // host's sheet itself.
    d->EnsureLayersBuilt();
    EXPECT_EQ(d->activeLayers[0]->image, f.sheet.get());
}

TEST(ImageFont, DefinesCanBeLookedUpByName) {
    FontFixture f;
    // The name is found without regard to case, and the list comes back as text with its quotes
    // dropped.
    EXPECT_EQ(f.font->LookupDefine(u"chars"), u"(A, V, B)");
    EXPECT_EQ(f.font->LookupDefine(u"none"), u"");
}

TEST(ImageFont, AFontWhoseDescriptorFailedMeasuresAndDrawsNothing) {
    FakeFontHost host;
    // The first command is valid and the second is not; one bad command fails the whole font.
    ImageFont font(&host, WriteDescriptor("bad_font.txt", u"CreateLayer A; Nonsense"));
    EXPECT_FALSE(font.data->loaded);
    EXPECT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(font.MeasureString(u"AAA"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    SpyImage spy(50, 50);
    Graphics g(&spy);
    // Starting values that must be overwritten, showing that both outputs are reset even when
    // nothing is drawn.
    int width = 7;
    std::vector<IntRect> rects{IntRect(1, 1, 1, 1)};
    font.RenderTextWithRects(&g, 0, 10, u"AAA", RgbaColor::White, IntRect(), &rects, &width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(rects.empty());
    EXPECT_TRUE(spy.calls.empty());
}

TEST(ImageFont, HugeScalesMakeNoSheetAndDrawNothing) {
    FontFixture f;
    f.font->SetScale(1e9);
    // 9 × 1e9 does not fit in 32 bits, so the advance is held at the largest int.
    EXPECT_EQ(f.font->MeasureChar(u'A'), INT32_MAX);
    for (const auto& a : f.font->activeLayers) EXPECT_EQ(a->image, nullptr);
    EXPECT_TRUE(f.Draw(u"AV", 0, 10, RgbaColor::White).empty());
    f.font->SetScale(-1.0);
    EXPECT_TRUE(f.Draw(u"AV", 0, 10, RgbaColor::White).empty());
}

TEST(ImageFont, GoldenPictureOfAStringAtTwoSizes) {
    FontFixture f;
    MemoryImage picture;
    std::vector<uint32_t> px(64u * 40u, 0xFFD8D0C0u);
    picture.SetPixels(px.data(), 64, 40, true);
    Graphics g(&picture);
    // The fill spans rows 4 to 13 here and 22 to 36 in the larger string, so the two lines do not
    // overlap and both fit the 40 rows with their shadows.
    f.font->RenderText(&g, 2, 12, u"AVBVA", RgbaColor(30, 60, 200, 255), IntRect());
    f.font->SetPointSize(15);
    f.font->RenderText(&g, 2, 34, u"BAV", RgbaColor(180, 20, 20, 255), IntRect());
    const uint32_t* p = picture.GetPixels();
    fonttest::CompareGolden("image_font_string", 64, 40,
                            std::vector<uint32_t>(p, p + picture.PixelCount()));
}
