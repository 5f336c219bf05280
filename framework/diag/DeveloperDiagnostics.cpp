// The developer keys and the overlays.
#include "framework/diag/DeveloperDiagnostics.h"

#include <cstdio>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/DemoPlaybackTools.h"
#include "framework/diag/DeveloperTools.h"
#include "framework/diag/ImageDump.h"
#include "framework/diag/Profiler.h"
#include "framework/diag/Stopwatch.h"
#include "framework/render/DDImage.h"
#include "framework/render/Graphics.h"
#include "framework/render/SysFont.h"
#include "platform/win32/Time.h"
#include "platform/win32/VirtualKeys.h"

namespace Dovra {

// Every program that installs the diagnostics links the crash catcher in, and the installing
// thread gets an alternate signal stack.
DeveloperDiagnostics::DeveloperDiagnostics(DovraAppBase& app_) : app(app_) {
    CrashCatcher::InstallThreadStack();
}

DeveloperDiagnostics::~DeveloperDiagnostics() { DeleteDeveloperOverlays(); }

namespace {

// The overlays' process-wide state: the shared frame-rate / mouse image, the
// demo-time image and one font per overlay, each made on first use.
struct OverlayState {
    std::unique_ptr<DDImage> overlayImage;  // deleted with the application object
    std::unique_ptr<DDImage> demoTimeImage; // kept for the process
    std::unique_ptr<SysFont> fpsFont;
    std::unique_ptr<SysFont> mouseFont;
    std::unique_ptr<SysFont> demoTimeFont;
    const DovraAppBase* owner = nullptr; // the application they were made for
    void Clear() {
        overlayImage.reset();
        demoTimeImage.reset();
        fpsFont.reset();
        mouseFont.reset();
        demoTimeFont.reset();
        owner = nullptr;
    }
};
OverlayState& Overlays() {
    static OverlayState state;
    return state;
}

void EnsureFont(std::unique_ptr<SysFont>& font, DovraAppBase& app) {
    // Boxes and fonts of another application object (made for its display and window) go.
    if (Overlays().owner != &app) {
        Overlays().Clear();
        Overlays().owner = &app;
    }
    if (!font) font = std::make_unique<SysFont>(&app, "Tahoma", 8, 0, false, false, false);
}

// A box of 50 pixels by the font's line height + 4 on the display: opaque, volatile, kept as a
// display surface once its pixels are dropped.
void EnsureImage(std::unique_ptr<DDImage>& image, DovraAppBase& app, SysFont& font) {
    if (image) return;
    image = std::make_unique<DDImage>(app.display);
    image->CreateEmpty(DeveloperDiagnostics::OverlayWidth, font.GetHeight() + 4);
    image->ForceTransparencyFlags(false, false);
    image->SetVolatile(true);
    image->wantsSurface = true;
    image->DropPixels();
}

// Renders the text into the box: black, then the text in white at x 2 on the first baseline,
// clipped to the box. The drawing goes to the image's display surface, where the next copy onto
// the screen finds it (marking the memory pixels changed would drop that surface).
void RenderOverlayText(DDImage& image, SysFont& font, const std::string& text) {
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(RgbaColor(0, 0, 0, 255));
    g.FillRectangle(0, 0, image.width, image.height);
    g.SetClipRectangle(0, 0, image.width, image.height);
    g.SetColor(RgbaColor(255, 255, 255, 255));
    g.DrawText(Widen(text), 2, font.GetAscent());
}

} // namespace

void DeveloperDiagnostics::UpdateFpsOverlay() {
    ++overlayFrameCount;
    OverlayState& o = Overlays();
    EnsureFont(o.fpsFont, app);
    EnsureImage(o.overlayImage, app, *o.fpsFont);
    if (OverlayStopwatch.ElapsedMs() >= 1000.0 || overlayResetPending) {
        OverlayStopwatch.Stop();
        if (overlayResetPending) {
            overlayResetPending = false;
            overlayFps = 0;
        } else {
            const double elapsed = OverlayStopwatch.ElapsedMs();
            overlayFps =
                    elapsed > 0.0 ? static_cast<int>(overlayFrameCount * 1000 / elapsed + 0.5) : 0;
        }
        OverlayStopwatch.Start();
        overlayFrameCount = 0;
        char text[32];
        std::snprintf(text, sizeof text, "FPS: %d", overlayFps);
        overlayText = text;
        RenderOverlayText(*o.overlayImage, *o.fpsFont, overlayText);
        ++overlayRenders;
    }
}

void DeveloperDiagnostics::UpdateMouseOverlay(int x, int y) {
    OverlayState& o = Overlays();
    EnsureFont(o.mouseFont, app);
    EnsureImage(o.overlayImage, app, *o.mouseFont);
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", x, y);
    overlayText = text;
    RenderOverlayText(*o.overlayImage, *o.mouseFont, overlayText);
    ++overlayRenders;
}

void DeveloperDiagnostics::UpdateDemoTimeOverlay() {
    OverlayState& o = Overlays();
    EnsureFont(o.demoTimeFont, app);
    EnsureImage(o.demoTimeImage, app, *o.demoTimeFont);
    const uint32_t now = win32::GetTickCount();
    const uint32_t elapsed = now - lastDemoTimeUpdate;
    if (app.updateSpeed > 0.0 && 1000.0 / app.updateSpeed > elapsed) {
        return;
    }
    lastDemoTimeUpdate = now;
    const int ms = (app.demoLastUpdate - app.updatesRun) * app.updateIntervalMs;
    const int s = ms / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    demoTimeText = text;
    RenderOverlayText(*o.demoTimeImage, *o.demoTimeFont, demoTimeText);
    ++overlayRenders;
}

void DeveloperDiagnostics::RestartFpsOverlay() {
    OverlayStopwatch.Start();
    overlayFrameCount = 0;
    overlayFps = 0;
    overlayResetPending = true;
}

void DeveloperDiagnostics::DrawDeveloperOverlays() {
    if (!app.showFpsOverlay || !app.widgetManager || !app.widgetManager->screenImage) {
        return;
    }
    OverlayState& o = Overlays();
    if (!o.overlayImage) return;
    Graphics g(app.widgetManager->screenImage);
    const int x = app.screenWidth - o.overlayImage->width - 10;
    const int y = app.screenHeight - o.overlayImage->height - 10;
    g.DrawImageAt(o.overlayImage.get(), x, y);
    if (app.playingDemo && o.demoTimeImage) {
        g.DrawImageAt(o.demoTimeImage.get(), app.screenWidth - o.demoTimeImage->width - 10,
                      app.screenHeight - o.overlayImage->height - o.demoTimeImage->height - 15);
    }
}

DDImage* DeveloperDiagnostics::OverlayImage() { return Overlays().overlayImage.get(); }

DDImage* DeveloperDiagnostics::DemoTimeImage() { return Overlays().demoTimeImage.get(); }

// The application object's destructor, before its display goes: the images and the fonts (made
// for this application's display and window) go with it, so a later application object of the
// same process makes its own.
void DeveloperDiagnostics::DeleteDeveloperOverlays() {
    if (Overlays().owner == &app) Overlays().Clear();
}

bool DeveloperDiagnostics::OnDeveloperKey(int key) {
    const bool shift = app.widgetManager && app.widgetManager->keyDown[win32::VK_SHIFT];
    switch (key) {
    case win32::VK_F2:
        if (TheProfiler.IsRunning()) {
            TheProfiler.Stop();
            app.ShowMessageBox(TheProfiler.ReportText(), std::string("Perf Results"), 0);
            app.ResetFrameTimer(false);
        } else {
            app.ResetFrameTimer(false);
            TheProfiler.Start(false);
        }
        return false;
    case win32::VK_F3:
        if (shift) {
            app.showFpsOverlay = true;
            if (++app.fpsOverlayMode >= 2) app.fpsOverlayMode = 0;
        } else {
            app.showFpsOverlay = !app.showFpsOverlay;
        }
        if (app.widgetManager) app.widgetManager->InvalidateTree();
        if (app.showFpsOverlay) RestartFpsOverlay();
        return false;
    case win32::VK_F8:
        if (shift) {
            app.SetHardware3D(!app.Uses3DRendering(), true);
            app.ShowMessageBox(std::string("3D-Mode: ") + (app.Uses3DRendering() ? "ON" : "OFF"),
                               std::string("Mode Switch"), 0);
        } else {
            ShowVideoStats(app);
        }
        return true;
    case win32::VK_F10:
        return true;
    case win32::VK_F11:
        if (shift) {
            WriteImageDump(app);
        } else {
            TakeScreenshot(app);
        }
        return true;
    default:
        return false;
    }
}

int DeveloperDiagnostics::ShowDemoJumpToTime() { return Dovra::ShowDemoJumpToTime(app); }

int DeveloperDiagnostics::ShowDemoMarkerList() { return Dovra::ShowDemoMarkerList(app); }

} // namespace Dovra
