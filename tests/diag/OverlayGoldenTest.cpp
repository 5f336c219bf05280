// Golden picture of the developer overlays: the frame-rate box and, during playback, the demo-time
// box above it, in the bottom-right corner of the screen image, the face pinned to a font file.
// Set TOVINA_UPDATE_GOLDEN=1 to write the picture again after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/render/DDImage.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "framework/render/MemoryImage.h"
#include "platform/gdi/FaceFinder.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Time.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;

const std::string kLiberationSans =
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class Backdrop : public Widget {
public:
    Backdrop() {
        width = 800;
        height = 600;
    }
    void Draw(Graphics* g) override {
        g->SetColor(RgbaColor(40, 90, 160, 255));
        g->FillRectangle(0, 0, 800, 600);
    }
};

TEST(OverlayGolden, BoxesSitInTheBottomRightCorner) {
    ASSERT_TRUE(gdi::PinFace("Tahoma", kLiberationSans));
    host::HeadlessHost* host = host::Headless();
    host->Reset();
    auto app = std::make_unique<DovraAppBase>();
    app->windowedMode = true;
    app->productName = "OverlayGoldenProbe";
    auto owned = std::make_unique<DeveloperDiagnostics>(*app);
    DeveloperDiagnostics* diag = owned.get();
    app->InstallDiagnostics(std::move(owned));
    app->Initialize();
    Backdrop backdrop;
    app->widgetManager->AddChild(&backdrop);
    app->widgetManager->InvalidateTree();

    // The mouse-position box (its text is the widget manager's last position) and the demo-time
    // box above it, drawn by a whole frame.
    app->showFpsOverlay = true;
    app->fpsOverlayMode = 1;
    app->widgetManager->lastMouseX = 123;
    app->widgetManager->lastMouseY = 45;
    app->playingDemo = true;
    app->updatesRun = 0;
    app->demoLastUpdate = 1234;
    app->updateIntervalMs = 10;
    diag->lastDemoTimeUpdate = win32::GetTickCount() - 5000;
    app->forceDraw = true;
    app->DrawFrame();
    EXPECT_EQ(diag->overlayText, "123,45");
    EXPECT_EQ(diag->demoTimeText, "00:00:12");

    const host::Frame frame = host->LastFrame();
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    const int left = 800 - 80;
    const int top = 600 - 60;
    std::vector<uint32_t> pixels;
    for (int y = top; y < 600; ++y) {
        for (int x = left; x < 800; ++x) pixels.push_back(frame.At(x, y) | 0xFF000000u);
    }
    app->playingDemo = false;
    app->widgetManager->RemoveChild(&backdrop);
    app.reset();
    host->Reset();
    gdi::UnpinFaces();

    const std::string path = tovina::test::SourcePath("tests/data/diag/overlays.png");
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(80, 60));
        std::copy(pixels.begin(), pixels.end(), picture.pixels.get());
        ASSERT_TRUE(ImageLib::SavePng(path, picture)) << ImageLib::ErrorText();
        return;
    }
    ImageLib::ImagePtr golden = ImageLib::LoadPng(path);
    ASSERT_TRUE(golden) << ImageLib::ErrorText();
    ASSERT_EQ(golden->width, 80);
    ASSERT_EQ(golden->height, 60);
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], golden->pixels[i]) << "pixel (" << i % 80 << "," << i / 80 << ")";
    }
}

} // namespace

namespace {

// The overlays render into their cached boxes only when a text is due, and a text wider than its
// box stays inside it.
TEST(OverlayBoxes, TextIsRenderedWhenDueAndClippedToItsBox) {
    ASSERT_TRUE(gdi::PinFace("Tahoma", kLiberationSans));
    host::HeadlessHost* host = host::Headless();
    host->Reset();
    auto app = std::make_unique<DovraAppBase>();
    app->windowedMode = true;
    app->productName = "OverlayBoxProbe";
    auto owned = std::make_unique<DeveloperDiagnostics>(*app);
    DeveloperDiagnostics* diag = owned.get();
    app->InstallDiagnostics(std::move(owned));
    app->Initialize();
    Backdrop backdrop;
    app->widgetManager->AddChild(&backdrop);

    // The frame rate: 0 at once after F3's restart, then nothing new within the second.
    diag->RestartFpsOverlay();
    diag->UpdateFpsOverlay();
    EXPECT_EQ(diag->overlayRenders, 1);
    EXPECT_EQ(diag->overlayText, "FPS: 0");
    for (int i = 0; i < 10; ++i) diag->UpdateFpsOverlay();
    EXPECT_EQ(diag->overlayRenders, 1);
    ASSERT_NE(DeveloperDiagnostics::OverlayImage(), nullptr);
    EXPECT_EQ(DeveloperDiagnostics::OverlayImage()->width, DeveloperDiagnostics::OverlayWidth);
    // The demo time: once per demo second (twice as often at double speed).
    app->updateIntervalMs = 10;
    app->demoLastUpdate = 1000;
    diag->lastDemoTimeUpdate = win32::GetTickCount() - 5000;
    diag->UpdateDemoTimeOverlay();
    EXPECT_EQ(diag->overlayRenders, 2);
    diag->UpdateDemoTimeOverlay();
    EXPECT_EQ(diag->overlayRenders, 2);
    app->updateSpeed = 2.0;
    host->AdvanceMs(500);
    diag->UpdateDemoTimeOverlay();
    EXPECT_EQ(diag->overlayRenders, 3);

    // A mouse text far wider than the box: the pixels beside the box keep the backdrop.
    app->showFpsOverlay = true;
    app->fpsOverlayMode = 1;
    app->widgetManager->lastMouseX = -1234567;
    app->widgetManager->lastMouseY = -7654321;
    app->widgetManager->InvalidateTree();
    app->forceDraw = true;
    app->DrawFrame();
    EXPECT_EQ(diag->overlayText, "-1234567,-7654321");
    const host::Frame frame = host->LastFrame();
    ASSERT_EQ(frame.width, 800);
    DDImage* box = DeveloperDiagnostics::OverlayImage();
    const int boxLeft = 800 - box->width - 10;
    const int boxTop = 600 - box->height - 10;
    const uint32_t backdropColour = 0x285AA0;
    for (int y = boxTop; y < boxTop + box->height; ++y) {
        for (int x = 800 - 10; x < 800; ++x) {
            ASSERT_EQ(frame.At(x, y) & 0xFFFFFF, backdropColour) << x << "," << y;
        }
        ASSERT_EQ(frame.At(boxLeft - 1, y) & 0xFFFFFF, backdropColour) << y;
    }
    app->widgetManager->RemoveChild(&backdrop);
    app.reset();
    host->Reset();
    gdi::UnpinFaces();
}

} // namespace
