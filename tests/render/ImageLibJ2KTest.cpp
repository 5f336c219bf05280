// JPEG 2000 files through the codec library: they load while the codec is there (OpenJPEG
// installed), and fail cleanly when it is absent, incomplete or too old.
#include <gtest/gtest.h>

#include "framework/render/ImageLib.h"
#include "framework/render/ImageSizeWanted.h"
#include "platform/host/HeadlessHost.h"
#include "platform/j2kcodec/J2KCodec.h"
#include "platform/win32/Library.h"
#include "tests/render/ImageFileTestUtil.h"
#include "tests/render/J2KCodestream.h"

using namespace Dovra;
using namespace imagetest;

namespace {

int OldVersion() { return 0x110000; }

class J2KFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempFolder();
        host::Headless()->ClearFailures();
    }
    void TearDown() override {
        host::Headless()->ClearFailures();
        win32::RegisterLibraryProc("j2k-codec.dll", "_J2K_getVersion@0",
                                   reinterpret_cast<win32::FARPROC>(&j2kcodec::J2K_getVersion));
        ImageLib::FreeJ2KCodec();
    }

    // A lossless JPEG 2000 file made by ImageMagick and its reading of it; empty when it cannot.
    std::vector<uint32_t> MakeFile(const std::string& name, int& w, int& h) {
        if (!HaveMagick()) return {};
        auto im = MakeImage(29, 19, TestPattern(29, 19));
        if (!ImageLib::SavePng(dir + "/source.png", *im)) return {};
        if (!RunMagick("'" + dir + "/source.png' -alpha off -quality 100 '" + dir + "/" + name +
                       "'"))
            return {};
        return MagickPixels(dir + "/" + name, w, h);
    }

    std::string dir;
};

} // namespace

TEST_F(J2KFiles, LoadWhileTheCodecIsThere) {
    if (!j2kcodec::InstallCodecLibrary()) GTEST_SKIP() << "OpenJPEG is not installed";
    ASSERT_TRUE(ImageLib::LoadJ2KCodec());
    for (const char* name : {"picture.jp2", "picture.j2k"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        const auto theirs = MakeFile(name, w, h);
        if (theirs.empty()) GTEST_SKIP() << "ImageMagick cannot write JPEG 2000 here";
        auto ours = ImageLib::LoadImageFile(dir + "/" + name, true);
        ASSERT_TRUE(ours) << ImageLib::ErrorText();
        ASSERT_EQ(ours->width, w);
        ASSERT_EQ(ours->height, h);
        EXPECT_EQ(PixelsOf(*ours), theirs);
    }
}

TEST_F(J2KFiles, FailCleanlyWithoutTheCodec) {
    int w = 0, h = 0;
    j2kcodec::InstallCodecLibrary();
    const bool haveFile = !MakeFile("picture.jp2", w, h).empty();
    const std::string path = dir + "/picture.jp2";
    if (!haveFile) WriteFile(path, {0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10});

    // No codec library on this machine.
    ImageLib::FreeJ2KCodec();
    host::Headless()->FailOperation("LoadLibraryA:j2k-codec.dll");
    EXPECT_FALSE(ImageLib::LoadJ2KCodec());
    EXPECT_FALSE(ImageLib::LoadImageFile(path, true));
    EXPECT_NE(ImageLib::ErrorText().find("codec"), std::string::npos) << ImageLib::ErrorText();
    host::Headless()->ClearFailures();

    // A codec older than 0x120000 is let go on the first load, and stays unused.
    win32::RegisterLibraryProc("j2k-codec.dll", "_J2K_getVersion@0",
                               reinterpret_cast<win32::FARPROC>(&OldVersion));
    ASSERT_TRUE(ImageLib::LoadJ2KCodec());
    EXPECT_FALSE(ImageLib::LoadJ2K(path));
    EXPECT_FALSE(ImageLib::LoadJ2K(path));
    EXPECT_EQ(win32::GetModuleHandleA("j2k-codec.dll"), nullptr);

    // Without OpenJPEG the codec library does not install.
    EXPECT_FALSE(j2kcodec::InstallCodecLibrary("libopenjp2-not-installed.so.7"));
}

TEST_F(J2KFiles, DamagedFilesAreRefusedByTheCodec) {
    if (!j2kcodec::InstallCodecLibrary()) GTEST_SKIP() << "OpenJPEG is not installed";
    ASSERT_TRUE(ImageLib::LoadJ2KCodec());
    int w = 0, h = 0;
    if (MakeFile("picture.j2k", w, h).empty()) GTEST_SKIP() << "no JPEG 2000 writer";
    const Bytes whole = ReadFile(dir + "/picture.j2k");
    for (size_t keep : {size_t(0), size_t(4), size_t(60), whole.size() / 2}) {
        WriteFile(dir + "/cut.j2k", Bytes(whole.begin(), whole.begin() + long(keep)));
        auto im = ImageLib::LoadJ2K(dir + "/cut.j2k");
        // OpenJPEG may decode what is there of a file cut inside its data; never past it.
        if (im) {
            EXPECT_EQ(im->width, w);
            EXPECT_GT(keep, size_t(60));
        } else {
            EXPECT_FALSE(ImageLib::ErrorText().empty());
        }
    }
    Bytes garbage = whole;
    for (size_t i = 40; i < garbage.size(); i += 3) garbage[i] ^= 0x5A;
    WriteFile(dir + "/garbage.j2k", garbage);
    ImageLib::LoadJ2K(dir + "/garbage.j2k"); // any result but a crash
}

// A file of a few bytes may announce any size: the reader keeps within the pixel bound of every
// image reader, counting what the decoder would hold (32 bits a sample of each component it
// decodes), and refuses before decoding anything. Components past the four it keeps are not
// decoded, so they cost nothing.
TEST_F(J2KFiles, LargeImagesAreRefusedBeforeTheyAreDecoded) {
    if (!j2kcodec::InstallCodecLibrary()) GTEST_SKIP() << "OpenJPEG is not installed";
    ASSERT_TRUE(ImageLib::LoadJ2KCodec());
    const struct {
        const char* name;
        uint32_t width, height;
        uint16_t components;
        int bits;
        bool loads;
    } cases[] = {
            {"small RGBA", 64, 48, 4, 16, true},
            {"small grey", 33, 7, 1, 8, true},
            {"many components, four kept", 300, 300, 800, 8, true},
            // Planes of several megabytes, given back to the system band by band as they are
            // converted: a band given back too early would read as black.
            {"2048 × 1536 grey", 2048, 1536, 1, 8, true},
            {"1500 × 1100 grey and alpha", 1500, 1100, 2, 8, true},
            {"1100 × 900 16-bit RGBA", 1100, 900, 4, 16, true},
            {"8192 × 8192 16-bit RGBA", 8192, 8192, 4, 16, false},
            {"pixels within the bound, samples past it", 4200, 4200, 4, 8, false},
            {"pixels past the bound", 8193, 8192, 1, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = j2ktest::EmptyCodestream(c.width, c.height, c.components, c.bits);
        ASSERT_LT(file.size(), 4000u); // a few bytes for any size
        WriteFile(dir + "/large.j2k", file);
        auto im = ImageLib::LoadImageFile(dir + "/large.j2k", false);
        if (!c.loads) {
            EXPECT_FALSE(im);
            EXPECT_NE(ImageLib::ErrorText().find("size refused"), std::string::npos)
                    << ImageLib::ErrorText();
            continue;
        }
        ASSERT_TRUE(im) << ImageLib::ErrorText();
        EXPECT_EQ(im->width, int(c.width));
        EXPECT_EQ(im->height, int(c.height));
        // Zero samples of unsigned data are mid-grey; the reader makes them opaque.
        EXPECT_EQ(PixelsOf(*im), std::vector<uint32_t>(im->PixelCount(), 0xFF808080u));
    }
}

// Beside a picture of another size (an alpha image), the file is refused from its header, before
// it is decoded.
TEST_F(J2KFiles, AnotherSizeThanTheWantedOneIsRefusedFromTheHeader) {
    if (!j2kcodec::InstallCodecLibrary()) GTEST_SKIP() << "OpenJPEG is not installed";
    ASSERT_TRUE(ImageLib::LoadJ2KCodec());
    WriteFile(dir + "/grey.j2k", j2ktest::EmptyCodestream(33, 7, 1, 8));
    {
        ImageLib::ImageSizeWanted wanted(7, 33);
        EXPECT_FALSE(ImageLib::LoadImageFile(dir + "/grey.j2k", false));
        EXPECT_NE(ImageLib::ErrorText().find("JPEG 2000 size differs from its picture"),
                  std::string::npos)
                << ImageLib::ErrorText();
        EXPECT_TRUE(wanted.Missed());
    }
    ImageLib::ImageSizeWanted wanted(33, 7);
    EXPECT_TRUE(ImageLib::LoadImageFile(dir + "/grey.j2k", false)) << ImageLib::ErrorText();
    EXPECT_FALSE(wanted.Missed());
}
