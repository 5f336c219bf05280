#pragma once
// The host on a real window through SDL2.
//
// Its rules:
// - The window is made hidden; full screen uses the desktop's own mode and scales the picture
//   (letterboxed to the largest rectangle of its aspect, Letterbox), so the program's 800 × 600
//   never changes the user's screen mode. Mouse positions are always in the program's pixels,
//   mapped through the same rectangle.
// - Frames go to the window's own surface (put on the screen by the window system) unless a
//   renderer draws on a real graphics device: a renderer drawn by the processor (Mesa's software
//   OpenGL, as under Xvfb) only costs a copy and its threads. TOVINA_PRESENT=surface or
//   TOVINA_PRESENT=renderer forces the choice.
// - Pointer positions come from each event itself (window pixels), so a pointer warped by a tool
//   is followed as one moved by hand, wherever the display lies on the desktop. PointerInWindow
//   answers where the pointer is now against the window, from the window system where it can
//   say so (XPointerQuery on X), so a window changed under a still pointer learns its place.
// - The program's display is the first one, wherever it lies on the desktop: full screen covers
//   it, and window positions are measured from its corner, as Windows measures from the primary
//   monitor's.
// - Key events carry Windows virtual-key codes (SdlKeyMap); text comes as Char events, one per
//   UTF-16 unit, and the control characters Windows would make from keys (Enter, Backspace,
//   Ctrl+letter) are added after their key-down.
// - Double clicks: SDL counts clicks; even counts become a double click, as Windows alternates.
// - Audio goes to the default device. When none opens, a thread of ours still pulls the mixer at the
//   device's pace and throws the sound away; the host log says so once.
// - Window, input and message boxes belong to the thread that made the host (SDL wants that);
//   time, sleep, cursor position and audio may be used from any thread.
#include <SDL.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/Host.h"
#include "platform/host/Letterbox.h"
#include "platform/host/XPointerQuery.h"

namespace host {

class SdlHost : public Host {
public:
    // nullptr when SDL's video cannot start (no display reachable).
    static std::unique_ptr<SdlHost> Create();
    ~SdlHost() override;

    bool IsHeadless() const override { return false; }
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
    bool OnWindowThread() const override { return std::this_thread::get_id() == owner_; }
    bool ReadScreen(Frame& frame) override;
    void SetPointerShape(PointerShape shape) override;
    void SetPointerImage(const PointerImage& image) override;
    void MinimizeWindow() override;
    void RestoreWindow() override;

    // True while audio runs without a device (the mixer pulled and discarded).
    bool AudioSilent() const { return silentRunning_.load(); }
    SDL_Window* Window() const { return window_; }
    // The window's size in drawing pixels, through whichever way the frames are presented.
    void DrawingSize(int& w, int& h);
    // Frames put on the window, and frames presented again unchanged (not put on it again).
    uint64_t FramesShown() const { return framesShown_.load(); }
    uint64_t FramesUnchanged() const { return framesUnchanged_.load(); }

private:
    SdlHost();
    bool Translate(const SDL_Event& in, Event& out);
    void WindowToLogical(int wx, int wy, int& x, int& y);
    // The program's display (the first one: full screen covers it, Desktop describes it) and
    // its place on the desktop; its corner is the origin of the program's window positions.
    // Where SDL cannot report it, the program's size at the desktop's corner.
    SDL_Rect DisplayBounds() const;
    void DesktopOrigin(int& x, int& y) const;
    void LogicalToWindow(int x, int y, int& wx, int& wy);
    // Makes the renderer where it draws on a graphics device; otherwise the window's surface
    // takes the frames. False when neither works.
    bool ChoosePresenter();
    void FitToWindow();
    bool EnsureTexture(int width, int height);
    void RenderLast();
    void ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes);
    void ShowOnSurface(const uint32_t* pixels, int width, int height, int pitchBytes);
    void ShowLastAgain();
    // True when the window's surface still shows the last frame and `pixels` are that frame.
    bool SurfaceShows(const uint32_t* pixels, int width, int height, int pitchBytes);
    static void AudioThunk(void* self, Uint8* stream, int len);
    void SilentLoop(int sampleRate);

    mutable std::recursive_mutex lock_;
    const std::thread::id owner_ = std::this_thread::get_id();
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    int logicalW_ = 0, logicalH_ = 0;
    bool fullScreen_ = false;
    bool presented_ = false;
    bool modeFramePresented_ = false; // a frame was presented since the mode last changed
    // The picture's place on the window; the last frame presented, top row first.
    Letterbox box_;
    std::vector<uint32_t> last_;
    int lastW_ = 0, lastH_ = 0;
    // The window surface whose bars are black, and the fit they were painted for.
    struct BarsKey {
        const SDL_Surface* surface = nullptr;
        int w = 0, h = 0, x = 0, y = 0, boxW = 0, boxH = 0;
        bool operator==(const BarsKey&) const = default;
    };
    const SDL_Surface* barsCleared_ = nullptr;
    BarsKey barsKey_;
    std::deque<Event> pending_; // extra events one SDL event turned into
    std::atomic<uint64_t> framesShown_{0};
    std::atomic<uint64_t> framesUnchanged_{0};
    SDL_Cursor* systemCursors_[13] = {};
    SDL_Cursor* imageCursor_ = nullptr;
    XPointerQuery pointerQuery_;
    // The pointer's last known place on the window (window pixels), from events and queries.
    std::atomic<int> pointerX_{0};
    std::atomic<int> pointerY_{0};

    std::mutex audioLock_;
    MixCallback mix_;
    SDL_AudioDeviceID audioDevice_ = 0;
    std::thread silentThread_;
    std::atomic<bool> silentRunning_{false};
    std::atomic<bool> silentStop_{false};
    bool silentNoted_ = false;
};

} // namespace host
