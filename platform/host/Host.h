#pragma once
// The one place that talks to a real window, input and audio device. Two backends share this
// interface: SDL2 (a real window) and the headless host (virtual clock, queued input, frames kept
// in memory, audio pulled into a buffer, message boxes answered by script). Everything above
// platform/ reaches the machine only through here and the other platform libraries.
//
// Rules every backend keeps:
// - Time is in milliseconds (NowMs) and microseconds (NowMicros) on a clock that never goes back.
//   The SDL2 host counts from the machine's start, as the Windows tick counts do, so a run's seed
//   taken from it differs from one start to the next. On the headless host both read a virtual
//   clock that starts at 0, the same in every run: SleepMs on the main thread advances it at once;
//   on other threads it waits briefly in real time without moving it.
// - Key codes in events are Windows virtual-key codes (VK_*), mouse positions are client pixels
//   (each event's own, however the pointer got there: moved by hand or warped by a tool).
// - Window positions are on the desktop, measured from the corner of the program's display.
// - Frames are 32-bit 0x00RRGGBB pixels (alpha ignored), top row first.
// - Audio is pulled: the backend calls the mix callback from its own thread (SDL2) or when a test
//   pulls samples (headless).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

enum class EventType {
    MouseMove,  // x, y
    MouseDown,  // x, y, button, clicks (2 = double click)
    MouseUp,    // x, y, button
    MouseWheel, // x, y, wheelDelta in units of 120 per notch (Windows' WHEEL_DELTA)
    KeyDown,    // vk, repeat
    KeyUp,      // vk
    Char,       // ch (one UTF-16 code unit)
    Activate,   // the window gained the input focus
    Deactivate, // the window lost the input focus
    Minimize,
    Restore,
    Close, // the user asked to close the window
    MouseEnter,
    MouseLeave,
    DisplayChange, // the desktop's mode changed
    Move,          // x, y: the window's client area now starts there on the desktop
    Maximize,      // the user maximised the window
};

enum MouseButton { ButtonLeft = 0, ButtonRight = 1, ButtonMiddle = 2 };

struct Event {
    EventType type = EventType::MouseMove;
    int x = 0;
    int y = 0;
    int button = ButtonLeft;
    int clicks = 1;
    int wheelDelta = 0;
    uint32_t vk = 0;
    bool repeat = false;
    char16_t ch = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The system's own pointer shapes.
enum class PointerShape {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting
};

// A pointer of the program's own: 0xAARRGGBB pixels, top row first.
struct PointerImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;
};

struct DesktopMode {
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 32; // never 24
    int refreshRate = 60;
};

// A picture of the window's contents: 0x00RRGGBB pixels, top row first, width * height of them.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Buttons of a message box, in the order they are shown; the answer is the index of the one chosen.
// Enter chooses the default button, Escape (or closing the box) the escape button (-1: the last).
struct MessageBoxRequest {
    std::u16string caption;
    std::u16string text;
    std::vector<std::u16string> buttons;
    bool error = false;
    int defaultButton = 0;
    int escapeButton = -1;
};

class Host {
public:
    virtual ~Host() = default;

    virtual bool IsHeadless() const = 0;

    // Time.
    virtual uint64_t NowMs() = 0;
    virtual uint64_t NowMicros() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // Waits up to `ms` for an input event (one PollEvent would hand out) and answers whether one
    // is waiting; the event stays queued. A host that cannot wait for events rests the whole time,
    // as SleepMs does. On the headless host the main thread's wait moves the virtual clock only
    // when nothing is queued.
    virtual bool WaitForEvent(uint32_t ms) {
        SleepMs(ms);
        return false;
    }

    // The desktop.
    virtual DesktopMode Desktop() = 0;

    // The window. One window at a time; OpenWindow on an open window changes its mode. A window
    // opens hidden; ShowWindow(true) shows it.
    virtual bool OpenWindow(const std::u16string& title, int width, int height,
                            bool fullScreen) = 0;
    virtual void CloseWindow() = 0;
    virtual bool IsWindowOpen() const = 0;
    virtual void SetWindowTitle(const std::u16string& title) = 0;
    virtual void ShowWindow(bool visible) = 0;
    virtual void SetWindowPosition(int x, int y) = 0;
    virtual void GetWindowPosition(int& x, int& y) = 0;
    virtual bool SetFullScreen(bool fullScreen) = 0;
    virtual bool IsFullScreen() const = 0;
    virtual void Present(const uint32_t* pixels, int width, int height, int pitchBytes) = 0;
    // Copies the frame `from` over `into` (the visible surface's rows) and presents it: what
    // copying and then Present(into, ...) does. A host may do both in one pass over the frame, or
    // go on showing the frame from `into`'s rows until RowsChanging names them.
    virtual void CopyAndPresent(const uint32_t* from, int fromPitchBytes, uint32_t* into,
                                int intoPitchBytes, int width, int height);
    // The `bytes` bytes from `begin` on are about to be written or freed: a host still showing a
    // frame from them (CopyAndPresent's `into`) takes its own copy first.
    virtual void RowsChanging(const void* begin, size_t bytes) {
        (void)begin;
        (void)bytes;
    }

    // Input.
    virtual bool PollEvent(Event& event) = 0;
    virtual void ShowSystemCursor(bool show) = 0;
    virtual void GetCursorPosition(int& x, int& y) = 0; // client coordinates
    virtual void SetCursorPosition(int x, int y) = 0;
    virtual void CaptureMouse(bool capture) = 0;
    // Whether the pointer lies over the window now, and where (client pixels, as in mouse
    // events): a window made, shown or resized under a still pointer gets no event that says so.
    // The headless host's pointer is over the window once a test has placed it with a mouse event.
    virtual bool PointerInWindow(int& x, int& y) {
        x = y = 0;
        return false;
    }

    // Audio: 16-bit signed interleaved stereo at the given rate.
    using MixCallback = std::function<void(int16_t* out, int frames)>;
    virtual bool OpenAudio(int sampleRate, MixCallback mix) = 0;
    virtual void CloseAudio() = 0;
    virtual bool AudioOpen() const = 0;

    // Clipboard text.
    virtual void SetClipboardText(const std::u16string& text) = 0;
    virtual std::u16string GetClipboardText() = 0;

    // A modal message box; returns the index of the chosen button.
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
    // True on a thread that may open windows of its own (dialog surfaces): SDL2 wants the thread
    // that made the host; the headless host takes any.
    virtual bool OnWindowThread() const { return true; }

    // Failure injection: true when the operation of that name should fail this time. Only the
    // headless host ever answers true (tests arm it); layers above ask before risky operations.
    virtual bool ShouldFail(const std::string& operation) {
        (void)operation;
        return false;
    }

    // The pointer's look over the window (shown or not is ShowSystemCursor's business).
    virtual void SetPointerShape(PointerShape shape) { (void)shape; }
    virtual void SetPointerImage(const PointerImage& image) { (void)image; }

    // Minimise and restore the window as its own buttons would; the host reports the change as an
    // event (Minimize, Restore) like any other.
    virtual void MinimizeWindow() {}
    virtual void RestoreWindow() {}

    // What the window shows now, as far as the backend can read it back (the headless host: the
    // last presented frame). False when there is nothing to read.
    virtual bool ReadScreen(Frame& frame) {
        (void)frame;
        return false;
    }
};

// The process's host: the headless host when TOVINA_HOST=headless or when there is no display,
// SDL2 otherwise. Created on first use.
Host& TheHost();

class HeadlessHost;
// The headless host's own controls for tests; nullptr when the process runs on SDL2.
HeadlessHost* Headless();

// Shorthand for TheHost().ShouldFail(operation).
bool ShouldFail(const std::string& operation);

// The host's notes for the debugger log (for example "no audio device: running silent"). Lines are
// kept until a sink is set (the debugger output layer sets one), then handed to it as they come.
using LogSink = std::function<void(const std::string& line)>;
void SetLogSink(LogSink sink);
void Log(const std::string& line);
// The lines logged so far (the last 1000), for tests.
std::vector<std::string> LogLines();

} // namespace host
