// The image dump: the byte figures of each representation, the page in its exact text with rows
// largest first, the files of each row, and the thumbnail's sample grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/diag/ImageDump.h"
#include "framework/render/ImageLib.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;
namespace fs = std::filesystem;

// Pixel i gets color + i, so neighbouring pixels differ and a value shows which position it came
// from. The sum may carry into the alpha byte: from 0x80FFFFFF, pixel 1 is 0x81000000. An image of
// at most 256 pixels built this way has few enough colours for a palette.
std::unique_ptr<MemoryImage> Plain(int w, int h, uint32_t color) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->width = w;
    image->height = h;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = color + static_cast<uint32_t>(i);
    image->SetPixels(pixels.data(), w, h, false);
    return image;
}

// Binary mode keeps each CR LF as it stands in the file, which the exact page comparisons depend
// on. A file that can't be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each page test an empty folder, so that files left by an earlier run can't decide an
// existence check.
class ImageDumpPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The closing slash matters: the tests form file paths by plain concatenation, folder +
        // name.
        folder = tovina::test::ScratchDir() + "/image_dump/";
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    std::string folder;
};

TEST(ImageDumpFigures, EachRepresentationCountsItsBytes) {
    auto plain = Plain(100, 50, 0xFF000000);
    // 100 × 50 pixels at 4 bytes each.
    EXPECT_EQ(MeasureDumpedImage(*plain).bits, 20000);
    EXPECT_EQ(MeasureDumpedImage(*plain).Total(), 20000);

    auto indexed = Plain(10, 10, 0xFF102030);
    ASSERT_TRUE(indexed->ConvertToPalette());
    // With the 32-bit pixels dropped, only the palettised form is left to count: 100 one-byte
    // indices and 256 palette entries of 4 bytes, 1,124 in all.
    indexed->pixels.reset();
    // For a palettised image this holds one entry per palette colour, 256 × 4 = 1,024 bytes, not
    // one per pixel as for the plain image below.
    indexed->nativeAlpha.reset(new uint32_t[256]());
    const ImageDumpFigures f = MeasureDumpedImage(*indexed);
    EXPECT_EQ(f.bits, 0);
    EXPECT_EQ(f.palettized, 100 + 1024);
    EXPECT_EQ(f.nativeAlpha, 1024);
    EXPECT_EQ(f.Total(), 2148);

    // Here the alpha data follows the pixel count: 5,000 × 4 bytes of native alpha, then 5,000
    // bytes in each of the two run-length buffers, on top of the 20,000 for the pixels.
    plain->nativeAlpha.reset(new uint32_t[5000]());
    plain->rlAlpha.reset(new uint8_t[5000]());
    plain->rlAdditive.reset(new uint8_t[5000]());
    EXPECT_EQ(MeasureDumpedImage(*plain).Total(), 20000 + 20000 + 5000 + 5000);
}

TEST_F(ImageDumpPage, RowsGoLargestFirstInTheirExactText) {
    auto plain = Plain(100, 50, 0xFF000000);
    plain->path = "pics\\plain & co.png";
    auto indexed = Plain(10, 10, 0xFF102030);
    ASSERT_TRUE(indexed->ConvertToPalette());
    indexed->pixels.reset();
    indexed->nativeAlpha.reset(new uint32_t[256]());
    auto textured = Plain(8, 8, 0x80FFFFFF);
    ImageTextureTiles tiles(nullptr);
    tiles.format = 0; // making the texture failed
    // Counted beside the 8 × 8 × 4 = 256 bytes of pixels, this makes 4,352 and puts the image
    // second. With format 0 the page's Texture cell has nothing between its two line breaks.
    tiles.textureBytes = 4096;
    textured->textureRecord = &tiles;
    textured->isVolatile = true;
    textured->flagsForced = true;
    textured->hasAlpha = true;
    // Two images of equal size, 16 bytes each. The HasTrans cell tells them apart in the page, and
    // the first pixel's colour tells them apart in the PNG files.
    auto first = Plain(2, 2, 0xFF00FF00);
    auto second = Plain(2, 2, 0xFF0000FF);
    second->hasTrans = true;

    // Walk order: the two equal ones keep it; the largest comes first whatever its place.
    const std::vector<MemoryImage*> walk = {first.get(), indexed.get(), second.get(), plain.get(),
                                            textured.get()};
    WriteImageDumpFiles(walk, folder, "Tue Dec 15 06:00:00 2026\n");
    // The record is a local declared after the image, so it is destroyed first; the image must not
    // keep a pointer to it.
    textured->textureRecord = nullptr;

    // The cell for a value that doesn't apply. Each image row has twelve cells after its size
    // cell, so a new column changes every row and the totals row too.
    const std::string nb = "<TD>&nbsp;</TD>\r\n";
    // The number i is the image's place after sorting, not in the walk, and it names both of the
    // row's files.
    auto row = [&](int i, const std::string& size, const std::string& cells) {
        char names[96];
        std::snprintf(names, sizeof names,
                      "<TD><A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=64 HEIGHT=64></A></TD>",
                      i, i);
        return "<TR>\r\n" + std::string(names) + "\r\n<TD ALIGN=RIGHT>" + size + "</TD>\r\n" +
               cells + "</TR>\r\n";
    };
    // The total is 20,000 + 4,352 + 2,148 + 16 + 16 = 26,532. The mBits column adds up to 20,000 +
    // 256 + 16 + 16 = 20,288, since the palettised image has no 32-bit pixels left.
    const std::string expected =
            "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Tue Dec 15 06:00:00 2026\r\n"
            "</B></FONT><BR>\r\n"
            "Total Image Allocation: 26,532 bytes<BR><TABLE BORDER=1 CELLSPACING=0 "
            "CELLPADDING=4>" +
            row(0, "100 x 50<BR>20,000 bytes",
                "<TD>mBits<BR>20,000</TD>\r\n" + nb + nb + nb + nb + nb + nb + nb + nb + nb + nb +
                        "<TD>pics\\plain & co.png</TD>\r\n") +
            row(1, "8 x 8<BR>4,352 bytes",
                "<TD>mBits<BR>256</TD>\r\n" + nb + nb + "<TD>Texture<BR><BR>4,096</TD>\r\n" +
                        "<TD>Volatile</TD>\r\n<TD>Forced</TD>\r\n<TD>HasAlpha</TD>\r\n" + nb + nb +
                        nb + nb + nb) +
            row(2, "10 x 10<BR>2,148 bytes",
                nb + "<TD>Palletized<BR>1,124</TD>\r\n" + nb + nb + nb + nb + nb + nb +
                        "<TD>NativeAlpha<BR>1,024</TD>\r\n" + nb + nb + nb) +
            row(3, "2 x 2<BR>16 bytes",
                "<TD>mBits<BR>16</TD>\r\n" + nb + nb + nb + nb + nb + nb + nb + nb + nb + nb + nb) +
            row(4, "2 x 2<BR>16 bytes",
                "<TD>mBits<BR>16</TD>\r\n" + nb + nb + nb + nb + nb + nb + "<TD>HasTrans</TD>\r\n" +
                        nb + nb + nb + nb) +
            "<TR>\r\n<TD>Totals</TD>\r\n<TD>26,532</TD>\r\n<TD>20,288</TD>\r\n<TD>1,124</TD>\r\n"
            "<TD>0</TD>\r\n<TD>4,096</TD>\r\n" +
            nb + nb + nb + nb + "<TD>1,024</TD>\r\n<TD>0</TD>\r\n<TD>0</TD>\r\n" + nb +
            "</TR>\r\n</TABLE></CENTER></BODY></HTML>\r\n";
    EXPECT_EQ(ReadFile(folder + "imagelist.html"), expected);

    // Row 3 is the first of the equal pair: its PNG holds that image's pixels.
    ImageLib::ImagePtr png = ImageLib::LoadPng(folder + "img0003.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 2);
    EXPECT_EQ(png->pixels[0], 0xFF00FF00u);
    // The palettised image is written from its palette.
    png = ImageLib::LoadPng(folder + "img0002.png");
    ASSERT_TRUE(png);
    // The last of the 100 pixels, 0xFF102093, must come back exactly.
    EXPECT_EQ(png->pixels[99], 0xFF102030u + 99);
    // Every thumbnail is 64 × 64 whatever the image's shape. JPEG is lossy, so exact pixel values
    // can't be expected here.
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "thumb%04d.jpg", i);
        ImageLib::ImagePtr thumb = ImageLib::LoadJpeg(folder + name);
        ASSERT_TRUE(thumb) << name;
        EXPECT_EQ(thumb->width, 64);
        EXPECT_EQ(thumb->height, 64);
    }
}

TEST_F(ImageDumpPage, WithoutImagesThePageHoldsOnlyItsFrame) {
    // The totals row stays even with no images: byte columns show 0, while the flag and path
    // columns stay blank.
    WriteImageDumpFiles({}, folder, "T\n");
    EXPECT_EQ(ReadFile(folder + "imagelist.html"),
              "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>T\r\n</B></FONT><BR>\r\n"
              "Total Image Allocation: 0 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"
              "<TR>\r\n<TD>Totals</TD>\r\n<TD>0</TD>\r\n<TD>0</TD>\r\n<TD>0</TD>\r\n<TD>0</TD>\r\n"
              "<TD>0</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n<TD>&nbsp;</TD>\r\n"
              "<TD>&nbsp;</TD>\r\n<TD>0</TD>\r\n<TD>0</TD>\r\n<TD>0</TD>\r\n<TD>&nbsp;</TD>\r\n"
              "</TR>\r\n</TABLE></CENTER></BODY></HTML>\r\n");
}

TEST_F(ImageDumpPage, AnImageWithoutPixelsGetsABlackThumbnailAndNoPng) {
    // Never given a size or pixels, the image still takes a row, and so number 0000.
    auto empty = std::make_unique<MemoryImage>(nullptr);
    WriteImageDumpFiles({empty.get()}, folder, "T\n");
    EXPECT_TRUE(fs::exists(folder + "thumb0000.jpg"));
    EXPECT_FALSE(fs::exists(folder + "img0000.png"));
    EXPECT_NE(ReadFile(folder + "imagelist.html").find("<TD ALIGN=RIGHT>0 x 0<BR>0 bytes</TD>"),
              std::string::npos);
}

TEST(ImageDumpThumbnail, SamplesTheCentresOfA64By64Grid) {
    std::vector<int> columns;
    // Index k samples at ⌊(k + 0.5) × 300⌋ / 64 in whole numbers: 150 / 64 = 2 for k = 0, 450 / 64
    // = 7 for k = 1, and 19,050 / 64 = 297 for k = 63, still inside the 300 columns.
    for (int k = 0; k < 64; ++k) columns.push_back(ThumbnailSourceIndex(k, 300));
    EXPECT_EQ(columns[0], 2);
    EXPECT_EQ(columns[1], 7);
    EXPECT_EQ(columns[2], 11);
    EXPECT_EQ(columns[63], 297);

    // A 32 × 32 image is enlarged by repeating each pixel twice each way; a 1 × 3 one stretched.
    std::vector<uint32_t> small(32 * 32);
    for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint32_t>(i);
    std::vector<uint32_t> thumb(64 * 64);
    FillThumbnail(small.data(), 32, 32, thumb.data());
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(thumb[y * 64 + x], small[(y / 2) * 32 + x / 2]);
    }
    // The alphas are 0, 0x80 and 0xFF, and each value must be copied unchanged. With a width of 1,
    // every thumbnail column reads source column 0, so only the row decides the result.
    const uint32_t column[3] = {0x00FF0000, 0x8000FF00, 0xFF0000FF};
    FillThumbnail(column, 1, 3, thumb.data());
    EXPECT_EQ(thumb[0], column[0]);
    EXPECT_EQ(thumb[20 * 64 + 40], column[0]); // ⌊20.5 × 3⌋ / 64 = 61 / 64 = 0
    EXPECT_EQ(thumb[21 * 64 + 40], column[1]); // ⌊21.5 × 3⌋ / 64 = 64 / 64 = 1
    EXPECT_EQ(thumb[63 * 64 + 63], column[2]); // transparent pixels keep their colour
}

} // namespace
