/*
 * Checks how Graphics turns its state (translation, scale, clip, colour, draw mode and font) into
 * calls on the image it draws to. Where the calls matter, a recording image keeps them as strings;
 * where the pixels matter, a MemoryImage is drawn to and read back. The text tests add a font with
 * fixed widths that records the runs Graphics cuts from a string, so positions can be worked out
 * by hand. The records only grow, so they are cleared before a later step is checked on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "tests/render/RenderTestUtil.h"

using namespace Dovra;
using namespace rendertest;

namespace {

// Records the operations Graphics hands to its destination.
class SpyImage : public Image {
public:
    // In order of arrival. The tests compare the whole list, so a missing, extra or reordered call
    // fails.
    std::vector<std::string> calls;
    SpyImage(int w, int h) {
        width = w;
        height = h;
    }
    static std::string R(const IntRect& r) {
        std::string text = "(";
        text += std::to_string(r.x);
        text += ',';
        text += std::to_string(r.y);
        text += ',';
        text += std::to_string(r.width);
        text += ',';
        text += std::to_string(r.height);
        text += ')';
        return text;
    }
    // Colour and mode are dropped here and in the calls below, so tests of tinting and blending
    // need real pixels.
    void FillRectangle(const IntRect& r, const RgbaColor&, DrawMode) override {
        calls.push_back("fill" + R(r));
    }
    void DrawRectangleOutline(const IntRect& r, const RgbaColor&, DrawMode) override {
        calls.push_back("outline" + R(r));
    }
    void DrawImage(Image*, int x, int y, const IntRect& s, const RgbaColor&, DrawMode) override {
        calls.push_back("image@" + std::to_string(x) + "," + std::to_string(y) + R(s));
    }
    void DrawImageScaled(Image*, const IntRect& d, const IntRect& s, const IntRect& clip,
                         const RgbaColor&, DrawMode, bool nearest) override {
        calls.push_back("scaled" + R(d) + R(s) + R(clip) + (nearest ? "n" : "f"));
    }
};

} // namespace

TEST(Graphics, FillsAndOutlines) {
    SpyImage dst(100, 100);
    Graphics g(&dst);
    g.SetColor(RgbaColor(1, 2, 3, 0));
    g.FillRectangle(0, 0, 5, 5);
    g.DrawRectangleOutline(0, 0, 5, 5);
    EXPECT_TRUE(dst.calls.empty()); // alpha 0 draws nothing

    g.SetColor(RgbaColor(1, 2, 3));
    g.DrawRectangleOutline(10, 10, 5, 5);
    EXPECT_EQ(dst.calls, (std::vector<std::string>{"outline(10,10,5,5)"}));

    dst.calls.clear();
    // The outline covers 10 to 15 both ways, one pixel more than its size of 5. Clipped at x 12 it
    // becomes separate fills: the top and bottom rows from 12 to 15, and the right column from 11
    // to 14, so no corner is painted twice. The left column is gone.
    g.SetClipRectangle(12, 0, 100, 100);
    g.DrawRectangleOutline(10, 10, 5, 5);
    EXPECT_EQ(dst.calls,
              (std::vector<std::string>{"fill(12,10,4,1)", "fill(12,15,4,1)", "fill(15,11,1,4)"}));

    // Translation is added in floats and truncated toward zero.
    SpyImage t(10, 10);
    Graphics h(&t);
    // -1 + 0.5 is -0.5, which truncates to 0; rounding down would give -1. The size stays 3.
    h.translateX = h.translateY = 0.5f;
    h.FillRectangle(-1, -1, 3, 3);
    EXPECT_EQ(t.calls, (std::vector<std::string>{"fill(0,0,3,3)"}));
}

TEST(Graphics, OutlinePartlyOutsideCoversTheVisiblePart) {
    MemoryImage im;
    Fill(im, 20, 20, 0);
    Graphics g(&im);
    g.SetColor(RgbaColor::White);
    g.DrawRectangleOutline(-2, -2, 5, 5); // covers (-2..3) square
    int count = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (At(im, x, y) != 0) {
                ++count;
                EXPECT_TRUE(x == 3 || y == 3) << x << "," << y;
            }
    // Only row 3 and column 3 of the outline are visible, each from 0 to 3: 4 + 4 pixels less the
    // shared corner.
    EXPECT_EQ(count, 7);
}

TEST(Graphics, StateStackAndCopies) {
    SpyImage dst(50, 40);
    Graphics g(&dst);
    EXPECT_EQ(g.clipRect, IntRect(0, 0, 50, 40));
    g.RestoreState(); // empty stack: nothing
    EXPECT_EQ(g.clipRect, IntRect(0, 0, 50, 40));

    g.SaveState();
    g.OffsetOrigin(5, 6);
    g.SetColor(RgbaColor(9, 9, 9));
    g.SetDrawMode(DrawMode::Additive);
    // The clip is given relative to the moved origin, so 0,0 lands on 5,6.
    g.IntersectClip(0, 0, 10, 10);
    EXPECT_EQ(g.clipRect, IntRect(5, 6, 10, 10));
    g.SaveState();
    // This replaces the clip instead of intersecting it, so it can grow past the 10 x 10 set
    // before; it is then cut to the 50 x 40 image.
    g.SetClipRectangle(-100, -100, 300, 300); // never larger than the destination
    EXPECT_EQ(g.clipRect, IntRect(0, 0, 50, 40));
    g.RestoreState();
    EXPECT_EQ(g.clipRect, IntRect(5, 6, 10, 10));
    g.RestoreState();
    EXPECT_EQ(g.translateX, 0.0f);
    EXPECT_EQ(g.GetColor(), RgbaColor(0, 0, 0, 255));
    EXPECT_EQ(g.GetDrawMode(), DrawMode::Normal);
    EXPECT_EQ(g.SavedStateCount(), 0u);

    g.SaveState();
    Graphics copy(g);
    EXPECT_EQ(copy.SavedStateCount(), 0u); // a copy has its own empty stack
    copy.OffsetOrigin(1, 1);
    EXPECT_EQ(g.translateX, 0.0f);
    // Clone hands over ownership, hence the unique_ptr; the destination itself is shared, not
    // copied.
    std::unique_ptr<Graphics> clone(g.Clone());
    EXPECT_EQ(clone->destination, &dst);

    Graphics none(nullptr); // measuring context
    // With no image the clip is empty, so the fill has nothing to draw and must not touch the null
    // destination.
    EXPECT_EQ(none.clipRect, IntRect(0, 0, 0, 0));
    none.FillRectangle(0, 0, 10, 10);
}

TEST(Graphics, ImageDrawsClipAndShiftTheSource) {
    SpyImage dst(100, 100);
    SpyImage img(10, 8);
    Graphics g(&dst);
    g.SetClipRectangle(0, 0, 50, 50);
    g.DrawImageAt(&img, 60, 0);  // wholly outside
    // Three rows lie above the image and five columns past the clip, which leaves 5 x 5 pixels
    // taken from source row 3 down.
    g.DrawImageAt(&img, 45, -3); // half outside: the visible part, source shifted
    // A part that reaches outside its image is dropped whole, not trimmed: 2 + 9 is 11, past the
    // width of 10.
    g.DrawImagePart(&img, 0, 0, IntRect(2, 0, 9, 8));  // past the right edge: nothing
    g.DrawImagePart(&img, 0, 0, IntRect(0, 1, 4, 8));  // past the bottom edge: nothing
    g.DrawImagePart(&img, 0, 0, IntRect(-1, 0, 4, 4)); // a negative source position: nothing
    g.DrawImagePart(&img, 48, 10, IntRect(2, 3, 4, 4));
    EXPECT_EQ(dst.calls, (std::vector<std::string>{"image@45,0(0,3,5,5)", "image@48,10(2,3,2,4)"}));

    dst.calls.clear();
    // A scaled place is (place - origin) * scale + origin: x 110 becomes 120 and y 99 becomes 98.
    // The draw at 120 lies outside the 100 x 100 image and is still passed on, because scaled
    // draws hand the clip to the image instead of trimming.
    g.scaleX = g.scaleY = 2.0f;
    g.scaleOriginX = g.scaleOriginY = 100.0f;
    g.SetClipRectangle(0, 0, 200, 200);
    g.DrawImagePart(&img, 110, 100, IntRect(0, 0, 10, 8));
    g.SetNearestStretch(true);
    g.DrawImageAt(&img, 100, 99);
    EXPECT_EQ(dst.calls,
              (std::vector<std::string>{"scaled(120,100,20,16)(0,0,10,8)(0,0,100,100)f",
                                        "scaled(100,98,20,16)(0,0,10,8)(0,0,100,100)n"}));

    dst.calls.clear();
    Graphics s(&dst);
    s.OffsetOrigin(3, 4);
    s.DrawImageStretched(&img, 1, 1, 30, 20);
    s.DrawImageScaledPart(&img, IntRect(0, 0, 5, 5), IntRect(1, 1, 2, 2));
    EXPECT_EQ(dst.calls, (std::vector<std::string>{"scaled(4,5,30,20)(0,0,10,8)(0,0,100,100)f",
                                                   "scaled(3,4,5,5)(1,1,2,2)(0,0,100,100)f"}));
}

TEST(Graphics, TintFollowsTheFlag) {
    MemoryImage src, a, b;
    Fill(src, 1, 1, 0xFFFFFFFF);
    Fill(a, 1, 1, 0xFF000000);
    Fill(b, 1, 1, 0xFF000000);
    Graphics ga(&a), gb(&b);
    ga.SetColor(RgbaColor(255, 0, 0));
    gb.SetColor(RgbaColor(255, 0, 0));
    gb.SetTintImages(true);
    ga.DrawImageAt(&src, 0, 0);
    gb.DrawImageAt(&src, 0, 0);
    EXPECT_EQ(At(a, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(b, 0, 0), 0xFFFD0000u); // colour tint: (255·255·255) >> 16
}

TEST(Graphics, NinePartBox) {
    // Each source pixel names its own position.
    MemoryImage src;
    std::vector<uint32_t> px;
    // Green holds the source x and blue the source y, so a wrong pixel in the result tells where
    // it came from.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) px.push_back(0xFF000000u | uint32_t(x << 8) | uint32_t(y));
    src.SetPixels(px.data(), 10, 7, true);
    MemoryImage dst;
    Fill(dst, 46, 26, 0xFF123456); // opaque: parts are copied exactly
    Graphics g(&dst);
    g.DrawNinePartImage(IntRect(3, 3, 40, 20), &src);
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 46; ++x) {
            const int dx = x - 3, dy = y - 3;
            uint32_t expected = 0xFF123456;
            if (dx >= 0 && dx < 40 && dy >= 0 && dy < 20) {
                // Corners 3 x 2, middle column 4 wide and middle row 3 high, tiled and clipped.
                const int sx = dx < 3 ? dx : dx >= 37 ? 7 + dx - 37 : 3 + (dx - 3) % 4;
                // The middle is 16 rows high, five tiles of 3 and one row more: dy 17 gives 2 + 15
                // % 3 = 2, the first row of a cut tile, and dy 18 starts the bottom corners at
                // source row 5.
                const int sy = dy < 2 ? dy : dy >= 18 ? 5 + dy - 18 : 2 + (dy - 2) % 3;
                expected = 0xFF000000u | uint32_t(sx << 8) | uint32_t(sy);
            }
            ASSERT_EQ(At(dst, x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(g.clipRect, IntRect(0, 0, 46, 26)); // the copies' clips do not leak back
}

TEST(Graphics, HugeNinePartBoxDrawsOnlyTheVisibleTiles) {
    MemoryImage src;
    std::vector<uint32_t> px;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) px.push_back(0xFF000000u | uint32_t(x << 8) | uint32_t(y));
    src.SetPixels(px.data(), 10, 7, true);
    MemoryImage dst;
    Fill(dst, 30, 30, 0xFF123456);
    Graphics g(&dst);
    g.translateX = -1.0f;
    g.translateY = 2.0f;
    // Both coordinates stay below 2^24, so moving them by the float translation is exact. The
    // picture lies far from the box's edges, so it shows middle tiles only; looping over the whole
    // box would take far too long.
    const IntRect box(-4000001, -3000000, 8000000, 6000000); // about 10^12 centre tiles
    g.DrawNinePartImage(box, &src);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // The box starts at box.x - 1 after translation, so x 0 is 4000002 pixels inside it:
            // 3999999 % 4 is 3, and sx is 6.
            const long dx = long(x) + 1 - box.x;
            const long dy = long(y) - 2 - box.y;
            const int sx = int(3 + (dx - 3) % 4);
            const int sy = int(2 + (dy - 2) % 3);
            ASSERT_EQ(At(dst, x, y), 0xFF000000u | uint32_t(sx << 8) | uint32_t(sy))
                    << x << "," << y;
        }
}

// With a scale the tiles are drawn at their scaled places: every tile the clip shows is drawn,
// wherever its unscaled place lies. The clipped box must show inside its clip what the unclipped
// box shows there.
TEST(Graphics, ScaledNinePartBoxDrawsEveryTileTheClipShows) {
    MemoryImage src;
    std::vector<uint32_t> px;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) px.push_back(0xFF000000u | uint32_t(x << 8) | uint32_t(y));
    src.SetPixels(px.data(), 10, 10, true);
    struct Case {
        float scale, originX, originY;
        IntRect clip;
    };
    // The clip is in destination pixels and is not scaled. At scale 2 the clip from 200 to 260
    // shows the box from 100 to 130. At 0.25 a clip that ends at 70 shows it up to 280, so tiles
    // whose unscaled place lies beyond the clip must still be drawn.
    const Case cases[] = {
            {2.0f, 0, 0, IntRect(200, 200, 60, 60)},
            {3.0f, 100, 50, IntRect(5, 210, 40, 30)},
            {0.5f, 40, 40, IntRect(10, 10, 50, 40)},
            {0.25f, 0, 0, IntRect(0, 0, 70, 70)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        MemoryImage whole, clipped;
        Fill(whole, 300, 300, 0xFF123456);
        Fill(clipped, 300, 300, 0xFF123456);
        for (MemoryImage* dst : {&whole, &clipped}) {
            Graphics g(dst);
            g.scaleX = g.scaleY = c.scale;
            g.scaleOriginX = c.originX;
            g.scaleOriginY = c.originY;
            g.SetNearestStretch(true);
            if (dst == &clipped)
                g.SetClipRectangle(c.clip.x, c.clip.y, c.clip.width, c.clip.height);
            g.DrawNinePartImage(IntRect(0, 0, 300, 300), &src);
        }
        int differing = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool inside = x >= c.clip.x && x < c.clip.x + c.clip.width && y >= c.clip.y &&
                                    y < c.clip.y + c.clip.height;
                // Outside the clip the background must be untouched, so drawing past its edge is
                // caught as well.
                const uint32_t expected = inside ? At(whole, x, y) : 0xFF123456u;
                differing += At(clipped, x, y) != expected;
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST(Graphics, NinePartBoxOfTinySource) {
    MemoryImage src;
    Set(src, 2, 1, {0xFF0000AA, 0xFF0000BB});
    MemoryImage dst;
    Fill(dst, 5, 2, 0xFF000000);
    Graphics g(&dst);
    // A third of 2 and of 1 is 0 in whole numbers, so the whole source is the middle tile; five
    // columns take two full tiles and half of a third.
    g.DrawNinePartImage(IntRect(0, 0, 2, 1), IntRect(0, 0, 5, 2),
                        &src); // corners 0 wide: all middle
    EXPECT_EQ(All(dst),
              (std::vector<uint32_t>{0xFF0000AA, 0xFF0000BB, 0xFF0000AA, 0xFF0000BB, 0xFF0000AA,
                                     0xFF0000AA, 0xFF0000BB, 0xFF0000AA, 0xFF0000BB, 0xFF0000AA}));
    // A source part of width 0 must end the call before any tiling, since steps of 0 would never
    // cross the box.
    g.DrawNinePartImage(IntRect(0, 0, 0, 5), IntRect(0, 0, 5, 2), &src); // empty source: nothing
}

// ------------------------------------------------------------------ text

namespace {

// Every character is 10 pixels wide except 'M' (51); records what it is asked to draw.
class FakeFont : public Font {
public:
    struct Drawn {
        std::u16string text;
        int x, y;
        RgbaColor color;
    };
    std::vector<Drawn> drawn;
    FakeFont() {
        // The descent is 16 - 12 = 4 and a line step is 16 + 1 = 17. The first wrapped line sits
        // at 12 - 2 = 10 and the next at 27; n lines are 10 + (n - 1) * 17 + 4 high.
        ascent = 12;
        ascentPadding = 2;
        height = 16;
        lineSpacingOffset = 1;
    }
    // Widths add up without kerning, so a text measures the same whole or in runs. The odd 51
    // shows how half pixels are rounded.
    int MeasureString(const std::u16string& s) override {
        int w = 0;
        for (char16_t c : s) w += c == u'M' ? 51 : 10;
        return w;
    }
    // The clip is ignored, so a run missing from the record was left out by Graphics, not by the
    // font.
    void RenderText(Graphics*, int x, int y, const std::u16string& s, const RgbaColor& c,
                    const IntRect&) override {
        drawn.push_back({s, x, y, c});
    }
    Font* Clone() override { return new FakeFont(*this); }
};

} // namespace

TEST(GraphicsText, ColourEscapes) {
    SpyImage dst(200, 100);
    Graphics g(&dst);
    FakeFont font;
    g.SetFont(&font);
    g.SetColor(RgbaColor(0, 0, 255, 200));
    // Each escape is 8 characters and takes no width: A, B and C stand at 5, 15 and 25. The last
    // argument is the colour for oldclr; its top byte is 0, yet the text keeps the current alpha
    // of 200.
    const int w =
            g.DrawTextWithEscapes(u"A^FF0000^B^oldclr^C", 5, 20, 0, -1, true, 0, -1, 0x0000FF00);
    EXPECT_EQ(w, 30);
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_EQ(font.drawn[0].text, u"A");
    EXPECT_EQ(font.drawn[0].color, RgbaColor(0, 0, 255, 200));
    EXPECT_EQ(font.drawn[1].text, u"B");
    EXPECT_EQ(font.drawn[1].x, 15);
    EXPECT_EQ(font.drawn[1].color, RgbaColor(255, 0, 0, 200)); // current alpha kept
    EXPECT_EQ(font.drawn[2].text, u"C");
    EXPECT_EQ(font.drawn[2].x, 25);
    EXPECT_EQ(font.drawn[2].color, RgbaColor(0, 255, 0, 200));
    EXPECT_EQ(g.GetColor(), RgbaColor(0, 255, 0, 200)); // an escape's colour stays in effect

    struct Case {
        std::u16string text;
        std::u16string drawnText;
        int width;
    };
    const Case cases[] = {
            {u"x^^y", u"x^y", 30},
            {u"abc^12", u"abc", 30},  // fewer than 8 characters left: the text ends
            {u"^GGGGGG^z", u"z", 10}, // non-hex digits count as 0
            {u"^ozzzzz^z", u"z", 10}, // not "oldclr": black
    };
    for (const Case& c : cases) {
        font.drawn.clear();
        // An escape's colour would carry over from the case before, so each case starts afresh;
        // alpha 99 must survive the black of the last case.
        g.SetColor(RgbaColor(9, 9, 9, 99));
        EXPECT_EQ(g.DrawTextWithEscapes(c.text, 0, 0, 0, -1, true, 0, -1, -1), c.width);
        // An escape can split a text into several runs, so the runs are joined before comparing.
        std::u16string all;
        for (const auto& d : font.drawn) all += d.text;
        EXPECT_EQ(all, c.drawnText);
    }
    EXPECT_EQ(g.GetColor(), RgbaColor(0, 0, 0, 99));

    // Measuring never changes the colour; escapes off draws the text as it is.
    g.SetColor(RgbaColor(1, 1, 1));
    EXPECT_EQ(g.DrawTextWithEscapes(u"a^FF0000^b", 0, 0, 0, -1, false, 0, -1, -1), 20);
    EXPECT_EQ(g.GetColor(), RgbaColor(1, 1, 1));
    g.colorEscapes = false;
    EXPECT_EQ(g.DrawTextWithEscapes(u"a^FF0000^b", 0, 0, 0, -1, false, 0, -1, -1), 100);
}

TEST(GraphicsText, JustificationAndRuns) {
    SpyImage dst(200, 100);
    Graphics g(&dst);
    FakeFont font;
    g.SetFont(&font);
    g.DrawTextWithEscapes(u"M", 10, 0, 100, Graphics::JustifyCenter, true, 0, -1, -1);
    g.DrawTextWithEscapes(u"M", 10, 0, 100, Graphics::JustifyRight, true, 0, -1, -1);
    ASSERT_EQ(font.drawn.size(), 2u);
    // 100 - 51 leaves 49: half of it, cut to 24, goes left of centred text, and all of it left of
    // right-justified text.
    EXPECT_EQ(font.drawn[0].x, 10 + 24);
    EXPECT_EQ(font.drawn[1].x, 10 + 49);

    // The limit counts from the start of the string, so with 4 a run from 2 keeps two characters,
    // and a run that starts at 4 gives -1.
    EXPECT_EQ(g.DrawTextRun(u"abcdef", 2, 10, 0, 0, 0, -1, false, -1, 4), 20); // cut at the limit
    EXPECT_EQ(g.DrawTextRun(u"abcdef", 4, 3, 0, 0, 0, -1, false, -1, 4), -1);
    Graphics noFont(&dst);
    EXPECT_EQ(noFont.DrawTextWithEscapes(u"abc", 0, 0, 0, -1, true, 0, -1, -1), 0);
}

TEST(GraphicsText, WordWrap) {
    SpyImage dst(200, 200);
    Graphics g(&dst);
    FakeFont font; // ascent 12, padding 2, descent 4, line spacing 17
    g.SetFont(&font);
    int maxWidth = -5;
    const int h =
            g.DrawWrappedText(IntRect(0, 0, 50, 0), u"aaa bbb", -1, -1, &maxWidth, -1, nullptr);
    EXPECT_EQ(h, 12 - 2 + 17 + 4);
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[0].text, u"aaa");
    EXPECT_EQ(font.drawn[0].y, 10);
    EXPECT_EQ(font.drawn[1].text, u"bbb");
    EXPECT_EQ(font.drawn[1].y, 27);
    EXPECT_EQ(maxWidth,
              60); // the broken line counts w + indent, including the 'b' measured after the break

    font.drawn.clear();
    int last = 0;
    g.DrawWrappedText(IntRect(0, 0, 25, 0), u"abcdefg", -1, -1, nullptr, -1, &last);
    ASSERT_EQ(font.drawn.size(), 4u); // a word wider than the box is split between characters
    EXPECT_EQ(font.drawn[0].text, u"ab");
    EXPECT_EQ(font.drawn[3].text, u"g");
    EXPECT_EQ(last, 10);

    font.drawn.clear();
    // No character fits in 5 pixels; without a minimum of one the wrapping would never advance.
    g.DrawWrappedText(IntRect(0, 0, 5, 0), u"xy", -1, -1, nullptr, -1, nullptr);
    ASSERT_EQ(font.drawn.size(), 2u); // at least one character per line

    // A text ending in '\n' adds a line and reports a last-line width of 0.
    last = 7;
    const int h2 = g.DrawWrappedText(IntRect(0, 0, 100, 0), u"ab\n", -1, -1, nullptr, -1, &last);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(h2, 12 - 2 + 17 + 4); // two lines
    // With no lines the formula takes one step of 17 away and gives -3, so callers can get a
    // negative height.
    EXPECT_EQ(g.MeasureWrappedTextHeight(100, u"", -1, nullptr), 12 - 2 - 17 + 4);
    EXPECT_EQ(g.MeasureWrappedTextHeight(100, u"ab\ncd", -1, nullptr), 12 - 2 + 17 + 4);
}

TEST(GraphicsText, WrapRestoresColourContinuesLinesAndCullsBands) {
    SpyImage dst(200, 40);
    Graphics g(&dst);
    FakeFont font;
    g.SetFont(&font);
    g.SetColor(RgbaColor(1, 2, 3));
    g.DrawWrappedText(IntRect(0, 0, 100, 0), u"a^FF0000^b", -1, -1, nullptr, -1, nullptr);
    // Unlike DrawTextWithEscapes, the wrapped draw puts the old colour back at the end.
    EXPECT_EQ(g.GetColor(), RgbaColor(1, 2, 3));
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[1].color, RgbaColor(255, 0, 0));

    // Continuing a line that already holds 30 pixels: the first line starts indented.
    font.drawn.clear();
    // Goes in as the width already used and comes out as the width of the last line: 30 + 20 just
    // fits 50, so cd wraps to x 0 and 20 is returned.
    int last = 30;
    g.DrawWrappedText(IntRect(0, 0, 50, 0), u"ab cd", -1, -1, nullptr, -1, &last);
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[0].x, 30);
    EXPECT_EQ(font.drawn[1].x, 0);
    EXPECT_EQ(last, 20);

    // Lines with a break whose top lies below the clip band are counted but not drawn.
    font.drawn.clear();
    // Two pairs with their space need 50 pixels, so in 30 each pair gets its own line. The height
    // counts all five lines, 82 in total, even the one not drawn.
    const int h = g.DrawWrappedText(IntRect(0, 0, 30, 0), u"aa bb cc dd ee", -1, -1, nullptr, -1,
                                    nullptr);
    EXPECT_EQ(h, 10 + 4 * 17 + 4);
    std::vector<std::u16string> texts;
    for (const auto& d : font.drawn) texts.push_back(d.text);
    // Band [0, 40 + 17): lines at y 10, 27, 44 drawn; 61 skipped; the last line is always drawn.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"aa", u"bb", u"cc", u"ee"}));
}
