#pragma once
// The application's one door to the diagnostics: demo recording and playback, the developer
// overlays and the developer keys. The application owns one; this base is the program without
// diagnostics (no demo is recorded or played, no overlay is drawn, developer keys do nothing).
// The diagnostics library derives the working one, and the program installs it at start-up
// (DovraAppBase::InstallDiagnostics), so the application never depends on the library above it.
//
// Every outside value that enters a run passes one of the sync calls below; in this base they
// hand the live value through unchanged.

#include <cstdint>
#include <string>

#include "framework/base/Buffer.h"
#include "platform/win32/Types.h"

namespace Dovra {

class AppDiagnostics {
public:
    virtual ~AppDiagnostics() = default;

    // The option step of initialisation: what switches recording or playback on.
    virtual void ApplyStartOptions() {}
    // "-recnum K" (record) and "-playnum n" (play): picks the numbered demo file.
    virtual void SelectNumberedDemo(bool, int) {}

    // The demo stream calls of the loop and the services.
    virtual void DemoWriteDelta() {}
    // A command without payload (mouse entered or left, loading finished) while recording.
    virtual void DemoWriteCommand(int) {}
    virtual bool DemoNextCommandDue() { return false; }
    virtual void DemoReplayInput() {}
    // A queued window message, written before the loop handles it (recording only).
    virtual void DemoRecordMessage(win32::HWND, uint32_t, uint32_t, int32_t) {}
    virtual void DemoRecordVideoData() {}
    // Playback: the first command after the window is up is the recorded display command.
    virtual void DemoTakeDisplayCommand() {}
    virtual void DemoSyncData(Buffer&) {}
    virtual void DemoSyncString(std::string&) {}
    virtual void DemoSyncBool(bool&) {}
    // A registry read: found and the value as read (recording), or as recorded (playback).
    virtual bool DemoSyncRegistryRead(bool found, uint32_t*, uint8_t*, uint32_t*) { return found; }
    // A registry write's outcome as written, or as recorded.
    virtual bool DemoSyncRegistryWrite(bool written) { return written; }
    // False with the reason in errorText when the demo to play cannot be read.
    virtual bool ReadDemoFile(std::string& errorText) {
        errorText = "Demo playback is not available";
        return false;
    }
    virtual void WriteDemoFile() {}

    // The developer overlays, refreshed before each drawn frame while shown.
    virtual void UpdateFpsOverlay() {}
    virtual void UpdateMouseOverlay(int, int) {}
    virtual void UpdateDemoTimeOverlay() {}
    // Paints the overlays onto the screen image at the end of a drawn frame.
    virtual void DrawDeveloperOverlays() {}
    virtual void DeleteDeveloperOverlays() {}

    // A developer key (F2, F3, ...); true when the key is used up.
    virtual bool OnDeveloperKey(int) { return false; }

    // The playback tools' dialogs (J and L while a demo plays): the dialog's result, -1 when
    // none is shown.
    virtual int ShowDemoJumpToTime() { return -1; }
    virtual int ShowDemoMarkerList() { return -1; }
};

} // namespace Dovra
