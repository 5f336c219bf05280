// The display on a real window (the SDL2 host on Xvfb): a presented frame shows in the window, and
// the display follows the window into full screen and back. The host is chosen once per process,
// so the test runs its real-window half in a child process of its own; it skips, saying why,
// where Xvfb is not there.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/render/DDInterface.h"
#include "platform/host/Host.h"
#include "platform/host/SdlHost.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

using namespace Dovra;
using namespace ddraw;

namespace {

constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

uint32_t QuadrantAt(int x, int y, int w, int h) {
    return kQuadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
}

void PaintQuadrants(DDInterface& display) {
    DDSURFACEDESC2 d;
    ASSERT_EQ(display.drawSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < d.dwHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch);
        for (DWORD x = 0; x < d.dwWidth; ++x)
            row[x] = QuadrantAt(int(x), int(y), int(d.dwWidth), int(d.dwHeight));
    }
    display.drawSurface->Unlock(nullptr);
}

void ExpectQuadrants(const host::Frame& f) {
    ASSERT_GT(f.width, 0);
    for (int q = 0; q < 4; ++q) {
        int x = (q % 2 ? 3 : 1) * f.width / 4;
        int y = (q / 2 ? 3 : 1) * f.height / 4;
        EXPECT_EQ(f.At(x, y), kQuadrants[q]) << "quadrant " << q;
    }
}

// Pumps the host's events until SDL draws the window's picture at this size: the X server answers
// a window's mapping or a mode change in its own time, slowly on a busy machine.
void Settle(int width, int height) {
    auto& sdl = static_cast<host::SdlHost&>(host::TheHost());
    const bool settled = tovina::test::WaitUntil(
            [&] {
                host::Event e;
                while (sdl.PollEvent(e)) {
                }
                int w = 0, h = 0;
                sdl.DrawingSize(w, h);
                return w == width && h == height;
            },
            30);
    ASSERT_TRUE(settled) << "the window never reached " << width << "x" << height;
}

win32::HWND FakeWindow() {
    static int window;
    return reinterpret_cast<win32::HWND>(&window);
}

} // namespace

// The child's half: runs only when the parent started it on the test X server.
TEST(DisplayWindowSmoke, ChildPresentsOnTheRealWindow) {
    if (!std::getenv("TOVINA_DISPLAY_SMOKE_CHILD")) {
        GTEST_SKIP()
                << "runs only as the child of DisplayWindowSmoke.FrameShowsWindowedAndFullScreen";
    }
    host::Host& h = host::TheHost();
    ASSERT_FALSE(h.IsHeadless());
    ASSERT_TRUE(h.OpenWindow(u"Tovina Cafe display test", 800, 600, false));
    h.ShowWindow(true);
    ASSERT_NO_FATAL_FAILURE(Settle(800, 600));

    DovraAppBase app;
    DDInterface display(&app);
    ASSERT_EQ(display.Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK)
            << display.lastError;
    PaintQuadrants(display);
    ASSERT_TRUE(display.Present(nullptr));
    host::Frame shown;
    ASSERT_TRUE(h.ReadScreen(shown));
    EXPECT_EQ(shown.width, 800);
    EXPECT_EQ(shown.height, 600);
    ExpectQuadrants(shown);

    // Full screen: the flip chain's frames fill the screen (scaled by the host).
    ASSERT_TRUE(h.SetFullScreen(true));
    ASSERT_NO_FATAL_FAILURE(Settle(1024, 768));
    ASSERT_EQ(display.Init(FakeWindow(), false, app.CurrentDisplaySettings()), RESULT_OK)
            << display.lastError;
    PaintQuadrants(display);
    ASSERT_TRUE(display.Present(nullptr));
    ASSERT_TRUE(h.ReadScreen(shown));
    EXPECT_EQ(shown.width, 1024);
    EXPECT_EQ(shown.height, 768);
    ExpectQuadrants(shown);

    // And back.
    ASSERT_TRUE(h.SetFullScreen(false));
    ASSERT_NO_FATAL_FAILURE(Settle(800, 600));
    ASSERT_EQ(display.Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK)
            << display.lastError;
    PaintQuadrants(display);
    ASSERT_TRUE(display.Present(nullptr));
    ASSERT_TRUE(h.ReadScreen(shown));
    EXPECT_EQ(shown.width, 800);
    ExpectQuadrants(shown);
    h.CloseWindow();
}

TEST(DisplayWindowSmoke, FrameShowsWindowedAndFullScreen) {
    if (std::getenv("TOVINA_DISPLAY_SMOKE_CHILD")) {
        GTEST_SKIP() << "the parent's half";
    }
    tovina::test::XvfbServer xvfb;
    if (!xvfb.Start(1024, 768)) {
        GTEST_SKIP() << "real-window test skipped: " << xvfb.Why();
    }
    tovina::test::ChildProgram child;
    child.args = {"--gtest_filter=DisplayWindowSmoke.ChildPresentsOnTheRealWindow"};
    child.dropEnv = {"TOVINA_HOST", "DISPLAY"};
    child.addEnv = {"DISPLAY=" + xvfb.Display(), "TOVINA_HOST_KEEP=1",
                    "TOVINA_DISPLAY_SMOKE_CHILD=1", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    const pid_t pid = tovina::test::StartChild(child);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tovina::test::WaitForChild(pid, 120), 0)
            << "the child's checks failed (its output is above)";
}
