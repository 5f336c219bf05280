// The demo, overlay and developer-key calls that the loop and the window procedure make.
//
// Demo recording and playback are not part of this build: recordingDemo and playingDemo stay
// false, so the stream calls only keep their bookkeeping and a demo file is never read or written.
// A request to play one fails cleanly with the reader's error text.

#include "framework/core/DovraAppBase.h"

#include "framework/core/WidgetManager.h"
#include "framework/diag/Profiler.h"
#include "framework/diag/Stopwatch.h"
#include "platform/win32/VirtualKeys.h"

namespace Dovra {

void DovraAppBase::DemoWriteDelta() {
    if (!recordingDemo) {
        return;
    }
    int gap = updatesRun - demoLastCommandUpdate;
    while (gap > 15) {
        demoStream.PutBits(15, 4);
        demoStream.PutBits(0, 1);
        demoStream.PutBits(31, 5);
        demoLastCommandUpdate += 15;
        ++demoCommandCount;
        gap -= 15;
    }
    demoStream.PutBits(static_cast<uint32_t>(gap), 4);
    demoLastCommandUpdate = updatesRun;
    ++demoCommandCount;
}

bool DovraAppBase::DemoNextCommandDue() {
    return playingDemo && !demoStream.Exhausted() && updatesRun == demoNextDue;
}

void DovraAppBase::DemoReplayInput() {}

void DovraAppBase::DemoRecordVideoData() {
    // Only while recording would the display's rate be noted; playback would replace it.
}

void DovraAppBase::DemoSyncString(std::string&) {}

void DovraAppBase::DemoSyncBool(bool&) {}

bool DovraAppBase::ReadDemoFile(std::string& errorText) {
    errorText = "Demo file not found: " + demoPath;
    return false;
}

void DovraAppBase::WriteDemoFile() {}

void DovraAppBase::UpdateFpsOverlay() {}

void DovraAppBase::UpdateMouseOverlay(int, int) {}

void DovraAppBase::UpdateDemoTimeOverlay() {}

void DovraAppBase::DeleteDeveloperOverlays() {}

bool DovraAppBase::OnDeveloperKey(int key) {
    bool shift = widgetManager && widgetManager->keyDown[win32::VK_SHIFT];
    switch (key) {
    case win32::VK_F2:
        if (TheProfiler.IsRunning()) {
            TheProfiler.Stop();
            ShowMessageBox(TheProfiler.Report(), std::string("Perf Results"), 0);
        } else {
            TheProfiler.Start();
        }
        ResetFrameTimer(false);
        return false;
    case win32::VK_F3:
        if (shift) {
            showFpsOverlay = true;
            fpsOverlayMode = fpsOverlayMode == 0 ? 1 : 0;
        } else {
            showFpsOverlay = !showFpsOverlay;
        }
        if (widgetManager) {
            widgetManager->InvalidateTree();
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
