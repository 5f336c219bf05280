/*
 * Sets up a small engine for widget tests and lets them check what was drawn. SetUp fills the
 * engine with effect definitions, a font, three texts and an image loader that makes pictures from
 * file names alone. AddImage writes names in the form that loader parses, so the two must change
 * together. A test then builds its widgets from LoadUi, paints them with DrawTree and compares
 * single pixels.
 */
#include "tests/engine/widgets/WidgetTestKit.h"

#include <map>

#include "engine/base/LocTable.h"
#include "engine/effects/EffectDefinitions.h"
#include "engine/media/CursorManager.h"
#include "engine/media/ImageRegistry.h"
#include "engine/media/QCFont.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace enginetest {

// In "fade", show and hide start the same half-second timer. Messages with the command "call"
// carry a function name in timer_id, not the name of a timer.
const char16_t* const kWidgetEffects =
        u"<effects>"
        // A show that takes a while: visible at once, fading in over half a second.
        u"<effect name=\"fade\"><timers>"
        u"<timer name=\"in\" type=\"usual\" ftime=\"0.5\" direction=\"forward\">"
        u"<control id=\"1\" type=\"range\" starttime=\"0\" endtime=\"0.5\" function=\"FrameA\" "
        u"active=\"true\"/></timer>"
        u"</timers><messages>"
        u"<message name=\"onshow\" command=\"start\" timer_id=\"in\"/>"
        u"<message name=\"onhide\" command=\"start\" timer_id=\"in\"/>"
        u"<message name=\"oncreate\" command=\"call\" timer_id=\"CallB\"/>"
        u"</messages></effect>"
        u"<effect name=\"render\"><messages>"
        u"<message name=\"render_ps\" command=\"call\" timer_id=\"RenderPSFunc\"/>"
        u"</messages></effect>"
        u"<effect name=\"change\"><messages>"
        u"<message name=\"onchange\" command=\"call\" timer_id=\"CallB\"/>"
        u"</messages></effect>"
        u"</effects>";

// Compares channel by channel, alpha included, so 0x80 matches 0x7F but not 0x7E. Comparing whole
// numbers would not do: 0x0100 and 0x00FF differ by one, yet their low channels are 255 apart.
bool SamePixel(uint32_t got, uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
        int a = static_cast<int>((got >> shift) & 255);
        int b = static_cast<int>((expected >> shift) & 255);
        if (a - b > 1 || b - a > 1) {
            return false;
        }
    }
    return true;
}

void WidgetTest::SetUp() {
    win32::CoInitialize(nullptr);
    engine = std::make_unique<TestEngine>();
    std::string effects = WriteXml("widgets/effect.xml", kWidgetEffects);
    // A failure here leaves SetUp before the font, texts and loader exist; the test body is then
    // skipped, but TearDown still runs.
    ASSERT_TRUE(LoadEffectDefinitions(effects.c_str()));
    auto block = std::make_unique<TestFont>();
    // Taken before the move, which leaves block empty.
    font = block.get();
    engine->fonts->Add("block", std::move(block));
    std::string loc =
            WriteXml("widgets/loc.xml",
                     u"<root><loc id=\"cash\" text=\"Cash: %money%$\"/>"
                     u"<loc id=\"ok\" text=\"OK\"/><loc id=\"pct\" text=\"50%\"/></root>");
    engine->locTable->Load(loc.c_str());
    // For "FF00FF00_16x8.img" the first eight characters give the colour, the number from index 9
    // stops at the "x" (16), and the one after the "x" gives 8. The file's bytes are not read.
    engine->imageRegistry->loader = [](const std::string& path) -> std::unique_ptr<Dovra::Image> {
        // "<colour hex>_<w>x<h>.img"
        const std::string name = path.substr(path.find_last_of('/') + 1);
        uint32_t color = static_cast<uint32_t>(std::stoul(name.substr(0, 8), nullptr, 16));
        int w = std::stoi(name.substr(9));
        int h = std::stoi(name.substr(name.find('x') + 1));
        auto image = std::make_unique<Dovra::MemoryImage>();
        std::vector<uint32_t> pixels(static_cast<size_t>(w * h), color);
        image->SetPixels(pixels.data(), w, h, true);
        return image;
    };
}

void WidgetTest::TearDown() {
    document.reset();
    engine.reset();
    FreeEffectDefinitions();
    win32::CoUninitialize();
}

// Every call replaces document, and LoadCursors comes through here too, so finish with one tree
// before loading another. Text that doesn't parse gives an empty node.
XmlNode WidgetTest::LoadUi(const std::u16string& text) {
    std::string path = WriteXml("widgets/ui.xml", text);
    document = XmlOpenFile(path.c_str());
    return document ? document->selectSingleNode(u"root") : XmlNode();
}

void WidgetTest::AddImage(const std::string& id, uint32_t color, int width, int height) {
    char name[64];
    // %08X pads the colour to eight digits, which the loader's fixed offsets need.
    std::snprintf(name, sizeof name, "widgets/images/%08X_%dx%d.img", color, width, height);
    std::string path = ScratchFile(name);
    WriteBytes(path, "image");
    ASSERT_TRUE(engine->imageRegistry->Register(id, path)) << id;
}

void WidgetTest::DrawTree(QCCandyWidget* widget, Dovra::MemoryImage& screen) {
    screen.CreateEmpty(800, 600);
    // Opaque black, so a pixel nothing has drawn on reads 0xFF000000.
    std::vector<uint32_t> black(800 * 600, 0xFF000000u);
    screen.SetPixels(black.data(), 800, 600, true);
    Dovra::Graphics g(&screen);
    int sx = 0;
    int sy = 0;
    // The widget is drawn directly, not through its parents, so the origin has to be moved to its
    // screen position first.
    widget->GetScreenPosition(sx, sy);
    g.OffsetOrigin(sx, sy);
    Dovra::ModalLayerFlags flags;
    engine->widgetManager->InitLayerFlags(flags);
    widget->DrawTree(&flags, &g);
}

uint32_t WidgetTest::Pixel(Dovra::MemoryImage& image, int x, int y) {
    // Rows follow one another: (3, 2) in a picture 800 wide is index 1603. Both coordinates must
    // lie inside the picture.
    return image.GetPixels()[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(x)];
}

void WidgetTest::LoadCursors() {
    AddImage("cursor", 0xFFFFFFFFu, 4, 4);
    XmlNode root = LoadUi(u"<root><cursors mode=\"normal\" image=\"cursor\"/>"
                          u"<cursors mode=\"active\" image=\"cursor\"/>"
                          u"<cursors mode=\"text\" image=\"cursor\"/></root>");
    engine->cursorManager->Load(root);
}

void WidgetTest::Tick(int updates) {
    for (int i = 0; i < updates; ++i) {
        engine->widgetManager->Tick();
    }
}

void WidgetTest::Join(QCCandyWidget* board) { engine->widgetManager->AddChild(board); }

} // namespace enginetest
