/*
 * Simulates a desktop host in memory: window, pointer, input queue, screen, sound, clipboard and
 * message boxes are plain values that the program changes and tests read or drive. Nearly
 * everything lives in one state value guarded by lock_, which is not recursive, so methods release
 * it before calling another method that locks. Input enters through PushEvent, which updates the
 * mirrored pointer, focus and minimized state before queueing, and leaves through PollEvent. A
 * presented frame is either copied at once or left in the caller's rows until TakeShownFrame
 * fetches it. Where both mutexes are needed, mixLock_ is taken before lock_.
 */
#include "platform/host/HeadlessHost.h"

#include <png.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host/TextCodec.h"

namespace host {

HeadlessHost::HeadlessHost() = default;
HeadlessHost::~HeadlessHost() = default;

// A thread named through SetMainThreadToCurrent wins; without one the Linux thread id is compared
// with the process id. SleepMs relies on the answer to choose between moving the virtual clock and
// really sleeping.
bool HeadlessHost::OnMainThread() const {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (mainThreadSet_) {
            return std::this_thread::get_id() == mainThread_;
        }
    }
    // The process's first thread has the process id as its thread id.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

void HeadlessHost::SetMainThreadToCurrent() {
    std::lock_guard<std::mutex> g(lock_);
    mainThreadSet_ = true;
    mainThread_ = std::this_thread::get_id();
}

// ---- time ----

uint64_t HeadlessHost::NowMs() {
    std::lock_guard<std::mutex> g(lock_);
    // Whole milliseconds, rounded down: 1999 microseconds read as 1.
    return micros_ / 1000;
}

uint64_t HeadlessHost::NowMicros() {
    std::lock_guard<std::mutex> g(lock_);
    return micros_;
}

void HeadlessHost::SleepMs(uint32_t ms) {
    if (OnMainThread()) {
        AdvanceMs(ms);
        return;
    }
    // A worker polling a flag: give the other threads a moment, in real time, but never move the
    // clock (only the main thread and the tests do that).
    if (ms == 0) {
        std::this_thread::yield();
    } else {
        // The real rest is capped at 2 ms however long the request: 1 sleeps 1 ms, 500 sleeps 2
        // ms. Callers on a worker thread therefore have to loop on their condition rather than
        // count on the full time having passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms < 2 ? ms : 2));
    }
}

void HeadlessHost::AdvanceMs(uint64_t ms) { AdvanceMicros(ms * 1000); }

void HeadlessHost::AdvanceMicros(uint64_t micros) {
    std::lock_guard<std::mutex> g(lock_);
    micros_ += micros;
}

// ---- desktop and window ----

DesktopMode HeadlessHost::Desktop() {
    std::lock_guard<std::mutex> g(lock_);
    return state_.desktop;
}

void HeadlessHost::SetDesktop(const DesktopMode& mode, bool announce) {
    {
        std::lock_guard<std::mutex> g(lock_);
        state_.desktop = mode;
        if (state_.desktop.bitsPerPixel == 24) {
            state_.desktop.bitsPerPixel = 32; // reported as 32, as the real host does
        }
    }
    if (announce) {
        // Pushed after the block has released lock_, because PushSimple ends in PushEvent, which
        // takes it again. A program that polls the event already finds the new mode in Desktop.
        PushSimple(EventType::DisplayChange);
    }
}

bool HeadlessHost::OpenWindow(const std::u16string& title, int width, int height, bool fullScreen) {
    // ShouldFail locks lock_ itself, so it has to run before the guard below. It is also asked
    // last: a call with a bad size is refused without using up an injected failure.
    if (width <= 0 || height <= 0 || ShouldFail("OpenWindow")) {
        return false;
    }
    std::lock_guard<std::mutex> g(lock_);
    state_.windowOpen = true;
    state_.title = title;
    state_.winW = width;
    state_.winH = height;
    state_.fullScreen = fullScreen;
    return true;
}

// Queues no event, not even Deactivate, though focus is dropped. Title, position, stored size and
// the last frame stay as they were.
void HeadlessHost::CloseWindow() {
    std::lock_guard<std::mutex> g(lock_);
    state_.windowOpen = false;
    state_.visible = false;
    state_.focused = false;
    state_.fullScreen = false;
    state_.captured = false;
    state_.minimized = false;
}

bool HeadlessHost::IsWindowOpen() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.windowOpen;
}

void HeadlessHost::SetWindowTitle(const std::u16string& title) {
    std::lock_guard<std::mutex> g(lock_);
    state_.title = title;
}

// Visibility changes here, but focus is changed by PushEvent when the Activate or Deactivate event
// is queued. Comparing the two keeps repeats quiet: showing an open window twice gives one
// Activate, and showing with no window open leaves both false and gives no event.
void HeadlessHost::ShowWindow(bool visible) {
    EventType focusChange;
    {
        std::lock_guard<std::mutex> g(lock_);
        state_.visible = state_.windowOpen && visible;
        // As on a desktop: a hidden window loses the input focus, and a window that is shown
        // takes it.
        if (state_.visible == state_.focused) {
            return;
        }
        focusChange = state_.visible ? EventType::Activate : EventType::Deactivate;
    }
    PushSimple(focusChange);
}

void HeadlessHost::SetWindowPosition(int x, int y) {
    std::lock_guard<std::mutex> g(lock_);
    state_.winX = x;
    state_.winY = y;
}

void HeadlessHost::GetWindowPosition(int& x, int& y) {
    std::lock_guard<std::mutex> g(lock_);
    x = state_.winX;
    y = state_.winY;
}

bool HeadlessHost::SetFullScreen(bool fullScreen) {
    // The injected failure is asked for first, so it is counted and used up even when no window is
    // open.
    if (ShouldFail("SetFullScreen")) {
        return false;
    }
    std::lock_guard<std::mutex> g(lock_);
    if (!state_.windowOpen) {
        return false;
    }
    state_.fullScreen = fullScreen;
    return true;
}

bool HeadlessHost::IsFullScreen() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.fullScreen;
}

std::u16string HeadlessHost::WindowTitle() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.title;
}

bool HeadlessHost::WindowVisible() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.visible;
}

int HeadlessHost::WindowWidth() const {
    std::lock_guard<std::mutex> g(lock_);
    // The stored width outlives CloseWindow, so the open flag decides whether it is reported.
    return state_.windowOpen ? state_.winW : 0;
}

int HeadlessHost::WindowHeight() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.windowOpen ? state_.winH : 0;
}

// ---- frames ----

namespace {

// The frame's colours without alpha into `out` (resized to width × height), four pixels at a time.
void CopyColours(const uint32_t* pixels, int width, int height, int pitchBytes,
                 std::vector<uint32_t>& out) {
    // Resizing to the size the vector already has neither allocates nor clears, which is what
    // makes reusing the spare buffer worthwhile.
    out.resize(static_cast<size_t>(width) * height);
    const auto* row = reinterpret_cast<const unsigned char*>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto* src =
                reinterpret_cast<const uint32_t*>(row + static_cast<size_t>(y) * pitchBytes);
        uint32_t* dst = out.data() + static_cast<size_t>(y) * width;
        int x = 0;
#if defined(__SSE2__)
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        // Whole groups of four go through SSE2 with unaligned loads and stores, as neither pointer
        // is known to be 16-byte aligned. The plain loop finishes the row: for width 10 this one
        // handles pixels 0 to 7 and the next handles 8 and 9. Without SSE2 the plain loop does the
        // whole row.
        for (; x + 4 <= width; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_and_si128(v, colour));
        }
#endif
        for (; x < width; ++x) {
            dst[x] = src[x] & 0x00FFFFFFu;
        }
    }
}

// The pitch is in bytes and has to cover a full row of 4-byte pixels: 640 pixels need at least
// 2560. Negative pitches fail the same test, so the row arithmetic elsewhere can treat the pitch
// as unsigned.
bool FrameFits(const uint32_t* pixels, int width, int height, int pitchBytes) {
    return pixels != nullptr && width > 0 && height > 0 &&
           pitchBytes >= width * static_cast<int>(sizeof(uint32_t));
}

} // namespace

void HeadlessHost::Present(const uint32_t* pixels, int width, int height, int pitchBytes) {
    if (!FrameFits(pixels, width, height, pitchBytes)) {
        return;
    }
    // The buffer of the frame before last is written over: a frame of the same size needs no new
    // allocation and no clearing.
    std::vector<uint32_t> buffer;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Taking the spare buffer out under the lock makes it this call's own, so the slow copy
        // below can run unlocked. A second thread presenting meanwhile finds an empty spare and
        // allocates its own.
        buffer.swap(spareFrame_);
    }
    CopyColours(pixels, width, height, pitchBytes, buffer);
    std::lock_guard<std::mutex> g(lock_);
    // A frame still lying in a surface's rows is dropped without being fetched, since this newer
    // one replaces it.
    state_.shown = {};
    state_.lastFrame.width = width;
    state_.lastFrame.height = height;
    // After the swap the local buffer holds the previous frame's pixels, and it becomes the spare
    // for the next present.
    state_.lastFrame.pixels.swap(buffer);
    spareFrame_ = std::move(buffer);
    ++state_.frameCount;
}

void HeadlessHost::CopyAndPresent(const uint32_t* from, int fromPitchBytes, uint32_t* into,
                                  int intoPitchBytes, int width, int height) {
    if (!FrameFits(from, width, height, fromPitchBytes) ||
        !FrameFits(into, width, height, intoPitchBytes)) {
        return;
    }
    // The frame stays in the surface's rows: this copy is the present's only pass over it. The
    // lock keeps anyone from looking at the rows half written.
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    std::lock_guard<std::mutex> g(lock_);
    // One block copy is possible only when both pitches are equal and rows have no padding, for
    // example 640 pixels at 2560 bytes. With a pitch of 2600 the rows are copied singly, which
    // leaves the destination's padding bytes untouched.
    if (fromPitchBytes == intoPitchBytes && rowBytes == static_cast<size_t>(intoPitchBytes)) {
        std::memcpy(into, from, rowBytes * height);
    } else {
        for (int y = 0; y < height; ++y) {
            std::memcpy(reinterpret_cast<char*>(into) + static_cast<size_t>(y) * intoPitchBytes,
                        reinterpret_cast<const char*>(from) +
                                static_cast<size_t>(y) * fromPitchBytes,
                        rowBytes);
        }
    }
    // From here the host keeps a pointer into the caller's memory. Whoever owns the rows has to
    // call RowsChanging before writing to or freeing them, or the kept frame changes or dangles.
    state_.shown = {into, intoPitchBytes, width, height};
    ++state_.frameCount;
}

// Call it before the memory is altered, because the old pixels are read from it here. The shown
// frame is fetched when its first row starts inside the given range; begin counts as inside, begin
// + bytes as outside.
void HeadlessHost::RowsChanging(const void* begin, size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    const auto* first = static_cast<const unsigned char*>(begin);
    const auto* shown = reinterpret_cast<const unsigned char*>(state_.shown.rows);
    if (shown != nullptr && shown >= first && shown < first + bytes) {
        TakeShownFrame();
    }
}

void HeadlessHost::TakeShownFrame() const {
    const State::ShownRows shown = state_.shown;
    if (shown.rows == nullptr) {
        return;
    }
    // Clearing the record first means a later look returns early and reuses lastFrame, with no
    // second copy.
    state_.shown = {};
    CopyColours(shown.rows, shown.width, shown.height, shown.pitchBytes, spareFrame_);
    state_.lastFrame.width = shown.width;
    state_.lastFrame.height = shown.height;
    // The former lastFrame buffer becomes the spare, so fetching frames of a steady size allocates
    // nothing once both buffers have grown.
    state_.lastFrame.pixels.swap(spareFrame_);
}

uint64_t HeadlessHost::FrameCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.frameCount;
}

Frame HeadlessHost::LastFrame() const {
    std::lock_guard<std::mutex> g(lock_);
    TakeShownFrame();
    return state_.lastFrame;
}

// LastFrame returns a copy and releases the lock before the file is written, so slow disk work
// does not hold up other threads.
bool HeadlessHost::WritePng(const std::string& path) const { return WritePng(LastFrame(), path); }

bool HeadlessHost::WritePng(const Frame& frame, const std::string& path) {
    // The pixel count has to match the size exactly, as the loops below index the frame by width
    // and height. An empty frame is refused before any file is created.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    // Allocated before setjmp so that a libpng error, which jumps back there, does not skip the
    // construction or destruction of the vector. Each row holds 3 bytes per pixel.
    std::vector<unsigned char> row(static_cast<size_t>(frame.width) * 3);
    // setjmp returns 0 at first; a libpng error in any later call lands here again with a nonzero
    // value. The half-written file is then closed and removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            uint32_t p = frame.At(x, y);
            // Pixels are 0x00RRGGBB and PNG wants red, green, blue: 0x00112233 becomes the bytes
            // 11, 22, 33.
            row[x * 3 + 0] = static_cast<unsigned char>(p >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here; its result is part of the
    // answer.
    return std::fclose(file) == 0;
}

// ---- input ----

bool HeadlessHost::PollEvent(Event& event) {
    std::lock_guard<std::mutex> g(lock_);
    if (state_.events.empty()) {
        return false;
    }
    event = state_.events.front();
    state_.events.pop_front();
    return true;
}

// The lock is released before SleepMs, which on the main thread takes it again to move the clock.
// An already queued event returns true with no time passing. On a worker the rest is at most 2 ms,
// so false can come well before ms has elapsed.
bool HeadlessHost::WaitForEvent(uint32_t ms) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!state_.events.empty()) {
            return true;
        }
    }
    // Nothing queued: the main thread's wait moves the clock at once; a worker rests a moment.
    SleepMs(ms);
    std::lock_guard<std::mutex> g(lock_);
    return !state_.events.empty();
}

// State follows an event when it is pushed, not when it is polled. After pushing moves to (10, 10)
// and (50, 50), GetCursorPosition gives (50, 50) although the program has polled neither. Event
// kinds outside the switch are only queued.
void HeadlessHost::PushEvent(const Event& event) {
    std::lock_guard<std::mutex> g(lock_);
    switch (event.type) {
    case EventType::MouseMove:
    case EventType::MouseDown:
    case EventType::MouseUp:
    case EventType::MouseWheel:
        state_.cursorX = event.x;
        state_.cursorY = event.y;
        state_.pointerPlaced = true;
        break;
    case EventType::Minimize:
        state_.minimized = true;
        break;
    case EventType::Restore:
        state_.minimized = false;
        break;
    case EventType::Activate:
        state_.focused = true;
        break;
    case EventType::Deactivate:
        state_.focused = false;
        break;
    default:
        break;
    }
    state_.events.push_back(event);
}

void HeadlessHost::PushMouseMove(int x, int y) {
    Event e;
    e.type = EventType::MouseMove;
    e.x = x;
    e.y = y;
    PushEvent(e);
}

void HeadlessHost::PushMouseDown(int x, int y, int button, int clicks) {
    Event e;
    e.type = EventType::MouseDown;
    e.x = x;
    e.y = y;
    e.button = button;
    e.clicks = clicks;
    PushEvent(e);
}

void HeadlessHost::PushMouseUp(int x, int y, int button) {
    Event e;
    e.type = EventType::MouseUp;
    e.x = x;
    e.y = y;
    e.button = button;
    PushEvent(e);
}

// The two halves are pushed under separate locks, so an event from another thread can land between
// them.
void HeadlessHost::PushClick(int x, int y, int button) {
    PushMouseDown(x, y, button, 1);
    PushMouseUp(x, y, button);
}

void HeadlessHost::PushWheel(int x, int y, int wheelDelta) {
    Event e;
    e.type = EventType::MouseWheel;
    e.x = x;
    e.y = y;
    e.wheelDelta = wheelDelta;
    PushEvent(e);
}

void HeadlessHost::PushKeyDown(uint32_t vk, bool shift, bool ctrl, bool alt) {
    Event e;
    e.type = EventType::KeyDown;
    e.vk = vk;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    PushEvent(e);
}

void HeadlessHost::PushKeyUp(uint32_t vk, bool shift, bool ctrl, bool alt) {
    Event e;
    e.type = EventType::KeyUp;
    e.vk = vk;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    PushEvent(e);
}

void HeadlessHost::PushChar(char16_t ch) {
    Event e;
    e.type = EventType::Char;
    e.ch = ch;
    PushEvent(e);
}

// A character outside the basic plane is two UTF-16 units and so arrives as two Char events.
void HeadlessHost::PushText(const std::u16string& text) {
    for (char16_t ch : text) {
        PushChar(ch);
    }
}

void HeadlessHost::PushSimple(EventType type) {
    Event e;
    e.type = type;
    PushEvent(e);
}

size_t HeadlessHost::PendingEvents() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.events.size();
}

void HeadlessHost::ShowSystemCursor(bool show) {
    std::lock_guard<std::mutex> g(lock_);
    state_.cursorShown = show;
}

void HeadlessHost::GetCursorPosition(int& x, int& y) {
    std::lock_guard<std::mutex> g(lock_);
    x = state_.cursorX;
    y = state_.cursorY;
}

// Queues no MouseMove and does not mark the pointer as placed, so PointerInWindow keeps its answer
// until a mouse event is pushed.
void HeadlessHost::SetCursorPosition(int x, int y) {
    std::lock_guard<std::mutex> g(lock_);
    state_.cursorX = x;
    state_.cursorY = y;
}

// The coordinates are written even when the answer is false. They are not compared with the
// window's size: an open window and one earlier mouse event are enough.
bool HeadlessHost::PointerInWindow(int& x, int& y) {
    std::lock_guard<std::mutex> g(lock_);
    x = state_.cursorX;
    y = state_.cursorY;
    return state_.windowOpen && state_.pointerPlaced;
}

void HeadlessHost::CaptureMouse(bool capture) {
    std::lock_guard<std::mutex> g(lock_);
    state_.captured = capture;
}

bool HeadlessHost::CursorShown() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.cursorShown;
}

bool HeadlessHost::MouseCaptured() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.captured;
}

PointerShape HeadlessHost::CurrentPointerShape() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.cursorShape;
}

bool HeadlessHost::CustomCursor() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.customCursor;
}

PointerImage HeadlessHost::LastPointerImage() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.cursorImage;
}

void HeadlessHost::SetPointerShape(PointerShape shape) {
    std::lock_guard<std::mutex> g(lock_);
    state_.cursorShape = shape;
    // Only the flag is cleared; the last image stays readable through LastPointerImage.
    state_.customCursor = false;
}

void HeadlessHost::SetPointerImage(const PointerImage& image) {
    std::lock_guard<std::mutex> g(lock_);
    state_.cursorImage = image;
    state_.customCursor = true;
}

void HeadlessHost::MinimizeWindow() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Without a window, or when already minimized, nothing is queued, so repeated calls give
        // one Minimize event.
        if (!state_.windowOpen || state_.minimized) {
            return;
        }
        state_.minimized = true;
    }
    PushSimple(EventType::Minimize);
}

void HeadlessHost::RestoreWindow() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!state_.windowOpen || !state_.minimized) {
            return;
        }
        state_.minimized = false;
    }
    PushSimple(EventType::Restore);
}

bool HeadlessHost::WindowMinimized() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.minimized;
}

bool HeadlessHost::ReadScreen(Frame& frame) {
    std::lock_guard<std::mutex> g(lock_);
    // Before the first present the caller's frame is left untouched.
    if (state_.frameCount == 0) {
        return false;
    }
    TakeShownFrame();
    frame = state_.lastFrame;
    return true;
}

// ---- audio ----

bool HeadlessHost::OpenAudio(int sampleRate, MixCallback mix) {
    // As in OpenWindow, bad arguments are refused before an injected failure is used up.
    if (sampleRate <= 0 || !mix || ShouldFail("OpenAudio")) {
        return false;
    }
    // Waits for a running PullAudio to finish before the callback is replaced. The order, mixLock_
    // then lock_, is the same in CloseAudio, PullAudio and Reset; reversing it in one place could
    // deadlock.
    std::lock_guard<std::mutex> m(mixLock_);
    std::lock_guard<std::mutex> g(lock_);
    state_.audioRate = sampleRate;
    state_.mix = std::move(mix);
    return true;
}

void HeadlessHost::CloseAudio() {
    // Waits for a pull in progress, so the callback's owner may go away after this returns.
    std::lock_guard<std::mutex> m(mixLock_);
    std::lock_guard<std::mutex> g(lock_);
    state_.mix = nullptr;
    state_.audioRate = 0;
}

bool HeadlessHost::AudioOpen() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<bool>(state_.mix);
}

int HeadlessHost::AudioRate() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.audioRate;
}

std::vector<int16_t> HeadlessHost::PullAudio(int frames) {
    // Held for the whole pull so that the callback cannot be replaced or closed while it runs. The
    // callback must therefore not call OpenAudio, CloseAudio, PullAudio or Reset, which would wait
    // on the same mutex.
    std::lock_guard<std::mutex> m(mixLock_);
    MixCallback mix;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Copied so that lock_ is free during the mix, which lets the callback use the clock and
        // other lock_-only members.
        mix = state_.mix;
    }
    if (!mix || frames <= 0) {
        return {};
    }
    // Two samples per stereo frame: 480 frames give 960 values. They start at zero, so whatever
    // the callback leaves unwritten is silence.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
    mix(out.data(), frames);
    return out;
}

// ---- clipboard ----

void HeadlessHost::SetClipboardText(const std::u16string& text) {
    std::lock_guard<std::mutex> g(lock_);
    state_.clipboard = text;
}

std::u16string HeadlessHost::GetClipboardText() {
    std::lock_guard<std::mutex> g(lock_);
    return state_.clipboard;
}

// ---- message boxes ----

int HeadlessHost::ShowMessageBox(const MessageBoxRequest& request) {
    int answer = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        state_.boxes.push_back(request);
        // One queued answer is consumed per box, even when it does not fit that box's buttons.
        if (!state_.answers.empty()) {
            answer = state_.answers.front();
            state_.answers.pop_front();
        }
    }
    const int buttons = static_cast<int>(request.buttons.size());
    // With two buttons, a queued 2 or -1 falls back to button 0. A request with no buttons also
    // returns 0, and the check on the count below keeps the empty list from being indexed.
    if (answer < 0 || answer >= buttons) {
        answer = 0;
    }
    std::string line = "message box \"" + TextCodec::ToUtf8(request.caption) +
                       "\": " + TextCodec::ToUtf8(request.text);
    if (buttons > 0) {
        line += " -> " + TextCodec::ToUtf8(request.buttons[answer]);
    }
    std::fprintf(stderr, "[headless] %s\n", line.c_str());
    Log(line);
    return answer;
}

std::vector<MessageBoxRequest> HeadlessHost::MessageBoxes() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_.boxes;
}

void HeadlessHost::QueueMessageBoxAnswer(int buttonIndex) {
    std::lock_guard<std::mutex> g(lock_);
    state_.answers.push_back(buttonIndex);
}

// ---- failure injection ----

bool HeadlessHost::ShouldFail(const std::string& operation) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = state_.failures.find(operation);
    if (it == state_.failures.end() || it->second.remaining == 0) {
        return false;
    }
    if (it->second.remaining > 0) {
        --it->second.remaining;
    }
    ++it->second.handedOut;
    return true;
}

void HeadlessHost::FailOperation(const std::string& operation, int times) {
    std::lock_guard<std::mutex> g(lock_);
    State::Failure& f = state_.failures[operation];
    // Replaces any remaining count instead of adding to it, and leaves the tally of failures
    // already handed out alone.
    f.remaining = times < 0 ? -1 : times;
}

void HeadlessHost::ClearFailure(const std::string& operation) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = state_.failures.find(operation);
    if (it != state_.failures.end()) {
        // The entry is kept so FailureCount still answers afterwards; ClearFailures erases the
        // entries and their tallies with them.
        it->second.remaining = 0;
    }
}

void HeadlessHost::ClearFailures() {
    std::lock_guard<std::mutex> g(lock_);
    state_.failures.clear();
}

int HeadlessHost::FailureCount(const std::string& operation) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = state_.failures.find(operation);
    return it == state_.failures.end() ? 0 : it->second.handedOut;
}

// ---- reset ----

void HeadlessHost::Reset() {
    // Waits for a pull in progress, so the callback is not destroyed in the middle of mixing.
    std::lock_guard<std::mutex> m(mixLock_);
    std::lock_guard<std::mutex> g(lock_);
    // The clock, the chosen main thread and the spare buffer lie outside State and survive. The
    // pointer to a surface's rows is dropped unread, so a reset is fine even after those rows are
    // gone.
    state_ = State{};
}

} // namespace host
