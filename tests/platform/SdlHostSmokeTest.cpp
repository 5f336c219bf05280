// The SDL2 host on a real X server (Xvfb): window, picture, input, screen modes, audio, close.
// Skips itself, saying why, where Xvfb is not there.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/host/SdlHost.h"
#include "tests/platform/XScreenProbe.h"
#include "tests/platform/XTestInput.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/WaitUntil.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

std::vector<uint32_t> TestPattern(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<size_t>(y) * w + x] =
                    kQuadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
        }
    }
    return px;
}

void ExpectQuadrants(const host::Frame& f) {
    ASSERT_GT(f.width, 0);
    ASSERT_EQ(f.pixels.size(), static_cast<size_t>(f.width) * f.height);
    EXPECT_EQ(f.At(f.width / 4, f.height / 4), kQuadrants[0]);
    EXPECT_EQ(f.At(3 * f.width / 4, f.height / 4), kQuadrants[1]);
    EXPECT_EQ(f.At(f.width / 4, 3 * f.height / 4), kQuadrants[2]);
    EXPECT_EQ(f.At(3 * f.width / 4, 3 * f.height / 4), kQuadrants[3]);
}

// What the X server itself shows of the window titled `title`: its place on the screen and the
// pattern's four quadrants there, wherever SDL believes the window to be.
void ExpectQuadrantsOnScreen(const std::string& display, const std::string& title, int screenW,
                             int screenH) {
    tovina::test::XScreenProbe probe;
    if (!probe.Open(display)) {
        GTEST_SKIP() << "the X library is missing";
    }
    tovina::test::XScreenProbe::Place place;
    std::vector<uint32_t> screen;
    auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * screenW + x]; };
    // The X server places and draws the window in its own time (slowly on a busy machine): the
    // screen is looked at until it shows the window where and as expected, or the time is up.
    tovina::test::WaitUntil(
            [&] {
                if (!probe.FindWindow(title, place)) {
                    return false;
                }
                screen = probe.Capture({0, 0, screenW, screenH});
                return place.x == 0 && place.y == 0 && place.width == screenW &&
                       place.height == screenH &&
                       screen.size() == static_cast<size_t>(screenW) * screenH &&
                       at(screenW / 4, screenH / 4) == kQuadrants[0] &&
                       at(3 * screenW / 4, 3 * screenH / 4) == kQuadrants[3];
            },
            30);
    ASSERT_TRUE(probe.FindWindow(title, place));
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    EXPECT_EQ(place.width, screenW);
    EXPECT_EQ(place.height, screenH);
    ASSERT_EQ(screen.size(), static_cast<size_t>(screenW) * screenH);
    EXPECT_EQ(at(screenW / 4, screenH / 4), kQuadrants[0]);
    EXPECT_EQ(at(3 * screenW / 4, screenH / 4), kQuadrants[1]);
    EXPECT_EQ(at(screenW / 4, 3 * screenH / 4), kQuadrants[2]);
    EXPECT_EQ(at(3 * screenW / 4, 3 * screenH / 4), kQuadrants[3]);
}

class SdlHostSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.Start(1024, 768)) {
            GTEST_SKIP() << "real-window test skipped: " << xvfb.Why();
        }
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sdl = host::SdlHost::Create();
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
    }
    void TearDown() override { sdl.reset(); }

    // Pumps the host's events until `want` accepts one or the time runs out (a generous bound: the
    // X server answers in its own time, slowly on a busy machine).
    bool WaitFor(const std::function<bool(const host::Event&)>& want, int timeoutMs = 30000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        host::Event e;
        while (Clock::now() < end) {
            while (sdl->PollEvent(e)) {
                seen.push_back(e);
                if (want(e)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Pumps the host's events until `done` holds or the time runs out: the X server answers a
    // window's mapping, size or mode change in its own time, slowly on a busy machine.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        host::Event e;
        for (;;) {
            while (sdl->PollEvent(e)) {
                seen.push_back(e);
            }
            if (done()) {
                return true;
            }
            if (Clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // True when SDL draws the window's picture at this size (its renderer's output or its
    // surface follows the window).
    bool OutputIs(int width, int height) const {
        SDL_Renderer* renderer = SDL_GetRenderer(sdl->Window());
        int w = 0, h = 0;
        if (renderer != nullptr) {
            return SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w == width && h == height;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(sdl->Window());
        return surface != nullptr && surface->w == width && surface->h == height;
    }

    // True when SDL has the window at this size and place.
    bool WindowIs(int width, int height, int x, int y) const {
        int w = 0, h = 0, wx = 0, wy = 0;
        SDL_GetWindowSize(sdl->Window(), &w, &h);
        sdl->GetWindowPosition(wx, wy);
        return w == width && h == height && wx == x && wy == y;
    }

    void OpenShownWindow() {
        ASSERT_TRUE(sdl->OpenWindow(u"Tovina Cafe smoke test", 800, 600, false));
        sdl->ShowWindow(true);
        WaitFor([](const host::Event&) { return false; }, 300); // let it map
    }

    tovina::test::XvfbServer xvfb;
    std::unique_ptr<host::SdlHost> sdl;
    std::vector<host::Event> seen;
};

} // namespace

TEST_F(SdlHostSmoke, WindowShowsThePresentedFrameWindowedAndFullScreen) {
    OpenShownWindow();
    EXPECT_TRUE(sdl->IsWindowOpen());
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl->Window(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    host::Frame shown;
    EXPECT_FALSE(sdl->ReadScreen(shown)); // nothing presented yet
    const std::vector<uint32_t> pattern = TestPattern(800, 600);
    sdl->Present(pattern.data(), 800, 600, 800 * 4);
    ASSERT_TRUE(sdl->ReadScreen(shown));
    EXPECT_EQ(shown.width, 800);
    EXPECT_EQ(shown.height, 600);
    ExpectQuadrants(shown);

    // Full screen keeps the desktop's mode (1024 × 768 here) and scales the 800 × 600 picture.
    ASSERT_TRUE(sdl->SetFullScreen(true));
    EXPECT_TRUE(sdl->IsFullScreen());
    PumpUntil([&] { return OutputIs(1024, 768); });
    sdl->Present(pattern.data(), 800, 600, 800 * 4);
    ASSERT_TRUE(sdl->ReadScreen(shown));
    EXPECT_EQ(shown.width, 1024);
    EXPECT_EQ(shown.height, 768);
    ExpectQuadrants(shown);
    // Xvfb has no window manager: the window itself must cover the screen.
    ExpectQuadrantsOnScreen(xvfb.Display(), "Tovina Cafe smoke test", 1024, 768);

    ASSERT_TRUE(sdl->SetFullScreen(false));
    EXPECT_FALSE(sdl->IsFullScreen());
    PumpUntil([&] { return WindowIs(800, 600, 112, 84) && OutputIs(800, 600); });
    SDL_GetWindowSize(sdl->Window(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    const host::DesktopMode desktop = sdl->Desktop();
    EXPECT_EQ(desktop.width, 1024);
    EXPECT_EQ(desktop.height, 768);
    EXPECT_EQ(desktop.bitsPerPixel, 32);

    sdl->CloseWindow();
    EXPECT_FALSE(sdl->IsWindowOpen());
    EXPECT_FALSE(sdl->ReadScreen(shown));
}

// A pointer warped by a tool (remote desktops, accessibility aids, xdotool) is no device's motion:
// each warp is followed by its own mouse move at the picture's pixel under it, and the pointer is
// found there, windowed and in full screen (the 800 × 600 picture scaled onto 1024 × 768).
TEST_F(SdlHostSmoke, AWarpedPointerIsFollowedWindowedAndFullScreen) {
    tovina::test::XTestInput x;
    if (!x.Open(xvfb.Display())) {
        GTEST_SKIP() << "real-window input test skipped: the X test libraries are missing";
    }
    const struct {
        bool fullScreen;
        int screenX, screenY; // where the pointer is warped to
        int x, y;             // the picture's pixel there
    } cases[] = {
            {false, 112 + 100, 84 + 150, 100, 150}, // the window centred at (112, 84)
            {false, 112 + 700, 84 + 20, 700, 20},
            {true, 512, 384, 400, 300},
            {true, 128, 96, 100, 75},
            {true, 1023, 767, 799, 599},
    };
    OpenShownWindow();
    const std::vector<uint32_t> pattern = TestPattern(800, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fullScreen ? "full screen " : "windowed ")
                                        << c.screenX << ", " << c.screenY);
        if (sdl->IsFullScreen() != c.fullScreen) {
            ASSERT_TRUE(sdl->SetFullScreen(c.fullScreen));
            ASSERT_TRUE(PumpUntil([&] {
                return c.fullScreen ? OutputIs(1024, 768)
                                    : WindowIs(800, 600, 112, 84) && OutputIs(800, 600);
            }));
        }
        sdl->Present(pattern.data(), 800, 600, 800 * 4);
        x.WarpPointer(c.screenX, c.screenY);
        EXPECT_TRUE(WaitFor([&](const host::Event& e) {
            return e.type == host::EventType::MouseMove && e.x == c.x && e.y == c.y;
        })) << "no mouse move at the warped pointer";
        int px = -1, py = -1;
        EXPECT_TRUE(sdl->PointerInWindow(px, py));
        EXPECT_EQ(px, c.x);
        EXPECT_EQ(py, c.y);
    }
}

TEST_F(SdlHostSmoke, AFrameTheWindowShowsIsNotSentAgainAndAChangedOneIs) {
    OpenShownWindow();
    std::vector<uint32_t> pattern = TestPattern(800, 600);
    sdl->Present(pattern.data(), 800, 600, 800 * 4);
    const uint64_t shownFirst = sdl->FramesShown();
    sdl->Present(pattern.data(), 800, 600, 800 * 4);
    EXPECT_EQ(sdl->FramesShown(), shownFirst);
    EXPECT_EQ(sdl->FramesUnchanged(), 1u);
    // One pixel of the last row differs: the frame goes to the window.
    pattern.back() = 0x123456;
    sdl->Present(pattern.data(), 800, 600, 800 * 4);
    EXPECT_EQ(sdl->FramesShown(), shownFirst + 1);
    host::Frame shown;
    ASSERT_TRUE(sdl->ReadScreen(shown));
    EXPECT_EQ(shown.At(799, 599), 0x123456u);
    ExpectQuadrants(shown);
}

TEST_F(SdlHostSmoke, AWaitForInputEndsWhenAnEventArrives) {
    OpenShownWindow();
    // Whatever the window's showing brought is taken first, so only the pushed event ends it.
    host::Event drained;
    while (sdl->PollEvent(drained)) {
    }
    std::thread pusher([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    });
    // A late event of the window's showing may end a wait before the pushed one comes: such
    // events are dropped and the wait begins again. A wait that ends without any event would
    // come round many times before the push.
    const auto start = Clock::now();
    int wakes = 0;
    bool woke = true;
    while (woke && wakes < 20) {
        woke = sdl->WaitForEvent(20000);
        ++wakes;
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT) > 0) {
            break;
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_USEREVENT - 1);
    }
    const auto waited = Clock::now() - start;
    pusher.join();
    EXPECT_TRUE(woke);
    EXPECT_LT(wakes, 20);
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::seconds(15));
}

TEST_F(SdlHostSmoke, AWindowOpenedFullScreenCoversTheScreenWithoutAWindowManager) {
    ASSERT_TRUE(sdl->OpenWindow(u"Tovina Cafe full screen", 800, 600, true));
    sdl->ShowWindow(true);
    PumpUntil([&] { return OutputIs(1024, 768); });
    EXPECT_TRUE(sdl->IsFullScreen());
    const std::vector<uint32_t> pattern = TestPattern(800, 600);
    sdl->Present(pattern.data(), 800, 600, 800 * 4);
    ExpectQuadrantsOnScreen(xvfb.Display(), "Tovina Cafe full screen", 1024, 768);

    // Back to a window: the program's size, in the middle of the screen.
    ASSERT_TRUE(sdl->SetFullScreen(false));
    PumpUntil([&] { return WindowIs(800, 600, 112, 84); });
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(sdl->Window(), &w, &h);
    sdl->GetWindowPosition(x, y);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 84);
}

TEST_F(SdlHostSmoke, RealKeyAndClicksArriveAsWindowsCodes) {
    tovina::test::XTestInput x;
    if (!x.Open(xvfb.Display())) {
        GTEST_SKIP() << "real-window input test skipped: the X test libraries are missing";
    }
    OpenShownWindow();
    int wx = 0, wy = 0;
    sdl->GetWindowPosition(wx, wy);

    x.MovePointer(wx + 100, wy + 150);
    ASSERT_TRUE(WaitFor([](const host::Event& e) {
        return e.type == host::EventType::MouseMove && e.x == 100 && e.y == 150;
    }));
    x.Button(1, true);
    x.Button(1, false);
    x.Button(1, true); // a second click at once: a double click
    x.Button(1, false);
    std::vector<host::Event> downs;
    ASSERT_TRUE(WaitFor([&downs](const host::Event& e) {
        if (e.type == host::EventType::MouseDown) {
            downs.push_back(e);
        }
        return downs.size() == 2;
    }));
    EXPECT_EQ(downs[0].button, host::ButtonLeft);
    EXPECT_EQ(downs[0].clicks, 1);
    EXPECT_EQ(downs[0].x, 100);
    EXPECT_EQ(downs[0].y, 150);
    EXPECT_EQ(downs[1].clicks, 2);

    x.Button(4, true); // one wheel notch away from the user
    x.Button(4, false);
    ASSERT_TRUE(
            WaitFor([](const host::Event& e) { return e.type == host::EventType::MouseWheel; }));
    EXPECT_EQ(seen.back().wheelDelta, 120);

    x.Key(0x61 /* XK_a */, true);
    x.Key(0x61, false);
    x.Key(0xFF0D /* XK_Return */, true);
    x.Key(0xFF0D, false);
    ASSERT_TRUE(WaitFor(
            [](const host::Event& e) { return e.type == host::EventType::KeyUp && e.vk == 0x0D; }));
    std::vector<std::pair<host::EventType, uint32_t>> keys;
    for (const host::Event& e : seen) {
        if (e.type == host::EventType::KeyDown || e.type == host::EventType::KeyUp) {
            keys.emplace_back(e.type, e.vk);
        } else if (e.type == host::EventType::Char) {
            keys.emplace_back(e.type, e.ch);
        }
    }
    const std::vector<std::pair<host::EventType, uint32_t>> expected = {
            {host::EventType::KeyDown, 0x41}, {host::EventType::Char, u'a'},
            {host::EventType::KeyUp, 0x41},   {host::EventType::KeyDown, 0x0D},
            {host::EventType::Char, 0x0D},    {host::EventType::KeyUp, 0x0D},
    };
    EXPECT_EQ(keys, expected);

    // The window manager's close request becomes a Close event; the window stays until closed.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl->Window(), &info));
    x.RequestClose(info.info.x11.window);
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.type == host::EventType::Close; }));
    EXPECT_TRUE(sdl->IsWindowOpen());
    sdl->CloseWindow();
}

// Text a keyboard layout or an input method types (Swedish å, a dead-key ë, Polish Ł, a letter
// beyond the 16-bit plane) arrives as SDL text input and becomes the program's character
// events, one per UTF-16 unit, in the order typed.
TEST_F(SdlHostSmoke, TypedTextArrivesAsUtf16Characters) {
    OpenShownWindow();
    host::Event drained;
    while (sdl->PollEvent(drained)) {
    }
    seen.clear();
    const char* typed[] = {"\xc3\x85", "\xc3\xab\xc5\x81", "\xf0\x9f\x98\x80", "a"};
    for (const char* text : typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdl->Window());
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    std::vector<char16_t> chars;
    ASSERT_TRUE(WaitFor([&chars](const host::Event& e) {
        if (e.type == host::EventType::Char) {
            chars.push_back(e.ch);
        }
        return chars.size() == 6;
    }));
    const std::vector<char16_t> expected = {u'\u00c5', u'\u00eb', u'\u0141', 0xD83D, 0xDE00, u'a'};
    EXPECT_EQ(chars, expected);
}

TEST_F(SdlHostSmoke, AudioIsPulledFromTheDeviceAndSilentlyWithoutOne) {
    std::atomic<int> pulls{0};
    auto mix = [&pulls](int16_t* out, int frames) {
        for (int i = 0; i < frames * 2; ++i) {
            out[i] = 0;
        }
        ++pulls;
    };
    // No usable device: still "open", the mixer still pulled, and said once in the log.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(sdl->OpenAudio(44100, mix));
    EXPECT_TRUE(sdl->AudioSilent());
    EXPECT_TRUE(sdl->AudioOpen());
    // The mixer is pulled on the audio thread, in its own time on a busy machine.
    EXPECT_TRUE(tovina::test::WaitUntil([&] { return pulls.load() >= 2; }, 30));
    sdl->CloseAudio();
    EXPECT_FALSE(sdl->AudioOpen());
    int notes = 0;
    for (const std::string& line : host::LogLines()) {
        notes += line.find("running silent") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(notes, 1);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    pulls = 0;
    ASSERT_TRUE(sdl->OpenAudio(44100, mix));
    EXPECT_FALSE(sdl->AudioSilent());
    // The mixer is pulled on the audio thread, in its own time on a busy machine.
    EXPECT_TRUE(tovina::test::WaitUntil([&] { return pulls.load() >= 2; }, 30));
    sdl->CloseAudio();
    const int after = pulls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pulls.load(), after); // nothing pulls once closed
}

TEST_F(SdlHostSmoke, ClipboardKeepsWideText) {
    OpenShownWindow();
    sdl->SetClipboardText(u"Caf\u00e9 \u20ac5");
    EXPECT_EQ(sdl->GetClipboardText(), u"Caf\u00e9 \u20ac5");
}
