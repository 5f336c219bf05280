// Image files: the writers and readers, the choice of reader by name, the separate alpha images,
// and damaged files failing cleanly. Fixtures are written at run time into a scratch folder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "framework/render/ImageLib.h"
#include "framework/render/ImageSizeWanted.h"
#include "tests/render/ImageFileTestUtil.h"
#include "tests/render/JpegStream.h"

using namespace Dovra;
using namespace imagetest;

namespace {

// Passing true asks for the separate alpha image too, which the naming tests below depend on.
// Tests about a single file's own reader call LoadImageFile with false instead.
ImageLib::ImagePtr Load(const std::string& path) { return ImageLib::LoadImageFile(path, true); }

// Returns void because ASSERT_TRUE needs a function it can leave without a value. A failed write
// ends only this helper: the calling test is marked failed but carries on.
void SavePattern(const std::string& path, int w, int h, const std::vector<uint32_t>& px) {
    auto im = MakeImage(w, h, px);
    ASSERT_TRUE(ImageLib::SavePng(path, *im)) << ImageLib::ErrorText();
}

// Opaque greys that climb by 7 a pixel, so neighbours differ and a shifted or transposed result
// shows. Grey(4, 3, 10) runs 10, 17, 24 up to 87. Values wrap at 256, and since 7 and 256 share no
// factor none repeats within 256 pixels.
std::vector<uint32_t> Grey(int w, int h, int start) {
    std::vector<uint32_t> px;
    for (int i = 0; i < w * h; ++i) {
        const uint32_t g = uint32_t(start + 7 * i) & 0xFF;
        px.push_back(0xFF000000u | g << 16 | g << 8 | g);
    }
    return px;
}

// What libjpeg itself makes of a file cut short. `delivered`: the rows it gives from the data
// alone, read through a source that suspends where the data stops. `greyFrom`: the first row from
// which every row is mid-grey when it reads the file from memory, where its source warns and
// supplies an end marker as ours does: the rows of which nothing arrived (the height when every
// row has something).
struct CutRows {
    // Stays at -1 when the data stops before decompression can start, which the caller tells apart
    // from 0, a file whose headers are whole but which gives no row.
    int delivered = -1;
    int greyFrom = -1;
};

// Reads the same bytes twice through one decompress object, created and destroyed for each
// reading; the error manager set in err serves both. The standard error handler ends the process
// on a fatal error, so the file must at least have sound headers: the second reading does not
// check what jpeg_read_header returns.
CutRows RowsLibjpegMakesOfACutFile(const Bytes& file) {
    struct Suspending {
        static void Nothing(j_decompress_ptr) {}
        // FALSE tells libjpeg that no more bytes are available now. It then hands control back,
        // with JPEG_SUSPENDED from the header call or 0 rows from jpeg_read_scanlines, instead of
        // inventing an end marker.
        static boolean Suspend(j_decompress_ptr) { return FALSE; }
        static void Skip(j_decompress_ptr info, long count) {
            // Clamped at both ends: a negative count moves nothing, and a skip longer than what is
            // left stops at the end of the data. With 10 bytes left a skip of 500 moves 10, and
            // the next read suspends.
            const size_t skip = std::min(info->src->bytes_in_buffer, size_t(std::max(count, 0L)));
            info->src->next_input_byte += skip;
            info->src->bytes_in_buffer -= skip;
        }
    };
    CutRows rows;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    errors.output_message = [](j_common_ptr) {}; // a cut file's warning is expected
    jpeg_create_decompress(&info);
    jpeg_source_mgr suspending{};
    suspending.next_input_byte = file.data();
    suspending.bytes_in_buffer = file.size();
    suspending.init_source = &Suspending::Nothing;
    suspending.fill_input_buffer = &Suspending::Suspend;
    suspending.skip_input_data = &Suspending::Skip;
    suspending.resync_to_restart = &jpeg_resync_to_restart;
    suspending.term_source = &Suspending::Nothing;
    info.src = &suspending;
    // Both calls can suspend on a short file, so both results are tested before any row is asked
    // for. The row buffer is sized only afterwards because the output dimensions are not set until
    // decompression has started.
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && jpeg_start_decompress(&info)) {
        std::vector<JSAMPLE> row(size_t(info.output_width) * size_t(info.output_components));
        JSAMPROW into = row.data();
        // libjpeg advances output_scanline itself, so the body is empty. The loop ends at the full
        // height or when a call returns 0 rows because the source suspended. Each row overwrites
        // the one before: here only their number matters.
        while (info.output_scanline < info.output_height &&
               jpeg_read_scanlines(&info, &into, 1) == 1) {
        }
        // Taken before the object is destroyed, as output_scanline is the count of rows handed out
        // so far.
        rows.delivered = int(info.output_scanline);
    }
    // Destroyed without jpeg_finish_decompress, which raises a fatal error while rows are still
    // unread, as they are after a suspension.
    jpeg_destroy_decompress(&info);

    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> row(size_t(info.output_width) * size_t(info.output_components));
    // Moves down past each row that is not wholly mid-grey, so it ends just below the last such
    // row. output_scanline already counts the row just read: if row 5 is the last with colour,
    // greyFrom becomes 6. A grey row with colour further down does not count, and a wholly grey
    // picture leaves 0.
    rows.greyFrom = 0;
    while (info.output_scanline < info.output_height) {
        JSAMPROW into = row.data();
        jpeg_read_scanlines(&info, &into, 1);
        const bool grey = std::all_of(row.begin(), row.end(), [](JSAMPLE v) { return v == 0x80; });
        if (!grey) {
            rows.greyFrom = int(info.output_scanline);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

} // namespace

TEST(PngFiles, WriteThenReadGivesBackEveryPixelAndAlpha) {
    const std::string dir = TempFolder();
    // An odd size, a single pixel, and rows longer than 255 pixels. The same file name is written
    // again for each size, so each pass also replaces an existing file of other dimensions.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{1, 1}, std::pair{300, 2}}) {
        const auto px = TestPattern(w, h);
        SavePattern(dir + "/round.png", w, h, px);
        auto back = ImageLib::LoadPng(dir + "/round.png");
        ASSERT_TRUE(back) << ImageLib::ErrorText();
        EXPECT_EQ(back->width, w);
        EXPECT_EQ(back->height, h);
        EXPECT_EQ(PixelsOf(*back), px);
        // A successful load must leave the error text empty, since callers read it to learn why a
        // load failed.
        EXPECT_TRUE(ImageLib::ErrorText().empty());
    }
}

TEST(PngFiles, WritersFailCleanly) {
    const std::string dir = TempFolder();
    auto im = MakeImage(2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(ImageLib::SavePng(dir + "/no/such/folder/x.png", *im));
    EXPECT_FALSE(ImageLib::ErrorText().empty());
    EXPECT_FALSE(ImageLib::SaveJpeg(dir + "/no/such/folder/x.jpg", *im));
    // The folder exists for these two calls, so the refusal has to come from the
    // default-constructed image and not from opening the file.
    ImageLib::Image empty;
    EXPECT_FALSE(ImageLib::SavePng(dir + "/empty.png", empty));
    EXPECT_FALSE(ImageLib::SaveJpeg(dir + "/empty.jpg", empty));
}

TEST(JpegFiles, WrittenFileReadsBackOpaqueAndClose) {
    const std::string dir = TempFolder();
    // The source alpha is 0x40, which a JPEG cannot store, so the 0xFF checked below has to be
    // supplied by the reader. Red reaches 47 × 5 = 235 and green 31 × 7 = 217: neither wraps past
    // 255, which keeps the picture smooth enough for lossy compression to stay close.
    std::vector<uint32_t> px;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            px.push_back(0x40000000u | uint32_t(x * 5) << 16 | uint32_t(y * 7) << 8 | 0x80);
    auto im = MakeImage(48, 32, px);
    ASSERT_TRUE(ImageLib::SaveJpeg(dir + "/smooth.jpg", *im));
    auto back = ImageLib::LoadJpeg(dir + "/smooth.jpg");
    ASSERT_TRUE(back) << ImageLib::ErrorText();
    ASSERT_EQ(back->width, 48);
    ASSERT_EQ(back->height, 32);
    long error = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        EXPECT_EQ(back->pixels[i] >> 24, 0xFFu);
        for (int s = 0; s < 24; s += 8)
            error += std::abs(int(back->pixels[i] >> s & 0xFF) - int(px[i] >> s & 0xFF));
    }
    // The mean difference per colour sample, alpha left out. 48 × 32 pixels with 3 samples each
    // make 4608, so the summed error has to stay below 13824.
    EXPECT_LT(double(error) / double(px.size() * 3), 3.0);
}

// A file that ends before its image is no failure: libjpeg is told the data ended, an end marker
// is supplied, and the rows it returns are the image. The rows libjpeg gives from the data alone
// are as in the whole file; the rows of which nothing arrived, as libjpeg reads the cut file
// itself, are its mid-grey.
TEST(JpegFiles, AFileCutShortLoadsWithTheRowsItHolds) {
    const std::string dir = TempFolder();
    // Large enough that half its bytes hold several bands of blocks past the tables.
    auto im = MakeImage(256, 256, TestPattern(256, 256));
    ASSERT_TRUE(ImageLib::SaveJpeg(dir + "/whole.jpg", *im));
    const Bytes whole = ReadFile(dir + "/whole.jpg");
    auto wholeImage = ImageLib::LoadJpeg(dir + "/whole.jpg");
    ASSERT_TRUE(wholeImage);
    const std::vector<uint32_t> wholePixels = PixelsOf(*wholeImage);
    // A large frame whose file ends right after its scan header: nothing of the image arrived.
    const Bytes headersOnly = jpegtest::EmptyScans(1024, 768, 3, 1, false, false);
    const struct {
        const char* name;
        Bytes file;
        int width, height;
        bool everyRowArrived; // only the end marker is missing: every row is as in the whole file
    } cases[] = {
            {"missing its end marker", Bytes(whole.begin(), whole.end() - 2), 256, 256, true},
            {"cut in half", Bytes(whole.begin(), whole.begin() + long(whole.size() / 2)), 256, 256,
             false},
            {"cut right after its headers", headersOnly, 1024, 768, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // libjpeg's own behaviour on the same bytes is the reference, so the test fixes no row
        // numbers that would depend on how the encoder laid out the data.
        const CutRows libjpeg = RowsLibjpegMakesOfACutFile(c.file);
        ASSERT_GE(libjpeg.delivered, 0) << "libjpeg cannot read the headers";
        // With only the end marker gone the expectation is the full height, whatever number of
        // rows the suspending source gave; otherwise just the rows it delivered are held to the
        // whole file.
        const int rowsAsWhole = c.everyRowArrived ? c.height : libjpeg.delivered;
        if (c.everyRowArrived) {
            EXPECT_EQ(libjpeg.greyFrom, c.height);
        } else {
            // Some rows got nothing: the rows libjpeg gave from the data come before them.
            EXPECT_LT(libjpeg.greyFrom, c.height);
            // Rows between the two figures may have arrived in part. They are compared with
            // neither the whole image nor the grey, since their content depends on where the cut
            // falls within a band of blocks.
            EXPECT_LE(libjpeg.delivered, libjpeg.greyFrom);
        }
        WriteFile(dir + "/cut.jpg", c.file);
        auto cut = ImageLib::LoadJpeg(dir + "/cut.jpg");
        ASSERT_TRUE(cut) << ImageLib::ErrorText();
        EXPECT_TRUE(ImageLib::ErrorText().empty()) << ImageLib::ErrorText();
        ASSERT_EQ(cut->width, c.width);
        ASSERT_EQ(cut->height, c.height);
        const std::vector<uint32_t> px = PixelsOf(*cut);
        const auto row = [&](int y) { return px.begin() + long(y) * c.width; };
        // wholePixels is the 256 × 256 picture, so the headers-only case relies on libjpeg
        // delivering no row of it: the range compared is then empty, and the check below asks for
        // mid-grey over all the 1024 × 768 pixels.
        EXPECT_TRUE(std::equal(row(0), row(rowsAsWhole), wholePixels.begin()));
        EXPECT_EQ(std::vector<uint32_t>(row(libjpeg.greyFrom), px.end()),
                  std::vector<uint32_t>(size_t((c.height - libjpeg.greyFrom) * c.width),
                                        0xFF808080u));
    }
}

// What a JPEG file costs is bounded whatever its bytes: sizes past the pixel bound are refused
// from the header (a progressive file would otherwise hold its coefficients whole first), the
// scans are counted (each, even an empty one, is a pass over the image), and so is the memory
// libjpeg would hold. Files of a few hundred bytes stand for them; each is refused within the
// bound, or loads as the mid-grey picture its empty scans make.
TEST(JpegFiles, FilesThatWouldCostMoreThanTheirSizeAreRefused) {
    const std::string dir = TempFolder();
    const struct {
        const char* name;
        Bytes file;
        const char* refused; // empty: loads
    } cases[] = {
            {"progressive 32768 × 32768", jpegtest::EmptyScans(32768, 32768, 1, 1), "size refused"},
            {"progressive 8193 × 8192, past the pixel bound",
             jpegtest::EmptyScans(8193, 8192, 3, 1), "size refused"},
            {"baseline 40000 × 1, past the side bound", jpegtest::EmptyScans(40000, 1, 1, 1, false),
             "size refused"},
            {"1024 × 1024 with 20000 empty scans", jpegtest::EmptyScans(1024, 1024, 1, 20000),
             "too many scans (101)"},
            {"64 × 48 with 101 scans", jpegtest::EmptyScans(64, 48, 3, 101), "too many scans"},
            {"64 × 48 with 100 scans", jpegtest::EmptyScans(64, 48, 3, 100), ""},
            {"8192 × 4096 with 40 scans: more blocks than 16 passes at the bound",
             jpegtest::EmptyScans(8192, 4096, 1, 40), "too many scans for its size (33)"},
            {"progressive 8192 × 8192 colour: coefficients past the memory bound",
             jpegtest::EmptyScans(8192, 8192, 3, 10), "needs more memory"},
            {"progressive 1024 × 768 colour, ten scans", jpegtest::EmptyScans(1024, 768, 3, 10),
             ""},
    };
    // The scan limits are pinned from both sides. 100 scans load and the 101st is refused. A
    // picture of 8192 × 4096 has half the pixels of 8192 × 8192, so 16 passes at the bound become
    // 32 for it, and its 33rd scan is the one named in the message, well before the general limit
    // of 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Even the file with 20000 scans stays under 262144 bytes, so a refusal is about the work
        // the file asks for and not about its length.
        ASSERT_LT(c.file.size(), 256u * 1024);
        WriteFile(dir + "/costly.jpg", c.file);
        auto im = ImageLib::LoadImageFile(dir + "/costly.jpg", false);
        // An empty text means the file must load. Otherwise the text is searched for within the
        // message, so a case can name just the part that tells which limit stopped it; a refusal
        // for another reason fails the test.
        if (*c.refused) {
            EXPECT_FALSE(im);
            EXPECT_NE(ImageLib::ErrorText().find(c.refused), std::string::npos)
                    << ImageLib::ErrorText();
            continue;
        }
        ASSERT_TRUE(im) << ImageLib::ErrorText();
        // Without coefficients each sample decodes to the centre value 128. For colour files Y, Cb
        // and Cr of 128 convert to red, green and blue of 128, so one and three components give
        // the same pixel.
        EXPECT_EQ(PixelsOf(*im), std::vector<uint32_t>(im->PixelCount(), 0xFF808080u));
    }
}

TEST(TgaFiles, OnlyUncompressed32BitTopDownFilesAreRead) {
    const std::string dir = TempFolder();
    // The alphas run from 0 to 0xFF and the comparison is exact, so a pixel with alpha 0 must keep
    // its colour 0x112233: the reader may neither clear nor premultiply it.
    const std::vector<uint32_t> px = {0x00112233, 0x80445566, 0xFF778899,
                                      0x01AABBCC, 0xFEDDEEFF, 0x7F000000};
    // In the descriptor byte the low four bits count the alpha bits and 0x20 sets the top-left
    // origin, so 0x28 has both. The refused cases drop one or the other: 0x08 starts at the
    // bottom, 0x20 declares no alpha.
    Bytes cut = Tga(3, 2, 32, 0x28, px);
    // One byte short of the last pixel is enough for a refusal: unlike JPEG and GIF, a Targa file
    // does not load with the part it holds.
    cut.resize(cut.size() - 1);
    Bytes header = Tga(3, 2, 32, 0x28, px);
    // A Targa header is 18 bytes long, so this one lacks its last byte, the descriptor.
    header.resize(17);
    const struct {
        const char* name;
        Bytes file;
        bool accepted;
    } cases[] = {
            {"32-bit, 8 alpha bits, top-left origin", Tga(3, 2, 32, 0x28, px), true},
            {"24-bit", Tga(3, 2, 24, 0x20, px), false},
            {"bottom-left origin", Tga(3, 2, 32, 0x08, px), false},
            {"no alpha bits in the descriptor", Tga(3, 2, 32, 0x20, px), false},
            {"pixels cut short", cut, false},
            {"header cut short", header, false},
    };
    for (const auto& c : cases) {
        WriteFile(dir + "/t.tga", c.file);
        auto im = ImageLib::LoadTga(dir + "/t.tga");
        EXPECT_EQ(bool(im), c.accepted) << c.name;
        if (im) {
            EXPECT_EQ(PixelsOf(*im), px) << c.name;
        } else {
            EXPECT_FALSE(ImageLib::ErrorText().empty()) << c.name;
        }
    }
}

TEST(GifFiles, TheTransparentIndexGivesPixelZero) {
    const std::string dir = TempFolder();
    GifFrame f;
    f.width = 4;
    f.height = 2;
    f.indices = {0, 1, 2, 0, 3, 0, 1, 2};
    // Index 0 is red in the table. Its pixels must come out as 0, colour and alpha both cleared,
    // and not as red with alpha 0.
    f.transparent = 0;
    const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
    WriteFile(dir + "/t.gif", Gif(4, 2, table, {f}));
    auto im = ImageLib::LoadGif(dir + "/t.gif");
    ASSERT_TRUE(im) << ImageLib::ErrorText();
    const std::vector<uint32_t> want = {0,          0xFF00FF00, 0xFF0000FF, 0,
                                        0xFF123456, 0,          0xFF00FF00, 0xFF0000FF};
    EXPECT_EQ(PixelsOf(*im), want);
}

TEST(GifFiles, InterlacedRowsFillInFourPasses) {
    const std::string dir = TempFolder();
    GifFrame f;
    f.width = 3;
    f.height = 10;
    f.interlaced = true;
    std::vector<uint32_t> table;
    for (int p = 0; p < 10; ++p) {
        // Each file row has its own colour, 0x10 to 0xA0, so a row put in the wrong place cannot
        // pass for another.
        table.push_back(uint32_t(0x10 * (p + 1)));
        for (int x = 0; x < 3; ++x) f.indices.push_back(uint8_t(p)); // p-th row in the file
    }
    WriteFile(dir + "/i.gif", Gif(3, 10, table, {f}));
    auto im = ImageLib::LoadGif(dir + "/i.gif");
    ASSERT_TRUE(im) << ImageLib::ErrorText();
    // The image row each file row belongs to. The passes take rows 0 and 8, then 4, then 2 and 6,
    // then the odd rows; ten rows are enough for each pass to have at least one. File row 2, for
    // example, has colour 0x30 and must land on image row 4, pixels 12 to 14.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int p = 0; p < 10; ++p)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(im->pixels[size_t(order[p]) * 3 + size_t(x)], 0xFF000000u | table[size_t(p)])
                    << "file row " << p;
}

TEST(GifFiles, DataEndingEarlyKeepsTheFullSizeAndTheRowsDecoded) {
    const std::string dir = TempFolder();
    GifFrame f;
    f.width = 16;
    f.height = 16;
    // Indices 1 to 3 only, with no transparent index set, so a decoded pixel is always opaque and
    // cannot be mistaken for the 0 of a pixel that was not reached.
    for (int i = 0; i < 256; ++i) f.indices.push_back(uint8_t(1 + i % 3));
    Bytes file = Gif(16, 16, {0, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC}, {f});
    // Keep the header, the table and about a quarter of the first data sub-block.
    const size_t dataStart = 13 + 4 * 3 + 10 + 1 + 1;
    // The start adds up to 37: 13 bytes of header and screen descriptor, 12 of table, 10 of image
    // descriptor, the code size byte and the sub-block's length byte. The 117 bytes kept therefore
    // end inside the sub-block, with no terminator or trailer.
    file.resize(dataStart + 80);
    WriteFile(dir + "/cut.gif", file);
    auto im = ImageLib::LoadGif(dir + "/cut.gif");
    ASSERT_TRUE(im) << ImageLib::ErrorText();
    EXPECT_EQ(im->width, 16);
    EXPECT_EQ(im->height, 16);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(im->pixels[size_t(x)] >> 24, 0xFFu);
    // The last row was not reached: its pixels are fully transparent, not the opaque black of an
    // index whose table entry is 0.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(im->pixels[size_t(15 * 16 + x)], 0u);
}

TEST(GifFiles, TablesAndFramesChooseTheColours) {
    const std::string dir = TempFolder();
    GifFrame local;
    local.width = 2;
    local.height = 2;
    local.indices = {0, 1, 2, 3};
    local.localTable = {0x010203, 0x040506};
    GifFrame second = local;
    // White appears nowhere in the expected pixels, so a reader that went on to paint the second
    // frame would be noticed.
    second.localTable = {0xFFFFFF, 0xFFFFFF};
    GifFrame plain = local;
    plain.localTable.clear();
    const struct {
        const char* name;
        Bytes file;
        std::vector<uint32_t> want;
    } cases[] = {
            {"local table of the first frame; later frames are not read",
             Gif(2, 2, {0xAA0000, 0xBB0000, 0xCC0000, 0xDD0000}, {local, second}),
             // Indices 2 and 3 are past the local table of two entries.
             {0xFF010203, 0xFF040506, 0, 0}},
            {"global table",
             Gif(2, 2, {0xAA0000, 0xBB0000, 0xCC0000}, {plain}),
             {0xFFAA0000, 0xFFBB0000, 0xFFCC0000, 0xFF000000}},
            {"no table at all", Gif(2, 2, {}, {plain}), {0, 0, 0, 0}},
    };
    // An index past the table gives 0, and a local table replaces the global one entirely: index 2
    // does not fall back to 0xCC0000. A GIF table holds a power of two entries, so the three
    // global colours sit in a table of four, where index 3 is a real entry and comes out as opaque
    // black.
    for (const auto& c : cases) {
        WriteFile(dir + "/f.gif", c.file);
        auto im = ImageLib::LoadGif(dir + "/f.gif");
        ASSERT_TRUE(im) << c.name << ": " << ImageLib::ErrorText();
        EXPECT_EQ(PixelsOf(*im), c.want) << c.name;
    }
}

// ---- The reader is chosen by name; a separate image may carry the alpha ---------------------

TEST(ImageFileNames, ExtensionsAndAlphaImagesAreFoundAsNamed) {
    const std::string dir = TempFolder();
    std::filesystem::create_directories(dir + "/images");
    const auto colour = TestPattern(4, 3);
    const auto grey = Grey(4, 3, 10);
    auto withAlphaOf = [&](const std::vector<uint32_t>& alphaSource) {
        std::vector<uint32_t> px = colour;
        // The shift pushes out all but the lowest byte of the alpha source, so its blue sample
        // becomes the alpha: the grey 0xFF0A0A0A gives alpha 0x0A. For a grey any of the three
        // samples would do.
        for (size_t i = 0; i < px.size(); ++i) px[i] = (px[i] & 0xFFFFFF) | alphaSource[i] << 24;
        return px;
    };
    // Gives each pixel a table entry of its own, with index i for pixel i, so the greys survive
    // exactly. This works up to 256 pixels; here there are 12.
    auto greyGif = [&](const std::vector<uint32_t>& g) {
        GifFrame f;
        f.width = 4;
        f.height = 3;
        std::vector<uint32_t> table;
        for (size_t i = 0; i < g.size(); ++i) {
            table.push_back(g[i] & 0xFFFFFF);
            f.indices.push_back(uint8_t(i));
        }
        return Gif(4, 3, table, {f});
    };
    std::vector<uint32_t> shadowWhite, shadowTinted;
    // The expected result when no colour image exists: the grey becomes the alpha, and the colour
    // is the same setting for all pixels.
    for (uint32_t g : grey) {
        shadowWhite.push_back(g << 24 | 0xFFFFFF);
        shadowTinted.push_back(g << 24 | 0x123456);
    }
    const struct {
        const char* name;
        std::function<void(const std::string&)> make; // files under dir/images
        std::string path;                             // relative to dir
        uint32_t alphaColour;
        std::vector<uint32_t> want; // empty: no image
    } cases[] = {
            {"no extension: the PNG with the alpha of _logo.png",
             [&](const std::string& d) {
                 SavePattern(d + "/logo.png", 4, 3, colour);
                 SavePattern(d + "/_logo.png", 4, 3, grey);
             },
             "/images/logo", 0xFFFFFF, withAlphaOf(grey)},
            {"no extension: logo_.gif carries the alpha",
             [&](const std::string& d) {
                 SavePattern(d + "/logo.png", 4, 3, colour);
                 WriteFile(d + "/logo_.gif", greyGif(grey));
             },
             "/images/logo", 0xFFFFFF, withAlphaOf(grey)},
            {"backslashes separate folders too",
             [&](const std::string& d) {
                 SavePattern(d + "/logo.png", 4, 3, colour);
                 SavePattern(d + "/_logo.png", 4, 3, grey);
             },
             "\\images\\logo.png", 0xFFFFFF, withAlphaOf(grey)},
            {"an alpha image of another size leaves the colours as they are",
             [&](const std::string& d) {
                 SavePattern(d + "/logo.png", 4, 3, colour);
                 // 3 × 4 has as many pixels as 4 × 3, so a check of the pixel count alone would
                 // let this image through. Width and height have to match separately.
                 SavePattern(d + "/_logo.png", 3, 4, grey);
             },
             "/images/logo.png", 0xFFFFFF, colour},
            {"the first alpha image found, of another size, ends the search",
             [&](const std::string& d) {
                 SavePattern(d + "/logo.png", 4, 3, colour);
                 SavePattern(d + "/_logo.png", 3, 4, grey);
                 // This one does fit, so if the search went on past the misfit _logo.png the
                 // result would carry its alpha instead of the plain colours.
                 WriteFile(d + "/logo_.gif", greyGif(grey));
             },
             "/images/logo", 0xFFFFFF, colour},
            {"only the alpha image: white with its alpha",
             [&](const std::string& d) {
                 // No shadow.tga is written: the name asked for does not exist, and the picture is
                 // made from the alpha image alone.
                 WriteFile(d + "/_shadow.tga", Tga(4, 3, 32, 0x28, grey));
             },
             "/images/shadow.tga", 0xFFFFFF, shadowWhite},
            {"only the alpha image: the alpha colour setting",
             [&](const std::string& d) {
                 WriteFile(d + "/_shadow.tga", Tga(4, 3, 32, 0x28, grey));
             },
             "/images/shadow.tga", 0x123456, shadowTinted},
            {"another extension tries nothing",
             [&](const std::string& d) { SavePattern(d + "/photo.png", 4, 3, colour); },
             "/images/photo.bmp",
             0xFFFFFF,
             {}},
            {"nothing there", [](const std::string&) {}, "/images/logo", 0xFFFFFF, {}},
    };
    for (const auto& c : cases) {
        // The loader tries several names for one path, so a file left by the previous case could
        // be found and change the result. Each case starts from an empty folder.
        std::filesystem::remove_all(dir + "/images");
        std::filesystem::create_directories(dir + "/images");
        c.make(dir + "/images");
        ImageLib::AlphaImageColor = c.alphaColour;
        std::string path = dir + c.path;
        auto im = Load(path);
        // AlphaImageColor is shared by all loads. It is put back before the first check because a
        // failed ASSERT leaves the test at once and would hand the tint on to later tests.
        ImageLib::AlphaImageColor = 0xFFFFFF;
        if (c.want.empty()) {
            EXPECT_FALSE(im) << c.name;
            EXPECT_FALSE(ImageLib::ErrorText().empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(im) << c.name << ": " << ImageLib::ErrorText();
        EXPECT_EQ(PixelsOf(*im), c.want) << c.name;
    }
}

// While a size is wanted (as for an alpha image beside its picture) every reader refuses a file
// of another size from its header, before decoding it, and the holder learns it was found; the
// size wanted loads as ever.
TEST(ImageFileNames, ReadersRefuseAnotherSizeThanTheWantedOneFromTheHeader) {
    const std::string dir = TempFolder();
    const auto px = TestPattern(5, 3);
    auto im = MakeImage(5, 3, px);
    ASSERT_TRUE(ImageLib::SavePng(dir + "/a.png", *im));
    ASSERT_TRUE(ImageLib::SaveJpeg(dir + "/a.jpg", *im));
    WriteFile(dir + "/a.tga", Tga(5, 3, 32, 0x28, px));
    GifFrame f;
    f.width = 5;
    f.height = 3;
    f.indices.assign(15, 1);
    WriteFile(dir + "/a.gif", Gif(5, 3, {0, 0xFFFFFF}, {f}));
    // A progressive file of a size past the pixel bound is refused for that first.
    WriteFile(dir + "/huge.jpg", jpegtest::EmptyScans(32768, 32768, 1, 1));
    const struct {
        const char* file;
        int wantedWidth, wantedHeight;
        const char* refused; // empty: loads
    } cases[] = {
            {"a.png", 5, 3, ""},
            {"a.png", 3, 5, "PNG size differs from its picture"},
            {"a.jpg", 5, 3, ""},
            {"a.jpg", 5, 4, "JPEG size differs from its picture"},
            {"a.tga", 5, 3, ""},
            {"a.tga", 4, 3, "Targa size differs from its picture"},
            {"a.gif", 5, 3, ""},
            {"a.gif", 1, 1, "GIF size differs from its picture"},
            {"huge.jpg", 5, 3, "JPEG size refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " wanted at " + std::to_string(c.wantedWidth) + " × " +
                     std::to_string(c.wantedHeight));
        // The wanted size holds for as long as this object lives, so it is built before the load
        // and goes at the end of each round. The next case then starts with its own size and a
        // fresh Missed().
        ImageLib::ImageSizeWanted wanted(c.wantedWidth, c.wantedHeight);
        auto loaded = ImageLib::LoadImageFile(dir + "/" + c.file, false);
        if (!*c.refused) {
            ASSERT_TRUE(loaded) << ImageLib::ErrorText();
            EXPECT_FALSE(wanted.Missed());
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_NE(ImageLib::ErrorText().find(c.refused), std::string::npos)
                << ImageLib::ErrorText();
        // Missed() must be true only for a refusal over the size wanted. huge.jpg differs from 5 ×
        // 3 as well, but the pixel bound stops it first, so there it has to stay false.
        EXPECT_EQ(wanted.Missed(), std::string(c.refused).find("differs") != std::string::npos);
    }
    // Nothing is wanted once the holder is gone.
    EXPECT_TRUE(ImageLib::LoadImageFile(dir + "/a.png", false));
}

TEST(ImageFileNames, AnUpperCaseExtensionFindsTheLowerCaseFile) {
    const std::string dir = TempFolder();
    auto im = MakeImage(8, 8, TestPattern(8, 8));
    ASSERT_TRUE(ImageLib::SaveJpeg(dir + "/logo.jpg", *im));
    // Only logo.jpg was written, so on a file system that tells upper from lower case the name as
    // given finds nothing and the loader has to try the lower-case extension.
    auto loaded = Load(dir + "/logo.JPG");
    ASSERT_TRUE(loaded) << ImageLib::ErrorText();
    EXPECT_EQ(loaded->width, 8);
    // Looking for the alpha image does not change the JPEG's own opaque pixels.
    EXPECT_EQ(loaded->pixels[0] >> 24, 0xFFu);
}

// ---- Damaged files ------------------------------------------------------------------------------

namespace {

// Most significant byte first, as PNG stores its numbers: 13 becomes 0, 0, 0, 13.
void PutBig32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// The signature and one valid IHDR chunk, nothing more. The length 13 counts the data alone (two
// sizes of 4 bytes and 5 settings), while the checksum covers the type and the data. Both are
// right, so a reader gets as far as the sizes instead of stopping at a bad chunk.
Bytes PngHeaderOnly(uint32_t w, uint32_t h) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes chunk = {'I', 'H', 'D', 'R'};
    PutBig32(chunk, w);
    PutBig32(chunk, h);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    PutBig32(b, 13);
    b.insert(b.end(), chunk.begin(), chunk.end());
    PutBig32(b, uint32_t(crc32(0, chunk.data(), uInt(chunk.size()))));
    return b;
}

// The segment length 11 counts its own 2 bytes, 6 for precision, sizes and component count, and 3
// for the component. Height comes before width, each as two bytes, high one first: 65000 is 0xFD,
// 0xE8. Sizes above 65535 would lose their upper bits.
Bytes JpegHeaderOnly(int w, int h) {
    // SOI, then a baseline frame header with one component.
    return {0xFF,       0xD8, 0xFF, 0xC0, 0, 11, 8, uint8_t(h >> 8), uint8_t(h), uint8_t(w >> 8),
            uint8_t(w), 1,    1,    0x11, 0};
}

// The screen stays 1 × 1 and only the frame carries the large size, so the reader has to check the
// size in the image descriptor: the screen size would raise no objection. The frame has no
// indices.
Bytes GifHeaderOnly(int w, int h) {
    GifFrame f;
    f.width = w;
    f.height = h;
    Bytes b = Gif(1, 1, {0, 0xFFFFFF}, {f});
    return b;
}

} // namespace

TEST(DamagedImageFiles, FailCleanly) {
    const std::string dir = TempFolder();
    auto good = MakeImage(16, 16, TestPattern(16, 16));
    ASSERT_TRUE(ImageLib::SavePng(dir + "/good.png", *good));
    ASSERT_TRUE(ImageLib::SaveJpeg(dir + "/good.jpg", *good));
    const Bytes png = ReadFile(dir + "/good.png");
    const Bytes jpg = ReadFile(dir + "/good.jpg");
    GifFrame f;
    f.width = 16;
    f.height = 16;
    f.indices.assign(256, 1);
    const Bytes gif = Gif(16, 16, {0, 0xFFFFFF}, {f});
    // The count must not exceed the size of the file, as the end iterator is not clamped.
    auto head = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); };
    auto wrongMagic = [](Bytes b) {
        // Flips one bit in the second byte, which lies in the signature of all three formats: 'P'
        // becomes 'p' in PNG, 'I' becomes 'i' in GIF, and the JPEG start marker 0xD8 becomes 0xF8.
        // The rest of the file stays intact.
        b[1] ^= 0x20;
        return b;
    };
    const struct {
        const char* name;
        const char* extension;
        Bytes file;
    } cases[] = {
            {"PNG of zero size", ".png", {}},
            {"PNG with a wrong signature", ".png", wrongMagic(png)},
            {"PNG cut inside the header", ".png", head(png, 20)},
            {"PNG cut inside the pixel data", ".png", head(png, png.size() / 2)},
            {"PNG of huge size", ".png", PngHeaderOnly(100000, 100000)},
            {"PNG whose width × height overflows", ".png", PngHeaderOnly(0x7FFFFFFF, 0x7FFFFFFF)},
            {"JPEG of zero size", ".jpg", {}},
            {"JPEG with a wrong marker", ".jpg", wrongMagic(jpg)},
            {"JPEG cut inside the header", ".jpg", head(jpg, 30)},
            {"JPEG of huge size", ".jpg", JpegHeaderOnly(65000, 65000)},
            {"JPEG of width 0", ".jpg", JpegHeaderOnly(0, 16)},
            {"GIF of zero size", ".gif", {}},
            {"GIF with a wrong signature", ".gif", wrongMagic(gif)},
            {"GIF cut inside the screen descriptor", ".gif", head(gif, 9)},
            {"GIF cut before its image", ".gif", head(gif, 13 + 6)},
            {"GIF of huge size", ".gif", GifHeaderOnly(40000, 40000)},
            {"GIF whose width × height overflows", ".gif", GifHeaderOnly(65535, 65535)},
            {"GIF of width 0", ".gif", GifHeaderOnly(0, 5)},
            {"Targa of zero size", ".tga", {}},
            {"Targa of huge size", ".tga", Tga(65535, 65535, 32, 0x28, {1, 2, 3})},
            {"Targa cut inside the pixels", ".tga", Tga(16, 16, 32, 0x28, {1, 2, 3})},
            {"JPEG 2000 of zero size", ".jp2", {}},
            {"JPEG 2000 with a wrong signature", ".j2k", head(png, 40)},
    };
    // The cuts fall at chosen places: 20 bytes of a PNG end after the width, 9 bytes of a GIF end
    // within its 7-byte screen descriptor, and 13 + 6 end right after the two-colour table. The
    // largest sizes test the arithmetic: 65535 × 65535 is 4294836225, past a signed 32-bit
    // integer, and must not wrap to something acceptable.
    for (const auto& c : cases) {
        // The extension alone picks the reader under test, so the PNG bytes named .j2k must be
        // refused and not recognised as a PNG. No alpha image for this name is in the folder, so
        // an image returned could only come from the damaged file.
        const std::string path = dir + "/damaged" + c.extension;
        WriteFile(path, c.file);
        auto im = Load(path);
        EXPECT_FALSE(im) << c.name;
        EXPECT_FALSE(ImageLib::ErrorText().empty()) << c.name;
    }
}
