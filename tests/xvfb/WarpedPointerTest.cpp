// The game in full screen followed by a pointer that is warped, as remote desktops, accessibility
// aids and test tools (xdotool) move it: no device's motion, only the X server's report of it. The
// built game runs on a private X server (no window manager) of several desktops: wide
// (letterboxed), 4:3 at two sizes, and a display whose corner is not the desktop's (as with a
// second monitor left of and above it). Every pointer move of these tests is a warp; clicks are
// the X server's button events at the warped place, as xdotool's. Pictures are kept in
// build/<build>/xvfb-warped-<desktop>-hover/ and -windowed/. Skips itself, saying why, where Xvfb, the X libraries or
// the monitor layout (RandR) are missing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/XMonitorLayout.h"
#include "tests/xvfb/GameSessionTest.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;
using namespace tovina::test;

struct Desktop {
    const char* name;
    int width, height; // the X server's whole desktop
    // The game's display on it; a width of 0: the whole desktop.
    int displayX, displayY, displayWidth, displayHeight;
    // Where full screen shows the picture on the window.
    int pictureX, pictureY, pictureWidth, pictureHeight;
    // Where the window's client area lies after leaving full screen: centred across, 0.382 of
    // the work area's free height down (the work area keeps 40 pixels for a panel at the bottom;
    // the frame adds 3 pixels on each side and a 26-pixel caption); -1: the program's 800 × 600
    // does not fit there and it stays full screen.
    int windowedX, windowedY;
};

void PrintTo(const Desktop& d, std::ostream* out) { *out << d.name; }

const Desktop kDesktops[] = {
        {"wide", 1280, 720, 0, 0, 0, 0, 160, 0, 960, 720, 240, 47},
        {"small4by3", 800, 600, 0, 0, 0, 0, 0, 0, 800, 600, -1, -1},
        {"large4by3", 1024, 768, 0, 0, 0, 0, 0, 0, 1024, 768, 112, 65},
        // A display of 1280 × 720 right of and below others: its corner at (800, 600).
        {"displayNotAtTheCorner", 2080, 1320, 800, 600, 1280, 720, 160, 0, 960, 720, 1040, 647},
};

class WarpedPointer : public GameSessionTest, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override {
        const Desktop& d = GetParam();
#if defined(__SANITIZE_THREAD__)
        // The desktops differ in their sizes, not in the threads at work: under the thread
        // checker, where a real-window run costs a minute, the wide one (a first start's) stands
        // for them all.
        if (std::string(d.name) != "wide") {
            GTEST_SKIP() << "the thread-checked build plays the wide desktop only";
        }
#endif
        // A folder of pictures for each test and desktop.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string what = test.rfind("Lights", 0) == 0 ? "-hover" : "-windowed";
        const std::string why =
                Prepare(d.width, d.height, std::string("xvfb-warped-") + d.name + what);
        if (!why.empty()) {
            GTEST_SKIP() << "real-window test skipped: " << why;
        }
        if (d.displayWidth > 0) {
            if (!layout.Open(xvfb.Display()) ||
                !layout.PlaceMonitor(d.displayX, d.displayY, d.displayWidth, d.displayHeight)) {
                GTEST_SKIP() << "real-window test skipped: " << layout.Why();
            }
        }
        window.SetWarping(true);
    }

    // The game's display on the desktop.
    XScreenProbe::Place Display() const {
        const Desktop& d = GetParam();
        return d.displayWidth > 0 ? XScreenProbe::Place{d.displayX, d.displayY, d.displayWidth,
                                                        d.displayHeight}
                                  : XScreenProbe::Place{0, 0, d.width, d.height};
    }

    bool WindowIs(const XScreenProbe::Place& want) {
        window.Capture();
        const XScreenProbe::Place& at = window.WindowPlace();
        return at.x == want.x && at.y == want.y && at.width == want.width &&
               at.height == want.height;
    }

    // Waits until the window has that place on the desktop.
    bool WaitForWindowAt(const XScreenProbe::Place& want) {
        for (auto end = Clock::now() + kScreenLimit; Clock::now() < end && GameRuns();) {
            if (WindowIs(want)) {
                return true;
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
        return WindowIs(want);
    }

    // The game up in full screen on its display, the picture where it belongs, then its main menu.
    void StartToMainMenu() {
        StartGame();
        ASSERT_TRUE(window.WaitForWindow(kScreenLimit)) << "no window appeared\n" << Output();
        const XScreenProbe::Place display = Display();
        ASSERT_TRUE(WaitForWindowAt(display))
                << "full screen does not cover the display: the window is at "
                << window.WindowPlace().x << ", " << window.WindowPlace().y << " "
                << window.WindowPlace().width << " x " << window.WindowPlace().height;
        const Desktop& d = GetParam();
        EXPECT_EQ(window.PicturePlace().x, d.pictureX);
        EXPECT_EQ(window.PicturePlace().y, d.pictureY);
        EXPECT_EQ(window.PicturePlace().width, d.pictureWidth);
        EXPECT_EQ(window.PicturePlace().height, d.pictureHeight);
        ASSERT_TRUE(ReachMainMenu("Mia", "01")) << Output();
    }

    // The button's right part, clear of the cursor and its label's start.
    static UiRect RightPart(const UiRect& button) {
        return {button.x + button.width * 6 / 10, button.y + 8, button.width * 3 / 10,
                button.height - 16};
    }

    // The window's pixel that shows the picture's pixel.
    void WindowPixel(int pictureX, int pictureY, int& x, int& y) {
        window.ToWindow(pictureX, pictureY, x, y);
    }

    XMonitorLayout layout;
};

} // namespace

TEST_P(WarpedPointer, LightsTheButtonUnderItAndMovesTheDrawnCursorInFullScreen) {
    const UiRect career = Widget("main_menu/main_menu_dlg/right_page/career");
    const UiRect survival = Widget("main_menu/main_menu_dlg/right_page/survival");
    const UiRect quit = Widget("main_menu/main_menu_dlg/right_page/quit");
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(StartToMainMenu());

    // Away from every button first, then from button to button; each warp alone has to be
    // followed (no click in between: a click used to let one more move through).
    window.WarpTo(quit.x - 60, quit.MiddleY());
    const host::Frame away = window.WaitForStill(seconds(10));
    ASSERT_FALSE(away.pixels.empty());
    const struct {
        const char* name;
        UiRect over;
        UiRect other;
    } steps[] = {
            {"02-warped-over-career", career, survival},
            {"03-warped-over-survival", survival, career},
            {"04-warped-back-over-career", career, survival},
    };
    host::Frame before = away;
    bool first = true;
    UiRect left{}; // where the cursor was drawn before this step (picture pixels)
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int pointX = step.over.x + 20;
        const int pointY = step.over.MiddleY();
        window.WarpTo(pointX, pointY);
        const host::Frame now = window.WaitForChange(before, seconds(10), 0.001);
        ASSERT_FALSE(now.pixels.empty()) << "nothing changed under the warped pointer\n"
                                         << Output();
        Keep(now, step.name);
        const host::Frame whole = window.CaptureWindow();
        Keep(whole, std::string(step.name) + "-window");
        EXPECT_GT(RegionDifference(away, now, RightPart(step.over)), 0.3)
                << "the button under the pointer is not lit";
        EXPECT_LT(RegionDifference(away, now, RightPart(step.other)), 0.05)
                << "the button the pointer left is still lit";
        int wx = 0, wy = 0;
        WindowPixel(pointX, pointY, wx, wy);
        EXPECT_GT(HandPixels(whole, wx, wy), 60) << "no hand cursor at the pointer";
        if (!first) {
            // The place the pointer left looks as it did with the pointer away.
            EXPECT_LT(RegionDifference(away, now, left), 0.02) << "the cursor stayed behind";
        }
        first = false;
        left = UiRect{pointX - 2, pointY - 2, 18, 24};
        before = now;
    }

    QuitFromMainMenu();
}

TEST_P(WarpedPointer, LeavingFullScreenCentresTheWindowAndTheCursorFollowsBack) {
    const Desktop& d = GetParam();
    if (d.windowedX < 0) {
        GTEST_SKIP() << "the program's window does not fit this desktop";
    }
    const UiRect career = Widget("main_menu/main_menu_dlg/right_page/career");
    const UiRect settings = Widget("main_menu/main_menu_dlg/right_page/settings");
    const UiRect fullScreen = Widget("options/fullscreen_checkbox");
    const UiRect apply = Widget("options/apply");
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(StartToMainMenu());

    const auto options = [&](const std::string& name) {
        return !ClickUntil(settings, name, [&](const host::Frame& f) {
                    return Shows(f, apply, Look::RedButton);
                }).pixels.empty();
    };
    // Full screen unticked: a window of the program's size at its place on the display.
    ASSERT_TRUE(options("05-options")) << Output();
    Click(fullScreen);
    window.WaitForStill(seconds(10));
    Click(apply);
    const XScreenProbe::Place windowed{d.windowedX, d.windowedY, kPictureWidth, kPictureHeight};
    ASSERT_TRUE(WaitForWindowAt(windowed))
            << "the window is at " << window.WindowPlace().x << ", " << window.WindowPlace().y
            << " " << window.WindowPlace().width << " x " << window.WindowPlace().height;
    const XScreenProbe::Place display = Display();
    EXPECT_EQ(windowed.x - display.x, display.x + display.width - (windowed.x + windowed.width))
            << "not centred across the display";
    Keep(window.WaitForStill(seconds(10)), "06-windowed");

    // The warped pointer lights a button in the window as well.
    window.WarpTo(career.x + 20, career.MiddleY());
    const host::Frame lit = window.WaitForStill(seconds(10));
    EXPECT_TRUE(Shows(lit, career, Look::TealButton));

    // Back to full screen, the pointer still after the click on Apply: the cursor is drawn where
    // the pointer is on the full-screen window (SDL may have put the pointer back at its place on
    // the window before the change; the drawn cursor goes with it).
    ASSERT_TRUE(options("07-options-again")) << Output();
    Click(fullScreen);
    window.WaitForStill(seconds(10));
    Click(apply);
    ASSERT_TRUE(WaitForWindowAt(display)) << "full screen did not come back";
    const host::Frame with = window.WaitForStill(seconds(10));
    Keep(with, "08-full-screen-again");
    int pointerX = 0, pointerY = 0;
    ASSERT_TRUE(window.Pointer(pointerX, pointerY));
    const int wx = pointerX - display.x;
    const int wy = pointerY - display.y;
    const UiRect cursorBox{
            (wx - window.PicturePlace().x) * kPictureWidth / window.PicturePlace().width - 2,
            (wy - window.PicturePlace().y) * kPictureHeight / window.PicturePlace().height - 2, 18,
            24};
    // The pointer away at the picture's corner: the cursor leaves that box.
    window.WarpTo(4, kPictureHeight - 4);
    const host::Frame without = window.WaitForChange(with, seconds(10), 0.0001);
    ASSERT_FALSE(without.pixels.empty()) << "the warp away was not followed";
    EXPECT_GT(RegionDifference(with, without, cursorBox), 0.1)
            << "no cursor at the pointer's place after the change of mode";

    QuitFromMainMenu();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WarpedPointer, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.name);
                         });
