// Which way each drawing call goes: the renderer for the screen image of a 3D display, the
// surface, or the memory pixels; plus the marks on source images and the special cases of the
// screen (one-blit copies, float clipping) and of lines that are rectangle fills.
#include <functional>

#include "tests/render/DDImageTestUtil.h"

using namespace ddtest;

namespace {

// Screen3D is the image that shares the display's draw surface, and CursorArea is the display's
// new cursor area image; both belong to a 3D display. Surface and Memory are the same kind of
// pixel-backed image on a 2D display, told apart by forceMemoryDrawing.
enum class Kind { Screen3D, Surface, Memory, CursorArea };

class DDImageDispatch : public SurfaceWorld {
protected:
    void SetUp() override {
        Start(32);
        UseRecorder();
        // An opaque green that differs from the opaque black of the pixel-backed targets, so a
        // drawn source shows up as a change.
        std::vector<uint32_t> px(16, 0xFF20A040);
        source = std::make_unique<MemoryImage>(&app);
        source->SetPixels(px.data(), 4, 4, true);
    }
    void TearDown() override {
        // The source goes first, while the display and application set up by the base are still
        // there.
        source.reset();
        SurfaceWorld::TearDown();
    }

    DDImage* Target(Kind kind) {
        // Set on each call because the tests switch between kinds on one display; a value left
        // from the previous target would send the next call the wrong way.
        display->is3D = kind == Kind::Screen3D || kind == Kind::CursorArea;
        if (kind == Kind::Screen3D || kind == Kind::CursorArea) {
            DDImage* im = SurfaceImage(16, 16, 0);
            if (kind == Kind::Screen3D) {
                // The display keeps this surface until the caller sets drawSurface back to
                // nullptr, which each test using this kind does before it ends.
                display->drawSurface = im->surface; // a reference of its own
            } else {
                display->newCursorAreaImage = im;
            }
            return im;
        }
        // All 256 pixels start as opaque black, the value Classify takes as untouched.
        DDImage* im = MemoryBacked(16, 16, std::vector<uint32_t>(256, 0xFF000000));
        im->forceMemoryDrawing = kind == Kind::Memory;
        return im;
    }
    // The way the call went: the renderer call's name, "surface", "memory" or "none".
    std::string Classify(DDImage* im, const std::function<void(DDImage*)>& op) {
        // Cleared first, so that a recorded call can only come from this operation.
        recorder.calls.clear();
        // An image without a surface leaves the snapshot empty. If the operation then moves its
        // pixels to a surface, the comparison below finds a difference and the answer is
        // "surface".
        const std::vector<uint32_t> before = im->surface ? AllOf(*im) : std::vector<uint32_t>();
        op(im);
        // The order of the checks matters: a renderer call wins, then pixels still held in memory,
        // and the surface is looked at only when the image has no memory pixels left.
        if (!recorder.calls.empty()) return recorder.Last();
        if (im->pixels) {
            bool changed = false;
            for (size_t i = 0; i < im->PixelCount(); ++i) changed |= im->pixels[i] != 0xFF000000u;
            return changed ? "memory" : "none";
        }
        if (im->surface && AllOf(*im) != before) return "surface";
        return "none";
    }

    std::unique_ptr<MemoryImage> source;
};

TEST_F(DDImageDispatch, PathChoiceTable) {
    const IntRect clip(0, 0, 16, 16);
    const IntRect src(0, 0, 4, 4);
    const RgbaColor white = RgbaColor::White;
    struct Case {
        const char* op;
        // Each lambda takes the target as its argument, so one call can be run against all four
        // kinds.
        std::function<void(DDImage*)> call;
        const char* screen3D;
        const char* surface;
        const char* memory;
        const char* cursorArea;
    };
    MemoryImage* s = source.get();
    const std::vector<Case> cases = {
            {"FillPolygon",
             [&](DDImage* d) {
                 // The triangle lies inside the clip and is white, so "none" for the other three
                 // targets means that they really draw no polygon; only the renderer does.
                 IntPoint pts[3] = {IntPoint(0, 0), IntPoint(8, 0), IntPoint(0, 8)};
                 d->FillPolygon(pts, 3, clip, white, DrawMode::Normal, 0, 0);
             },
             "FillPolygon", "none", "none", "none"},
            {"FillRectangle",
             [&](DDImage* d) { d->FillRectangle(IntRect(1, 1, 4, 4), white, DrawMode::Normal); },
             "FillRectangle", "surface", "memory", "memory"},
            {"DrawLine", [&](DDImage* d) { d->DrawLine(1, 1, 9, 5, white, DrawMode::Normal); },
             "DrawLine", "surface", "memory", "memory"},
            {"DrawSmoothLine",
             [&](DDImage* d) { d->DrawSmoothLine(1, 1, 9, 5, white, DrawMode::Normal); },
             "DrawLine", "surface", "memory", "memory"},
            {"DrawImage", [&](DDImage* d) { d->DrawImage(s, 2, 2, src, white, DrawMode::Normal); },
             "DrawImage", "surface", "memory", "surface"},
            {"DrawImageFloat",
             [&](DDImage* d) {
                 // The 4 × 4 source at (2, 2) ends at 6, well inside the 16-pixel clip, so the
                 // renderer gets plain DrawImage and not DrawImageClipped.
                 d->DrawImageFloat(s, 2.0f, 2.0f, src, clip, white, DrawMode::Normal);
             },
             "DrawImage", "surface", "memory", "memory"},
            {"DrawImageRotated",
             [&](DDImage* d) {
                 d->DrawImageRotated(s, 2.0f, 2.0f, src, clip, white, DrawMode::Normal, 0.3, 2, 2);
             },
             "DrawImageRotated", "surface", "memory", "memory"},
            {"DrawImageScaled nearest",
             [&](DDImage* d) {
                 // The last argument asks for nearest sampling. This goes to the surface even for
                 // the target that forces memory drawing, whereas the filtered call in the next
                 // row stays in memory.
                 d->DrawImageScaled(s, IntRect(1, 1, 8, 8), src, clip, white, DrawMode::Normal,
                                    true);
             },
             "DrawImageScaled", "surface", "surface", "surface"},
            {"DrawImageScaled filtered",
             [&](DDImage* d) {
                 d->DrawImageScaled(s, IntRect(1, 1, 8, 8), src, clip, white, DrawMode::Normal,
                                    false);
             },
             "DrawImageScaled", "surface", "memory", "memory"},
            {"DrawImageTransformed",
             [&](DDImage* d) {
                 // Like the mirrored calls below, this ends on a surface for all three targets
                 // outside the renderer, whatever forceMemoryDrawing says.
                 d->DrawImageTransformed(s, 3.0f, 3.0f, Matrix3x3(), clip, white, DrawMode::Normal,
                                         src, false);
             },
             "DrawImageTransformed", "surface", "surface", "surface"},
            {"DrawImageMirrored",
             [&](DDImage* d) { d->DrawImageMirrored(s, 2, 2, src, white, DrawMode::Normal); },
             "DrawImageMirrored", "surface", "surface", "surface"},
            {"DrawImageScaledMirrored",
             [&](DDImage* d) {
                 // There is no separate renderer call for this: it arrives as DrawImageScaled with
                 // the mirror flag set, which FloatDrawOnTheScreenTestsTheClip checks.
                 d->DrawImageScaledMirrored(s, IntRect(1, 1, 8, 8), src, clip, white,
                                            DrawMode::Normal, true);
             },
             "DrawImageScaled", "surface", "surface", "surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        const Kind kinds[4] = {Kind::Screen3D, Kind::Surface, Kind::Memory, Kind::CursorArea};
        // Must list the columns in the same order as kinds, since one index k serves both.
        const char* expected[4] = {c.screen3D, c.surface, c.memory, c.cursorArea};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // A new target for each cell, so what one operation drew can't be taken for the result
            // of the next.
            DDImage* im = Target(kinds[k]);
            EXPECT_EQ(Classify(im, c.call), expected[k]);
            if (kinds[k] == Kind::Screen3D) {
                // Target sets these display members but doesn't clear them, so without this the
                // next kind would run with the previous screen or cursor image still in place.
                display->drawSurface = nullptr;
            }
            display->newCursorAreaImage = nullptr;
        }
    }
}

TEST_F(DDImageDispatch, SourcesAreMarkedExceptMirroredOnTheScreen) {
    DDImage* screen = Target(Kind::Screen3D);
    // Cleared by hand before each part, because a mark from an earlier draw would hide whether
    // this call set it.
    source->drawn = false;
    screen->DrawImageMirrored(source.get(), 0, 0, IntRect(0, 0, 4, 4), RgbaColor::White,
                              DrawMode::Normal);
    EXPECT_FALSE(source->drawn);
    screen->DrawImage(source.get(), 0, 0, IntRect(0, 0, 4, 4), RgbaColor::White, DrawMode::Normal);
    EXPECT_TRUE(source->drawn);

    DDImage* plain = Target(Kind::Surface);
    // The same mirrored call that left the source unmarked on the 3D screen must mark it when it
    // draws to a plain surface.
    source->drawn = false;
    plain->DrawImageMirrored(source.get(), 0, 0, IntRect(0, 0, 4, 4), RgbaColor::White,
                             DrawMode::Normal);
    EXPECT_TRUE(source->drawn);
    display->drawSurface = nullptr;
}

TEST_F(DDImageDispatch, OpaqueSurfaceImageOntoTheScreenIsOneBlit) {
    DDImage* screen = Target(Kind::Screen3D);
    DDImage* sprite = MemoryBacked(4, 4, std::vector<uint32_t>(16, 0xFF112233));
    // Gives the sprite a surface of its own, so that it can be copied to the screen surface
    // directly.
    ASSERT_TRUE(sprite->BuildSurfaceFromPixels());
    struct Case {
        RgbaColor color;
        DrawMode mode;
        bool transform;
        const char* expected;
    };
    // The first row meets all conditions for the copy and expects no renderer call, hence the
    // empty name. Each later row breaks just one: alpha 254 instead of 255, additive mode, or an
    // active transform.
    const Case cases[] = {
            {RgbaColor::White, DrawMode::Normal, false, ""},
            {RgbaColor(255, 255, 255, 254), DrawMode::Normal, false, "DrawImage"},
            {RgbaColor::White, DrawMode::Additive, false, "DrawImage"},
            {RgbaColor::White, DrawMode::Normal, true, "DrawImage"},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        recorder.transform = c.transform;
        screen->DrawImage(sprite, 3, 3, IntRect(0, 0, 4, 4), c.color, c.mode);
        EXPECT_EQ(recorder.Last(), c.expected);
    }
    // The sprite covers 3 to 6 in both directions, so (3, 3) is its first pixel and (7, 7) the
    // first one past its corner.
    EXPECT_EQ(Get(*screen, 3, 3), 0x112233u);
    EXPECT_EQ(Get(*screen, 7, 7), 0u);
    EXPECT_FALSE(recorder.lastLinear);
    display->drawSurface = nullptr;
}

TEST_F(DDImageDispatch, FloatDrawOnTheScreenTestsTheClip) {
    DDImage* screen = Target(Kind::Screen3D);
    const IntRect src(0, 0, 4, 4);
    recorder.calls.clear();
    // The image starts at 20, beyond the clip's edge at 16, so the call ends before it reaches the
    // renderer.
    screen->DrawImageFloat(source.get(), 20.0f, 20.0f, src, IntRect(0, 0, 16, 16), RgbaColor::White,
                           DrawMode::Normal);
    EXPECT_TRUE(recorder.calls.empty());
    screen->DrawImageFloat(source.get(), 2.5f, 2.5f, src, IntRect(0, 0, 16, 16), RgbaColor::White,
                           DrawMode::Normal);
    EXPECT_EQ(recorder.Last(), "DrawImage");
    EXPECT_TRUE(recorder.lastLinear);
    // 14 + 4 = 18 passes the right edge at 16, so the image is partly visible and needs the
    // clipping renderer call.
    screen->DrawImageFloat(source.get(), 14.0f, 2.0f, src, IntRect(0, 0, 16, 16), RgbaColor::White,
                           DrawMode::Normal);
    EXPECT_EQ(recorder.Last(), "DrawImageClipped");
    screen->DrawImageScaled(source.get(), IntRect(0, 0, 8, 8), src, IntRect(0, 0, 16, 16),
                            RgbaColor::White, DrawMode::Normal, true);
    EXPECT_FALSE(recorder.lastLinear);
    EXPECT_FALSE(recorder.lastMirror);
    // Here the last argument is false, which asks for filtering, so both the linear and the mirror
    // flag flip against the call before.
    screen->DrawImageScaledMirrored(source.get(), IntRect(0, 0, 8, 8), src, IntRect(0, 0, 16, 16),
                                    RgbaColor::White, DrawMode::Normal, false);
    EXPECT_TRUE(recorder.lastLinear);
    EXPECT_TRUE(recorder.lastMirror);
    display->drawSurface = nullptr;
}

TEST_F(DDImageDispatch, RotatedDrawWithoutCpuAccessDrawsNothingAnywhere) {
    DDImage* screen = Target(Kind::Screen3D);
    // The flag stops the call before the renderer is chosen; without it, PathChoiceTable shows the
    // rotated draw reaching DrawImageRotated.
    screen->noCpuAccess = true;
    recorder.calls.clear();
    screen->DrawImageRotated(source.get(), 1, 1, IntRect(0, 0, 4, 4), IntRect(0, 0, 16, 16),
                             RgbaColor::White, DrawMode::Normal, 0.5, 0, 0);
    EXPECT_TRUE(recorder.calls.empty());
    display->drawSurface = nullptr;
}

TEST_F(DDImageDispatch, AxisLinesBecomeRectangleFills) {
    DDImage* im = Target(Kind::Surface);
    // The ends are given right to left and with fractions. They are cut to whole pixels, 10.7 to
    // 10, 3.2 to 3 and 5.9 to 5, and both end pixels are lit: x from 3 to 10 on row 5, with row 6
    // untouched.
    im->DrawLine(10.7, 5.9, 3.2, 5.9, RgbaColor::White, DrawMode::Normal);
    const std::vector<uint32_t> row = Row(*im, 5);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(row[size_t(x)] != 0, x >= 3 && x <= 10) << x;
    EXPECT_EQ(Get(*im, 5, 4), 0u);
    EXPECT_EQ(Get(*im, 5, 6), 0u);

    DDImage* dot = Target(Kind::Surface);
    // A line of no length still lights exactly one pixel.
    dot->DrawLine(4.0, 4.0, 4.0, 4.0, RgbaColor::White, DrawMode::Normal);
    int lit = 0;
    for (uint32_t v : AllOf(*dot)) lit += v != 0;
    EXPECT_EQ(lit, 1);
    // White arrives as 254 in each channel, not 255, so a comparison with 0xFFFFFF would fail.
    EXPECT_EQ(Get(*dot, 4, 4), 0xFEFEFEu);
}

TEST_F(DDImageDispatch, AdditiveSmoothSlopedLineDrawsNothingOnASurface) {
    DDImage* im = Target(Kind::Surface);
    // Built up front, since the additive call draws nothing and the loop below reads the whole
    // image.
    im->EnsureSurface();
    im->DrawSmoothLine(1, 1, 9, 4, RgbaColor::White, DrawMode::Additive);
    for (uint32_t v : AllOf(*im)) EXPECT_EQ(v, 0u);
    // The same line in normal mode does light (1, 1), which shows that the empty result above
    // comes from the mode and not from the coordinates.
    im->DrawSmoothLine(1, 1, 9, 4, RgbaColor::White, DrawMode::Normal);
    EXPECT_NE(Get(*im, 1, 1), 0u);
}

TEST_F(DDImageDispatch, UnknownModeKeepsTheOnlyCopyOfThePixels) {
    DDImage* im = Target(Kind::Surface);
    // Mode 7 is neither Normal nor Additive. The fill must change nothing and must also not give
    // up the memory pixels, which no surface holds yet.
    im->FillRectangle(IntRect(0, 0, 4, 4), RgbaColor::White, DrawMode(7));
    // Stops the test before the next line would read through a null pointer. Pixel 0 lies inside
    // the requested rectangle, so its black shows that the fill was skipped.
    ASSERT_NE(im->pixels, nullptr);
    EXPECT_EQ(im->pixels[0], 0xFF000000u);
}

} // namespace
