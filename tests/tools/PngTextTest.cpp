// The words a painted picture carries as PNG text chunks: written after the header, read back,
// the picture still decoding; damaged files give what their whole chunks hold and never read
// past the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cafegen/Canvas.h"
#include "tools/cafegen/PngText.h"

namespace {

std::vector<uint8_t> SmallPng() {
    Canvas canvas(4, 3);
    canvas.SetColour(Hex(0xC2455A));
    cairo_paint(canvas.cr());
    return canvas.Png();
}

TEST(PngText, WordsWrittenAreReadBackAndThePixelsStay) {
    std::vector<uint8_t> png = SmallPng();
    const std::vector<uint8_t> plain = png;
    AddPngText(png, PNG_CAFE_KEY, "2");
    AddPngText(png, PNG_TITLE_KEY, "A new cafe Tovina Garden waits for you.");
    const auto words = ReadPngTexts(png);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words.at("Cafe"), "2");
    EXPECT_EQ(words.at("Title"), "A new cafe Tovina Garden waits for you.");
    EXPECT_TRUE(ReadPngTexts(plain).empty());
    // The chunks stand between the header and the pixels: the file ends as before.
    ASSERT_GT(png.size(), plain.size());
    EXPECT_TRUE(std::equal(plain.begin() + 33, plain.end(), png.end() - (plain.size() - 33)));
}

TEST(PngText, DamagedFilesGiveTheirWholeChunksOnly) {
    std::vector<uint8_t> png = SmallPng();
    AddPngText(png, PNG_CAFE_KEY, "3");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t words;
    };
    std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
    std::vector<uint8_t> huge = png;
    huge[33] = 0x7F; // the text chunk's length far past the end
    std::vector<uint8_t> noZero = png;
    AddPngText(noZero, "", ""); // a keyword of nothing is still a chunk with its zero byte
    std::vector<uint8_t> notPng = png;
    notPng[1] = 'X';
    const Case cases[] = {
            {"cut inside the text chunk", cut, 0},
            {"a length past the end", huge, 0},
            {"an empty keyword", noZero, 2},
            {"no PNG signature", notPng, 0},
            {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadPngTexts(c.bytes).size(), c.words);
        std::vector<uint8_t> added = c.bytes;
        AddPngText(added, "Cafe", "1");
        if (c.bytes.size() < 33 || c.bytes[1] != 'P') {
            EXPECT_EQ(added, c.bytes) << "nothing is added to a file that is no PNG";
        }
    }
}

} // namespace
