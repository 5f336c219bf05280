// Image fonts read through the application: the descriptor's glyph sheet is a PNG file beside it,
// taken from the shared images and given back when the font goes; errors go to the error box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/DovraAppBase.h"
#include "framework/core/SharedImage.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "framework/render/ImageLib.h"
#include "platform/host/HeadlessHost.h"
#include "tests/support/TestEnv.h"

using namespace Dovra;

namespace {

class ImageFontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        dir = tovina::test::ScratchDir() + "/fontfiles-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir + "/fonts/sheets");
        // Two glyphs, 4 × 6 each: an opaque bar and a half-transparent block.
        ImageLib::Image sheet;
        ASSERT_TRUE(sheet.Allocate(8, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                sheet.pixels[size_t(y * 8 + x)] = x < 4 ? (x == 1 ? 0xFFFFFFFFu : 0u) : 0x80FFFFFFu;
        ASSERT_TRUE(ImageLib::SavePng(dir + "/fonts/sheets/glyphs.png", sheet));
    }
    void TearDown() override {
        app.DeleteAllSharedImages();
        host::Headless()->Reset();
    }
    std::string Descriptor(const std::u16string& text) {
        const std::string path = dir + "/fonts/font.txt";
        std::ofstream out(path, std::ios::binary);
        for (char16_t c : text) {
            const char b[2] = {char(c & 0xFF), char(c >> 8)};
            out.write(b, 2);
        }
        return path;
    }

    DovraAppBase app;
    std::string dir;
};

} // namespace

TEST_F(ImageFontFiles, TheSheetIsASharedImageBesideTheDescriptor) {
    const std::string path = Descriptor(
            u"SetDefaultPointSize 10; CreateLayer MAIN; LayerSetImage MAIN 'sheets/glyphs.png';"
            u"LayerSetImageMap MAIN ('I' 'O') ((0 0 4 6) (4 0 4 6));"
            u"LayerSetCharWidths MAIN ('I' 'O') (3 5); LayerSetAscent MAIN 6");
    auto font = std::make_unique<ImageFont>(&app, path);
    ASSERT_TRUE(font->data->loaded);
    EXPECT_TRUE(host::Headless()->MessageBoxes().empty());

    bool created = true;
    SharedImageHandle same = app.AcquireSharedImage(dir + "/fonts/sheets/glyphs.png", "", &created);
    EXPECT_FALSE(created); // the font's layer loaded it
    const FontLayerDef& layer = font->data->layers.front();
    EXPECT_EQ(layer.image.get(), same.GetMemoryImage());
    EXPECT_NE(layer.image->palette, nullptr); // three colours: made a palette when first loaded
    EXPECT_EQ(same.Entry()->ReferenceCount(), 2);
    EXPECT_EQ(font->MeasureString(u"IOI"), 11);

    MemoryImage target;
    std::vector<uint32_t> px(20 * 10, 0xFF000000u);
    target.SetPixels(px.data(), 20, 10, true);
    Graphics g(&target);
    font->RenderText(&g, 0, 8, u"IO", RgbaColor::White, IntRect());
    EXPECT_EQ(target.GetPixels()[2 * 20 + 1], 0xFFFFFFFFu); // the bar of I
    EXPECT_EQ(target.GetPixels()[2 * 20 + 0], 0xFF000000u);
    EXPECT_NE(target.GetPixels()[2 * 20 + 4] & 0xFF, 0u); // O, half over black

    font.reset();
    EXPECT_EQ(same.Entry()->ReferenceCount(), 1); // the font gave its reference back
}

TEST_F(ImageFontFiles, AMissingSheetShowsTheErrorBox) {
    const std::string path = Descriptor(u"CreateLayer MAIN;\nLayerSetImage MAIN 'none.png'");
    ImageFont font(&app, path);
    EXPECT_FALSE(font.data->loaded);
    const auto boxes = host::Headless()->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Font Descriptor Error in " +
                                     std::u16string(path.begin(), path.end()) +
                                     u"\r\nFailed to Load Image on Line 2:\r\n\r\n"
                                     u"LayerSetImage MAIN 'none.png'");
    EXPECT_EQ(font.MeasureString(u"I"), 0);
}
