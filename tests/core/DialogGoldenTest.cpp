// Golden pictures of the framework's plain looks with their default fonts, the face pinned to a
// font file: a push button released and pressed, and a dialog with its buttons as the widget
// manager paints it. Set TOVINA_UPDATE_GOLDEN=1 to write them again after a deliberate change.
#include "AppInputHarness.h"

#include "framework/core/ButtonWidget.h"
#include "framework/core/Dialog.h"
#include "framework/core/DialogButton.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "framework/render/MemoryImage.h"
#include "platform/gdi/FaceFinder.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Dovra;
using namespace widgettest;

namespace {

const std::string kLiberationSans =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class GoldenApp : public DovraAppBase {
public:
    GoldenApp() { productName = "DialogGoldenTestApp"; }
};

class DialogGolden : public AppInputTest<GoldenApp> {
protected:
    void SetUp() override {
        // Before any font is made: the default face draws from this file on every machine.
        ASSERT_TRUE(gdi::PinFace("Arial Unicode MS", kLiberationSans));
        AppInputTest::SetUp();
    }
    void TearDown() override {
        AppInputTest::TearDown();
        gdi::UnpinFaces();
    }
};

// A dark checkerboard, so that what is translucent shows.
void Checkerboard(MemoryImage& image, int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = (x / 8 + y / 8) % 2 ? 0xFF203040u : 0xFF405060u;
    image.SetPixels(px.data(), w, h, true);
}

// Compares the rectangle of the image with tests/data/core/<name>.png.
void CompareGolden(const std::string& name, MemoryImage& image, const IntRect& area) {
    std::vector<uint32_t> pixels;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            pixels.push_back(image.GetPixels()[size_t(y) * image.width + x]);
    const std::string path = tovina::test::SourcePath("tests/data/core/" + name + ".png");
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(area.width, area.height));
        std::copy(pixels.begin(), pixels.end(), picture.pixels.get());
        ASSERT_TRUE(ImageLib::SavePng(path, picture)) << ImageLib::ErrorText();
        return;
    }
    auto golden = ImageLib::LoadPng(path);
    ASSERT_TRUE(golden) << ImageLib::ErrorText();
    ASSERT_EQ(golden->width, area.width);
    ASSERT_EQ(golden->height, area.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], golden->pixels[i])
                << name << " pixel (" << i % area.width << "," << i / area.width << ")";
}

TEST_F(DialogGolden, PlainButtonReleasedAndPressed) {
    MemoryImage canvas;
    Checkerboard(canvas, 184, 40);
    Graphics g(&canvas);
    for (bool pressed : {false, true}) {
        ButtonWidget button(1, nullptr);
        button.SetBounds(0, 0, 80, 24);
        button.label = u"Cancel";
        button.isDown = pressed;
        button.isOver = pressed;
        Graphics at(g);
        at.OffsetOrigin(pressed ? 96 : 8, 8);
        button.Draw(&at);
    }
    CompareGolden("plain_button", canvas, IntRect(0, 0, 184, 40));
}

TEST_F(DialogGolden, PlainDialogFrameWithItsButtons) {
    MemoryImage canvas;
    Checkerboard(canvas, 800, 600);
    Dialog* dialog = app->ShowDialog(7, true, u"Tovina Cafe",
                                     u"The caf\u00e9 closes for today. Do you want to save the "
                                     u"day's takings before you leave?",
                                     u"", 1);
    // The manager paints into our picture as it would into the screen.
    Image* screen = app->widgetManager->screenImage;
    app->widgetManager->screenImage = &canvas;
    app->widgetManager->PaintFrame(app.get());
    app->widgetManager->screenImage = screen;
    CompareGolden("plain_dialog", canvas, dialog->GetBounds());
    app->CloseDialog(7);
}

} // namespace
