#include "platform/host/SdlHost.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/SdlDialogWindow.h"
#include "platform/host/SdlKeyMap.h"
#include "platform/host/TextCodec.h"

namespace host {

namespace {

// Nanoseconds since the machine started, time asleep included, as the Windows tick counts go:
// the run's seed is taken from that clock, so each start of the program draws another one.
uint64_t BootNs() {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        clock_gettime(CLOCK_MONOTONIC, &now); // also counts from the start, without time asleep
    }
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void FillModifiers(Event& e) {
    const SDL_Keymod mod = SDL_GetModState();
    e.shift = (mod & KMOD_SHIFT) != 0;
    e.ctrl = (mod & KMOD_CTRL) != 0;
    e.alt = (mod & KMOD_ALT) != 0;
}

// True when the machine has a graphics device the window system can draw with; without one every
// renderer SDL could make draws on the processor.
bool HasRenderNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) {
            return true;
        }
    }
    return false;
}

// True when `renderer` draws on the processor: SDL's own software renderer, or OpenGL by one of
// Mesa's software drivers (as under a virtual X server).
bool DrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (text.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own complaints to stderr (a line per configuration step when there is no sound
// card) before SDL hears of any failure. A handler that drops them is set once in the same copy
// of the library SDL loads; the failure itself still reaches the host log through SDL.
void QuietAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (alsa == nullptr) {
            return;
        }
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set != nullptr) {
            set(&DropAlsaMessage);
        }
        // The library stays loaded: SDL keeps using it and the handler lives in it.
    });
}

} // namespace

std::unique_ptr<SdlHost> SdlHost::Create() {
    // Ctrl+C in a terminal ends the program as any other would, not as a window close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log(std::string("SDL video could not start: ") + SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlHost>(new SdlHost());
}

SdlHost::SdlHost() = default;

SdlHost::~SdlHost() {
    CloseAudio();
    CloseWindow();
    for (SDL_Cursor*& c : systemCursors_) {
        if (c != nullptr) {
            SDL_FreeCursor(c);
            c = nullptr;
        }
    }
    if (imageCursor_ != nullptr) {
        SDL_FreeCursor(imageCursor_);
    }
    SDL_Quit();
}

// ---- time ----

uint64_t SdlHost::NowMs() { return BootNs() / 1000000u; }

uint64_t SdlHost::NowMicros() { return BootNs() / 1000u; }

void SdlHost::SleepMs(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// ---- desktop and window ----

DesktopMode SdlHost::Desktop() {
    DesktopMode mode;
    SDL_DisplayMode dm;
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        mode.width = dm.w;
        mode.height = dm.h;
        const int bits = static_cast<int>(SDL_BITSPERPIXEL(dm.format));
        // X servers report depth 24 for 32-bit pixels; the program must never see 24.
        mode.bitsPerPixel = (bits == 15 || bits == 16) ? 16 : (bits <= 8 ? 8 : 32);
        mode.refreshRate = dm.refresh_rate > 0 ? dm.refresh_rate : 60;
    }
    return mode;
}

bool SdlHost::OpenWindow(const std::u16string& title, int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ != nullptr) {
        SetWindowTitle(title);
        logicalW_ = width;
        logicalH_ = height;
        // Frames of the mode before are no measure of the new one's pixels.
        modeFramePresented_ = false;
        if (!fullScreen) {
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowSize(window_, width, height);
        }
        return SetFullScreen(fullScreen);
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int openW = width, openH = height;
    // The program's size first: where SDL cannot report the display, its bounds are taken as
    // that size, so a full-screen window is never made 0 × 0.
    logicalW_ = width;
    logicalH_ = height;
    const SDL_Rect display = DisplayBounds();
    int x = SDL_WINDOWPOS_CENTERED;
    int y = x;
    if (fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Made to cover the display, so the window covers it where no window manager carries
        // out the full-screen request (a bare X server).
        x = display.x;
        y = display.y;
        openW = display.w;
        openH = display.h;
    }
    window_ = SDL_CreateWindow(TextCodec::ToUtf8(title).c_str(), x, y, openW, openH, flags);
    if (window_ == nullptr) {
        Log(std::string("the window could not be made: ") + SDL_GetError());
        return false;
    }
    if (!ChoosePresenter()) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    pointerQuery_.Bind(window_);
    fullScreen_ = fullScreen;
    presented_ = false;
    return true;
}

bool SdlHost::ChoosePresenter() {
    const char* asked = std::getenv("TOVINA_PRESENT");
    const std::string choice = asked != nullptr ? asked : "";
    if (choice != "surface" && (choice == "renderer" || HasRenderNode())) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ != nullptr && choice != "renderer" && DrawsInSoftware(renderer_)) {
            // A renderer drawn by the processor only adds a copy and the driver's threads.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (renderer_ != nullptr) {
        return true;
    }
    // The window's own pixels, put on the screen by the window system (shared memory on X):
    // never through a texture, whatever SDL would choose.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) != nullptr) {
        return true;
    }
    Log(std::string("the window has no surface: ") + SDL_GetError());
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        Log(std::string("no renderer for the window: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SdlHost::CloseWindow() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    pointerQuery_.Unbind();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    texW_ = texH_ = 0;
    fullScreen_ = false;
    presented_ = false;
    barsCleared_ = nullptr;
    pending_.clear();
}

bool SdlHost::IsWindowOpen() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return window_ != nullptr;
}

void SdlHost::SetWindowTitle(const std::u16string& title) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, TextCodec::ToUtf8(title).c_str());
    }
}

void SdlHost::ShowWindow(bool visible) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
    } else {
        SDL_HideWindow(window_);
    }
}

void SdlHost::SetWindowPosition(int x, int y) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ != nullptr) {
        int ox = 0, oy = 0;
        DesktopOrigin(ox, oy);
        SDL_SetWindowPosition(window_, ox + x, oy + y);
    }
}

void SdlHost::GetWindowPosition(int& x, int& y) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    x = y = 0;
    if (window_ != nullptr) {
        int ox = 0, oy = 0;
        DesktopOrigin(ox, oy);
        SDL_GetWindowPosition(window_, &x, &y);
        x -= ox;
        y -= oy;
    }
}

SDL_Rect SdlHost::DisplayBounds() const {
    SDL_Rect bounds{0, 0, logicalW_, logicalH_};
    SDL_Rect read{};
    if (SDL_GetDisplayBounds(0, &read) == 0 && read.w > 0 && read.h > 0) {
        bounds = read;
    }
    return bounds;
}

void SdlHost::DesktopOrigin(int& x, int& y) const {
    const SDL_Rect display = DisplayBounds();
    x = display.x;
    y = display.y;
}

bool SdlHost::SetFullScreen(bool fullScreen) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ == nullptr) {
        return false;
    }
    const bool changed = fullScreen != fullScreen_;
    if (fullScreen && changed) {
        // Covers its display first: without a window manager the full-screen request alone
        // leaves the window at its size while the picture is drawn for the whole display.
        const SDL_Rect display = DisplayBounds();
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    }
    if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log(std::string("the screen mode could not change: ") + SDL_GetError());
        return false;
    }
    if (!fullScreen) {
        SDL_SetWindowSize(window_, logicalW_, logicalH_);
        if (changed) {
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    fullScreen_ = fullScreen;
    return true;
}

bool SdlHost::IsFullScreen() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return fullScreen_;
}

// ---- frames ----

void SdlHost::DrawingSize(int& w, int& h) {
    w = h = 0;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    } else if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &w, &h);
    }
}

bool SdlHost::EnsureTexture(int width, int height) {
    if (texture_ != nullptr && texW_ == width && texH_ == height) {
        return true;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    // RGB888 is 32-bit 0x00RRGGBB: the program's pixels go in unchanged.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    texW_ = texture_ ? width : 0;
    texH_ = texture_ ? height : 0;
    return texture_ != nullptr;
}

void SdlHost::RenderLast() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_ != nullptr) {
        const SDL_Rect rect{box_.X(), box_.Y(), box_.Width(), box_.Height()};
        SDL_RenderCopy(renderer_, texture_, nullptr, &rect);
    }
}

void SdlHost::ShowOnSurface(const uint32_t* pixels, int width, int height, int pitchBytes) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return;
    }
    box_.Fit(surface->w, surface->h, width, height);
    const BarsKey key{surface,  surface->w,   surface->h,   box_.X(),
                      box_.Y(), box_.Width(), box_.Height()};
    if (!(key == barsKey_)) {
        barsCleared_ = nullptr;
    }
    const bool direct = surface->format->BytesPerPixel == 4 &&
                        surface->format->Rmask == 0xFF0000u &&
                        surface->format->Gmask == 0x00FF00u && surface->format->Bmask == 0x0000FFu;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    if (direct) {
        auto* into = static_cast<uint32_t*>(surface->pixels);
        if (barsCleared_ == nullptr) {
            box_.ClearBars(into, surface->pitch);
        }
        box_.Scale(pixels, pitchBytes, into, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (!direct) {
        // A window of another pixel format: SDL converts while it scales.
        SDL_Surface* picture =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                   pitchBytes, SDL_PIXELFORMAT_RGB888);
        if (picture == nullptr) {
            return;
        }
        if (barsCleared_ == nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        SDL_Rect rect{box_.X(), box_.Y(), box_.Width(), box_.Height()};
        SDL_BlitScaled(picture, nullptr, surface, &rect);
        SDL_FreeSurface(picture);
    }
    if (barsCleared_ == nullptr) {
        barsCleared_ = surface;
        barsKey_ = key;
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect rect{box_.X(), box_.Y(), box_.Width(), box_.Height()};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
}

void SdlHost::ShowFrame(const uint32_t* pixels, int width, int height, int pitchBytes) {
    if (renderer_ == nullptr) {
        ShowOnSurface(pixels, width, height, pitchBytes);
        return;
    }
    if (!EnsureTexture(width, height)) {
        return;
    }
    int outW = 0, outH = 0;
    DrawingSize(outW, outH);
    box_.Fit(outW, outH, width, height);
    SDL_UpdateTexture(texture_, nullptr, pixels, pitchBytes);
    RenderLast();
    SDL_RenderPresent(renderer_);
}

void SdlHost::ShowLastAgain() {
    if (presented_ && window_ != nullptr && !last_.empty()) {
        ShowFrame(last_.data(), lastW_, lastH_, lastW_ * 4);
    }
}

void SdlHost::Present(const uint32_t* pixels, int width, int height, int pitchBytes) {
    if (pixels == nullptr || width <= 0 || height <= 0 ||
        pitchBytes < width * static_cast<int>(sizeof(uint32_t))) {
        return;
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ == nullptr) {
        return;
    }
    // A frame the window's surface already shows is not copied and sent to the window system
    // again: a screen nothing moves on costs one comparison a frame. (A renderer's present may
    // pace the frames to the display, so its frames always go.)
    if (SurfaceShows(pixels, width, height, pitchBytes)) {
        ++framesUnchanged_;
        return;
    }
    // Kept for the window's own needs (uncovered, resized, read back) between the program's
    // presents.
    last_.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(last_.data() + static_cast<size_t>(y) * width,
                    reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                    static_cast<size_t>(width) * 4);
    }
    lastW_ = width;
    lastH_ = height;
    modeFramePresented_ = true;
    ShowFrame(pixels, width, height, pitchBytes);
    presented_ = true;
    ++framesShown_;
}

bool SdlHost::SurfaceShows(const uint32_t* pixels, int width, int height, int pitchBytes) {
    if (renderer_ != nullptr || !presented_ || barsCleared_ == nullptr || width != lastW_ ||
        height != lastH_) {
        return false;
    }
    // The surface the last frame went to, at the fit it was drawn for: a window resized or
    // remade since has another surface or size (and was shown the last frame again then).
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != barsCleared_ || surface->w != barsKey_.w || surface->h != barsKey_.h) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        if (std::memcmp(last_.data() + static_cast<size_t>(y) * width,
                        reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                        rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

bool SdlHost::ReadScreen(Frame& frame) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ == nullptr || !presented_) {
        return false;
    }
    const SDL_Rect rect{box_.X(), box_.Y(), box_.Width(), box_.Height()};
    if (rect.w <= 0 || rect.h <= 0) {
        return false;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(rect.w) * rect.h);
    bool ok = false;
    if (renderer_ != nullptr) {
        // The back buffer is undefined after a present: draw the last picture again and read it
        // before presenting it once more.
        RenderLast();
        ok = SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                  rect.w * 4) == 0;
        SDL_RenderPresent(renderer_);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        if (rect.x + rect.w <= surface->w && rect.y + rect.h <= surface->h) {
            const char* at = static_cast<const char*>(surface->pixels) +
                             static_cast<size_t>(rect.y) * surface->pitch +
                             static_cast<size_t>(rect.x) * surface->format->BytesPerPixel;
            ok = SDL_ConvertPixels(rect.w, rect.h, surface->format->format, at, surface->pitch,
                                   SDL_PIXELFORMAT_RGB888, pixels.data(), rect.w * 4) == 0;
        }
    }
    if (!ok) {
        return false;
    }
    for (uint32_t& p : pixels) {
        p &= 0x00FFFFFFu;
    }
    frame.width = rect.w;
    frame.height = rect.h;
    frame.pixels = std::move(pixels);
    return true;
}

// ---- input ----

void SdlHost::FitToWindow() {
    int outW = 0, outH = 0;
    DrawingSize(outW, outH);
    // Pointer positions are in the pixels of the frames shown (the program's display mode, which
    // may be wider than the window's size asked for), before the first frame in the window's.
    if (presented_ && modeFramePresented_ && lastW_ > 0) {
        box_.Fit(outW, outH, lastW_, lastH_);
    } else {
        box_.Fit(outW, outH, logicalW_, logicalH_);
    }
}

void SdlHost::WindowToLogical(int wx, int wy, int& x, int& y) {
    if (window_ == nullptr) {
        x = wx;
        y = wy;
        return;
    }
    FitToWindow();
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    DrawingSize(outW, outH);
    // Where the drawing has more pixels than the window has points (high density screens).
    if (winW > 0 && winH > 0 && (outW != winW || outH != winH)) {
        wx = static_cast<int>(static_cast<int64_t>(wx) * outW / winW);
        wy = static_cast<int>(static_cast<int64_t>(wy) * outH / winH);
    }
    box_.ToPicture(wx, wy, x, y);
}

void SdlHost::LogicalToWindow(int x, int y, int& wx, int& wy) {
    if (window_ == nullptr) {
        wx = x;
        wy = y;
        return;
    }
    FitToWindow();
    box_.ToWindow(x, y, wx, wy);
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    DrawingSize(outW, outH);
    if (outW > 0 && outH > 0 && (outW != winW || outH != winH)) {
        wx = static_cast<int>(static_cast<int64_t>(wx) * winW / outW);
        wy = static_cast<int>(static_cast<int64_t>(wy) * winH / outH);
    }
}

bool SdlHost::WaitForEvent(uint32_t ms) {
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (!pending_.empty()) {
            return true;
        }
        if (window_ == nullptr) {
            SleepMs(ms);
            return false;
        }
    }
    // Without the lock: the cursor thread and the audio go on while the main thread waits. SDL
    // waits on the window system's connection and keeps the event queued for PollEvent.
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

bool SdlHost::PollEvent(Event& event) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!pending_.empty()) {
        event = pending_.front();
        pending_.pop_front();
        return true;
    }
    SDL_Event in;
    while (SDL_PollEvent(&in)) {
        // Events of a dialog's own window are kept for it (SdlDialogWindow).
        if (SdlDialogWindow::Claim(in)) {
            continue;
        }
        if (Translate(in, event)) {
            return true;
        }
    }
    return false;
}

bool SdlHost::Translate(const SDL_Event& in, Event& out) {
    out = Event{};
    switch (in.type) {
    case SDL_MOUSEMOTION:
        if (in.motion.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        out.type = EventType::MouseMove;
        // The event's own place on the window, full screen or not: a pointer warped by a tool
        // moves as one moved by hand, and the display's place on the desktop does not matter.
        pointerX_ = in.motion.x;
        pointerY_ = in.motion.y;
        WindowToLogical(in.motion.x, in.motion.y, out.x, out.y);
        FillModifiers(out);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = -1;
        switch (in.button.button) {
        case SDL_BUTTON_LEFT:
            button = ButtonLeft;
            break;
        case SDL_BUTTON_RIGHT:
            button = ButtonRight;
            break;
        case SDL_BUTTON_MIDDLE:
            button = ButtonMiddle;
            break;
        default:
            return false;
        }
        out.type = in.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
        pointerX_ = in.button.x;
        pointerY_ = in.button.y;
        WindowToLogical(in.button.x, in.button.y, out.x, out.y);
        out.button = button;
        // Windows alternates down, double click, down, double click for a fast run of clicks.
        out.clicks = (in.button.clicks >= 2 && in.button.clicks % 2 == 0) ? 2 : 1;
        FillModifiers(out);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        float dy = in.wheel.preciseY;
        if (in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dy = -dy;
        }
        const int delta = static_cast<int>(std::lround(dy * 120.0f));
        if (delta == 0) {
            return false; // a horizontal wheel, which the program does not take
        }
        out.type = EventType::MouseWheel;
        WindowToLogical(pointerX_, pointerY_, out.x, out.y);
        out.wheelDelta = delta;
        FillModifiers(out);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint32_t vk = SdlKeyMap::ToVirtualKey(in.key.keysym.scancode, in.key.keysym.sym);
        if (vk == 0) {
            return false;
        }
        out.type = in.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        out.vk = vk;
        out.repeat = in.key.repeat != 0;
        out.shift = (in.key.keysym.mod & KMOD_SHIFT) != 0;
        out.ctrl = (in.key.keysym.mod & KMOD_CTRL) != 0;
        out.alt = (in.key.keysym.mod & KMOD_ALT) != 0;
        if (in.type == SDL_KEYDOWN) {
            const char16_t ch = SdlKeyMap::ControlChar(vk, out.ctrl, out.alt);
            if (ch != 0) {
                Event c;
                c.type = EventType::Char;
                c.ch = ch;
                c.shift = out.shift;
                c.ctrl = out.ctrl;
                pending_.push_back(c);
            }
        }
        return true;
    }
    case SDL_TEXTINPUT: {
        const std::u16string text = TextCodec::FromUtf8(in.text.text);
        if (text.empty()) {
            return false;
        }
        Event c;
        c.type = EventType::Char;
        FillModifiers(c);
        for (size_t i = 1; i < text.size(); ++i) {
            c.ch = text[i];
            pending_.push_back(c);
        }
        out = c;
        out.ch = text[0];
        return true;
    }
    case SDL_WINDOWEVENT:
        switch (in.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.type = EventType::Activate;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.type = EventType::Deactivate;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.type = EventType::Minimize;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out.type = EventType::Restore;
            return true;
        case SDL_WINDOWEVENT_ENTER:
            out.type = EventType::MouseEnter;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            out.type = EventType::MouseLeave;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            out.type = EventType::Close;
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            out.type = EventType::Maximize;
            return true;
        case SDL_WINDOWEVENT_MOVED: {
            int ox = 0, oy = 0;
            DesktopOrigin(ox, oy);
            out.type = EventType::Move;
            out.x = in.window.data1 - ox;
            out.y = in.window.data2 - oy;
            return true;
        }
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window lost its picture or changed its size: show the last one again, fitted.
            ShowLastAgain();
            return false;
        default:
            return false;
        }
    case SDL_DISPLAYEVENT:
        out.type = EventType::DisplayChange;
        return true;
    case SDL_QUIT:
        // Follows the close of the last window, already reported; alone it is a close request.
        if (window_ != nullptr) {
            return false;
        }
        out.type = EventType::Close;
        return true;
    default:
        return false;
    }
}

void SdlHost::ShowSystemCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SdlHost::GetCursorPosition(int& x, int& y) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    WindowToLogical(pointerX_, pointerY_, x, y);
}

void SdlHost::SetCursorPosition(int x, int y) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ == nullptr) {
        return;
    }
    int wx = 0, wy = 0;
    LogicalToWindow(x, y, wx, wy);
    SDL_WarpMouseInWindow(window_, wx, wy);
}

void SdlHost::SetPointerShape(PointerShape shape) {
    static constexpr SDL_SystemCursor kShapes[13] = {
            SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_WAIT,
            SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_SIZENWSE,
            SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS,
            SDL_SYSTEM_CURSOR_SIZEALL,   SDL_SYSTEM_CURSOR_NO,     SDL_SYSTEM_CURSOR_HAND,
            SDL_SYSTEM_CURSOR_WAITARROW,
    };
    const int index = static_cast<int>(shape);
    if (index < 0 || index >= 13) {
        return;
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (systemCursors_[index] == nullptr) {
        systemCursors_[index] = SDL_CreateSystemCursor(kShapes[index]);
    }
    if (systemCursors_[index] != nullptr) {
        SDL_SetCursor(systemCursors_[index]);
    }
}

void SdlHost::SetPointerImage(const PointerImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.argb.size() != static_cast<size_t>(image.width) * image.height) {
        return;
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(image.argb.data()), image.width, image.height, 32,
            image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return;
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
    SDL_FreeSurface(surface);
    if (cursor == nullptr) {
        return;
    }
    SDL_SetCursor(cursor);
    if (imageCursor_ != nullptr) {
        SDL_FreeCursor(imageCursor_);
    }
    imageCursor_ = cursor;
}

void SdlHost::MinimizeWindow() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ != nullptr) {
        SDL_MinimizeWindow(window_);
    }
}

void SdlHost::RestoreWindow() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (window_ != nullptr) {
        SDL_RestoreWindow(window_);
    }
}

bool SdlHost::PointerInWindow(int& x, int& y) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    x = y = 0;
    if (window_ == nullptr || (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) == 0) {
        return false;
    }
    // Where the pointer is now against the window, as the window system has them: the window's
    // own mouse state follows motion and crossing events, which a window moved or resized under a
    // still pointer does not get.
    int px = 0, py = 0;
    if (!pointerQuery_.Where(px, py)) {
        // No window system to ask: the desktop's pointer against the window's place, both on the
        // desktop (read again only after device motion, so a warp may not be in it yet).
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        px = gx - wx;
        py = gy - wy;
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (px < 0 || py < 0 || px >= ww || py >= wh) {
        return false;
    }
    pointerX_ = px;
    pointerY_ = py;
    WindowToLogical(px, py, x, y);
    return true;
}

void SdlHost::CaptureMouse(bool capture) { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

// ---- audio ----

void SdlHost::AudioThunk(void* self, Uint8* stream, int len) {
    auto* host = static_cast<SdlHost*>(self);
    const int frames = len / 4;
    auto* out = reinterpret_cast<int16_t*>(stream);
    std::fill(out, out + frames * 2, int16_t(0));
    if (host->mix_) {
        host->mix_(out, frames);
    }
}

void SdlHost::SilentLoop(int sampleRate) {
    constexpr int kChunk = 1024;
    std::vector<int16_t> buffer(kChunk * 2);
    const auto period = std::chrono::nanoseconds(1000000000LL * kChunk / sampleRate);
    auto next = std::chrono::steady_clock::now();
    while (!silentStop_.load()) {
        std::fill(buffer.begin(), buffer.end(), int16_t(0));
        mix_(buffer.data(), kChunk);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

bool SdlHost::OpenAudio(int sampleRate, MixCallback mix) {
    if (sampleRate <= 0 || !mix) {
        return false;
    }
    CloseAudio();
    std::lock_guard<std::mutex> g(audioLock_);
    mix_ = std::move(mix);
    std::string why;
    QuietAlsaOnce();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlHost::AudioThunk;
        want.userdata = this;
        SDL_AudioSpec have{};
        audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audioDevice_ != 0) {
            SDL_PauseAudioDevice(audioDevice_, 0);
            return true;
        }
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        why = SDL_GetError();
    }
    if (!silentNoted_) {
        silentNoted_ = true;
        Log("No audio device could be opened (" + why + "); running silent.");
    }
    silentStop_ = false;
    silentRunning_ = true;
    silentThread_ = std::thread([this, sampleRate] { SilentLoop(sampleRate); });
    return true;
}

void SdlHost::CloseAudio() {
    std::lock_guard<std::mutex> g(audioLock_);
    if (audioDevice_ != 0) {
        SDL_CloseAudioDevice(audioDevice_); // waits for the callback to finish
        audioDevice_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (silentThread_.joinable()) {
        silentStop_ = true;
        silentThread_.join();
    }
    silentRunning_ = false;
    mix_ = nullptr;
}

bool SdlHost::AudioOpen() const { return audioDevice_ != 0 || silentRunning_.load(); }

// ---- clipboard and message boxes ----

void SdlHost::SetClipboardText(const std::u16string& text) {
    SDL_SetClipboardText(TextCodec::ToUtf8(text).c_str());
}

std::u16string SdlHost::GetClipboardText() {
    char* text = SDL_GetClipboardText();
    if (text == nullptr) {
        return {};
    }
    std::u16string result = TextCodec::FromUtf8(text);
    SDL_free(text);
    return result;
}

int SdlHost::ShowMessageBox(const MessageBoxRequest& request) {
    std::vector<std::string> labels;
    for (const std::u16string& b : request.buttons) {
        labels.push_back(TextCodec::ToUtf8(b));
    }
    if (labels.empty()) {
        labels.push_back("OK");
    }
    std::vector<SDL_MessageBoxButtonData> buttons(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        buttons[i].flags = 0;
        buttons[i].buttonid = static_cast<int>(i);
        buttons[i].text = labels[i].c_str();
    }
    const int count = static_cast<int>(buttons.size());
    const int enter =
            request.defaultButton >= 0 && request.defaultButton < count ? request.defaultButton : 0;
    const int escape = request.escapeButton >= 0 && request.escapeButton < count
                               ? request.escapeButton
                               : count - 1;
    buttons[static_cast<size_t>(enter)].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[static_cast<size_t>(escape)].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    const std::string caption = TextCodec::ToUtf8(request.caption);
    const std::string text = TextCodec::ToUtf8(request.text);
    SDL_MessageBoxData data{};
    data.flags = (request.error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION) |
                 SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        data.window = (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) &&
                       !fullScreen_)
                              ? window_
                              : nullptr;
    }
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    Log("message box \"" + caption + "\": " + text);
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        Log(std::string("the message box could not be shown: ") + SDL_GetError());
        return 0;
    }
    if (chosen < 0 || chosen >= count) {
        chosen = escape; // closed: as the escape button
    }
    return request.buttons.empty() ? 0 : chosen;
}

} // namespace host
