// Pixels drawn into surfaces: worked values of the fills, lines and blits; every layout (5-6-5,
// 5-5-5, 4-4-4, blue-first, 32-bit both orders) agreeing with the 32-bit result within its own
// precision; palettised sources equal to their expanded pixels on every path.
#include <cstdlib>
#include <functional>

#include "tests/render/DDImageTestUtil.h"

using namespace ddtest;

namespace {

// Fixture for tests that draw into small surfaces and compare the stored values. Each test picks a
// pixel layout first, since the images it then makes are built for that display, and reads results
// either raw through Get and AllOf or as 32-bit colour through GetPixels. Tests that loop over
// layouts clear the images before resetting the display, so no image is left holding a display
// that is gone.
class DDImagePixels : public SurfaceWorld {};

// Calls f once per pixel and hands the grid to a new image, so a test can state its source as a
// formula of x and y. The caller owns the result and must keep it alive for as long as it draws
// from it.
std::unique_ptr<MemoryImage> Source(DovraAppBase* app, int w, int h,
                                    const std::function<uint32_t(int, int)>& f,
                                    bool palettised = false) {
    auto im = std::make_unique<MemoryImage>(app);
    // Rows are stored one after another without padding: pixel (x, y) sits at y * w + x, so in a
    // 12 wide source (3, 2) is entry 27.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = f(x, y);
    im->SetPixels(px.data(), w, h, true);
    if (palettised) {
        // A source that cannot be palettised would quietly turn a palette test into a plain one,
        // hence the check. It is EXPECT because a fatal ASSERT needs a function returning void.
        EXPECT_TRUE(im->ConvertToPalette());
    }
    return im;
}

// A sprite with transparent, translucent and opaque pixels in few colours (palettisable).
uint32_t Sprite(int x, int y) {
    // Five entries mix alpha 0, 0x40, 0x80 and 0xFF, so one sprite exercises skipping, blending
    // and plain copying within a single row.
    static const uint32_t colors[5] = {0x00000000, 0xFFE03010, 0x80F0F0F0, 0xFF10C0F0, 0x40FF0000};
    // Pixel (1, 1) gives 3 + 5 + 1 = 9, index 4, the red with alpha 0x40. At x = 0 the sum is a
    // multiple of 5, so the left column is transparent in every row.
    return colors[(x * 3 + y * 5 + (x * y) % 3) % 5];
}
// Alpha is either 0 or 255 here, with no blending needed: diagonals where x + y divides by 3 are
// transparent, so (0, 0) is clear and (1, 0) is opaque.
uint32_t Keyed(int x, int y) { return (x + y) % 3 == 0 ? 0x00000000u : 0xFF30D060u; }

// Draws one scene of every surface path onto im, with sources that are palettised or not.
void Scene(DDImage* im, DovraAppBase* app, bool palettised) {
    // Covers the whole image, so the stretched and rotated blits below are limited by the image
    // edges alone.
    const IntRect clip(0, 0, im->width, im->height);
    auto sprite = Source(app, 12, 10, Sprite, palettised);
    auto keyed = Source(app, 8, 8, Keyed, palettised);
    auto opaque = Source(
            app, 8, 8, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF406080u; },
            palettised);
    auto vol = Source(app, 6, 6, Sprite, palettised);
    // Same pixels as the sprite, but marked volatile, which sends its blit down a different path;
    // the 5-6-5 arithmetic of that path is worked out in
    // VolatileSourceOn565WeighsWithFiveBitsOfAlpha.
    vol->SetVolatile(true);

    // An opaque base goes down first so that the blends after it mix with a colour that is not
    // black; over zero, errors in the weight of the old pixel would not show.
    im->FillRectangle(IntRect(0, 0, 48, 40), RgbaColor(90, 120, 150), DrawMode::Normal);
    im->FillRectangle(IntRect(2, 2, 20, 6), RgbaColor(200, 40, 10, 100), DrawMode::Normal);
    im->FillRectangle(IntRect(24, 2, 20, 6), RgbaColor(60, 90, 200, 200), DrawMode::Additive);
    // Lines in three forms: opaque, translucent and additive, the first flat, the second steep and
    // the third running right to left.
    im->DrawLine(1, 9, 40, 20, RgbaColor(250, 250, 10), DrawMode::Normal);
    im->DrawLine(3, 10, 12, 38, RgbaColor(10, 250, 10, 120), DrawMode::Normal);
    im->DrawLine(40, 10, 20, 30, RgbaColor(100, 50, 200), DrawMode::Additive);
    im->DrawSmoothLine(5, 30, 45, 37, RgbaColor(255, 255, 255), DrawMode::Normal);
    im->DrawImage(sprite.get(), 2, 12, IntRect(0, 0, 12, 10), RgbaColor::White, DrawMode::Normal);
    im->DrawImage(keyed.get(), 16, 12, IntRect(0, 0, 8, 8), RgbaColor::White, DrawMode::Normal);
    // The source is fully opaque, so all of the blending comes from the alpha of 128 in the tint.
    // The next call does the reverse: full alpha with halved colour channels.
    im->DrawImage(opaque.get(), 26, 12, IntRect(0, 0, 8, 8), RgbaColor(255, 255, 255, 128),
                  DrawMode::Normal);
    im->DrawImage(opaque.get(), 36, 12, IntRect(0, 0, 8, 8), RgbaColor(128, 128, 128),
                  DrawMode::Normal);
    im->DrawImage(sprite.get(), 2, 24, IntRect(0, 0, 12, 10), RgbaColor(200, 100, 50, 220),
                  DrawMode::Normal);
    im->DrawImage(sprite.get(), 16, 24, IntRect(0, 0, 12, 10), RgbaColor::White,
                  DrawMode::Additive);
    im->DrawImage(sprite.get(), 30, 24, IntRect(0, 0, 12, 10), RgbaColor(100, 200, 255, 180),
                  DrawMode::Additive);
    // The source rectangle starts at column 2, so mirroring has to work within the rectangle and
    // not across the full 12 columns of the sprite.
    im->DrawImageMirrored(sprite.get(), 34, 28, IntRect(2, 0, 10, 10), RgbaColor::White,
                          DrawMode::Normal);
    im->DrawImageMirrored(sprite.get(), 20, 30, IntRect(0, 0, 12, 8), RgbaColor::White,
                          DrawMode::Additive);
    im->DrawImage(vol.get(), 40, 2, IntRect(0, 0, 6, 6), RgbaColor::White, DrawMode::Normal);
    // Stretches 12 by 10 to 20 by 15, factors of 5/3 and 3/2, so source pixels repeat unevenly.
    // The calls after it add a tint, additive mode, an inset source rectangle and mirroring.
    im->DrawImageScaled(sprite.get(), IntRect(4, 2, 20, 15), IntRect(0, 0, 12, 10), clip,
                        RgbaColor::White, DrawMode::Normal, true);
    im->DrawImageScaled(sprite.get(), IntRect(22, 20, 18, 13), IntRect(0, 0, 12, 10), clip,
                        RgbaColor(150, 220, 90, 200), DrawMode::Normal, true);
    im->DrawImageScaled(sprite.get(), IntRect(5, 20, 14, 14), IntRect(1, 1, 10, 8), clip,
                        RgbaColor::White, DrawMode::Additive, true);
    im->DrawImageScaledMirrored(sprite.get(), IntRect(28, 4, 16, 12), IntRect(0, 0, 12, 10), clip,
                                RgbaColor(250, 120, 40, 160), DrawMode::Additive, true);
    // The three rotated blits use a small positive, a negative and a large angle, which walk the
    // source in different directions.
    im->DrawImageRotated(sprite.get(), 10.0f, 8.0f, IntRect(0, 0, 12, 10), clip, RgbaColor::White,
                         DrawMode::Normal, 0.6, 6.0f, 5.0f);
    im->DrawImageRotated(sprite.get(), 26.0f, 20.0f, IntRect(0, 0, 12, 10), clip,
                         RgbaColor(200, 180, 60, 190), DrawMode::Normal, -1.1, 3.0f, 2.0f);
    im->DrawImageRotated(sprite.get(), 20.0f, 6.0f, IntRect(0, 0, 12, 10), clip,
                         RgbaColor(255, 255, 255), DrawMode::Additive, 2.5, 6.0f, 5.0f);
}

// Draws the scene once in 32-bit colour as the reference, then again in each layout, and compares
// the read-back colours channel by channel. The reference layout takes part in the loop as well,
// where it has to match a second drawing of itself.
TEST_F(DDImagePixels, EveryLayoutAgreesWithThe32BitResultWithinItsPrecision) {
    StartWith(Layouts()[4]);
    DDImage* ref = SurfaceImage(48, 40, 0);
    Scene(ref, &app, false);
    // Copied by value because images.clear() follows, after which ref and its pixel buffer can no
    // longer be used.
    const std::vector<uint32_t> reference(ref->GetPixels(), ref->GetPixels() + ref->PixelCount());
    images.clear();
    display.reset();

    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        StartWith(l);
        DDImage* im = SurfaceImage(48, 40, 0);
        Scene(im, &app, false);
        // GetPixels returns the same 32-bit channel order for each layout, so the loop below needs
        // no layout-specific shifts. This makes the test depend on read-back as well as on
        // drawing.
        const uint32_t* got = im->GetPixels();
        ASSERT_NE(got, nullptr);
        // Indexed like c below: red, green, blue. The tolerance follows the width of each channel:
        // 4 bits allow 5 * 16 + 4 = 84, 5 bits 44, 6 bits 24 and 8 bits 9.
        const uint32_t widths[3] = {display->redBits, display->greenBits, display->blueBits};
        int bad = 0;
        for (size_t i = 0; i < reference.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                // Shifts of 16, 8 and 0 pick red, green and blue in turn; the top byte is not
                // compared.
                const int a = int((reference[i] >> (16 - 8 * c)) & 255);
                const int b = int((got[i] >> (16 - 8 * c)) & 255);
                // Each narrow-layout step may drop up to one unit of the channel; scenes stack several.
                const int tolerance = 5 * (256 >> widths[c]) + 4;
                // The increment sits behind the && so it runs only for a channel out of tolerance.
                // The count therefore covers all bad channels, while just the first five are
                // printed in full.
                if (std::abs(a - b) > tolerance && bad++ < 5)
                    ADD_FAILURE() << "pixel " << i % 48 << "," << i / 48 << " channel " << c << ": "
                                  << b << " against " << a;
            }
        }
        EXPECT_EQ(bad, 0);
        images.clear();
        display.reset();
    }
}

// Both images share one layout, so unlike the comparison across layouts this one is exact: looking
// a colour up in a palette must not change even the last bit of a result. AllOf compares the
// stored surface values, without a read-back conversion in between.
TEST_F(DDImagePixels, PalettisedSourcesEqualTheirPixelsOnEveryPath) {
    for (const Layout& l : Layouts()) {
        SCOPED_TRACE(l.name);
        StartWith(l);
        DDImage* plain = SurfaceImage(48, 40, 0);
        DDImage* pal = SurfaceImage(48, 40, 0);
        Scene(plain, &app, false);
        Scene(pal, &app, true);
        EXPECT_EQ(AllOf(*plain), AllOf(*pal));
        images.clear();
        display.reset();
    }
}

// ---- Fills and lines -------------------------------------------------------------------------

TEST_F(DDImagePixels, FillValues) {
    // The layout field is an index into Layouts(), so reordering that list changes the meaning of
    // the rows. Both under and expected are raw surface values in that layout, not 32-bit colours.
    struct Case {
        int layout;
        uint32_t under;
        RgbaColor color;
        DrawMode mode;
        uint32_t expected;
    };
    // Half alpha on 5-6-5 gives 15, 31 and 15, which packs to 0x7BEF. In 32-bit form opaque white
    // is stored as 0xFE per channel, and half of 254 is 127, or 0x7F. Alpha 0 must give back the
    // old value bit for bit, and adding white to white must stay at the top instead of wrapping.
    // The last two rows pin the blue-first orders: red lands in the lowest bits and blue in the
    // highest channel.
    const Case cases[] = {
            {0, 0, RgbaColor(255, 255, 255), DrawMode::Normal, 0xFFFF},
            {1, 0, RgbaColor(255, 255, 255), DrawMode::Normal, 0x7FFF},
            {4, 0, RgbaColor(255, 255, 255), DrawMode::Normal, 0xFEFEFE},
            {0, 0, RgbaColor(255, 255, 255, 128), DrawMode::Normal, 0x7BEF},
            {4, 0, RgbaColor(255, 255, 255, 128), DrawMode::Normal, 0x7F7F7F},
            {0, 0x1234, RgbaColor(255, 0, 0, 0), DrawMode::Normal, 0x1234},
            {4, 0x123456, RgbaColor(9, 9, 9, 0), DrawMode::Normal, 0x123456},
            {0, 0xFFFF, RgbaColor(255, 255, 255), DrawMode::Additive, 0xFFFF},
            {0, 0, RgbaColor(255, 255, 255), DrawMode::Additive, 0xFFFF},
            {4, 0x102030, RgbaColor(255, 255, 255, 0), DrawMode::Additive, 0x102030},
            {3, 0, RgbaColor(255, 0, 0), DrawMode::Normal, 0x001F},
            {5, 0, RgbaColor(0, 0, 255), DrawMode::Normal, 0xFE0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Layouts()[size_t(c.layout)].name);
        StartWith(Layouts()[size_t(c.layout)]);
        DDImage* im = SurfaceImage(4, 4, c.under);
        // Fills only the middle 2 by 2 block of the 4 by 4 image, so (0, 0) lies just outside it
        // and shows whether the fill starts too early.
        im->FillRectangle(IntRect(1, 1, 2, 2), c.color, c.mode);
        EXPECT_EQ(Get(*im, 1, 1), c.expected);
        EXPECT_EQ(Get(*im, 0, 0), c.under);
        images.clear();
        display.reset();
    }
}

// Swapping the end points must light the same pixels, and a line that is wider than it is high
// must light one pixel in each column, both ends included.
TEST_F(DDImagePixels, SlopedLinesStepOnePixelPerColumnInBothDirections) {
    StartWith(Layouts()[4]);
    DDImage* a = SurfaceImage(12, 5, 0);
    DDImage* b = SurfaceImage(12, 5, 0);
    a->DrawLine(0.0, 0.0, 10.0, 3.0, RgbaColor::White, DrawMode::Normal);
    b->DrawLine(10.0, 3.0, 0.0, 0.0, RgbaColor::White, DrawMode::Normal);
    EXPECT_EQ(AllOf(*a), AllOf(*b));
    for (int x = 0; x <= 10; ++x) {
        // Counts lit pixels down the column: 0 would mean a gap in the line and 2 a doubled step.
        int lit = 0;
        for (int y = 0; y < 5; ++y) lit += Get(*a, x, y) != 0;
        EXPECT_EQ(lit, 1) << x;
    }
    EXPECT_EQ(Get(*a, 0, 0), 0xFEFEFEu);
    EXPECT_EQ(Get(*a, 10, 3), 0xFEFEFEu);
    // Column 11 is one past the end point, so a line that overshoots by a pixel is caught here.
    EXPECT_EQ(Get(*a, 11, 3), 0u);

    StartWith(Layouts()[0]);
    DDImage* c = SurfaceImage(12, 5, 0);
    c->DrawLine(0.0, 0.0, 10.0, 3.0, RgbaColor::White, DrawMode::Normal);
    // 0xF7DE is 30, 62 and 30, one step below full in each channel. An opaque white fill on the
    // same layout stores 0xFFFF, so the line and fill values must not be swapped for each other.
    EXPECT_EQ(Get(*c, 0, 0), 0xF7DEu);
}

TEST_F(DDImagePixels, SmoothLinesStayInsideTheImage) {
    StartWith(Layouts()[0]);
    DDImage* im = SurfaceImage(6, 6, 0);
    // Both ends fall within pixel (2, 2), a line shorter than one step, and it still has to light
    // one pixel rather than none or a spread of neighbours.
    im->DrawSmoothLineNormal(2.2, 2.3, 2.7, 2.9, RgbaColor::White);
    int lit = 0;
    for (uint32_t v : AllOf(*im)) lit += v != 0;
    EXPECT_EQ(lit, 1);
    // Steep line at the right edge and flat line on the last row: no neighbours outside.
    im->DrawSmoothLineNormal(5.0, 0.0, 5.0 - 0.4, 5.0, RgbaColor::White);
    im->DrawSmoothLineNormal(0.0, 5.0, 5.0, 5.6, RgbaColor::White);
    // The count is back at zero only if each lock taken by the three lines was released, including
    // for those running along the edges.
    EXPECT_EQ(im->lockCount, 0);
}

// ---- Unscaled blits --------------------------------------------------------------------------

TEST_F(DDImagePixels, VolatileSourceOn565WeighsWithFiveBitsOfAlpha) {
    StartWith(Layouts()[0]);
    DDImage* im = SurfaceImage(2, 1, 0);
    auto src = Source(&app, 2, 1, [](int x, int) { return x == 0 ? 0xFFFF0000u : 0x07FFFFFFu; });
    // Must come before the draw, because the flag selects the path whose rounding is tested here.
    src->SetVolatile(true);
    im->DrawImage(src.get(), 0, 0, IntRect(0, 0, 2, 1), RgbaColor::White, DrawMode::Normal);
    EXPECT_EQ(Get(*im, 0, 0), 0xF000u);
    EXPECT_EQ(Get(*im, 1, 0), 0u);
}

// In 5-6-5 the opaque pixel is simply packed. In 32-bit form it arrives whole, with 0xFF in the
// top byte and no channel one step short, which shows a copy and not a blend.
TEST_F(DDImagePixels, KeyedCopyLeavesTransparentPixelsAlone) {
    for (int layout : {0, 4}) {
        StartWith(Layouts()[size_t(layout)]);
        DDImage* im = SurfaceImage(8, 8, 0x0421);
        auto src = Source(&app, 8, 8, Keyed);
        im->DrawImage(src.get(), 0, 0, IntRect(0, 0, 8, 8), RgbaColor::White, DrawMode::Normal);
        EXPECT_EQ(Get(*im, 0, 0), 0x0421u);
        EXPECT_EQ(Get(*im, 1, 0), layout == 0 ? Pack(0x30, 0xD0, 0x60) : 0xFF30D060u);
        images.clear();
        display.reset();
    }
}

// The x of 10 is the left edge of the drawn area, not the place where the first source pixel goes.
// The source blues 0x40, 0x80 and 0xC0 land at 12, 11 and 10.
TEST_F(DDImagePixels, MirroredBlitsRunRightToLeft) {
    StartWith(Layouts()[4]);
    DDImage* im = SurfaceImage(16, 1, 0);
    auto src = Source(&app, 3, 1, [](int x, int) { return 0xFF000000u | uint32_t(x + 1) * 0x40; });
    im->DrawImageMirrored(src.get(), 10, 0, IntRect(0, 0, 3, 1), RgbaColor::White,
                          DrawMode::Normal);
    EXPECT_EQ(Get(*im, 12, 0) & 0xFF, 0x40u);
    EXPECT_EQ(Get(*im, 10, 0) & 0xFF, 0xC0u);
}

// The 300 clear pixels are more than a byte can count. If a run is cut at 255 pixels, the first
// piece ends at 254 and the next begins at 255, so both are probed along with the two ends of the
// clear stretch.
TEST_F(DDImagePixels, LongTransparentRunsAreSkippedInPieces) {
    StartWith(Layouts()[4]);
    DDImage* im = SurfaceImage(302, 1, 0x00ABCDEF);
    auto src = Source(&app, 302, 1, [](int x, int) { return x < 300 ? 0u : 0xFFFFFFFFu; });
    // A tint takes the run-blend path.
    im->DrawImage(src.get(), 0, 0, IntRect(0, 0, 302, 1), RgbaColor(255, 255, 255, 254),
                  DrawMode::Normal);
    for (int x : {0, 254, 255, 299}) EXPECT_EQ(Get(*im, x, 0), 0x00ABCDEFu) << x;
    // The two opaque pixels are only required to have changed; an error in the skipped length
    // would shift them or lose them.
    EXPECT_NE(Get(*im, 300, 0), 0x00ABCDEFu);
    EXPECT_NE(Get(*im, 301, 0), 0x00ABCDEFu);
    // A row entered in the middle of a run starts with what is left of it.
    DDImage* part = SurfaceImage(10, 1, 0x00ABCDEF);
    // Columns 295 to 299 are clear and land on 0 to 4, so column 300 must appear at 5. Using the
    // full run length instead of the remaining five pixels would skip the opaque ones too.
    part->DrawImage(src.get(), 0, 0, IntRect(295, 0, 7, 1), RgbaColor(255, 255, 255, 254),
                    DrawMode::Normal);
    EXPECT_EQ(Get(*part, 4, 0), 0x00ABCDEFu);
    EXPECT_NE(Get(*part, 5, 0), 0x00ABCDEFu);
}

// The same source is drawn twice onto equal targets, and the only change in between is its
// videoMemory flag. Transparent ends must keep the blue below and the middle must turn green
// either way.
TEST_F(DDImagePixels, SurfaceSourceIsCopiedByBlitOrByCpu) {
    Start(32);
    DDImage* dst = MemoryBacked(4, 1, std::vector<uint32_t>(4, 0xFF0000FF));
    DDImage* src = MemoryBacked(4, 1, {0x00000000, 0xFF00FF00, 0xFF00FF00, 0x00000000});
    // Gives the source a surface of its own before it is drawn; without one neither surface route
    // could be taken.
    ASSERT_TRUE(src->BuildSurfaceFromPixels());
    dst->DrawImage(src, 0, 0, IntRect(0, 0, 4, 1), RgbaColor::White, DrawMode::Normal);
    EXPECT_EQ(Get(*dst, 0, 0), 0xFFu);
    EXPECT_EQ(Get(*dst, 1, 0) & 0xFFFFFF, 0x00FF00u);
    src->videoMemory = true;
    DDImage* dst2 = MemoryBacked(4, 1, std::vector<uint32_t>(4, 0xFF0000FF));
    dst2->DrawImage(src, 0, 0, IntRect(0, 0, 4, 1), RgbaColor::White, DrawMode::Normal);
    EXPECT_EQ(AllOf(*dst2)[3], 0xFFu);
    EXPECT_EQ(AllOf(*dst2)[2] & 0xFFFFFF, 0x00FF00u);
}

// ---- Stretched, mirrored and rotated ---------------------------------------------------------

TEST_F(DDImagePixels, NearestStretchRules) {
    StartWith(Layouts()[4]);
    auto clear = Source(&app, 2, 2, [](int, int) { return 0u; });
    auto opaque =
            Source(&app, 4, 1, [](int x, int) { return 0xFF000000u | uint32_t(x * 0x30 + 0x10); });
    const IntRect clip(0, 0, 8, 8);
    struct Case {
        RgbaColor color;
        DrawMode mode;
    };
    const Case rules[] = {{RgbaColor::White, DrawMode::Normal},
                          {RgbaColor(10, 200, 30, 100), DrawMode::Normal},
                          {RgbaColor::White, DrawMode::Additive},
                          {RgbaColor(10, 200, 30, 100), DrawMode::Additive}};
    for (const Case& c : rules) {
        DDImage* im = SurfaceImage(8, 8, 0x00445566);
        im->DrawImageScaled(clear.get(), IntRect(0, 0, 8, 8), IntRect(0, 0, 2, 2), clip, c.color,
                            c.mode, true);
        for (uint32_t v : AllOf(*im)) EXPECT_EQ(v, 0x00445566u);
        // Keeps the colour of the case but sets its alpha to 0, so the opaque source is the one
        // that has to vanish.
        im->DrawImageScaled(opaque.get(), IntRect(0, 0, 8, 8), IntRect(0, 0, 4, 1), clip,
                            RgbaColor(c.color.red, c.color.green, c.color.blue, 0), c.mode, true);
        for (uint32_t v : AllOf(*im)) EXPECT_EQ(v, 0x00445566u);
    }
    DDImage* im = SurfaceImage(4, 1, 0);
    im->DrawImageScaled(opaque.get(), IntRect(0, 0, 4, 1), IntRect(0, 0, 4, 1), IntRect(0, 0, 4, 1),
                        RgbaColor::White, DrawMode::Normal, true);
    // An opaque, untinted stretch copies the pixel with its top byte intact. Blended results in
    // this layout have 0 there, so 0xFF shows that no blend took place.
    EXPECT_EQ(Get(*im, 0, 0) >> 24, 0xFFu);
    DDImage* mir = SurfaceImage(4, 1, 0);
    mir->DrawImageScaledMirrored(opaque.get(), IntRect(0, 0, 4, 1), IntRect(0, 0, 4, 1),
                                 IntRect(0, 0, 4, 1), RgbaColor::White, DrawMode::Normal, true);
    // The source blues are 0x10, 0x40, 0x70 and 0xA0; mirrored at equal size, the first ends up at
    // column 3 and the last at column 0.
    EXPECT_EQ(Get(*mir, 3, 0) & 0xFF, 0x10u);
    EXPECT_EQ(Get(*mir, 0, 0) & 0xFF, 0xA0u);
}

// With an angle of 0 the position of each pixel is known exactly, so the edges of the bilinear
// path can be tested. The 5 by 4 source at (3, 2) spans columns 3 to 7 and rows 2 to 5, yet
// columns 3 and 7 and row 5 stay black.
TEST_F(DDImagePixels, UnrotatedBilinearBlitKeepsInsideItsMargins) {
    StartWith(Layouts()[4]);
    DDImage* im = SurfaceImage(12, 10, 0);
    auto white = Source(&app, 5, 4, [](int, int) { return 0xFFFFFFFFu; });
    im->DrawImageRotated(white.get(), 3.0f, 2.0f, IntRect(0, 0, 5, 4), IntRect(0, 0, 12, 10),
                         RgbaColor::White, DrawMode::Normal, 0.0, 0.0f, 0.0f);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Pixels outside must be exactly 0, so a faint half-blended border would fail as well.
            // Inside, 255 * 254 / 256 rounds down to 253, which is 0xFD.
            const bool inside = x >= 4 && x <= 6 && y >= 2 && y <= 4;
            // 254/256 of the source: 0xFD per channel over black.
            EXPECT_EQ(Get(*im, x, y), inside ? 0xFDFDFDu : 0u) << x << "," << y;
        }
    }
}

// The drawing code handles 16-bit and 32-bit surfaces; a target with another pixel size must come
// through untouched, with no lock left behind.
TEST_F(DDImagePixels, SurfacesOfOtherDepthsAreLeftAlone) {
    Start(32);
    DDPIXELFORMAT f = PixelFormatRGB888();
    IDirectDrawSurface* s = NewSurface(4, 4, f);
    ASSERT_NE(s, nullptr);
    DDImage im(display.get());
    im.AdoptSurface(s);
    // Drops the reference held by the test. The image goes on using the surface below, which
    // relies on AdoptSurface having taken a reference of its own.
    s->Release();
    auto src = Source(&app, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
    im.DrawImageRotated(src.get(), 0, 0, IntRect(0, 0, 4, 4), IntRect(0, 0, 4, 4), RgbaColor::White,
                        DrawMode::Normal, 0.2, 0, 0);
    im.DrawImageScaled(src.get(), IntRect(0, 0, 4, 4), IntRect(0, 0, 4, 4), IntRect(0, 0, 4, 4),
                       RgbaColor::White, DrawMode::Normal, true);
    im.FillRectangle(IntRect(0, 0, 4, 4), RgbaColor::White, DrawMode::Normal);
    EXPECT_FALSE(im.surface->IsLocked());
    EXPECT_EQ(im.lockCount, 0);
    DDSURFACEDESC d;
    // Locks the surface directly instead of through the image, so the check does not pass through
    // the code under test.
    ASSERT_EQ(im.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[0], 0);
    im.surface->Unlock(nullptr);
}

// Each call crosses an edge in its own way: a target running past the corner, a source rectangle
// starting at -2, a mirrored target at -1, and stretched and rotated blits with oversized clips.
TEST_F(DDImagePixels, CarelessRectanglesNeverReachOutsideTheImages) {
    StartWith(Layouts()[0]);
    DDImage* im = SurfaceImage(8, 8, 0x1111);
    auto src = Source(&app, 4, 4, Sprite);
    im->DrawImage(src.get(), 6, 6, IntRect(0, 0, 4, 4), RgbaColor::White, DrawMode::Normal);
    im->DrawImage(src.get(), 0, 0, IntRect(-2, 0, 4, 4), RgbaColor::White, DrawMode::Additive);
    im->DrawImageMirrored(src.get(), -1, 0, IntRect(0, 0, 4, 4), RgbaColor::White,
                          DrawMode::Normal);
    // The clip runs from -3 to 37 on an 8 by 8 image, so the clip alone cannot hold the drawing
    // inside.
    im->DrawImageScaled(src.get(), IntRect(-5, -5, 30, 30), IntRect(0, 0, 4, 4),
                        IntRect(-3, -3, 40, 40), RgbaColor::White, DrawMode::Normal, true);
    im->DrawImageRotated(src.get(), 5.0f, 5.0f, IntRect(0, 0, 4, 4), IntRect(-10, -10, 40, 40),
                         RgbaColor::White, DrawMode::Additive, 0.7, 2.0f, 2.0f);
    EXPECT_EQ(im->lockCount, 0);
}

// A source whose only copy is a lost surface is sent through the blits onto two kinds of target,
// one drawn in its surface and one drawn in memory. Neither may change.
TEST_F(DDImagePixels, UnreadableSurfacesDrawNothing) {
    Start(32);
    DDImage* lost = MemoryBacked(4, 4, std::vector<uint32_t>(16, 0xFF00FF00));
    ASSERT_TRUE(lost->BuildSurfaceFromPixels());
    // The order matters: the pixels are freed first, so that marking the surface lost takes away
    // the last readable copy.
    lost->FreeMemoryCopies();
    lost->surface->MarkLost();
    const IntRect clip(0, 0, 8, 8), src(0, 0, 4, 4);
    DDImage* onto = SurfaceImage(8, 8, 0x00123456);
    DDImage* memory = MemoryBacked(8, 8, std::vector<uint32_t>(64, 0xFF000000));
    memory->forceMemoryDrawing = true;
    for (DDImage* d : {onto, memory}) {
        d->DrawImage(lost, 0, 0, src, RgbaColor(200, 200, 200), DrawMode::Normal);
        d->DrawImage(lost, 0, 0, src, RgbaColor::White, DrawMode::Additive);
        d->DrawImageMirrored(lost, 0, 0, src, RgbaColor::White, DrawMode::Normal);
        d->DrawImageScaled(lost, clip, src, clip, RgbaColor::White, DrawMode::Additive, true);
        d->DrawImageScaled(lost, clip, src, clip, RgbaColor::White, DrawMode::Normal, false);
        d->DrawImageScaledMirrored(lost, clip, src, clip, RgbaColor::White, DrawMode::Normal, true);
        d->DrawImageRotated(lost, 1, 1, src, clip, RgbaColor::White, DrawMode::Normal, 0.4, 2, 2);
    }
    EXPECT_EQ(Get(*onto, 1, 1), 0x00123456u);
    // Entry 9 of an 8 wide image is (1, 1), the same point that is checked on the surface target.
    EXPECT_EQ(memory->pixels[9], 0xFF000000u);
    // A lost destination drawn in memory: nothing to read back, nothing drawn.
    lost->forceMemoryDrawing = true;
    lost->FillRectangle(IntRect(0, 0, 2, 2), RgbaColor::White, DrawMode::Normal);
    lost->DrawImage(memory, 0, 0, src, RgbaColor::White, DrawMode::Normal);
    // Still null: no blank buffer was put in place of a picture that could not be read, which
    // would have passed for real content.
    EXPECT_EQ(lost->pixels, nullptr);
}

} // namespace
