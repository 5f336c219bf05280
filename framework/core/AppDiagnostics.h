#pragma once
// The application's one door to the diagnostics: demo recording and playback, the developer
// overlays and the developer keys. The application owns one; this base is the program without
// diagnostics (no demo is recorded or played, no overlay is drawn, developer keys do nothing).
// The diagnostics library derives the working one, and the program installs it at start-up
// (DovraAppBase::InstallDiagnostics), so the application never depends on the library above it.

#include <string>

namespace Dovra {

class AppDiagnostics {
public:
    virtual ~AppDiagnostics() = default;

    // The demo stream calls of the loop and the services.
    virtual void DemoWriteDelta() {}
    virtual bool DemoNextCommandDue() { return false; }
    virtual void DemoReplayInput() {}
    virtual void DemoRecordVideoData() {}
    virtual void DemoSyncString(std::string&) {}
    virtual void DemoSyncBool(bool&) {}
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
    virtual void DeleteDeveloperOverlays() {}

    // A developer key (F2, F3, ...); true when the key is used up.
    virtual bool OnDeveloperKey(int) { return false; }
};

} // namespace Dovra
