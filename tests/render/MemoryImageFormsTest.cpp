/*
 * Checks the forms in which an image can hold its content: plain 32-bit pixels, a palette with
 * byte indices, and a premultiplied native array, plus the run-length tables derived from them.
 * The tests move an image from one form to another and compare which arrays exist and which values
 * come back. Reading is itself a conversion, since GetPixels expands a palette or rebuilds from
 * native data, so the order of checks within a test matters. Wishes such as paletteWanted outlive
 * the form they ask for and are acted on again by ReapplyOptions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/render/MemoryImage.h"
#include "framework/render/NativeDisplay.h"

using namespace Dovra;

namespace {

// Copies the pixels out through GetPixels, which changes the image: a palettised one is expanded
// and loses its palette, a dropped one is rebuilt from native data. Checks on palette, indices or
// a null pixels array therefore have to come before this call.
std::vector<uint32_t> Pixels(MemoryImage& im) {
    const uint32_t* p = im.GetPixels();
    return std::vector<uint32_t>(p, p + im.PixelCount());
}

// Builds a display description from three channel masks alone. Each mask must be one unbroken run
// of set bits, not zero and ending below bit 31, because the loops in fill stop at the first set
// bit and then at the first clear one.
NativeDisplay Layout(uint32_t r, uint32_t g, uint32_t b) {
    NativeDisplay d;
    auto fill = [](uint32_t mask, uint32_t& bits, uint32_t& shift) {
        // For the mask 0x07E0 the first loop stops at shift 5 and the second counts 6 bits, the
        // green channel of a 5-6-5 layout.
        shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        bits = 0;
        while ((mask >> (shift + bits)) & 1) ++bits;
    };
    d.redMask = r;
    d.greenMask = g;
    d.blueMask = b;
    fill(r, d.redBits, d.redShift);
    fill(g, d.greenBits, d.greenShift);
    fill(b, d.blueBits, d.blueShift);
    // Masks that fit in the low 16 bits give 16, so a 5-5-5 layout counts as 16 bits per pixel
    // too.
    d.bitsPerPixel = (r | g | b) > 0xFFFF ? 32 : 16;
    return d;
}

} // namespace

TEST(MemoryImageForms, EmptyImageAndCreateEmpty) {
    MemoryImage empty;
    const uint32_t* p = empty.GetPixels();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], MemoryImage::kGuardWord); // only the guard word
    EXPECT_TRUE(empty.ConvertToPalette());

    MemoryImage im;
    im.CreateEmpty(4, 2);
    EXPECT_TRUE(im.hasTrans);
    EXPECT_TRUE(im.hasAlpha);
    const uint32_t* q = im.GetPixels();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], 0u);
    EXPECT_EQ(q[8], MemoryImage::kGuardWord);
}

TEST(MemoryImageForms, TransparencyFlags) {
    struct Case {
        std::vector<uint32_t> px;
        bool trans, alpha;
    };
    // An alpha of 0 sets hasTrans, whatever colour lies under it, and an alpha from 1 to 254 sets
    // hasAlpha. The two are independent: 0x00123456 beside an opaque pixel sets the first alone,
    // 0x7F000000 the second alone.
    const Case cases[] = {
            {{0x00000000, 0xFF000000, 0x80000000}, true, true},
            {{0x00123456, 0xFFFFFFFF}, true, false},
            {{0xFF000000, 0x7F000000}, false, true},
            {{0xFF000000}, false, false},
    };
    for (const Case& c : cases) {
        MemoryImage im;
        im.SetPixels(c.px.data(), int(c.px.size()), 1, true);
        EXPECT_EQ(im.hasTrans, c.trans);
        EXPECT_EQ(im.hasAlpha, c.alpha);
    }
    MemoryImage bare;
    bare.width = 2;
    bare.height = 2;
    // Marked stale by hand so that the update really scans; with nothing to scan it settles on
    // transparent without partial alpha.
    bare.flagsStale = true;
    bare.UpdateTransparencyFlags(); // no pixels, no palette
    EXPECT_TRUE(bare.hasTrans);
    EXPECT_FALSE(bare.hasAlpha);
}

TEST(MemoryImageForms, ForcedFlagsSurviveRescan) {
    MemoryImage im;
    // Forced before any pixels exist. The two pixels below would otherwise set both flags, one
    // through alpha 0 and the other through alpha 0x80.
    im.ForceTransparencyFlags(false, false);
    const uint32_t px[] = {0x00000000, 0x80FFFFFF};
    im.SetPixels(px, 2, 1, true);
    EXPECT_FALSE(im.hasTrans);
    EXPECT_FALSE(im.hasAlpha);
}

TEST(MemoryImageForms, SetPixelsCopiesAndWritesGuard) {
    MemoryImage im;
    std::vector<uint32_t> px = {1, 2, 3, 4, 5, 6};
    im.SetPixels(px.data(), 3, 2, false);
    // A change to the caller's vector must not show in the image, which holds its own array. The
    // guard word follows the last pixel, at index 3·2 = 6.
    px[0] = 99;
    EXPECT_EQ(Pixels(im), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(im.GetPixels()[6], MemoryImage::kGuardWord);
    const int before = im.changeCount;
    im.SetPixels(im.GetPixels(), 3, 2, false); // its own array: nothing happens
    EXPECT_EQ(im.changeCount, before);
}

TEST(MemoryImageForms, RunLengthAlphaBytes) {
    {
        MemoryImage im;
        const uint32_t px[] = {0xFF000000, 0xFF000000, 0xFF000000,
                               0x00000000, 0x00000000, 0x80000000};
        im.SetPixels(px, 6, 1, true);
        const uint8_t* rl = im.BuildRLAlpha();
        // Each byte tells how many pixels of the same kind (opaque, clear or translucent) remain
        // in the run, counting its own. A blit can thus start in the middle of a run and still
        // read the right length.
        EXPECT_EQ(std::vector<uint8_t>(rl, rl + 6), (std::vector<uint8_t>{3, 2, 1, 2, 1, 1}));
    }
    {
        MemoryImage im;
        std::vector<uint32_t> px(300, 0xFF102030);
        im.SetPixels(px.data(), 300, 1, true);
        const uint8_t* rl = im.BuildRLAlpha();
        // A byte holds at most 255, so pixel i stores min(300 - i, 255): pixels 0 to 45 are
        // capped, which makes 46 entries, and the remaining 254 count down to 1.
        std::vector<uint8_t> expected(46, 255);
        for (int v = 254; v >= 1; --v) expected.push_back(uint8_t(v));
        EXPECT_EQ(std::vector<uint8_t>(rl, rl + 300), expected);
    }
    {
        // Runs never continue into the next row; a one-pixel row is the byte 1.
        MemoryImage im;
        const uint32_t px[] = {0xFF000000, 0xFF000000, 0xFF000000};
        im.SetPixels(px, 1, 3, true);
        const uint8_t* rl = im.BuildRLAlpha();
        EXPECT_EQ(std::vector<uint8_t>(rl, rl + 3), (std::vector<uint8_t>{1, 1, 1}));
    }
}

TEST(MemoryImageForms, RunLengthAdditiveJudgesNativeColour) {
    MemoryImage im;
    // Colour part zero counts as black; a tiny colour premultiplied by a low alpha becomes black too.
    const uint32_t px[] = {0xFF000000, 0x00FFFFFF, 0xFF010000, 0x01FFFFFF, 0xFFFFFFFF};
    im.SetPixels(px, 5, 1, true);
    const NativeDisplay d = Layout(0xFF0000, 0xFF00, 0xFF);
    // Runs are split into black and non-black by the colour bits of the native pixel; the alpha
    // byte kept at its top must not count, or the opaque black first pixel would not join the
    // clear one after it.
    const uint8_t* rl = im.BuildRLAdditive(&d);
    // native: 0, 0 (alpha 0), (1*256)>>8=1 red, (255*2)>>8=1, white
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 5), (std::vector<uint8_t>{2, 1, 3, 2, 1}));
}

TEST(MemoryImageForms, NativeAlphaPacksAndRebuildLosesPrecision) {
    MemoryImage im;
    const uint32_t px[] = {0x80FF0000};
    im.SetPixels(px, 1, 1, true);
    const NativeDisplay d32 = Layout(0xFF0000, 0xFF00, 0xFF);
    EXPECT_EQ(im.BuildNativeAlpha(&d32)[0], 0x80800000u);
    // Resetting the array directly leaves GetPixels no source but the native one. Red 255 was
    // stored as 128 at alpha 0x80 and comes back as 254, one step low.
    im.pixels.reset(); // only the native form is left
    EXPECT_EQ(im.GetPixels()[0], 0x80FE0000u);

    struct Case {
        uint32_t argb;
        uint32_t r, g, b;
        uint32_t native;
    };
    // Each channel becomes (c·(A + 1)) >> 8, then loses its low bits. For 0x40FFFFFF that is
    // (255·65) >> 8 = 64, cut to 5 bits as 8, and 8 placed at shifts 10, 5 and 0 makes 0x2108.
    const Case cases[] = {
            // 5-6-5: premultiplied channel cut to the channel width.
            {0xFFFFFFFF, 0xF800, 0x07E0, 0x001F, 0xFF00FFFF},
            {0xFF808080, 0xF800, 0x07E0, 0x001F, 0xFF008410},
            // 5-5-5, alpha kept in the top byte whatever the layout.
            {0x40FFFFFF, 0x7C00, 0x03E0, 0x001F, 0x40002108},
    };
    for (const Case& c : cases) {
        MemoryImage m;
        m.SetPixels(&c.argb, 1, 1, true);
        const NativeDisplay d = Layout(c.r, c.g, c.b);
        EXPECT_EQ(m.BuildNativeAlpha(&d)[0], c.native) << std::hex << c.argb;
    }
}

TEST(MemoryImageForms, PaletteConversion) {
    {
        MemoryImage im;
        std::vector<uint32_t> px;
        for (uint32_t i = 0; i < 256; ++i)
            px.push_back(0xFF000000u | ((i * 7919u) & 0xFFFFFF)); // 256 distinct colours, unsorted
        // The 257th pixel repeats a colour, so the image has more pixels than a palette has
        // entries but still exactly 256 colours, the most that byte indices can address.
        px.push_back(px[17]);
        im.SetPixels(px.data(), int(px.size()), 1, true);
        ASSERT_TRUE(im.ConvertToPalette());
        EXPECT_TRUE(im.paletteWanted);
        EXPECT_EQ(im.pixels, nullptr);
        ASSERT_NE(im.palette, nullptr);
        for (size_t i = 0; i < 256; ++i) { // order of first appearance
            EXPECT_EQ(im.palette[i], px[i]);
            EXPECT_EQ(im.indices[i], i);
        }
        EXPECT_EQ(im.indices[256], 17);
        EXPECT_TRUE(im.ConvertToPalette()); // already palettised
        // Expanding restores the pixels exactly and ends the palettised form.
        EXPECT_EQ(Pixels(im), px);
        EXPECT_EQ(im.palette, nullptr);
    }
    {
        MemoryImage im;
        std::vector<uint32_t> px;
        // One colour too many: the conversion must fail without touching the pixels, and it also
        // withdraws the wish, which is set by hand below to show that.
        for (uint32_t i = 0; i < 257; ++i) px.push_back(0xFF000000u | i);
        im.SetPixels(px.data(), 257, 1, true);
        im.paletteWanted = true;
        EXPECT_FALSE(im.ConvertToPalette());
        EXPECT_FALSE(im.paletteWanted);
        EXPECT_EQ(im.palette, nullptr);
        EXPECT_EQ(im.indices, nullptr);
        EXPECT_EQ(Pixels(im), px);
    }
}

TEST(MemoryImageForms, PaletteFlagsAndRunLengthsComeFromPalette) {
    MemoryImage im;
    const uint32_t px[] = {0x00000000, 0x00000000, 0x80FFFFFF, 0xFF0000FF};
    im.SetPixels(px, 4, 1, true);
    ASSERT_TRUE(im.ConvertToPalette());
    // With the pixel array gone after conversion, a forced rescan has to take the flags from the
    // palette entries, and the run lengths have to look up each pixel through its index.
    im.flagsStale = true;
    im.UpdateTransparencyFlags();
    EXPECT_TRUE(im.hasTrans);
    EXPECT_TRUE(im.hasAlpha);
    const uint8_t* rl = im.BuildRLAlpha();
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 4), (std::vector<uint8_t>{2, 1, 1, 1}));
    EXPECT_NE(im.palette, nullptr); // building the table keeps the form
}

TEST(MemoryImageForms, CreateEmptyDropsOldPalette) {
    MemoryImage im;
    const uint32_t px[] = {0xFF112233, 0xFF445566};
    im.SetPixels(px, 2, 1, true);
    ASSERT_TRUE(im.ConvertToPalette());
    im.CreateEmpty(3, 3); // the old 2-byte index array must not be expanded at 3 x 3
    EXPECT_EQ(Pixels(im), std::vector<uint32_t>(9, 0u));
}

TEST(MemoryImageForms, PixelWritesDiscardDerivedData) {
    MemoryImage im;
    const uint32_t px[] = {0xFF000000, 0x80000000};
    im.SetPixels(px, 2, 1, true);
    // Both derived arrays are built first so that the null checks after the clear prove they were
    // discarded; left in place, they would still describe the old pixels.
    im.BuildRLAlpha();
    im.BuildNativeAlpha(nullptr);
    const int before = im.changeCount;
    im.ClearPixels();
    EXPECT_EQ(im.changeCount, before + 1);
    EXPECT_TRUE(im.flagsStale);
    EXPECT_EQ(im.rlAlpha, nullptr);
    EXPECT_EQ(im.nativeAlpha, nullptr);
    EXPECT_EQ(Pixels(im), (std::vector<uint32_t>{0, 0}));
}

TEST(MemoryImageForms, DropPixelsKeepsNativeFormAndRebuilds) {
    MemoryImage im;
    const uint32_t px[] = {0xFFFF0000, 0x00000000, 0xFF00FF00};
    im.SetPixels(px, 3, 1, true);
    im.DropPixels();
    EXPECT_TRUE(im.dropPixelsWanted);
    EXPECT_EQ(im.pixels, nullptr);
    ASSERT_NE(im.nativeAlpha, nullptr);
    // Opaque colours survive the round trip on a 32-bit layout.
    EXPECT_EQ(Pixels(im), (std::vector<uint32_t>{0xFFFF0000, 0x00000000, 0xFF00FF00}));

    im.FreeNativeData(); // rebuilds first, so nothing is lost
    EXPECT_EQ(im.nativeAlpha, nullptr);
    EXPECT_EQ(Pixels(im), (std::vector<uint32_t>{0xFFFF0000, 0x00000000, 0xFF00FF00}));
}

TEST(MemoryImageForms, CopyKeepsFormsAndSourceForm) {
    MemoryImage src;
    const uint32_t px[] = {0xFF010203, 0x00000000, 0x80102030, 0xFF010203};
    src.SetPixels(px, 2, 2, true);
    src.rows = 2;
    ASSERT_TRUE(src.ConvertToPalette());
    src.BuildRLAlpha();
    MemoryImage copy(src);
    EXPECT_EQ(copy.rows, 2);
    EXPECT_EQ(copy.pixels, nullptr);
    ASSERT_NE(copy.palette, nullptr);
    ASSERT_NE(copy.rlAlpha, nullptr);
    // The copy owns a palette of its own, so expanding the copy on the next line leaves the source
    // palettised.
    EXPECT_NE(copy.palette.get(), src.palette.get());
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(px, px + 4));
    EXPECT_NE(src.palette, nullptr); // source untouched

    MemoryImage dropped;
    dropped.SetPixels(px, 2, 2, true);
    dropped.DropPixels();
    // The source holds native data alone, so copying rebuilds its pixels for the moment; the copy
    // keeps real pixels while the source returns to its dropped state.
    MemoryImage copy2(dropped);
    EXPECT_NE(copy2.pixels, nullptr);
    EXPECT_EQ(dropped.pixels, nullptr); // the temporary rebuild is freed again
}

TEST(MemoryImageForms, ReapplyOptionsRepalettises) {
    MemoryImage im;
    const uint32_t px[] = {0xFF000000, 0xFFFFFFFF};
    im.SetPixels(px, 2, 1, true);
    ASSERT_TRUE(im.ConvertToPalette());
    im.GetPixels(); // expands the palette; the wish stays
    EXPECT_EQ(im.palette, nullptr);
    // Both wishes are now set while the image is in plain form, so a single ReapplyOptions has to
    // palettise it again and also build the native data.
    im.dropPixelsWanted = true;
    im.ReapplyOptions();
    EXPECT_NE(im.palette, nullptr);
    EXPECT_EQ(im.pixels, nullptr);
    EXPECT_NE(im.nativeAlpha, nullptr); // dropped again: 256 native palette entries
    EXPECT_EQ(Pixels(im), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
}
