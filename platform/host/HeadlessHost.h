#pragma once
// The host with no window: deterministic, for tests and for machines without a display.
//
// Its rules:
// - The clock is virtual. SleepMs on the process's main thread advances it at once; on any other
//   thread it waits a moment in real time and leaves the clock alone, so polled hand-overs between
//   threads still make progress. Tests move it with AdvanceMs/AdvanceMicros.
// - Input is what a test pushes; PollEvent hands it out in order. As on a desktop, a window that
//   is shown takes the input focus and a hidden one loses it, each told by an event.
// - Presented frames are copied and kept (the last one, plus a count); WritePng saves one. A frame
//   copied onto a surface's rows (CopyAndPresent) is kept as those rows until they change
//   (RowsChanging) or someone looks at it, as a screen shows its surface without a copy.
// - Audio is pulled only when a test asks for samples (PullAudio).
// - Message boxes are logged (and written to stderr) and answered with the first button unless a
//   test queued answers.
// - Named operations can be made to fail (FailOperation); other layers ask ShouldFail.
// Every member is safe to call from any thread.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/Host.h"

namespace host {

class HeadlessHost : public Host {
public:
    HeadlessHost();
    ~HeadlessHost() override;

    // --- Host ---
    bool IsHeadless() const override { return true; }
    uint64_t NowMs() override;
    uint64_t NowMicros() override;
    void SleepMs(uint32_t ms) override;
    DesktopMode Desktop() override;
    bool OpenWindow(const std::u16string& title, int width, int height, bool fullScreen) override;
    void CloseWindow() override;
    bool IsWindowOpen() const override;
    void SetWindowTitle(const std::u16string& title) override;
    void ShowWindow(bool visible) override;
    void SetWindowPosition(int x, int y) override;
    void GetWindowPosition(int& x, int& y) override;
    bool SetFullScreen(bool fullScreen) override;
    bool IsFullScreen() const override;
    void Present(const uint32_t* pixels, int width, int height, int pitchBytes) override;
    void CopyAndPresent(const uint32_t* from, int fromPitchBytes, uint32_t* into,
                        int intoPitchBytes, int width, int height) override;
    void RowsChanging(const void* begin, size_t bytes) override;
    bool PollEvent(Event& event) override;
    bool WaitForEvent(uint32_t ms) override;
    void ShowSystemCursor(bool show) override;
    void GetCursorPosition(int& x, int& y) override;
    void SetCursorPosition(int x, int y) override;
    void CaptureMouse(bool capture) override;
    bool PointerInWindow(int& x, int& y) override;
    bool OpenAudio(int sampleRate, MixCallback mix) override;
    void CloseAudio() override;
    bool AudioOpen() const override;
    void SetClipboardText(const std::u16string& text) override;
    std::u16string GetClipboardText() override;
    int ShowMessageBox(const MessageBoxRequest& request) override;
    bool ShouldFail(const std::string& operation) override;
    bool ReadScreen(Frame& frame) override;
    void SetPointerShape(PointerShape shape) override;
    void SetPointerImage(const PointerImage& image) override;
    void MinimizeWindow() override;
    void RestoreWindow() override;

    // --- Test controls ---
    // Back to a fresh host: no window, no input, no frames, no audio, no boxes, no failures,
    // default desktop. The clock keeps running forward (time never goes back).
    void Reset();

    // Clock.
    void AdvanceMs(uint64_t ms);
    void AdvanceMicros(uint64_t micros);

    // Input. The cursor position follows pushed mouse events, as a real pointer would.
    void PushEvent(const Event& event);
    void PushMouseMove(int x, int y);
    void PushMouseDown(int x, int y, int button = ButtonLeft, int clicks = 1);
    void PushMouseUp(int x, int y, int button = ButtonLeft);
    void PushClick(int x, int y, int button = ButtonLeft); // down then up
    void PushWheel(int x, int y, int wheelDelta);
    void PushKeyDown(uint32_t vk, bool shift = false, bool ctrl = false, bool alt = false);
    void PushKeyUp(uint32_t vk, bool shift = false, bool ctrl = false, bool alt = false);
    void PushChar(char16_t ch);
    void PushText(const std::u16string& text); // one Char per unit
    void PushSimple(EventType type);           // Activate, Close, ...
    size_t PendingEvents() const;

    // Window state as the program left it.
    std::u16string WindowTitle() const;
    bool WindowVisible() const;
    int WindowWidth() const;
    int WindowHeight() const;
    bool CursorShown() const;
    // The pointer's look: a shape, or (CustomCursor true) the last image set.
    PointerShape CurrentPointerShape() const;
    bool CustomCursor() const;
    PointerImage LastPointerImage() const;
    bool WindowMinimized() const;
    bool MouseCaptured() const;

    // Frames.
    uint64_t FrameCount() const;
    Frame LastFrame() const;                      // empty (0 × 0) before the first Present
    bool WritePng(const std::string& path) const; // the last frame; false without one or on error
    static bool WritePng(const Frame& frame, const std::string& path);

    // Audio: calls the mix callback for that many stereo frames and returns the samples
    // (2 per frame). Empty when no audio is open.
    std::vector<int16_t> PullAudio(int frames);
    int AudioRate() const;

    // Message boxes: every box shown so far, and the answers the next boxes give (button index).
    std::vector<MessageBoxRequest> MessageBoxes() const;
    void QueueMessageBoxAnswer(int buttonIndex);

    // Desktop.
    void SetDesktop(const DesktopMode& mode, bool announce = true); // announce: push DisplayChange

    // Failure injection: the next `times` asks for `operation` answer true (times < 0: every ask
    // until cleared). FailureCount tells how often a failure was handed out.
    void FailOperation(const std::string& operation, int times = -1);
    void ClearFailure(const std::string& operation);
    void ClearFailures();
    int FailureCount(const std::string& operation) const;

    // Which thread counts as the main one (by default the process's first thread).
    void SetMainThreadToCurrent();

private:
    bool OnMainThread() const;

    mutable std::mutex lock_;
    uint64_t micros_ = 0;
    // Everything Reset gives back to a fresh host, in one value.
    struct State {
        std::deque<Event> events;
        DesktopMode desktop;
        bool windowOpen = false;
        std::u16string title;
        bool visible = false;
        // The window has the input focus: it takes it when shown and loses it when hidden (an
        // Activate or Deactivate event tells the program), and pushed events of those kinds set it.
        bool focused = false;
        int winX = 0, winY = 0, winW = 0, winH = 0;
        bool fullScreen = false;
        bool cursorShown = true;
        int cursorX = 0, cursorY = 0;
        bool pointerPlaced = false; // a mouse event has put the pointer over the window
        bool captured = false;
        PointerShape cursorShape = PointerShape::Arrow;
        bool customCursor = false;
        PointerImage cursorImage;
        bool minimized = false;
        uint64_t frameCount = 0;
        Frame lastFrame;
        // The last frame while it still lies in a surface's rows (CopyAndPresent); lastFrame is
        // made from it when it is looked at or the rows change.
        struct ShownRows {
            const uint32_t* rows = nullptr;
            int pitchBytes = 0, width = 0, height = 0;
        } shown;
        int audioRate = 0;
        MixCallback mix;
        std::u16string clipboard;
        std::vector<MessageBoxRequest> boxes;
        std::deque<int> answers;
        struct Failure {
            int remaining = -1;
            int handedOut = 0;
        };
        std::map<std::string, Failure> failures;
    };
    // Frames are looked at through const members; taking a shown frame into lastFrame is not a
    // change anyone sees.
    mutable State state_;
    mutable std::vector<uint32_t> spareFrame_; // the frame before last, written over by the next
    // Makes lastFrame from the shown rows, if a frame still lies there. Called with lock_ held.
    void TakeShownFrame() const;
    std::mutex mixLock_; // held while the mix callback runs, never together with lock_
    bool mainThreadSet_ = false;
    std::thread::id mainThread_;
};

} // namespace host
