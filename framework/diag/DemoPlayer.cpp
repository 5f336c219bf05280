// Playback: reading the demo file, the command heads, and the replay of input commands.
#include "framework/base/MersenneTwister.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DemoFile.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/DebugOutput.h"

namespace Dovra {

// What the application makes of a demo's version, for the worker threads' generators.
static_assert(DemoVersion >= DemoVersionSeededThreads);

bool DeveloperDiagnostics::ReadDemoFile(std::string& errorText) {
    DemoFile file;
    if (!ReadDemoFileFrom(app.demoPath, app.productVersion, file, errorText)) {
        return false;
    }
    app.randomSeed = file.seed;
    SeedRandom(file.seed);
    app.demoFileVersion = file.version;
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
        if (!TakeOverDueAppLoad()) {
            break; // later input waits for the level it was given to
        }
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
            ReplayMousePosition(app.demoMouseX + dx, app.demoMouseY + dy);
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
        const bool isSigned = app.demoFileVersion >= DemoVersionAppCoordinates;
        const int x = static_cast<int32_t>(s.TakeBits(DemoPositionBits, isSigned));
        const int y = static_cast<int32_t>(s.TakeBits(DemoPositionBits, isSigned));
        ReplayMousePosition(x, y);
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
        // The first is the end of resource loading (TryUpdate takes it over); later ones, the end
        // of an application load, taken over here before any later command.
        if (!app.demoLoadingDone || app.demoFileVersion < DemoVersionAppCoordinates) {
            app.demoLoadingDone = true;
        } else {
            app.demoAppLoadDue = true;
            TakeOverDueAppLoad();
        }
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

void DeveloperDiagnostics::ReplayMousePosition(int x, int y) {
    app.demoMouseX = x;
    app.demoMouseY = y;
    WidgetManager* wm = app.widgetManager;
    if (!wm) {
        return;
    }
    wm->HandleMouseMove(x, y);
    // The recording's positions are the application's; the software cursor is drawn in the
    // window, wherever this playback's display puts the application.
    int windowX = x;
    int windowY = y;
    if (app.demoFileVersion >= DemoVersionAppCoordinates) {
        wm->MapAppToWindow(windowX, windowY);
    }
    app.demoCursorX = windowX;
    app.demoCursorY = windowY;
}

bool DeveloperDiagnostics::TakeOverDueAppLoad() {
    if (!app.demoAppLoadDue) {
        return true;
    }
    if (!app.AppLoadAwaitingHandOver()) {
        // No load runs that the stream could mean: the run has left the recorded path.
        app.demoAppLoadDue = false;
        ++outOfStepCount;
        win32::OutputDebugStringA("Demo playback: a load's end arrived with no load running\n");
        return true;
    }
    if (!app.loadingDone) {
        return false;
    }
    app.demoAppLoadDue = false;
    app.HandOverAppLoad();
    return true;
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
