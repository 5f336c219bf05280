// System fonts: sizes from points, metrics, widths of a pinned font file, and the three drawing
// paths (surface, measuring destination, memory image with recovered alpha).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "framework/render/Graphics.h"
#include "framework/render/SysFont.h"
#include "platform/gdi/Gdi.h"
#include "tests/render/DDImageTestUtil.h"
#include "tests/render/FontTestSupport.h"
#include "tests/render/RenderTestUtil.h"

using namespace Dovra;
using fonttest::PinnedArial;

namespace {

// GetObjectA returns the number of bytes it stored, so a result equal to the structure's size
// shows that the whole description was filled in.
gdi::LOGFONTA Description(const SysFont& font) {
    gdi::LOGFONTA lf;
    EXPECT_EQ(gdi::GetObjectA(reinterpret_cast<gdi::HGDIOBJ>(font.fontHandle), sizeof lf, &lf),
              int(sizeof lf));
    return lf;
}

// The result is a copy, so it outlives the image; the lambdas below rely on this when they return
// the pixels of a local image.
std::vector<uint32_t> Pixels(MemoryImage& im) {
    const uint32_t* p = im.GetPixels();
    return std::vector<uint32_t>(p, p + im.PixelCount());
}

// Every pixel starts as 0, alpha included, so any non-zero pixel found later was put there by the
// drawing under test.
MemoryImage Transparent(int w, int h) {
    MemoryImage im;
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0u);
    im.SetPixels(px.data(), w, h, true);
    return im;
}

// The rows and columns holding pixels for which `inked` is true: (left, top, right, bottom),
// exclusive ends; all −1 when there is none.
template <class F>
IntRect InkBox(int w, int h, F inked) {
    // The starting values lie outside the image on the far side, so the first inked pixel replaces
    // all four. One inked pixel at (3, 4) gives (3, 4, 4, 5). As the rectangle is filled with
    // edges, its width and height members hold the exclusive right and bottom edges, and the tests
    // below compare them as such.
    int l = w, t = h, r = -1, b = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inked(x, y)) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x + 1);
                b = std::max(b, y + 1);
            }
    return r < 0 ? IntRect(-1, -1, -1, -1) : IntRect(l, t, r, b);
}

// Works out one pixel from its value over white (p) and over black (q). With coverage a, a channel
// is a part of the colour over black and the same part plus 255 - a over white, so q - p + 255
// gives a back, and dividing q by it undoes the blend. The two early returns give the same values
// as the loop would.
uint32_t ReferenceRecovery(uint32_t p, uint32_t q) {
    p &= 0xFFFFFF;
    q &= 0xFFFFFF;
    if (p == q) return p | 0xFF000000u;
    if (p == 0xFFFFFF && q == 0) return 0;
    int alpha = 255;
    uint32_t colour = 0;
    for (int s = 0; s < 24; s += 8) {
        const int pc = int(p >> s & 255), qc = int(q >> s & 255);
        const int d = qc - pc + 255;
        // d is 0 only when the channel is 255 over white and 0 over black, so nothing covers it
        // and there is no colour to divide out. For 0x40 over black and 0xC0 over white, d is 127
        // and the colour 64 * 255 / 127 = 128.
        const int v = d == 0 ? 0 : std::min(qc * 255 / d, 255);
        colour |= uint32_t(v) << s;
        // The least covered channel decides the alpha of the pixel: channels of 127, 127 and 143
        // give 127. Starting from 255 also holds down a d above 255, which arises when a channel
        // is brighter over black than over white.
        alpha = std::min(alpha, d);
    }
    return uint32_t(alpha) << 24 | colour;
}

} // namespace

// The size is points * 96 / 72 rounded to the nearest pixel: 10 points are 13.33 and become 13, 11
// points are 14.67 and become 15. The height is negative because GDI takes a negative lfHeight as
// the character height and a positive one as the cell height. Both constructors have to agree.
TEST(SysFont, PixelSizeIsMulDivOfPointsAnd96DotsPerInch) {
    PinnedArial pin;
    const std::vector<std::pair<int, int>> cases = {{12, 16}, {9, 12}, {10, 13}, {11, 15}, {8, 11}};
    for (auto [points, pixels] : cases) {
        SysFont fixed("Arial", points, false, false, false);
        EXPECT_EQ(Description(fixed).lfHeight, -pixels) << points;
        fonttest::FakeFontHost host;
        SysFont fromWindow(&host, "Arial", points, gdi::ANSI_CHARSET, false, false, false);
        EXPECT_EQ(Description(fromWindow).lfHeight, -pixels) << points;
    }
    // The three flags are bold, italic and underline, in that order.
    SysFont bold("Arial", 12, true, true, true);
    const gdi::LOGFONTA lf = Description(bold);
    EXPECT_EQ(lf.lfWeight, gdi::FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfQuality, gdi::ANTIALIASED_QUALITY);
    EXPECT_EQ(lf.lfOutPrecision, gdi::OUT_TT_PRECIS);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST(SysFont, MetricsAreTheCellOfThePinnedFile) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    // Liberation Sans: Windows ascent 1854 and descent 434 of 2048 units, at 16 pixels, rounded up.
    EXPECT_EQ(font.GetAscent(), 15);
    // Ascent and descent are rounded up apart: 14.48 becomes 15 and 3.39 becomes 4, which makes
    // 19. Rounding their sum of 17.875 once would give 18.
    EXPECT_EQ(font.GetHeight(), 19);
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetLineSpacing(), 19);
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_FALSE(font.shadow);
    EXPECT_FALSE(font.simulatedBold);

    // Overrides nothing but Clone, so the values below come from the base class: descent is height
    // - ascent (10 - 7), line spacing is height + lineSpacingOffset (10 + 3), and a string
    // measures 0.
    class Plain : public Font {
    public:
        Font* Clone() override { return new Plain(*this); }
    } plain;
    plain.ascent = 7;
    plain.height = 10;
    plain.lineSpacingOffset = 3;
    EXPECT_EQ(plain.GetDescent(), 3);
    EXPECT_EQ(plain.GetLineSpacing(), 13);
    EXPECT_EQ(plain.MeasureString(u"abc"), 0);
}

// The exact widths hold only for the pinned font file at 16 pixels; other tests here build on the
// 87 pixels of "Tovina Cafe".
TEST(SysFont, WidthsOfThePinnedFileAreStable) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    EXPECT_EQ(font.MeasureString(u""), 0);
    EXPECT_EQ(font.MeasureString(u"Tovina Cafe"), 87);
    EXPECT_EQ(font.MeasureString(u"The quick brown fox jumps over the lazy dog"), 315);
    EXPECT_EQ(font.MeasureChar(u'W'), font.MeasureString(u"W"));
    // V and A are a pair that kerning usually draws together, so the equal width shows that the
    // neighbour has no influence here.
    EXPECT_EQ(font.MeasureCharKerned(u'V', u'A'), font.MeasureString(u"V"));
    // Lines are measured apart: the widest counts.
    EXPECT_EQ(font.MeasureString(u"Tovina\r\nTovina Cafe\nCafe"), 87);
    SysFont bold("Arial", 12, true, false, false);
    EXPECT_GT(bold.MeasureString(u"Tovina Cafe"), 87);
}

// Clone carries over the description (height, italic) but not the shadow and simulatedBold flags,
// which start as false again in the copy.
TEST(SysFont, ACopyIsANewFontOfTheSameDescription) {
    PinnedArial pin;
    auto font = std::make_unique<SysFont>("Arial", 12, false, true, false);
    font->shadow = true;
    font->simulatedBold = true;
    std::unique_ptr<Font> copy(font->Clone());
    auto* c = static_cast<SysFont*>(copy.get());
    EXPECT_NE(c->fontHandle, font->fontHandle);
    EXPECT_EQ(Description(*c).lfHeight, -16);
    EXPECT_EQ(Description(*c).lfItalic, 1);
    EXPECT_FALSE(c->shadow);
    EXPECT_FALSE(c->simulatedBold);
    EXPECT_EQ(c->GetHeight(), font->GetHeight());
    const int width = font->MeasureString(u"Tovina");
    // The original goes before the copy is measured, so the copy cannot depend on the handle of
    // the original.
    font.reset();
    EXPECT_EQ(c->MeasureString(u"Tovina"), width);
}

TEST(SysFont, AlphaRecoveryFollowsTheTwoBackgrounds) {
    struct Case {
        uint32_t overWhite, overBlack, expected;
    };
    const std::vector<Case> anchors = {
            {0xFF123456u, 0x00123456u, 0xFF123456u}, // equal: opaque (alpha bytes ignored)
            {0x00FFFFFFu, 0xFF000000u, 0x00000000u}, // untouched background
            {0x00808080u, 0x00000000u, 0x7F000000u}, // half-covered black
            {0x00FFC0FFu, 0x00FF0000u, 0x00FF0000u}, // a channel of d = 0 makes the pixel clear
            {0x00FF80FFu, 0x00000000u, 0x00000000u}, // a channel with no coverage at all: d = 0
            {0x00000000u, 0x00010101u, 0xFF000000u}, // d of 256 is held at 255
            {0x00C0E0F0u, 0x00406080u, 0x7F80C0E4u}, // d = 127, 127, 143
    };
    std::vector<uint32_t> white, black, expected;
    for (const Case& c : anchors) {
        white.push_back(c.overWhite);
        black.push_back(c.overBlack);
        expected.push_back(c.expected);
    }
    // The seed is fixed and the sequence of mt19937 is set by the standard, so every run checks
    // the same pixels.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        // Text of one colour and coverage over the two backgrounds, plus pure noise.
        const uint32_t rgb = random() & 0xFFFFFF, c = random() % 256;
        uint32_t p = 0, q = 0;
        for (int s = 0; s < 24; s += 8) {
            const uint32_t v = rgb >> s & 255;
            // Rounded blends of the channel with coverage c over 255 and over 0. At c = 0 this
            // gives 255 and 0, the untouched background; at c = 255 both are v, the opaque case.
            p |= ((v * c + 255 * (255 - c) + 127) / 255) << s;
            q |= ((v * c + 127) / 255) << s;
        }
        // Every fourth pair is unrelated noise. It reaches combinations no real blend yields, such
        // as a channel brighter over black, and sets random alpha bytes, which must be ignored.
        if (i % 4 == 3) {
            p = random();
            q = random();
        }
        white.push_back(p);
        black.push_back(q);
        expected.push_back(ReferenceRecovery(p, q));
    }
    std::vector<uint32_t> out(white.size());
    SysFont::RecoverAlpha(white.data(), black.data(), out.data(), out.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << std::hex << white[i] << " " << black[i];
}

// Black text has colour bytes of 0 everywhere, so only the alpha tells covered from uncovered
// pixels and the counts below depend on it alone.
TEST(SysFont, MemoryImagesGetTheTextWithAlphaFromItsCoverage) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    MemoryImage im = Transparent(120, 40);
    Graphics g(&im);
    font.RenderText(&g, 10, 25, u"Tovina Cafe", RgbaColor(0, 0, 0, 255), IntRect(0, 0, 120, 40));
    int opaque = 0, clear = 0, partial = 0;
    for (uint32_t p : Pixels(im)) {
        EXPECT_EQ(p & 0xFFFFFF, 0u); // black, or nothing
        const uint32_t a = p >> 24;
        (a == 255 ? opaque : a == 0 ? clear : partial)++;
    }
    EXPECT_GT(opaque, 20);
    EXPECT_GT(partial, 20);
    EXPECT_GT(clear, 3000);
    // Drawn with its top at y − ascent, inside the measured width and the height.
    const IntRect box =
            InkBox(120, 40, [&](int x, int y) { return rendertest::At(im, x, y) != 0; });
    // The box holds edges: the text starts at x = 10 and may reach 10 + 87, its measured width.
    // Vertically it lies within the 19 pixel cell that begins at 25 - 15 = 10.
    EXPECT_GE(box.x, 10);
    EXPECT_LE(box.width, 10 + 87);
    EXPECT_GE(box.y, 25 - 15);
    EXPECT_LE(box.height, 25 - 15 + 19);
    EXPECT_EQ(box.height, 25); // the row above the baseline is the last inked one

    // A coloured text keeps its colour where covered (the blit onto a transparent image may take
    // one step off a channel).
    MemoryImage coloured = Transparent(120, 40);
    Graphics gc(&coloured);
    // The default rectangle does not cut the text away: the count at the end requires more than
    // ten fully covered pixels.
    font.RenderText(&gc, 10, 25, u"Tovina", RgbaColor(200, 40, 90, 255), IntRect());
    int full = 0;
    for (uint32_t p : Pixels(coloured)) {
        if (p >> 24 == 255) {
            EXPECT_NEAR(int(p >> 16 & 255), 200, 1);
            EXPECT_NEAR(int(p >> 8 & 255), 40, 1);
            EXPECT_NEAR(int(p & 255), 90, 1);
            ++full;
        } else if (p >> 24 > 64) {
            EXPECT_NEAR(int(p >> 16 & 255), 200, 3);
            EXPECT_NEAR(int(p >> 8 & 255), 40, 3);
            EXPECT_NEAR(int(p & 255), 90, 3);
        }
    }
    EXPECT_GT(full, 10);
}

TEST(SysFont, MemoryDrawingFollowsTheTranslationAndClipOfTheGraphics) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    MemoryImage im = Transparent(100, 40);
    Graphics g(&im);
    g.OffsetOrigin(20, 5);
    // The clip is given after the origin has moved and is relative to it. The text would run 87
    // pixels from x = 20, well past the clip, so the exclusive right edge must come out as exactly
    // 50.
    g.SetClipRectangle(0, 0, 30, 40); // x 20 .. 49 of the image
    font.RenderText(&g, 0, 20, u"Tovina Cafe", RgbaColor::Black, IntRect(0, 0, 100, 40));
    const IntRect box =
            InkBox(100, 40, [&](int x, int y) { return rendertest::At(im, x, y) != 0; });
    EXPECT_GE(box.x, 20);
    EXPECT_EQ(box.width, 50); // cut at the clip's right edge
    EXPECT_GE(box.y, 5 + 20 - 15);
}

TEST(SysFont, ShadowAndSimulatedBold) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    // The flags stay on the shared font between calls, so each call sets both of them.
    auto draw = [&](bool shadow, bool bold) {
        font.shadow = shadow;
        font.simulatedBold = bold;
        MemoryImage im = Transparent(100, 30);
        Graphics g(&im);
        font.RenderText(&g, 2, 20, u"Hill", RgbaColor::White, IntRect());
        return Pixels(im);
    };
    // The text is white, so a dark pixel with solid alpha can only come from the shadow. Looking
    // at the blue byte is enough, since both colours are greys.
    auto darkOpaque = [](const std::vector<uint32_t>& px) {
        return std::count_if(px.begin(), px.end(),
                             [](uint32_t p) { return p >> 24 > 128 && (p & 0xFF) < 64; });
    };
    // Sums the alpha, which measures coverage whatever the colour; simulated bold has to add more
    // than a quarter to it.
    auto ink = [](const std::vector<uint32_t>& px) {
        long sum = 0;
        for (uint32_t p : px) sum += p >> 24;
        return sum;
    };
    const auto plain = draw(false, false);
    EXPECT_EQ(darkOpaque(plain), 0);
    EXPECT_GT(darkOpaque(draw(true, false)), 5); // black one pixel right and down
    EXPECT_GT(ink(draw(false, true)), ink(plain) * 5 / 4);
}

// A Graphics without a destination still has to measure, and DrawText on it has to return without
// touching any pixels.
TEST(SysFont, TheMeasuringDestinationDrawsNothing) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    Graphics g(nullptr);
    g.SetFont(&font);
    g.DrawText(u"Tovina", 0, 10); // no destination pixels exist to touch
    // Two lines of 87 pixels in a box of 100.
    EXPECT_EQ(g.MeasureWrappedTextHeight(100, u"Tovina Cafe Tovina Cafe", -1, nullptr),
              font.GetDescent() + font.GetAscent() + font.GetLineSpacing());
}

TEST(SysFont, NonLatinTextComesFromAFaceThatHasIt) {
    PinnedArial pin;
    SysFont font("Arial", 12, false, false, false);
    auto glyph = [&](const std::u16string& text) {
        MemoryImage im = Transparent(30, 30);
        Graphics g(&im);
        font.RenderText(&g, 4, 20, text, RgbaColor::Black, IntRect());
        return Pixels(im);
    };
    // As many zero pixels as the 30 x 30 image of the lambda holds, so a glyph that drew nothing
    // compares equal to it.
    const std::vector<uint32_t> blank(900, 0u);
    // Accented letters differ from their plain forms; Cyrillic letters from each other (a missing
    // letter would draw the same box for both).
    for (const char16_t* t : {u"é", u"Ü", u"Ж", u"д", u"\u10D0"}) EXPECT_NE(glyph(t), blank);
    EXPECT_NE(glyph(u"é"), glyph(u"e"));
    EXPECT_NE(glyph(u"Ж"), glyph(u"Д"));
    EXPECT_GT(font.MeasureString(u"Привет, café"), 60);
    EXPECT_EQ(gdi::FontFileFor(font.fontHandle, U'Ж'), fonttest::kLiberationSans);
    // Georgian is not in Liberation Sans: it is drawn from DejaVu.
    EXPECT_NE(gdi::FontFileFor(font.fontHandle, U'\u10D0').find("DejaVu"), std::string::npos);
    EXPECT_NE(glyph(u"\u10D0"), glyph(u"\u10D1"));
}

// ---- Surfaces ------------------------------------------------------------------------------------

namespace {

// Draws the same font on surfaces and in memory, so that a test can compare where the ink lands.
// Members are built in the order they are declared: the pin comes before the font, as in the tests
// above, and is destroyed after it.
class SysFontSurface : public ddtest::SurfaceWorld {
protected:
    PinnedArial pin;
    SysFont font{"Arial", 12, false, false, false};

    // Inked pixels: those that differ from the fill.
    IntRect SurfaceInk(DDImage& im, uint32_t fill) {
        const auto all = AllOf(im);
        return InkBox(im.width, im.height,
                      [&](int x, int y) { return all[size_t(y) * size_t(im.width) + x] != fill; });
    }
    // The ink box of "Tovina" drawn at the same position in a memory image, the reference for the
    // surface tests.
    IntRect MemoryInk(int w, int h, int x, int y) {
        MemoryImage im = Transparent(w, h);
        Graphics g(&im);
        font.RenderText(&g, x, y, u"Tovina", RgbaColor::White, IntRect());
        return InkBox(w, h, [&](int px, int py) { return rendertest::At(im, px, py) != 0; });
    }
};

// Counts the flushes and runs onFlush during each one, so a test can look at the surface at the
// very moment the scene ends.
class FlushRecorder : public ddtest::RecordingD3D {
public:
    std::function<void()> onFlush;
    int flushes = 0;
    void Flush() override {
        ++flushes;
        if (onFlush) onFlush();
    }
};

} // namespace

TEST_F(SysFontSurface, SurfacesGetTheTextOnePixelLowerThanMemoryImages) {
    for (const char* name : {"565", "X888"}) {
        SCOPED_TRACE(name);
        // The result of the search is dereferenced at once, so both names have to exist in
        // Layouts().
        const ddtest::Layout& layout =
                *std::find_if(ddtest::Layouts().begin(), ddtest::Layouts().end(),
                              [&](const ddtest::Layout& l) { return std::string(l.name) == name; });
        StartWith(layout);
        DDImage* im = SurfaceImage(100, 40, 0);
        Graphics g(im);
        font.RenderText(&g, 10, 25, u"Tovina", RgbaColor::White, IntRect(0, 0, 100, 40));
        const IntRect onSurface = SurfaceInk(*im, 0);
        const IntRect inMemory = MemoryInk(100, 40, 10, 25);
        EXPECT_EQ(onSurface.x, inMemory.x);
        EXPECT_EQ(onSurface.width, inMemory.width);
        // Top and bottom edge both move by one while left and right stay, so the text is shifted
        // and not stretched.
        EXPECT_EQ(onSurface.y, inMemory.y + 1);
        EXPECT_EQ(onSurface.height, inMemory.height + 1);
        // Fully covered pixels are white in the surface's layout.
        const auto all = AllOf(*im);
        EXPECT_NE(std::find(all.begin(), all.end(), Pack(255, 255, 255)), all.end());
    }
}

// The translation moves the text but not the rectangle passed to RenderText: the ink ends at 30,
// not at 35. The row is that of the memory image plus 2 for the translation and 1 for the surface
// offset.
TEST_F(SysFontSurface, TranslationAndClipApplyOnSurfaces) {
    StartWith(ddtest::Layouts()[0]);
    DDImage* im = SurfaceImage(100, 40, 0);
    Graphics g(im);
    g.OffsetOrigin(5, 2);
    font.RenderText(&g, 10, 25, u"Tovina", RgbaColor::White, IntRect(0, 0, 30, 40));
    const IntRect ink = SurfaceInk(*im, 0);
    EXPECT_GE(ink.x, 15);
    EXPECT_EQ(ink.width, 30); // the clip rectangle's right edge
    EXPECT_EQ(ink.y, MemoryInk(100, 40, 10, 25).y + 2 + 1);
}

// The surface is locked twice, so the drawing must bring back the full lock depth as well as a
// valid pointer to the bits.
TEST_F(SysFontSurface, ALockTheCallerHoldsIsKept) {
    StartWith(ddtest::Layouts()[0]);
    DDImage* im = SurfaceImage(100, 40, 0);
    ASSERT_TRUE(im->BeginSurfaceAccess());
    ASSERT_TRUE(im->BeginSurfaceAccess());
    Graphics g(im);
    font.RenderText(&g, 10, 25, u"Tovina", RgbaColor::White, IntRect(0, 0, 100, 40));
    EXPECT_EQ(im->lockCount, 2);
    EXPECT_TRUE(im->surface->IsLocked());
    ASSERT_NE(im->lockedDesc.lpSurface, nullptr);
    // The text is in the locked bits the caller reads.
    const auto* bits = static_cast<const uint8_t*>(im->lockedDesc.lpSurface);
    bool inked = false;
    // lPitch counts bytes, so the row is found on the byte pointer before the cast to the 16-bit
    // pixels of this layout.
    for (int y = 0; y < 40 && !inked; ++y)
        for (int x = 0; x < 100 && !inked; ++x)
            inked = reinterpret_cast<const uint16_t*>(bits + y * im->lockedDesc.lPitch)[x] != 0;
    EXPECT_TRUE(inked);
    im->EndSurfaceAccess();
    im->EndSurfaceAccess();
    EXPECT_FALSE(im->surface->IsLocked());
}

TEST_F(SysFontSurface, ASurfaceWithoutADeviceContextIsLeftAsItIs) {
    StartWith(ddtest::Layouts()[0]);
    DDImage* im = SurfaceImage(60, 30, 0x1234);
    ASSERT_TRUE(im->BeginSurfaceAccess());
    // With GetDC failing, the text cannot be drawn. The caller's lock must survive this path too,
    // and the fill must stay unchanged, which SurfaceInk reports as -1.
    h->FailOperation("GetDC");
    Graphics g(im);
    font.RenderText(&g, 2, 20, u"Tovina", RgbaColor::White, IntRect(0, 0, 60, 30));
    h->ClearFailures();
    EXPECT_TRUE(im->surface->IsLocked());
    im->EndSurfaceAccess();
    EXPECT_EQ(SurfaceInk(*im, 0x1234).x, -1);
}

TEST_F(SysFontSurface, AnImageWithPixelsGetsASurfaceAndDropsItsMemoryCopy) {
    StartWith(ddtest::Layouts()[0]);
    // The image starts as opaque black, which is 0 on the surface; that is why the ink is searched
    // against 0 there but against 0xFF000000 in the pixels read back.
    DDImage* im = MemoryBacked(60, 30, std::vector<uint32_t>(60 * 30, 0xFF000000u));
    Graphics g(im);
    font.RenderText(&g, 2, 20, u"Tovina", RgbaColor::White, IntRect(0, 0, 60, 30));
    ASSERT_NE(im->surface, nullptr);
    EXPECT_EQ(im->pixels, nullptr);
    EXPECT_NE(SurfaceInk(*im, 0).x, -1);
    // Read back, the text is there.
    const uint32_t* px = im->GetPixels();
    ASSERT_NE(px, nullptr);
    EXPECT_GT(60 * 30 - std::count(px, px + 60 * 30, 0xFF000000u), 20);
}

TEST_F(SysFontSurface, OnTheDirect3DScreenTheSceneEndsBeforeTheText) {
    StartWith(ddtest::Layouts()[4]); // X888
    DDImage* im = SurfaceImage(100, 40, 0);
    FlushRecorder recorder;
    // The display's own object is deleted because the pointer is about to be overwritten by a
    // recorder that lives on the stack.
    delete display->d3d;
    display->d3d = &recorder;
    // Puts a heap object back even when an assertion leaves the test early. It is declared after
    // the recorder and so runs first, and the display never keeps a pointer to a destroyed
    // recorder.
    struct Restore {
        DDInterface* display;
        ~Restore() {
            display->drawSurface = nullptr;
            display->d3d = new D3DInterface();
        }
    } restore{display.get()};
    display->drawSurface = im->surface;
    display->is3D = true;
    ASSERT_TRUE(im->DrawsThrough3D());
    // The value -1 also means that no ink was found, so the check on inkAtFlush says something
    // only together with the flush count of 1, which proves that the callback ran.
    int inkAtFlush = -1;
    recorder.onFlush = [&] { inkAtFlush = SurfaceInk(*im, 0).x; };
    Graphics g(im);
    font.RenderText(&g, 10, 25, u"Tovina", RgbaColor::White, IntRect(0, 0, 100, 40));
    EXPECT_EQ(recorder.flushes, 1);
    EXPECT_EQ(inkAtFlush, -1); // nothing drawn yet when the scene ended
    EXPECT_NE(SurfaceInk(*im, 0).x, -1);

    // Off the 3D screen no scene is ended.
    display->is3D = false;
    font.RenderText(&g, 10, 25, u"Tovina", RgbaColor::White, IntRect(0, 0, 100, 40));
    EXPECT_EQ(recorder.flushes, 1);
}
