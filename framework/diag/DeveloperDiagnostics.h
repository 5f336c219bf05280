#pragma once
// The diagnostics the program installs into its application object at start-up: demo stream
// bookkeeping, the overlays and the developer keys (F2 profiler, F3 frame-rate overlay).
//
// Demo recording and playback are not part of this build: recordingDemo and playingDemo stay
// false, so the stream calls only keep their bookkeeping and a demo file is never read or written.
// A request to play one fails cleanly with the reader's error text.

#include "framework/core/AppDiagnostics.h"

namespace Dovra {

class DovraAppBase;

class DeveloperDiagnostics : public AppDiagnostics {
public:
    explicit DeveloperDiagnostics(DovraAppBase& app);

    void DemoWriteDelta() override;
    bool DemoNextCommandDue() override;
    void DemoReplayInput() override;
    void DemoRecordVideoData() override;
    void DemoSyncString(std::string& text) override;
    void DemoSyncBool(bool& flag) override;
    bool ReadDemoFile(std::string& errorText) override;
    void WriteDemoFile() override;
    void UpdateFpsOverlay() override;
    void UpdateMouseOverlay(int x, int y) override;
    void UpdateDemoTimeOverlay() override;
    void DeleteDeveloperOverlays() override;
    bool OnDeveloperKey(int key) override;

private:
    DovraAppBase& app;
};

} // namespace Dovra
