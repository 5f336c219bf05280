#pragma once
// The diagnostics the program installs into its application object at start-up: demo recording
// and playback, the overlays and the developer keys.
//
// The class is spread over several sources by area:
//   DeveloperDiagnostics.cpp  construction, the developer keys and the overlays (the screenshot
//                             and the video statistics are in DeveloperTools.cpp, the image
//                             dump in ImageDump.cpp, the playback dialogs in
//                             DemoPlaybackTools.cpp)
//   DemoRecorder.cpp          start options, numbered demos, writing commands and the file
//   DemoPlayer.cpp            reading the file, the command heads, input replay
//   DemoSync.cpp              the sync points (data, texts, flags, registry, file reads)
//
// Rules kept here:
// - Demo state lives in the application object (recordingDemo, playingDemo, demoStream, ...);
//   this class only acts on it, on the main thread.
// - Recording and playback run the same code in the same order, so each sync point consumes the
//   command its twin wrote. A sync point that finds a command of another kind logs that the
//   stream is out of step; the run goes on with what the stream holds.
// - The bits after the last command are zero fill: a head that does not fit in what is left of
//   the stream is never read, so a played-back run holds at its last command instead of
//   replaying a phantom mouse position.
// - Mouse commands carry what the widgets saw: positions in application coordinates, mapped
//   from the window by the widget manager as live input is, so a demo replays the same whatever
//   the screen mode and desktop of the recording and of the playback. The mouse position command
//   carries them in 12 bits, signed (a pointer over a letterbox bar lies left of or above the
//   application); the recorder measures the next move from the position as it was written, as
//   the player does, so both sides stay in step. Demos before version 3 hold the window's pixels
//   of a windowed recording, unsigned, and replay them unchanged.
// - The end of an application load (a level) travels as a loading-finished command at the point
//   the main thread took it over; playback takes it over right there, waiting for its thread,
//   before any later input is replayed.
// - Once a close of the main or invisible window was seen in playback, sync points read nothing.

#include <memory>
#include <string>

#include "framework/core/AppDiagnostics.h"

namespace Dovra {

class DovraAppBase;
class SysFont;
class DDImage;

class DeveloperDiagnostics : public AppDiagnostics {
public:
    explicit DeveloperDiagnostics(DovraAppBase& app);
    ~DeveloperDiagnostics() override;

    void ApplyStartOptions() override;
    void SelectNumberedDemo(bool record, int number) override;

    void DemoWriteDelta() override;
    void DemoWriteCommand(int code) override;
    bool DemoNextCommandDue() override;
    void DemoReplayInput() override;
    void DemoRecordMessage(win32::HWND window, uint32_t message, uint32_t wparam,
                           int32_t lparam) override;
    void DemoRecordVideoData() override;
    void DemoTakeDisplayCommand() override;
    void DemoSyncData(Buffer& data) override;
    void DemoSyncString(std::string& text) override;
    void DemoSyncBool(bool& flag) override;
    bool DemoSyncRegistryRead(bool found, uint32_t* type, uint8_t* data, uint32_t* size) override;
    bool DemoSyncRegistryWrite(bool written) override;
    bool ReadDemoFile(std::string& errorText) override;
    void WriteDemoFile() override;

    void UpdateFpsOverlay() override;
    void UpdateMouseOverlay(int x, int y) override;
    void UpdateDemoTimeOverlay() override;
    void DrawDeveloperOverlays() override;
    void DeleteDeveloperOverlays() override;
    bool OnDeveloperKey(int key) override;
    int ShowDemoJumpToTime() override;
    int ShowDemoMarkerList() override;

    // Reads a whole file through the archive helpers into out; the content travels as a file-read
    // command unless noDemoSync is set. False when the file cannot be opened.
    bool ReadFileToBuffer(const std::string& path, Buffer& out, bool noDemoSync);

    // The environment variable whose options switch recording or playback on at start-up, e.g.
    // "-record", "-play -demofile run.dmo", "-recnum 5".
    static constexpr const char* OptionsVariable = "TOVINA_DEMO";

    // Sync points that met a command of another kind than their own.
    int outOfStepCount = 0;

    // The overlays: the frame-rate or mouse text, the demo time, and the frame-rate measurement.
    // The texts are rendered into two cached display images (50 pixels wide, the font's line
    // height + 4 high), one font per overlay, only when a text is due: the frame rate once a
    // second, the mouse position at every draw step, the demo time once per demo second.
    static constexpr int OverlayWidth = 50;
    static DDImage* OverlayImage();
    static DDImage* DemoTimeImage();
    int overlayRenders = 0; // texts rendered into the images
    std::string overlayText;
    std::string demoTimeText;
    int overlayFrameCount = 0;
    int overlayFps = 0;
    bool overlayResetPending = false;
    uint32_t lastDemoTimeUpdate = 0;
    // Restarts the frame-rate measurement (F3 showing the overlay): 0 at once, a rate a second
    // later.
    void RestartFpsOverlay();

private:
    // Starts a command: delta, mouse flag and code.
    void WriteHead(bool mouse, int code);
    void RecordMouse(uint32_t message, int32_t lparam);
    // True when a whole head is left in the stream.
    bool HeadAvailable();
    // Reads the head a sync point owns (due or not) and checks its code; false once the stream is
    // closed to sync points.
    bool TakeSyncHead(int expectedCode);
    void ReplayCommand();
    // A mouse position the player read, and where the software cursor shows it.
    void ReplayMousePosition(int x, int y);
    // Takes over the application load whose hand-over the stream reached; false while its thread
    // has not finished (the replay stops there).
    bool TakeOverDueAppLoad();

    DovraAppBase& app;
};

} // namespace Dovra
