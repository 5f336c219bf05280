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

DeveloperDiagnostics::~DeveloperDiagnostics() = default;

void DeveloperDiagnostics::UpdateFpsOverlay() {
    ++overlayFrameCount;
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
    }
}

void DeveloperDiagnostics::UpdateMouseOverlay(int x, int y) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", x, y);
    overlayText = text;
}

void DeveloperDiagnostics::UpdateDemoTimeOverlay() {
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
    if (!overlayFont) {
        overlayFont = std::make_unique<SysFont>(&app, "Tahoma", 8, 0, false, false, false);
    }
    Graphics g(app.widgetManager->screenImage);
    g.SetFont(overlayFont.get());
    const int height = overlayFont->GetHeight() + 4;
    auto box = [&](const std::string& text, int x, int y) {
        g.SetColor(RgbaColor(0, 0, 0, 255));
        g.FillRectangle(x, y, OverlayWidth, height);
        g.SetColor(RgbaColor(255, 255, 255, 255));
        g.DrawText(Widen(text), x + 2, y + overlayFont->GetAscent());
    };
    const int x = app.screenWidth - OverlayWidth - 10;
    box(overlayText, x, app.screenHeight - height - 10);
    if (app.playingDemo) {
        box(demoTimeText, x, app.screenHeight - height - height - 15);
    }
}

void DeveloperDiagnostics::DeleteDeveloperOverlays() { overlayFont.reset(); }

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
