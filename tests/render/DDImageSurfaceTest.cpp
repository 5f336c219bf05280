// The surface form of an image: building it from pixels with a colour key, reading it back,
// nested locks, the state changes that drop it, and coverage spans drawn into it.
#include "tests/render/DDImageTestUtil.h"

using namespace ddtest;

namespace {

// Fixture for tests in which a picture exists as 32-bit pixels in memory, as a DirectDraw surface,
// or as both. Most begin with one form, trigger a conversion or a loss, and check which form
// survives. Get, Put and AllOf work on raw surface values, while GetPixels gives 32-bit colour and
// may have to read the surface back, so tests of read-back free the memory copy first.
class DDImageSurface : public SurfaceWorld {};

// Needs an image that already has a surface. The odd starting value makes a call that fails or
// writes nothing stand out, as it matches none of the expected keys.
DDCOLORKEY KeyOf(DDImage& im) {
    DDCOLORKEY k;
    k.dwColorSpaceLowValue = 0xDEADBEEF;
    EXPECT_EQ(im.surface->GetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
    return k;
}

// ---- Building and colour keys ---------------------------------------------------------------

TEST_F(DDImageSurface, OpaqueImageIsConvertedByDroppingLowBitsWithoutKey) {
    Start(16);
    DDImage* im = MemoryBacked(2, 1, {0xFFFFFFFF, 0xFF123456});
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    EXPECT_TRUE(im->wantsSurface);
    EXPECT_EQ(Get(*im, 0, 0), 0xFFFFu);
    EXPECT_EQ(Get(*im, 1, 0), ((0x12u >> 3) << 11) | ((0x34u >> 2) << 5) | (0x56u >> 3));
    DDCOLORKEY k;
    EXPECT_NE(im->surface->GetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
}

// A key that equals an opaque colour would make that colour vanish, so a clash forces a search for
// an unused value. The highest block is the top 32 values, starting at 0xFFE0, and the transparent
// pixel is then stored as the key itself.
TEST_F(DDImageSurface, KeySearchOn565TakesLowestFreeValueOfHighestOpenBlock) {
    Start(16);
    // The transparent red and the opaque red both convert to 0xF800.
    DDImage* im = MemoryBacked(3, 1, {0x00FF0000, 0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    EXPECT_EQ(KeyOf(*im).dwColorSpaceLowValue, 0xFFE0u);
    EXPECT_EQ(Get(*im, 0, 0), 0xFFE0u);
    EXPECT_EQ(Get(*im, 1, 0), 0xF800u);

    // With 0xFFE0 in use, the highest open block's lowest free value moves up.
    DDImage* taken = MemoryBacked(3, 1, {0x00FF0000, 0xFFFF0000, 0xFFF8FC00});
    ASSERT_TRUE(taken->BuildSurfaceFromPixels());
    EXPECT_EQ(KeyOf(*taken).dwColorSpaceLowValue, 0xFFE1u);
}

// Transparent green converts to 0x07E0, which the opaque black does not use, so it can serve as
// the key without a search.
TEST_F(DDImageSurface, KeyOn565WithoutClashIsTheFirstTransparentPixel) {
    Start(16);
    DDImage* im = MemoryBacked(2, 1, {0xFF000000, 0x0000FF00});
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    EXPECT_EQ(KeyOf(*im).dwColorSpaceLowValue, 0x07E0u);
    EXPECT_EQ(Get(*im, 1, 0), 0x07E0u);
}

// Here the search runs upwards from 0 and ignores the alpha byte. In the second image opaque black
// takes 0 and 0xFF000001 takes 1, leaving 2; the black pixel must keep its 0.
TEST_F(DDImageSurface, KeySearchOn32BitTakesLowestUnusedColour) {
    Start(32);
    DDImage* im = MemoryBacked(2, 1, {0x00FF0000, 0xFFFF0000});
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    EXPECT_EQ(KeyOf(*im).dwColorSpaceLowValue, 0u);
    EXPECT_EQ(Get(*im, 0, 0), 0u);

    DDImage* black = MemoryBacked(4, 1, {0x00FF0000, 0xFFFF0000, 0xFF000000, 0xFF000001});
    ASSERT_TRUE(black->BuildSurfaceFromPixels());
    EXPECT_EQ(KeyOf(*black).dwColorSpaceLowValue, 2u);
    EXPECT_EQ(Get(*black, 0, 0), 2u);
    EXPECT_EQ(Get(*black, 2, 0), 0u);
}

// A colour key can only say drawn or not drawn, so a pixel with alpha 0x80 has no surface form.
// The refusal must also hold for the calls that would create a surface on demand.
TEST_F(DDImageSurface, PartialAlphaNeverGetsASurface) {
    Start(32);
    DDImage* im = MemoryBacked(2, 1, {0x80FF0000, 0xFF000000});
    EXPECT_FALSE(im->BuildSurfaceFromPixels());
    EXPECT_FALSE(im->wantsSurface);
    EXPECT_EQ(im->surface, nullptr);
    EXPECT_EQ(im->EnsureSurface(), nullptr);
    EXPECT_FALSE(im->BeginSurfaceAccess());
}

TEST_F(DDImageSurface, PalettisedImageBuildsTheSameSurface) {
    Start(16);
    const std::vector<uint32_t> px = {0x00000000, 0xFF10A0F0, 0xFF10A0F0, 0xFFFFFFFF};
    DDImage* plain = MemoryBacked(2, 2, px);
    DDImage* pal = MemoryBacked(2, 2, px);
    ASSERT_TRUE(pal->ConvertToPalette());
    ASSERT_TRUE(plain->BuildSurfaceFromPixels());
    ASSERT_TRUE(pal->BuildSurfaceFromPixels());
    EXPECT_EQ(AllOf(*plain), AllOf(*pal));
}

// ---- Read-back -------------------------------------------------------------------------------

TEST_F(DDImageSurface, ReadBackWidensChannelsAndKeepsTransparency) {
    Start(16);
    DDImage* im = SurfaceImage(2, 1, 0);
    Put(*im, 0, 0, 0xFFFF);
    uint32_t* px = im->GetPixels();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0xFFF8FCF8u);
    EXPECT_EQ(px[1], 0xFF000000u);
    // One word past the two pixels must hold the guard value, so the buffer is longer than width
    // times height and read-back has to fill in that word too.
    EXPECT_EQ(px[2], MemoryImage::kGuardWord);

    DDImage* keyed = MemoryBacked(2, 1, {0x00000000, 0xFF00FF00});
    ASSERT_TRUE(keyed->BuildSurfaceFromPixels());
    // Leaves the surface as the only source, so the alpha of 0 has to be recovered from the colour
    // key.
    keyed->FreeMemoryCopies();
    px = keyed->GetPixels();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0] >> 24, 0u);
    EXPECT_EQ(px[1], 0xFF00FC00u);
}

// Two separate causes are tried in turn, access forbidden by flag and a lost surface. Each must
// give null and leave the lock count balanced.
TEST_F(DDImageSurface, ReadBackFailsCleanlyWhenTheSurfaceCannotBeRead) {
    Start(32);
    DDImage* im = SurfaceImage(2, 2, 0x123456);
    im->noCpuAccess = true;
    EXPECT_EQ(im->GetPixels(), nullptr);
    im->noCpuAccess = false;
    im->surface->MarkLost();
    EXPECT_EQ(im->GetPixels(), nullptr);
    EXPECT_EQ(im->lockCount, 0);
}

// ---- Locks -----------------------------------------------------------------------------------

TEST_F(DDImageSurface, NestedAccessUnlocksOnlyAtTheOuterEnd) {
    Start(32);
    DDImage* im = SurfaceImage(4, 4, 0);
    ASSERT_TRUE(im->BeginSurfaceAccess());
    ASSERT_TRUE(im->BeginSurfaceAccess());
    // The inner end succeeds but only lowers the count; the locked address must stay usable for
    // the outer caller until the second end.
    EXPECT_TRUE(im->EndSurfaceAccess());
    EXPECT_TRUE(im->surface->IsLocked());
    EXPECT_NE(im->lockedDesc.lpSurface, nullptr);
    EXPECT_TRUE(im->EndSurfaceAccess());
    EXPECT_FALSE(im->surface->IsLocked());
    EXPECT_EQ(im->lockCount, 0);
}

// The memory pixels are the last good copy once the surface is lost, so a fill that cannot reach
// the surface must not discard or alter them.
TEST_F(DDImageSurface, LostSurfaceDrawsNothingAndKeepsThePixels) {
    Start(32);
    DDImage* im = MemoryBacked(4, 4, std::vector<uint32_t>(16, 0xFF0000FF));
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    im->surface->MarkLost();
    im->FillRectangle(IntRect(0, 0, 2, 2), RgbaColor(255, 0, 0), DrawMode::Normal);
    EXPECT_EQ(im->lockCount, 0);
    ASSERT_NE(im->pixels, nullptr);
    EXPECT_EQ(im->pixels[0], 0xFF0000FFu);
}

// ---- State changes ---------------------------------------------------------------------------

TEST_F(DDImageSurface, CreateEmptyKeepsFlagsAndDropsSurfaceWithoutReadBack) {
    Start(32);
    DDImage* im = MemoryBacked(2, 2, std::vector<uint32_t>(4, 0xFF00FF00));
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    // With the memory copy gone, a read-back would have to allocate pixels again, so the null
    // check below proves that none happened.
    im->FreeMemoryCopies();
    im->CreateEmpty(3, 3);
    EXPECT_EQ(im->surface, nullptr);
    EXPECT_FALSE(im->hasTrans);
    EXPECT_FALSE(im->hasAlpha);
    EXPECT_EQ(im->pixels, nullptr);
    EXPECT_EQ(im->width, 3);
}

// In 32-bit form no colour bits are dropped, so the picture must return exactly. FreeNativeData
// has to read the surface before letting it go, as it holds the only copy.
TEST_F(DDImageSurface, ReleaseReadsBackAndRebuildKeepsThePicture) {
    Start(32);
    DDImage* im = MemoryBacked(2, 1, {0xFF102030, 0xFF405060});
    ASSERT_TRUE(im->BuildSurfaceFromPixels());
    im->FreeMemoryCopies();
    im->FreeNativeData();
    EXPECT_EQ(im->surface, nullptr);
    ASSERT_NE(im->pixels, nullptr);
    EXPECT_EQ(im->pixels[1], 0xFF405060u);
    im->ReapplyOptions();
    ASSERT_NE(im->surface, nullptr);
    EXPECT_EQ(Get(*im, 0, 0) & 0xFFFFFF, 0x102030u);
}

// A surface handed in from outside is not the image's to rebuild, so the calls that drop a built
// surface must leave this one in place with its content.
TEST_F(DDImageSurface, AdoptedSurfaceSurvivesFreeAndTakesItsSize) {
    Start(32);
    DDImage* im = SurfaceImage(5, 3, 0x00ABCDEF);
    EXPECT_EQ(im->width, 5);
    EXPECT_EQ(im->height, 3);
    im->FreeNativeData();
    im->OnPixelsChanged();
    ASSERT_NE(im->surface, nullptr);
    EXPECT_EQ(Get(*im, 4, 2), 0x00ABCDEFu);
}

TEST_F(DDImageSurface, DropPixelsKeepsOnlyTheSurface) {
    Start(16);
    DDImage* im = MemoryBacked(2, 1, {0xFFFFFFFF, 0xFF000000});
    // No surface exists yet, only the wish for one, so DropPixels must build it before it frees
    // the pixels or the picture would be gone.
    im->wantsSurface = true;
    im->DropPixels();
    EXPECT_EQ(im->pixels, nullptr);
    ASSERT_NE(im->surface, nullptr);
    // The price of keeping only a 16-bit surface: white comes back with its low bits cleared.
    EXPECT_EQ(im->GetPixels()[0], 0xFFF8FCF8u);
}

// ---- Coverage spans --------------------------------------------------------------------------

TEST_F(DDImageSurface, CoveredSpansWeighCoverageTimesAlpha) {
    Start(32);
    DDImage* im = SurfaceImage(4, 1, 0x00000000);
    const uint8_t coverage[4] = {255, 0, 127, 255};
    FillSpan span;
    span.y = 0;
    span.x = 0;
    span.width = 4;
    // The span is valid but the count is 0, so nothing may be drawn; the count decides, not the
    // pointer.
    im->FillCoveredSpans(&span, 0, RgbaColor(255, 255, 255), DrawMode::Normal, coverage, 0, 0, 4,
                         0);
    EXPECT_EQ(Get(*im, 0, 0), 0u);
    im->FillCoveredSpans(&span, 1, RgbaColor(255, 255, 255), DrawMode::Normal, coverage, 0, 0, 4,
                         0);
    // Colour 255 is one step short in surface form (0xFE), weight 255 of 256.
    EXPECT_EQ(Get(*im, 0, 0), 0xFDFDFDu);
    EXPECT_EQ(Get(*im, 1, 0), 0u);
    EXPECT_EQ(Get(*im, 2, 0), 0x7E7E7Eu); // weight 127 of 0xFE
}

} // namespace
