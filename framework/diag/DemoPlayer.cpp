// Playback: reading the demo file, the command heads, and the replay of input commands.
#include "framework/base/MersenneTwister.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DemoFile.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/DebugOutput.h"

namespace Dovra {

bool DeveloperDiagnostics::ReadDemoFile(std::string& errorText) {
    DemoFile file;
    if (!ReadDemoFileFrom(app.demoPath, app.productVersion, file, errorText)) {
        return false;
    }
    app.randomSeed = file.seed;
    SeedRandom(file.seed);
    app.demoMarkers.clear();
    for (const DemoMarker& marker : file.markers) {
        app.demoMarkers.emplace_back(marker.name, marker.update);
    }
    app.demoLastUpdate = static_cast<int>(file.lastUpdate);
    app.demoStream.Reset();
    app.demoStream.Assign(file.stream.data(), static_cast<int>(file.stream.size()));
    app.demoStream.Rewind();
    return true;
}

bool DeveloperDiagnostics::HeadAvailable() {
    Buffer& s = app.demoStream;
    const int left = s.bitSize - s.readPos;
    if (left < DemoHeadMinBits) {
        return false;
    }
    if (left >= DemoDeltaBits + 1 + DemoCodeBits) {
        return true;
    }
    // Only a mouse head fits; the flag bit tells whether this is one.
    const int flagBit = s.readPos + DemoDeltaBits;
    return ((s.data[static_cast<size_t>(flagBit / 8)] >> (flagBit % 8)) & 1) != 0;
}

bool DeveloperDiagnostics::DemoNextCommandDue() {
    if (app.demoNeedHead && HeadAvailable()) {
        Buffer& s = app.demoStream;
        app.demoCommandUpdate += static_cast<int>(s.TakeBits(DemoDeltaBits, false));
        app.demoHeadIsMouse = s.TakeBits(1, false) != 0;
        app.demoHeadCode = static_cast<int>(
                s.TakeBits(app.demoHeadIsMouse ? DemoMouseCodeBits : DemoCodeBits, false));
        app.demoNeedHead = false;
    }
    return app.demoCommandUpdate == app.updatesRun;
}

void DeveloperDiagnostics::DemoReplayInput() {
    if (!app.playingDemo || app.quitting) {
        return;
    }
    while (!app.quitting) {
        if (app.updatesRun != app.demoCommandUpdate) {
            break;
        }
        if (app.demoNeedHead && !HeadAvailable()) {
            break; // the stream has ended: the run holds here
        }
        if (!DemoNextCommandDue()) {
            continue; // its update lies ahead; the loop ends at the check above
        }
        app.demoNeedHead = true;
        ReplayCommand();
    }
}

void DeveloperDiagnostics::ReplayCommand() {
    Buffer& s = app.demoStream;
    WidgetManager* wm = app.widgetManager;
    if (app.demoHeadIsMouse) {
        if (app.demoHeadCode == DEMO_MOUSE_MOVE) {
            const int dx = static_cast<int32_t>(s.TakeBits(DemoMoveBits, true));
            const int dy = static_cast<int32_t>(s.TakeBits(DemoMoveBits, true));
            app.demoMouseX += dx;
            app.demoMouseY += dy;
            if (wm) wm->HandleMouseMove(app.demoMouseX, app.demoMouseY);
        } else {
            const bool down = s.TakeBits(1, false) != 0;
            const int click = static_cast<int32_t>(s.TakeBits(DemoClickBits, true));
            if (wm && down) wm->HandleMouseDown(app.demoMouseX, app.demoMouseY, click);
            if (wm && !down) wm->HandleMouseUp(app.demoMouseX, app.demoMouseY, click);
        }
        return;
    }
    switch (app.demoHeadCode) {
    case DEMO_MOUSE_POSITION: {
        const int x = static_cast<int>(s.TakeBits(DemoPositionBits, false));
        const int y = static_cast<int>(s.TakeBits(DemoPositionBits, false));
        app.demoMouseX = x;
        app.demoMouseY = y;
        if (wm) wm->HandleMouseMove(x, y);
        break;
    }
    case DEMO_ACTIVATION:
        app.appActive = s.TakeBits(1, false) != 0;
        app.RefreshFocusState();
        if (app.appActive && !app.windowedMode && wm) wm->InvalidateTree();
        if (app.urlLaunchPending && !app.appActive) app.OnUrlLaunched(app.pendingUrl);
        break;
    case DEMO_MINIMISED: {
        const bool minimised = s.TakeByte() != 0;
        if (!app.quitting && minimised != app.appMinimized) {
            app.appMinimized = minimised;
            if (minimised) {
                app.MuteSound(true);
            } else {
                app.UnmuteSound(true);
                if (wm) wm->InvalidateTree();
            }
        }
        app.RefreshFocusState();
        break;
    }
    case DEMO_KEY_DOWN: {
        const int key = s.TakeByte();
        if (wm) wm->HandleKeyDown(key);
        break;
    }
    case DEMO_KEY_UP: {
        const int key = s.TakeByte();
        if (wm) wm->HandleKeyUp(key);
        break;
    }
    case DEMO_CHARACTER: {
        const bool wide = s.TakeBits(1, false) != 0;
        const auto code = static_cast<char16_t>(s.TakeBits(wide ? 16 : 8, false));
        if (wm) wm->HandleKeyChar(code);
        break;
    }
    case DEMO_CLOSE:
        app.Quit();
        break;
    case DEMO_MOUSE_ENTERED:
        app.mouseInside = true;
        app.ApplyCursor();
        break;
    case DEMO_MOUSE_LEFT:
        if (wm) wm->HandleMouseExit(app.demoMouseX, app.demoMouseY);
        app.mouseInside = false;
        app.ApplyCursor();
        break;
    case DEMO_LOADING_DONE:
        app.demoLoadingDone = true;
        break;
    case DEMO_WHEEL: {
        const int notches = static_cast<int32_t>(s.TakeBits(8, true));
        if (wm) wm->HandleMouseWheel(notches);
        break;
    }
    case DEMO_DISPLAY:
        app.windowedMode = s.TakeByte() != 0;
        app.refreshRate = s.TakeByte();
        break;
    case DEMO_REGISTRY_READ:
    case DEMO_REGISTRY_WRITE:
    case DEMO_FILE_READ:
    case DEMO_HTTP_RESULT:
    case DEMO_DATA:
        // A sync command met by the input replay: the run has left the recorded path.
        ++outOfStepCount;
        win32::OutputDebugStringA("Demo playback: a data command arrived as input\n");
        break;
    default:
        break; // filler, crash marker and unused codes carry nothing
    }
}

void DeveloperDiagnostics::DemoTakeDisplayCommand() {
    if (!app.playingDemo) {
        return;
    }
    DemoNextCommandDue();
    if (app.demoHeadIsMouse || app.demoHeadCode != DEMO_DISPLAY) {
        ++outOfStepCount;
        win32::OutputDebugStringA("Demo playback: the display command is not where expected\n");
    }
    app.windowedMode = app.demoStream.TakeByte() != 0;
    app.refreshRate = app.demoStream.TakeByte();
    app.demoNeedHead = true;
}

} // namespace Dovra
