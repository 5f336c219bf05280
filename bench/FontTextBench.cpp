// Text drawn into an 800 x 600 image: an image font (shadow and fill layers from a glyph sheet)
// beside a system font (a pinned Liberation Sans at 12 points, glyphs cached after the first
// draw), the same line of 40 characters at many places. Prints glyphs per second for each and the
// system font's time per glyph as a multiple of the image font's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "framework/render/FontHost.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/SysFont.h"
#include "platform/gdi/FaceFinder.h"

using namespace Dovra;

namespace {

// Draws one fixed line of text over and over into a shared frame, once through an ImageFont and
// once through a SysFont. The image font needs no files from outside: SheetHost paints its glyph
// sheet in memory, and WriteDescriptor writes a matching layer description to a temporary file.
// Both fonts live in a Fixture built on first use, and DrawLines is the timed loop they share.
// main turns the seconds per line into glyph rates, for which both benchmarks must have run.
constexpr int kW = 800;
constexpr int kH = 600;
const std::u16string kLine = u"Tovina Cafe: 12 lattes, 3 cakes & a tea!";

// Printable ASCII in cells of 10 x 16, sixteen to a row, with soft-edged shapes.
class SheetHost : public FontHost {
public:
    FontSheet sheet = std::make_shared<MemoryImage>();
    SheetHost() {
        // 160 x 96 holds 16 columns of 10 and 6 rows of 16, so 96 cells for the 95 characters from
        // 32 to 126.
        const int w = 160, h = 96;
        std::vector<uint32_t> px(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int cx = x % 10, cy = y % 16;
                // Distance to the nearest border of the cell: 0 is transparent, 1 half covered,
                // and further in a pattern leaves holes. For x = 23, y = 20 the cell position is
                // (3, 4) and the distance 3; (161 + 60) % 5 is 1, so alpha is 255.
                const int edge = std::min(std::min(cx, 9 - cx), std::min(cy, 15 - cy));
                const uint32_t a = edge == 0   ? 0
                                   : edge == 1 ? 128
                                               : ((x * 7 + y * 3) % 5 ? 255 : 0);
                // The colour is white throughout and the shape lies in alpha alone, which leaves
                // the colouring to the layers' colour multipliers.
                px[size_t(y) * w + x] = a << 24 | 0xFFFFFF;
            }
        sheet->SetPixels(px.data(), w, h, true);
    }
    win32::HWND FontWindow() override { return nullptr; }
    void ShowFontError(const std::u16string& text) override {
        std::fprintf(stderr, "%s\n", std::string(text.begin(), text.end()).c_str());
    }
    // Whatever name is asked for, the one sheet is shared out, so the 'sheet.png' of the
    // descriptor need not exist on disk.
    FontSheet AcquireFontSheet(const std::string&, bool& loadedNow) override {
        loadedNow = false;
        return sheet;
    }
};

// Builds the character, rectangle and width lists in one loop, so that entry i of each belongs to
// character 32 + i. The cell arithmetic must agree with the layout SheetHost paints.
std::string WriteDescriptor() {
    std::u16string chars, rects, widths;
    for (int c = 32; c < 127; ++c) {
        const int i = c - 32;
        // The quote character in double quotes; a backslash doubled inside quotes.
        if (c == '\'')
            chars += u"\"'\" ";
        else if (c == '\\')
            chars += u"'\\\\' ";
        else
            chars += u"'" + std::u16string(1, char16_t(c)) + u"' ";
        // For 'A' (65) i is 33: column 1 and row 2, which gives "(10 32 10 16)".
        const std::string r =
                "(" + std::to_string(i % 16 * 10) + " " + std::to_string(i / 16 * 16) + " 10 16) ";
        rects += std::u16string(r.begin(), r.end());
        widths += u"9 ";
    }
    const std::u16string text =
            u"SetDefaultPointSize 12; Define CHARS (" + chars + u"); Define RECTS (" + rects +
            u"); CreateLayer SHADOW; LayerSetImage SHADOW 'sheet.png';"
            u"LayerSetImageMap SHADOW CHARS RECTS; LayerSetCharWidths SHADOW CHARS (" +
            widths +
            u"); LayerSetAscent SHADOW 13; LayerSetOffset SHADOW (1 1);"
            u"LayerSetBaseOrder SHADOW -1; LayerSetColorMult SHADOW (0 0 0 0.6);"
            u"CreateLayerFrom FILL SHADOW; LayerSetOffset FILL (0 0); LayerSetBaseOrder FILL 0;"
            u"LayerSetColorMult FILL (1 1 1 1);";
    const char* tmp = std::getenv("TMPDIR");
    // The process id in the name keeps runs going on at the same time from overwriting each
    // other's file.
    const std::string path =
            std::string(tmp ? tmp : "/tmp") + "/font_bench_" + std::to_string(getpid()) + ".txt";
    std::ofstream out(path, std::ios::binary);
    for (char16_t c : text) {
        // Each UTF-16 unit goes out low byte first and without a byte order mark: 'S' becomes 53
        // 00 in hex.
        const char b[2] = {char(c & 0xFF), char(c >> 8)};
        out.write(b, 2);
    }
    // The stream is closed by its destructor on return, so the caller finds the file complete.
    return path;
}

struct Fixture {
    // Declared before the fonts and therefore destroyed after them: imageFont is given a pointer
    // to this host.
    SheetHost host;
    MemoryImage frame;
    std::unique_ptr<ImageFont> imageFont;
    std::unique_ptr<SysFont> sysFont;
    Fixture() {
        std::vector<uint32_t> px(size_t(kW) * kH, 0xFF406080u);
        frame.SetPixels(px.data(), kW, kH, true);
        const std::string path = WriteDescriptor();
        imageFont = std::make_unique<ImageFont>(&host, path);
        // The descriptor is gone once the font is constructed, so the font has to have read it by
        // then.
        std::remove(path.c_str());
        // Pinned before the SysFont is made, so the name is already tied to this file when the
        // font is created.
        gdi::PinFace("Arial", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
        sysFont = std::make_unique<SysFont>("Arial", 12, false, false, false);
        sysFont->shadow = true; // a shadow, like the image font's
    }
};

// Built on the first call. The benchmarks fetch their font from here before DrawLines starts its
// loop, which keeps the set-up out of the timing.
Fixture& F() {
    static Fixture f;
    return f;
}

void DrawLines(benchmark::State& state, Font* font) {
    Graphics g(&F().frame);
    int line = 0;
    for (auto _ : state) {
        const int x = (line * 37) % 400, y = 20 + (line * 23) % 560;
        font->RenderText(&g, x, y, kLine, RgbaColor(250, 230, 200, 255), IntRect(0, 0, kW, kH));
        ++line;
        benchmark::ClobberMemory();
    }
    // kIsRate divides the total, 40 glyphs per iteration, by the measured time.
    state.counters["glyphs/s"] = benchmark::Counter(
            double(kLine.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ImageFontLine(benchmark::State& s) { DrawLines(s, F().imageFont.get()); }
void BM_SysFontLine(benchmark::State& s) { DrawLines(s, F().sysFont.get()); }

BENCHMARK(BM_ImageFontLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SysFontLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto image = reporter.seconds.find("BM_ImageFontLine");
    const auto sys = reporter.seconds.find("BM_SysFontLine");
    // If a filter left either benchmark out there is nothing to compare, and the table is not
    // printed.
    if (image == reporter.seconds.end() || sys == reporter.seconds.end()) return 0;
    const double glyphs = double(kLine.size());
    std::printf("\n%-18s %14s\n", "800x600 image", "kglyphs/s");
    // One iteration is one whole line, so at 20 microseconds a line this prints 40 / 0.00002 /
    // 1000 = 2000 kglyphs/s.
    std::printf("%-18s %14.1f\n", "image font", glyphs / image->second / 1e3);
    std::printf("%-18s %14.1f\n", "system font", glyphs / sys->second / 1e3);
    std::printf("system font time per glyph: %.2fx the image font's (aim: within 2x)\n",
                sys->second / image->second);
    return 0;
}
