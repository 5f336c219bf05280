// The developer keys and the overlays.
#include "framework/diag/DeveloperDiagnostics.h"

#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/Profiler.h"
#include "framework/diag/Stopwatch.h"
#include "platform/win32/VirtualKeys.h"

namespace Dovra {

DeveloperDiagnostics::DeveloperDiagnostics(DovraAppBase& app_) : app(app_) {}

void DeveloperDiagnostics::UpdateFpsOverlay() {}

void DeveloperDiagnostics::UpdateMouseOverlay(int, int) {}

void DeveloperDiagnostics::UpdateDemoTimeOverlay() {}

void DeveloperDiagnostics::DeleteDeveloperOverlays() {}

bool DeveloperDiagnostics::OnDeveloperKey(int key) {
    bool shift = app.widgetManager && app.widgetManager->keyDown[win32::VK_SHIFT];
    switch (key) {
    case win32::VK_F2:
        if (TheProfiler.IsRunning()) {
            TheProfiler.Stop();
            app.ShowMessageBox(TheProfiler.Report(), std::string("Perf Results"), 0);
        } else {
            TheProfiler.Start();
        }
        app.ResetFrameTimer(false);
        return false;
    case win32::VK_F3:
        if (shift) {
            app.showFpsOverlay = true;
            app.fpsOverlayMode = app.fpsOverlayMode == 0 ? 1 : 0;
        } else {
            app.showFpsOverlay = !app.showFpsOverlay;
        }
        if (app.widgetManager) {
            app.widgetManager->InvalidateTree();
        }
        FrameStopwatch.Restart();
        return false;
    case win32::VK_F8:
    case win32::VK_F10:
    case win32::VK_F11:
        // Video statistics, screenshots and image dumps are not built here.
        return true;
    default:
        return false;
    }
}

} // namespace Dovra
