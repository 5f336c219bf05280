// The built game on a private X server (Xvfb, no window manager), switched from full screen to a
// window on its options screen by real clicks, and back again: each time the window is made anew
// (at the picture's size, then over the whole desktop), and the main menu in it answers the mouse
// as before, so a click on Career opens the career book.
// Every screen is kept as a PNG in build/<build>/xvfb-session/mode-switch/.
// Skips itself, saying why, where Xvfb or the X libraries are missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/WaitUntil.h"
#include "tests/xvfb/GameSessionTest.h"

namespace {

using std::chrono::seconds;
using namespace tovina::test;

constexpr int kModeSwitchDesktopWidth = 1280;
constexpr int kModeSwitchDesktopHeight = 720;

class ModeSwitchWindow : public GameSessionTest {
protected:
    void SetUp() override {
        const std::string why = Prepare(kModeSwitchDesktopWidth, kModeSwitchDesktopHeight,
                                        "xvfb-session/mode-switch");
        if (!why.empty()) {
            GTEST_SKIP() << "real-window session skipped: " << why;
        }
    }

    // The options screen opened from the main menu, its full-screen box clicked and Apply: true
    // once the window made anew has the size `width` × `height` and shows the main menu. Its
    // pictures are kept as `prefix`-options and `prefix`-main-menu.
    bool SwitchMode(int width, int height, const std::string& prefix) {
        const UiRect applyButton = Widget("options/apply");
        if (ClickUntil(Widget("main_menu/main_menu_dlg/right_page/settings"), prefix + "-options",
                       [&](const host::Frame& f) { return Shows(f, applyButton, Look::RedButton); })
                    .pixels.empty()) {
            return false;
        }
        Click(Widget("options/fullscreen_checkbox"));
        window.WaitForStill(seconds(10));
        Click(applyButton);
        const bool resized = WaitUntil(
                [&] {
                    window.Capture();
                    return window.WindowPlace().width == width &&
                           window.WindowPlace().height == height;
                },
                60);
        if (!resized) {
            ADD_FAILURE() << "the window is " << window.WindowPlace().width << " x "
                          << window.WindowPlace().height << ", not " << width << " x " << height;
            return false;
        }
        return !WaitFor(prefix + "-main-menu", [&](const host::Frame& f) {
                    return Shows(f, careerButton, Look::TealButton) &&
                           !Shows(f, applyButton, Look::RedButton);
                }).pixels.empty();
    }

    // Career clicked on the main menu until the career book shows; its picture kept as `name`.
    bool OpenCareer(const std::string& name) {
        const UiRect playButton = Widget("career_menu/career_dlg/right_page/play_button");
        return !ClickUntil(careerButton, name, [&](const host::Frame& f) {
                    return Shows(f, playButton, Look::TealButton);
                }).pixels.empty();
    }

    UiRect careerButton;
};

TEST_F(ModeSwitchWindow, CareerOpensByAClickAfterEachSwitchOfTheScreenMode) {
    careerButton = Widget("main_menu/main_menu_dlg/right_page/career");
    const UiRect backButton = Widget("career_menu/career_dlg/left_page/back_button");
    ASSERT_FALSE(HasFailure());

    StartGame();
    ASSERT_TRUE(window.WaitForWindow(kScreenLimit)) << "no window appeared\n" << Output();
    ASSERT_TRUE(ReachMainMenu("Mia", "01")) << Output();
    ASSERT_EQ(window.WindowPlace().width, kModeSwitchDesktopWidth) << "not full screen";

    // Full screen to a window.
    ASSERT_TRUE(SwitchMode(kPictureWidth, kPictureHeight, "02-to-window")) << Output();
    ASSERT_TRUE(OpenCareer("03-career-book-in-a-window"))
            << "Career does not open in the window made anew\n"
            << Output();

    // Back to the main menu, and the window to full screen.
    ASSERT_FALSE(ClickUntil(backButton, "04-main-menu",
                            [&](const host::Frame& f) {
                                return Shows(f, careerButton, Look::TealButton);
                            })
                         .pixels.empty())
            << Output();
    ASSERT_TRUE(SwitchMode(kModeSwitchDesktopWidth, kModeSwitchDesktopHeight, "05-to-full-screen"))
            << Output();
    ASSERT_TRUE(OpenCareer("06-career-book-full-screen"))
            << "Career does not open on the full screen made anew\n"
            << Output();
}

} // namespace
