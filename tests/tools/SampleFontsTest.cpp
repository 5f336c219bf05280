// The sample café's image fonts as the game loads them: each descriptor of the archives reads
// without an error box, its glyph sheet comes from the archive, the characters the descriptor
// language treats specially (quotes, backslash, separators, list marks) measure like any other,
// and text draws visible pixels.
#include <gtest/gtest.h>

#include "framework/base/PakInterface.h"
#include "framework/core/DovraAppBase.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "framework/render/MemoryImage.h"
#include "platform/host/HeadlessHost.h"
#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/ArtSets.h"

using namespace Dovra;

namespace {

// The pixels `text` lights (bright blue channel) drawn in white on a black picture of that size,
// its baseline at two thirds of the height.
int LitPixels(ImageFont& font, const std::u16string& text, int width, int height) {
    MemoryImage target;
    std::vector<uint32_t> px(static_cast<size_t>(width * height), 0xFF000000u);
    target.SetPixels(px.data(), width, height, true);
    Graphics g(&target);
    font.RenderText(&g, 4, height * 2 / 3 + 1, text, RgbaColor::White, IntRect());
    int lit = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        lit += (target.GetPixels()[i] & 0xFF) > 0x80;
    }
    return lit;
}

class SampleFonts : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        for (const std::string& archive : SampleFiles::ArchiveNames()) {
            ASSERT_TRUE(reader.MountArchive(toolstest::ArchiveFolder() + "/" + archive + ".pak"));
        }
    }
    void TearDown() override {
        app.DeleteAllSharedImages();
        host::Headless()->Reset();
    }

    PakInterface reader;
    DovraAppBase app;
};

TEST_F(SampleFonts, EveryDescriptorLoadsAndMeasuresItsSpecialCharacters) {
    for (const char* name : {"title", "name", "text", "small", "button", "popup"}) {
        std::string path = std::string("fonts\\") + name + ".txt";
        ImageFont font(&app, path);
        ASSERT_TRUE(font.data->loaded) << path;
        EXPECT_TRUE(host::Headless()->MessageBoxes().empty()) << path;
        for (const char16_t* text :
             {u" ", u"'", u"\"", u"\\", u",", u"(", u")", u";", u"#", u"\u00e9", u"\u20ac"}) {
            EXPECT_GT(font.MeasureString(text), 0) << path << " measures nothing for a character";
        }
        // Widths add up: no glyph is lost or merged with its neighbour.
        EXPECT_EQ(font.MeasureString(u"Caf\u00e9 'Tovina'"),
                  font.MeasureString(u"Caf\u00e9") + font.MeasureString(u" 'Tovina'"))
                << path;
    }
}

// Every letter a player's name may hold (Latin-1 and Latin Extended-A, U+00A1..U+017F) is read
// from each descriptor by the game's own reader, measures, and draws pixels.
TEST_F(SampleFonts, EveryFontHoldsTheLettersOfAName) {
    for (const char* name : {"title", "name", "text", "small", "button", "popup"}) {
        SCOPED_TRACE(name);
        ImageFont font(&app, std::string("fonts\\") + name + ".txt");
        ASSERT_TRUE(font.data->loaded);
        std::u16string all;
        int sum = 0;
        for (char16_t c = 0xA1; c <= 0x17F; ++c) {
            const std::u16string one(1, c);
            const int width = font.MeasureString(one);
            EXPECT_GT(width, 0) << "U+" << std::hex << int(c);
            all += one;
            sum += width;
        }
        EXPECT_EQ(font.MeasureString(all), sum);
        EXPECT_GT(LitPixels(font, u"\u00c5\u00eb\u0141", 200, 60), 20);
    }
}

// A family that lacks letters of a name (the installed DejaVu Math TeX Gyre has no U+0108 Ĉ or
// U+0149 ŉ) takes them from the fallback face; without one they are left out rather than drawn
// as a replacement box, so the entry refuses them and the validator names the font.
TEST(SampleFontFallback, ALetterTheFamilyLacksComesFromTheFallbackFace) {
    struct Case {
        const char* fallback;
        bool lettersKept;
    };
    // A fallback list naming the family itself gives no other face.
    const Case cases[] = {{"DejaVu Serif", true}, {"DejaVu Math TeX Gyre", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallback);
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("font");
        node.append_attribute("name") = "t";
        node.append_attribute("family") = "DejaVu Math TeX Gyre";
        node.append_attribute("size") = "16";
        node.append_attribute("fallback") = c.fallback;
        SampleFiles out;
        std::string error;
        ASSERT_TRUE(BuildFont(node, out, error)) << error;
        const Bytes* bytes = out.Find("fonts\\t.txt");
        ASSERT_NE(bytes, nullptr);
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
            text.push_back(static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
        }
        const std::u16string chars = text.substr(0, text.find(u"CreateLayer"));
        EXPECT_NE(chars.find(u"'\u00c0'"), std::u16string::npos) << "the family's own letter";
        for (const char16_t* lacking : {u"'\u0108'", u"'\u0149'"}) {
            EXPECT_EQ(chars.find(lacking) != std::u16string::npos, c.lettersKept);
        }
    }
}

TEST_F(SampleFonts, TextDrawsVisiblePixels) {
    ImageFont font(&app, "fonts\\button.txt");
    ASSERT_TRUE(font.data->loaded);
    const int lit = LitPixels(font, u"Play", 120, 40);
    EXPECT_GT(lit, 40);
}

} // namespace
