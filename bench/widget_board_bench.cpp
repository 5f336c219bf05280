// A board of 200 engine widgets (labels with a live variable, buttons, bars, nested panels, an
// animation), most of them under running effects: building it from a UI document, and one frame
// of it (the update walk, then drawing everything into an 800 × 600 picture). Prints frames per
// second.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "bench/RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/QCEngine.h"
#include "engine/base/TextVarStore.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/effects/EffectFunctions.h"
#include "engine/effects/QCEffect.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/QCFont.h"
#include "engine/widgets/QCDialog.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/MemoryImage.h"
#include "platform/win32/Threads.h"

namespace {

namespace fs = std::filesystem;

// Glyphs as blocks, 8 pixels wide.
class BlockFont : public Dovra::Font {
public:
    BlockFont() {
        ascent = 12;
        height = 16;
    }
    // Must agree with MeasureChar and with the 8-pixel step in RenderText, or the layout would not
    // match what is drawn.
    int MeasureString(const std::u16string& text) override { return int(text.size()) * 8; }
    int MeasureChar(char16_t) override { return 8; }
    void RenderText(Dovra::Graphics* g, int x, int y, const std::u16string& text,
                    const Dovra::RgbaColor&, const Dovra::IntRect&) override {
        // y is the baseline, so each block reaches from y - ascent down to it. A width of 7 in a
        // step of 8 leaves a gap between glyphs, and spaces draw nothing. The colour and rectangle
        // arguments are not used.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != u' ') g->FillRectangle(x + int(i) * 8, y - ascent, 7, ascent);
    }
    Dovra::Font* Clone() override { return new BlockFont(*this); }
};

// The effect functions the board's effects call: a fade and a slide.
int Fade(void* argument) {
    // The cast relies on the registration with EffectArg::Frame in Prepare, which selects what the
    // untyped argument points to.
    auto* frame = static_cast<EffectFrame*>(argument);
    // A value of 0 gives alpha 0.5 and a value of 1 gives 1.0. An effect without an owner is left
    // alone.
    if (QCIEffect* owner = frame->effect->Owner()) owner->SetAlpha(0.5f + 0.5f * frame->value);
    return 1;
}
int Slide(void* argument) {
    auto* frame = static_cast<EffectFrame*>(argument);
    // The cast drops the fraction, so a value of 0.55 moves the owner by 5 pixels.
    if (QCIEffect* owner = frame->effect->Owner()) owner->SetOffsetX(int(10 * frame->value));
    return 1;
}

class BenchEngine : public QCEngine {
public:
    BenchEngine() { windowedMode = true; }
};

fs::path gFolder;
std::string gUi;
std::unique_ptr<BenchEngine> gEngine;
std::unique_ptr<XmlDocument> gDocument;

// Writes the effect and UI documents, then sets up the engine with the functions, font and images
// they name, and finally parses the UI document. All of this happens before any timing starts.
void Prepare() {
    win32::CoInitialize(nullptr);
    gFolder = bench::MakeTemporaryFolder("widget-board-bench");
    // Both effects start their timer on the oncreate message, so they run without further calls.
    // The function attributes, Fade and Slide, have to match the names registered below.
    bench::WriteUtf16Document(
            gFolder / "effect.xml",
            "<effects>"
            "<effect name=\"pulse\"><timers><timer name=\"t\" type=\"ping_pong\" ftime=\"0.7\" "
            "direction=\"forward\"><control id=\"1\" type=\"range\" starttime=\"0\" "
            "endtime=\"0.7\" "
            "function=\"Fade\" active=\"true\"/></timer></timers>"
            "<messages><message name=\"oncreate\" command=\"start\" timer_id=\"t\"/></messages>"
            "</effect>"
            "<effect name=\"sway\"><timers><timer name=\"t\" type=\"cycle\" ftime=\"1.3\" "
            "direction=\"forward\"><control id=\"1\" type=\"range\" starttime=\"0\" "
            "endtime=\"1.3\" "
            "function=\"Slide\" active=\"true\"/></timer></timers>"
            "<messages><message name=\"oncreate\" command=\"start\" timer_id=\"t\"/></messages>"
            "</effect></effects>");
    std::string ui = "<root><element type=\"qcdialog\" name=\"board\" width=\"800\" "
                     "height=\"600\" visible=\"true\"><texture id=\"normal\" texture=\"bg\"/>";
    // Counts the panels and their contents, but not the board itself: 10 * (1 + 19) = 200.
    int count = 0;
    for (int panel = 0; panel < 10; ++panel) {
        // Five columns of 160 and two rows of 300 fill the 800 × 600 board exactly; panel 7 lands
        // at (320, 300).
        const int px = (panel % 5) * 160;
        const int py = (panel / 5) * 300;
        ui += "<element type=\"qcdialog\" name=\"panel" + std::to_string(panel) + "\" x=\"" +
              std::to_string(px) + "\" y=\"" + std::to_string(py) +
              "\" width=\"160\" height=\"300\" visible=\"true\" effect=\"sway\">"
              "<texture id=\"normal\" texture=\"panel\"/>";
        ++count;
        for (int w = 0; w < 19; ++w, ++count) {
            // Widget names repeat from panel to panel, since t0 exists in all ten; only the panel
            // names are unique on the board.
            const std::string n = std::to_string(w);
            // Rows are 15 pixels apart, so the last one starts at 4 + 18 * 15 = 274 and still fits
            // the panel's height of 300.
            const std::string y = std::to_string(4 + w * 15);
            // The effect repeats every three widgets and the type every four, so labels and
            // buttons each occur with pulse, with sway and with none. Bars and animations do not
            // use the string.
            const char* effect = w % 3 == 0 ? "pulse" : w % 3 == 1 ? "sway" : "";
            switch (w % 4) {
            case 0:
                ui += "<element type=\"qctext\" name=\"t" + n + "\" x=\"4\" y=\"" + y +
                      "\" width=\"150\" height=\"14\" visible=\"true\" effect=\"" + effect +
                      "\"><textattr id=\"normal\" color=\"FFFFFFFF\" font=\"block\"/>"
                      "<textattr id=\"shadow\" color=\"80000000\" font=\"block\"/></element>";
                break;
            case 1:
                ui += "<element type=\"qcbutton\" name=\"b" + n + "\" x=\"4\" y=\"" + y +
                      "\" width=\"150\" height=\"14\" visible=\"true\" effect=\"" + effect +
                      "\"><texture id=\"normal\" texture=\"btn\"/><texture id=\"over\" "
                      "texture=\"btn\" mode=\"additive\"/><textattr id=\"normal\" "
                      "color=\"FFFFFF00\" font=\"block\"/></element>";
                break;
            case 2:
                ui += "<element type=\"qcbar\" name=\"r" + n + "\" x=\"4\" y=\"" + y +
                      "\" width=\"150\" height=\"10\" seg_width=\"10\" visible=\"true\">"
                      "<texture id=\"fill\" texture=\"btn\"/><texture id=\"empty\" "
                      "texture=\"panel\"/></element>";
                break;
            default:
                ui += "<element type=\"qcanim\" name=\"a" + n + "\" x=\"4\" y=\"" + y +
                      "\" width=\"14\" height=\"14\" fps=\"12\" visible=\"true\">"
                      "<texture texture=\"btn\"/><texture texture=\"panel\"/></element>";
                break;
            }
        }
        ui += "</element>";
    }
    ui += "</element></root>";
    bench::WriteUtf16Document(gFolder / "ui.xml", ui);
    gUi = (gFolder / "ui.xml").string();
    std::printf("board of %d widgets\n", count);

    RegisterEffectFunction("Fade", Fade, EffectArg::Frame);
    RegisterEffectFunction("Slide", Slide, EffectArg::Frame);
    gEngine = std::make_unique<BenchEngine>();
    LoadEffectDefinitions((gFolder / "effect.xml").c_str());
    // The name must be the one the textattr elements give as their font.
    gEngine->fonts->Add("block", std::make_unique<BlockFont>());
    // Replaces reading image files with a plain translucent picture: 800 pixels square for the
    // background, 64 for the rest. Image decoding therefore plays no part in the results.
    gEngine->imageRegistry->loader = [](const std::string& path) {
        auto image = std::make_unique<Dovra::MemoryImage>();
        const int size = path.find("bg") != std::string::npos ? 800 : 64;
        std::vector<uint32_t> pixels(size_t(size * size), 0xC0406080u);
        image->SetPixels(pixels.data(), size, size, true);
        return std::unique_ptr<Dovra::Image>(std::move(image));
    };
    for (const char* id : {"bg", "panel", "btn"}) {
        fs::path file = gFolder / (std::string(id) + ".img");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is registered. Its content does not matter, because the loader above looks only at
        // the path.
        std::ofstream(file) << "x";
        gEngine->imageRegistry->Register(id, file.string());
    }
    // Parsed once here, so building a board measures the creation of widgets and not the reading
    // of XML.
    gDocument = XmlOpenFile(gUi.c_str());
}

XmlNode Root() { return gDocument->selectSingleNode(u"root"); }

void BM_BuildBoard(benchmark::State& state) {
    XmlNode root = Root();
    for (auto _ : state) {
        // The board is a local without a parent, so each iteration pays for constructing, loading
        // and destroying the whole tree.
        QCDialog board(nullptr, gEngine.get());
        board.LoadNamed(root, "board");
        benchmark::DoNotOptimize(board.NamedChildren().size());
    }
}
BENCHMARK(BM_BuildBoard)->Unit(benchmark::kMicrosecond);

void BM_Frame(benchmark::State& state) {
    auto* board = new QCDialog(nullptr, gEngine.get());
    // The board has to be among the manager's children for Tick to reach it. Loading happens once,
    // before the loop, so only updating and drawing are timed.
    gEngine->widgetManager->AddChild(board);
    board->LoadNamed(Root(), "board");
    Dovra::MemoryImage screen;
    screen.CreateEmpty(800, 600);
    int money = 0;
    for (auto _ : state) {
        gEngine->textVariables->SetInt("money", money++ / 10);
        gEngine->widgetManager->Tick();
        // The graphics object and the layer flags are made afresh for each frame, and their set-up
        // counts towards the frame time. The flags must be initialised by the manager before
        // DrawTree receives them.
        Dovra::Graphics g(&screen);
        Dovra::ModalLayerFlags flags;
        gEngine->widgetManager->InitLayerFlags(flags);
        board->DrawTree(&flags, &g);
        benchmark::ClobberMemory();
    }
    // Removed from the manager before it is deleted, so that the manager is not left with a
    // dangling pointer.
    gEngine->widgetManager->RemoveChild(board);
    delete board;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    Prepare();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.seconds.count("BM_Frame")) {
        // The recorded time is seconds per iteration, and one iteration is one frame, so 0.002
        // prints 500.
        std::printf("frames per second (200 widgets, effects running): %.0f\n",
                    1.0 / reporter.seconds["BM_Frame"]);
    }
    if (reporter.seconds.count("BM_BuildBoard")) {
        std::printf("boards built per second: %.0f\n", 1.0 / reporter.seconds["BM_BuildBoard"]);
    }
    benchmark::Shutdown();
    // The globals are released here and not left to static destruction, so that the engine is gone
    // before the effect definitions are freed. The folder is removed last.
    gDocument.reset();
    gEngine.reset();
    FreeEffectDefinitions();
    fs::remove_all(gFolder);
    return 0;
}
