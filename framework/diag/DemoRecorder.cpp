// Recording: the start options, numbered demo files, every command the recorder writes, and the
// demo file at the end of the run.
#include <cstdlib>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/DemoCommand.h"
#include "framework/diag/DemoFile.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Messages.h"

namespace Dovra {

namespace {

// A demo file in the data folder is written only in a folder of the player's own, checked and made
// when missing (MakeDataFolderPath); a path named elsewhere on the command line is the player's
// choice. False, told in the log, when the file may not be written.
bool DemoFolderUsable(const std::string& path) {
    const std::string data = GetDataFolder();
    if (data.empty() || path.compare(0, data.size(), data) != 0) {
        return true;
    }
    std::string refused;
    if (MakeDataFolderPath(DirectoryPart(path, false), &refused)) {
        return true;
    }
    win32::OutputDebugStringA(("The demo file is not written: " + refused + "\n").c_str());
    return false;
}

} // namespace

void DeveloperDiagnostics::ApplyStartOptions() {
    // The option step runs once the application has its names: the crash catcher takes the
    // facts it will need at a fault now.
    CrashCatcher::NoteApplication(app);
    const char* text = std::getenv(OptionsVariable);
    // Options are "-name" optionally followed by a value that does not start with '-'.
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text; p != nullptr; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\0') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            if (*p == '\0') {
                break;
            }
        } else {
            word += *p;
        }
    }
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string name = words[i];
        std::string value;
        if (i + 1 < words.size() && words[i + 1][0] != '-') {
            value = words[++i];
        }
        app.ApplyCommandOption(name, value);
    }
    // The folder is there before anything is recorded: a crash writes the demo at once.
    if (app.recordingDemo) {
        DemoFolderUsable(app.demoPath);
    }
}

void DeveloperDiagnostics::SelectNumberedDemo(bool record, int number) {
    const std::string folder = GetDataFolder();
    if (record) {
        const int keep = number <= 0 ? 5 : number;
        const int next = ScanDemoFiles(folder, app.demoFilePrefix, keep, true) + 1;
        app.demoPath = folder + app.demoFilePrefix + std::to_string(next) + ".dmo";
        app.recordingDemo = true;
        app.playingDemo = false;
    } else {
        const int back = number <= 1 ? 0 : number - 1;
        const int highest = ScanDemoFiles(folder, app.demoFilePrefix, back, false);
        app.demoPath = folder + app.demoFilePrefix + std::to_string(highest - back) + ".dmo";
        app.playingDemo = true;
        app.recordingDemo = false;
    }
}

void DeveloperDiagnostics::DemoWriteDelta() {
    if (!app.recordingDemo) {
        return;
    }
    PutDemoDelta(app.updatesRun - app.demoCommandUpdate,
                 [this](uint32_t value, int bits) { app.demoStream.PutBits(value, bits); });
    app.demoCommandUpdate = app.updatesRun;
}

void DeveloperDiagnostics::WriteHead(bool mouse, int code) {
    DemoWriteDelta();
    app.demoStream.PutBits(mouse ? 1 : 0, 1);
    app.demoStream.PutBits(static_cast<uint32_t>(code), mouse ? DemoMouseCodeBits : DemoCodeBits);
}

void DeveloperDiagnostics::DemoWriteCommand(int code) {
    if (app.recordingDemo) {
        WriteHead(false, code);
    }
}

void DeveloperDiagnostics::RecordMouse(uint32_t message, int32_t lparam) {
    Buffer& s = app.demoStream;
    int x = static_cast<int16_t>(lparam & 0xFFFF);
    int y = static_cast<int16_t>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
    // What the widgets will see: the window's pixels mapped as the live handling maps them.
    if (app.widgetManager) {
        app.widgetManager->MapWindowToApp(x, y);
    }
    const int dx = x - app.demoMouseX;
    const int dy = y - app.demoMouseY;
    int nextX = x;
    int nextY = y;
    if (std::abs(dx) < DemoMoveLimit && std::abs(dy) < DemoMoveLimit) {
        if (dx != 0 || dy != 0) {
            WriteHead(true, DEMO_MOUSE_MOVE);
            s.PutBits(static_cast<uint32_t>(dx), DemoMoveBits);
            s.PutBits(static_cast<uint32_t>(dy), DemoMoveBits);
        }
    } else {
        // The position travels in 12 bits; the next move is measured from what was written.
        WriteHead(false, DEMO_MOUSE_POSITION);
        nextX = DemoWrapPosition(x, true);
        nextY = DemoWrapPosition(y, true);
        s.PutBits(static_cast<uint32_t>(nextX), DemoPositionBits);
        s.PutBits(static_cast<uint32_t>(nextY), DemoPositionBits);
    }
    int click = 0;
    bool down = true;
    switch (message) {
    case win32::WM_LBUTTONDOWN:
        click = 1;
        break;
    case win32::WM_LBUTTONUP:
        click = 1;
        down = false;
        break;
    case win32::WM_LBUTTONDBLCLK:
        click = 2;
        break;
    case win32::WM_RBUTTONDOWN:
        click = -1;
        break;
    case win32::WM_RBUTTONUP:
        click = -1;
        down = false;
        break;
    case win32::WM_RBUTTONDBLCLK:
        click = -2;
        break;
    case win32::WM_MBUTTONDOWN:
        click = 3;
        break;
    case win32::WM_MBUTTONUP:
        click = 3;
        down = false;
        break;
    default:
        break;
    }
    if (click != 0) {
        WriteHead(true, DEMO_MOUSE_BUTTON);
        s.PutBits(down ? 1 : 0, 1);
        s.PutBits(static_cast<uint32_t>(click), DemoClickBits);
    }
    app.demoMouseX = nextX;
    app.demoMouseY = nextY;
}

void DeveloperDiagnostics::DemoRecordMessage(win32::HWND window, uint32_t message, uint32_t wparam,
                                             int32_t lparam) {
    if (!app.recordingDemo || app.quitting) {
        return;
    }
    Buffer& s = app.demoStream;
    switch (message) {
    case win32::WM_ACTIVATEAPP:
        if (window == app.mainWindow) {
            WriteHead(false, DEMO_ACTIVATION);
            s.PutBits(wparam != 0 ? 1 : 0, 1);
        }
        return;
    case win32::WM_SIZE:
        WriteHead(false, DEMO_MINIMISED);
        s.PutByte(wparam == win32::SIZE_MINIMIZED ? 1 : 0);
        return;
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN:
        WriteHead(false, DEMO_KEY_DOWN);
        s.PutByte(static_cast<uint8_t>(wparam));
        return;
    case win32::WM_KEYUP:
    case win32::WM_SYSKEYUP:
        WriteHead(false, DEMO_KEY_UP);
        s.PutByte(static_cast<uint8_t>(wparam));
        return;
    case win32::WM_CHAR:
        WriteHead(false, DEMO_CHARACTER);
        s.PutBits(1, 1);
        s.PutBits(wparam & 0xFFFF, 16);
        return;
    case win32::WM_CLOSE:
        if (window == app.mainWindow || window == app.invisibleWindow) {
            WriteHead(false, DEMO_CLOSE);
        }
        return;
    case win32::WM_MOUSEWHEEL: {
        const int notches = static_cast<int16_t>((wparam >> 16) & 0xFFFF) / 120;
        WriteHead(false, DEMO_WHEEL);
        s.PutByte(static_cast<uint8_t>(notches));
        return;
    }
    default:
        if (message >= win32::WM_MOUSEMOVE && message <= win32::WM_MBUTTONUP) {
            RecordMouse(message, lparam);
        }
        return;
    }
}

void DeveloperDiagnostics::DemoRecordVideoData() {
    if (!app.recordingDemo) {
        return;
    }
    WriteHead(false, DEMO_DISPLAY);
    app.demoStream.PutByte(app.windowedMode ? 1 : 0);
    app.demoStream.PutByte(static_cast<uint8_t>(app.refreshRate));
}

void DeveloperDiagnostics::WriteDemoFile() {
    if (!app.recordingDemo) {
        return;
    }
    DemoFile file;
    file.seed = app.randomSeed;
    file.productVersion = app.productVersion;
    for (const auto& [name, update] : app.demoMarkers) {
        file.markers.push_back(DemoMarker{name, update});
    }
    file.lastUpdate = static_cast<uint32_t>(app.updatesRun);
    if (app.demoStream.Bytes()) {
        file.stream.assign(app.demoStream.Bytes(),
                           app.demoStream.Bytes() + app.demoStream.ByteCount());
    }
    if (DemoFolderUsable(app.demoPath)) {
        WriteDemoFileTo(app.demoPath, file);
    }
}

} // namespace Dovra
