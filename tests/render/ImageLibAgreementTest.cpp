// Our readers against an independent decoder: ImageMagick makes files of every PNG and GIF form
// and reads them back; JPEG files are compared with libjpeg's own output. Pixels must agree
// exactly (fully transparent pixels compare as 0, since GIF transparency has no colour).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "framework/render/ImageLib.h"
#include "tests/render/ImageFileTestUtil.h"

using namespace Dovra;
using namespace imagetest;

namespace {

// A file ImageMagick makes: its name, the options that make it from the source picture ("$SRC")
// or from nothing, and the output format prefix.
struct MadeFile {
    const char* name;
    const char* options;
    const char* format;
};

std::ostream& operator<<(std::ostream& out, const MadeFile& f) { return out << f.name; }

class Agreement : public ::testing::TestWithParam<MadeFile> {
protected:
    void SetUp() override {
        if (!HaveMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed (scripts/setup)";
        dir = TempFolder();
        // The sources: a 61 × 47 picture with gradients, noise and every alpha class, and palette
        // pictures written here (ImageMagick re-encodes palette pictures without quantising them,
        // which it does slowly).
        sources["$SRC"] = dir + "/source.png";
        auto im = MakeImage(61, 47, TestPattern(61, 47));
        ASSERT_TRUE(ImageLib::SavePng(sources["$SRC"], *im));
        sources["$P256"] = dir + "/p256.gif";
        WriteFile(sources["$P256"], PaletteGif(120, 90, 256, -1));
        sources["$P4"] = dir + "/p4.gif";
        WriteFile(sources["$P4"], PaletteGif(61, 47, 4, -1));
        sources["$PT"] = dir + "/pt.gif";
        WriteFile(sources["$PT"], PaletteGif(61, 47, 60, 5));
    }

    // Noisy indices over a table of `colours` entries.
    static Bytes PaletteGif(int w, int h, int colours, int transparent) {
        GifFrame f;
        f.width = w;
        f.height = h;
        f.transparent = transparent;
        uint32_t seed = uint32_t(colours * 7919);
        for (int i = 0; i < w * h; ++i) {
            seed = seed * 1103515245u + 12345u;
            f.indices.push_back(uint8_t((seed >> 16) % uint32_t(colours)));
        }
        std::vector<uint32_t> table;
        for (int c = 0; c < colours; ++c)
            table.push_back(uint32_t(c * 37 % 256) << 16 | uint32_t(255 - c) << 8 |
                            uint32_t(c * 11 % 256));
        return Gif(w, h, table, {f});
    }

    static std::vector<uint32_t> ZeroTransparent(std::vector<uint32_t> px) {
        for (uint32_t& p : px)
            if ((p >> 24) == 0) p = 0;
        return px;
    }

    // Makes the file; its path, or empty when convert failed.
    std::string Make(const MadeFile& f) {
        // Words naming a source become its quoted path.
        std::istringstream words(f.options);
        std::string options, word;
        while (words >> word) {
            auto source = sources.find(word);
            options += (source == sources.end() ? word : "'" + source->second + "'") + " ";
        }
        const std::string file = dir + "/" + f.name;
        return RunMagick(options + f.format + "'" + file + "'") ? file : std::string();
    }

    // Compares our reading of the file with ImageMagick's (of its first frame).
    void Compare(const std::string& file, const std::string& magickName) {
        int w = 0, h = 0;
        // 16-bit files are compared with their samples rounded to 8 bits.
        const bool sixteen = magickName.find("16.png") != std::string::npos;
        const auto theirs = MagickPixels(magickName, w, h, sixteen);
        ASSERT_FALSE(theirs.empty());
        auto ours = ImageLib::LoadImageFile(file, false);
        ASSERT_TRUE(ours) << ImageLib::ErrorText();
        ASSERT_EQ(ours->width, w);
        ASSERT_EQ(ours->height, h);
        const auto a = ZeroTransparent(PixelsOf(*ours));
        const auto b = ZeroTransparent(theirs);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i], b[i]) << "pixel (" << i % size_t(w) << "," << i / size_t(w) << ")";
    }

    std::string dir;
    std::map<std::string, std::string> sources;
};

class PngAgreement : public Agreement {};
class GifAgreement : public Agreement {};
class JpegAgreement : public Agreement {};
class GifByHand : public Agreement {};

} // namespace

TEST_P(PngAgreement, OurReadingEqualsImageMagicks) {
    const std::string file = Make(GetParam());
    ASSERT_FALSE(file.empty());
    Compare(file, file);
}

INSTANTIATE_TEST_SUITE_P(
        Forms, PngAgreement,
        ::testing::Values(
                MadeFile{"rgba8.png", "$SRC", "PNG32:"},
                MadeFile{"rgb8.png", "$SRC -alpha off", "PNG24:"},
                MadeFile{"palette.png", "$P256", "PNG8:"},
                MadeFile{"palette_small.png", "$P4", "PNG8:"},
                MadeFile{"palette_trns.png", "$PT", "PNG8:"},
                MadeFile{"rgb_trns.png", "$SRC -channel A -threshold 50% +channel", "PNG24:"},
                MadeFile{"grey.png", "$SRC -alpha off -colorspace Gray -define png:color-type=0",
                         "PNG:"},
                MadeFile{"grey4.png",
                         "$SRC -alpha off -colorspace Gray -depth 4 -define png:color-type=0",
                         "PNG:"},
                MadeFile{"grey_alpha.png", "$SRC -colorspace Gray -define png:color-type=4",
                         "PNG:"},
                MadeFile{"grey_trns.png",
                         "$SRC -alpha off -colorspace Gray -depth 8 -transparent 'gray(50%)' "
                         "-define png:color-type=0",
                         "PNG:"},
                MadeFile{"rgba16.png",
                         "-size 61x47 gradient:'rgba(255,0,0,0.2)'-'rgba(0,40,255,1)' -depth 16",
                         "PNG64:"},
                MadeFile{"rgb16.png", "-size 61x47 gradient:red-'rgb(3,250,7)' -depth 16",
                         "PNG48:"},
                MadeFile{"interlaced.png", "$SRC -interlace PNG", "PNG32:"},
                MadeFile{"interlaced_palette.png", "$P256 -interlace PNG", "PNG8:"}),
        [](const auto& info) {
            std::string n = info.param.name;
            return n.substr(0, n.find('.'));
        });

TEST_P(GifAgreement, OurFirstFrameEqualsImageMagicks) {
    const std::string file = Make(GetParam());
    ASSERT_FALSE(file.empty());
    Compare(file, file + "[0]");
}

INSTANTIATE_TEST_SUITE_P(
        Forms, GifAgreement,
        ::testing::Values(
                // Noise fills the string table: codes grow to 12 bits and the table is cleared.
                MadeFile{"noise.gif", "$P256", "GIF:"}, MadeFile{"small_table.gif", "$P4", "GIF:"},
                MadeFile{"transparent.gif", "$PT", "GIF:"},
                MadeFile{"interlaced.gif", "$P256 -interlace GIF", "GIF:"},
                MadeFile{"frames.gif", "$P4 $P256 $PT", "GIF:"}),
        [](const auto& info) {
            std::string n = info.param.name;
            return n.substr(0, n.find('.'));
        });

TEST_F(GifByHand, LocalTableOfTheFirstFrameAsImageMagickReadsIt) {
    GifFrame first;
    first.width = 23;
    first.height = 17;
    for (int i = 0; i < 23 * 17; ++i) first.indices.push_back(uint8_t(i * 7 % 32));
    for (int c = 0; c < 32; ++c) first.localTable.push_back(uint32_t(c * 8) << 8 | 0x40);
    first.interlaced = true;
    GifFrame second = first;
    second.localTable.assign(32, 0xFFFFFF);
    const std::string file = dir + "/local.gif";
    WriteFile(file, Gif(23, 17, {0xFF0000, 0x00FF00}, {first, second}));
    Compare(file, file + "[0]");
}

namespace {

// libjpeg's reading of a file with its default settings, packed as opaque 0xFFRRGGBB.
std::vector<uint32_t> LibjpegPixels(const Bytes& file, int& w, int& h) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    errors.output_message = [](j_common_ptr) {}; // a cut file's warning is expected
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    w = int(info.output_width);
    h = int(info.output_height);
    const int n = info.output_components;
    std::vector<uint8_t> row(size_t(w) * size_t(n));
    std::vector<uint32_t> px;
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = row.data() + size_t(x) * size_t(n);
            px.push_back(n == 1 ? 0xFF000000u | s[0] * 0x010101u
                                : 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2]);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return px;
}

} // namespace

TEST_P(JpegAgreement, OurReadingEqualsLibjpegs) {
    const std::string file = Make(GetParam());
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0;
    const auto theirs = LibjpegPixels(ReadFile(file), w, h);
    auto ours = ImageLib::LoadJpeg(file);
    ASSERT_TRUE(ours) << ImageLib::ErrorText();
    ASSERT_EQ(ours->width, w);
    ASSERT_EQ(ours->height, h);
    EXPECT_EQ(PixelsOf(*ours), theirs);
}

// A file cut short reads as libjpeg reads it from memory, where its source also warns and supplies
// an end marker: the rows the data holds, then what libjpeg makes of the rest.
TEST_P(JpegAgreement, ACutFileReadsAsLibjpegReadsIt) {
    const std::string file = Make(GetParam());
    ASSERT_FALSE(file.empty());
    const Bytes whole = ReadFile(file);
    for (size_t size : {whole.size() - 2, whole.size() / 2}) {
        SCOPED_TRACE(size);
        const Bytes cut(whole.begin(), whole.begin() + long(size));
        WriteFile(file + ".cut.jpg", cut);
        int w = 0, h = 0;
        const auto theirs = LibjpegPixels(cut, w, h);
        auto ours = ImageLib::LoadJpeg(file + ".cut.jpg");
        ASSERT_TRUE(ours) << ImageLib::ErrorText();
        ASSERT_EQ(ours->width, w);
        ASSERT_EQ(ours->height, h);
        EXPECT_EQ(PixelsOf(*ours), theirs);
    }
}

INSTANTIATE_TEST_SUITE_P(
        Forms, JpegAgreement,
        ::testing::Values(MadeFile{"colour_420.jpg",
                                   "$SRC -alpha off -quality 85 -sampling-factor 2x2", "JPEG:"},
                          MadeFile{"colour_444.jpg",
                                   "$SRC -alpha off -quality 95 -sampling-factor 1x1", "JPEG:"},
                          MadeFile{"grey.jpg", "$SRC -alpha off -colorspace Gray -quality 90",
                                   "JPEG:"},
                          MadeFile{"progressive.jpg", "$SRC -alpha off -interlace JPEG", "JPEG:"},
                          MadeFile{"restart.jpg", "$SRC -alpha off -define jpeg:restart-interval=1",
                                   "JPEG:"}),
        [](const auto& info) {
            std::string n = info.param.name;
            return n.substr(0, n.find('.'));
        });
