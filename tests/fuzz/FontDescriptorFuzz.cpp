// Reads arbitrary bytes as a font descriptor, then measures and draws with the font it describes.
// Every glyph sheet the descriptor names is a small image in memory. An input whose first byte is
// odd is taken as it is (16-bit little-endian text); otherwise each later byte below 0x80 is a
// character and each byte from 0x80 on stands for a word of the language (a command name, a
// layer, a list), so that mutations mostly make descriptors that reach the commands.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/render/FontHost.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "framework/render/MemoryImage.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

// Turns each input into a descriptor file, loads an ImageFont from it, then measures and draws a
// fixed text, before and after a change of size and tag. SheetHost is what the font is given as
// its host: it supplies the sheets and drops error messages, so a malformed descriptor is an
// ordinary outcome. No result is compared; a fault shows only as a crash or a sanitizer report.
// The font holds pointers into its surroundings, so host and file are set up before it and the
// file is removed after it is gone.
class SheetHost : public Dovra::FontHost {
public:
    // One image answers for all sheet names, so layers naming different files draw from the same
    // pixels.
    Dovra::FontSheet sheet;
    SheetHost() {
        sheet = std::make_shared<Dovra::MemoryImage>();
        std::vector<uint32_t> px(16 * 8);
        // Gives neighbouring pixels different values: index 1 is 0x01030507, index 2 is
        // 0x02060A0E. The last, index 127, is 0x807F7E79, so the cast cuts nothing off.
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 0x01030507u);
        sheet->SetPixels(px.data(), 16, 8, true);
    }
    win32::HWND FontWindow() override { return nullptr; }
    void ShowFontError(const std::u16string&) override {}
    Dovra::FontSheet AcquireFontSheet(const std::string& path, bool& loadedNow) override {
        loadedNow = false;
        // A path containing "missing" gets a null sheet, which lets the word 'missing.png' reach
        // the font's handling of an image that cannot be had.
        return path.find("missing") == std::string::npos ? sheet : nullptr;
    }
};

// Must hold exactly 64 words: DescriptorBytes masks the index with 63, and a shorter list would
// leave null pointers to build strings from. Reordering the words changes what saved inputs mean.
const char* const kWords[64] = {"Define ",
                                "CreateHorzSpanRectList ",
                                "SetDefaultPointSize ",
                                "CreateLayer ",
                                "CreateLayerFrom ",
                                "LayerRequireTags ",
                                "LayerExcludeTags ",
                                "LayerPointRange ",
                                "LayerSetPointSize ",
                                "LayerSetHeight ",
                                "LayerSetImage ",
                                "LayerSetDrawMode ",
                                "LayerSetColorMult ",
                                "LayerSetColorAdd ",
                                "LayerSetAscent ",
                                "LayerSetAscentPadding ",
                                "LayerSetLineSpacingOffset ",
                                "LayerSetOffset ",
                                "LayerSetCharWidths ",
                                "LayerSetSpacing ",
                                "LayerSetImageMap ",
                                "LayerSetCharOffsets ",
                                "LayerSetKerningPairs ",
                                "LayerSetBaseOrder ",
                                "LayerSetCharOrders ",
                                "LayerSetCharOffsetsShift ",
                                "MAIN ",
                                "SHADOW ",
                                "CHARS ",
                                "RECTS ",
                                "(",
                                ") ",
                                "; ",
                                "\n",
                                "# ",
                                "'A' ",
                                "'V' ",
                                "'B' ",
                                "'AV' ",
                                "('A' 'V' 'B') ",
                                "((0 0 4 4) (4 0 4 8) (8 0 8 8)) ",
                                "(0 0 4 8) ",
                                "(1 1) ",
                                "(4 5 6) ",
                                "0 ",
                                "1 ",
                                "-1 ",
                                "2 ",
                                "12 ",
                                "0x10 ",
                                "200 ",
                                "-128 ",
                                "99999999999 ",
                                "(1 0.5 0 1) ",
                                "0x80FF0000 ",
                                "'sheet.png' ",
                                "'missing.png' ",
                                "'bold' ",
                                "('bold') ",
                                "\"it's\" ",
                                "'\\'' ",
                                "\\",
                                ", ",
                                "  "};

// The descriptor's bytes on disk for the input.
std::string DescriptorBytes(const uint8_t* data, size_t size) {
    // The size test comes first, so data[0] is not read from an empty input. The odd byte stays
    // part of the text, so one starting with the byte-order mark FF FE passes through whole.
    if (size == 0 || (data[0] & 1)) return std::string(reinterpret_cast<const char*>(data), size);
    std::string out;
    for (size_t i = 1; i < size; ++i) {
        // Byte 0x9E gives 158 & 63 = 30, the word "("; 0xDE gives the same. A plain byte is built
        // with a length of one, so a zero byte still yields a character.
        const std::string word =
                data[i] < 0x80 ? std::string(1, char(data[i])) : std::string(kWords[data[i] & 63]);
        for (char c : word) {
            out += c;
            // The zero high byte makes each character a 16-bit little-endian unit: "A" becomes 41
            // 00.
            out += '\0';
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzfolder::File("font_descriptor_fuzz", "font.txt");
    // The path is the same for every input, so "wb" matters: it empties the file if an earlier run
    // left one.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const std::string bytes = DescriptorBytes(data, size);
    // The length comes from the string's size, since the text is full of zero bytes.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes the buffered bytes, which must be on disk before the font opens the path.
    std::fclose(file);

    SheetHost host;
    {
        Dovra::ImageFont font(&host, path);
        // Begins with "AVB", the characters the word list maps and kerns. U+0416 needs a non-zero
        // high byte, which the word form never writes.
        const std::u16string text = u"AVB Wave\u0416!";
        font.MeasureString(text);
        Dovra::MemoryImage target;
        std::vector<uint32_t> px(64 * 32, 0xFF202020u);
        target.SetPixels(px.data(), 64, 32, true);
        Dovra::Graphics g(&target);
        font.RenderText(&g, 2, 20, text, Dovra::RgbaColor::White, Dovra::IntRect());
        // Moves away from the descriptor's own default size, so that point ranges can select
        // differently in the second draw.
        font.SetPointSize(font.GetDefaultPointSize() + 3);
        // Matches the word 'bold', which descriptors can require or exclude.
        font.InsertTag("bold");
        font.RenderText(&g, 2, 20, text, Dovra::RgbaColor::White, Dovra::IntRect());
    }
    std::remove(path.c_str());
    return 0;
}
