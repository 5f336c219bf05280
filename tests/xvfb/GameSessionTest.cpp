/*
 * Drives a separately started game through a virtual X display as a player would, and judges it by
 * captured pixels. The helper functions measure frames against rectangles given in picture
 * coordinates. Prepare must succeed before StartGame, which runs the program on that display;
 * WaitFor then captures frames until a test on the pixels holds, and ClickUntil adds clicks to
 * that wait. The child's pid in `game` is the shared state: the waiting loops stop once GameRuns
 * has seen the child end.
 */
#include "tests/xvfb/GameSessionTest.h"

#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "platform/host/HeadlessHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace tovina::test {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Compares channels with each other, not with fixed colours, so shading is tolerated: 0x20A0A0 has
// r 32 and g and b 160, both above 72, and counts as teal. A look other than TealButton is tested
// as red.
bool LooksLike(uint32_t rgb, Look look) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    return look == Look::TealButton ? g > r + 40 && b > r + 40 : r > g + 50 && r > b + 40;
}

} // namespace

// Samples one row at mid-height, from a tenth to a fifth of the width, and needs 60% of the
// samples to match. A rectangle at x 100, 200 wide, gives px 120 to 140: 21 samples, of which 13
// must hit.
bool Shows(const host::Frame& frame, const UiRect& rect, Look look) {
    if (frame.pixels.empty()) {
        return false;
    }
    int hits = 0, samples = 0;
    const int y = rect.MiddleY() * frame.height / kPictureHeight;
    for (int px = rect.x + rect.width / 10; px <= rect.x + rect.width / 5; ++px) {
        const int x = px * frame.width / kPictureWidth;
        if (x >= 0 && x < frame.width && y >= 0 && y < frame.height) {
            hits += LooksLike(frame.At(x, y), look);
            ++samples;
        }
    }
    // A rectangle wholly outside the frame yields no samples and counts as not shown.
    return samples > 0 && hits * 10 >= samples * 6;
}

// Gives the share of differing pixels, 0 to 1. Frames of unequal size count as wholly different,
// an empty area as equal. Unlike Shows, nothing is clipped here, so the rectangle must lie within
// the picture.
double RegionDifference(const host::Frame& a, const host::Frame& b, const UiRect& rect) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return 1.0;
    }
    const int x0 = rect.x * a.width / kPictureWidth;
    const int x1 = (rect.x + rect.width) * a.width / kPictureWidth;
    const int y0 = rect.y * a.height / kPictureHeight;
    const int y1 = (rect.y + rect.height) * a.height / kPictureHeight;
    size_t differing = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            differing += a.At(x, y) != b.At(x, y);
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(all);
}

// Looks at every fourth pixel in both directions. In a 1280 × 720 window with a 960 × 720 picture
// at x 160, that is 80 columns by 180 rows, 14400 samples. A picture that leaves no bars gives
// false.
bool BarsAreBlack(const host::Frame& window, const XScreenProbe::Place& picture) {
    if (window.pixels.empty()) {
        return false;
    }
    size_t black = 0, all = 0;
    for (int y = 0; y < window.height; y += 4) {
        for (int x = 0; x < window.width; x += 4) {
            const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                                y < picture.y + picture.height;
            if (!inside) {
                black += (window.At(x, y) & 0xFFFFFF) == 0;
                ++all;
            }
        }
    }
    return all > 0 && black == all;
}

// Counts light, slightly warm pixels in a 36 × 36 box reaching mostly below the point. 0xF0D0C0
// counts (240, 208, 192); pure white does not, as its red exceeds 251.
int HandPixels(const host::Frame& window, int x, int y) {
    int hand = 0;
    for (int py = y - 6; py < y + 30; ++py) {
        for (int px = x - 18; px < x + 18; ++px) {
            if (px < 0 || py < 0 || px >= window.width || py >= window.height) {
                continue;
            }
            const uint32_t p = window.At(px, py);
            const int r = static_cast<int>((p >> 16) & 0xFF);
            const int g = static_cast<int>((p >> 8) & 0xFF);
            const int b = static_cast<int>(p & 0xFF);
            hand += r > 200 && r < 252 && g > 185 && b > 160 && b < 235 && r - g < 35 && g - b < 35;
        }
    }
    return hand;
}

// Returns an empty string on success, else the reason. The display must run before the window
// helper can connect to it. A UI that fails to load is recorded as a test failure but does not
// change the result.
std::string GameSessionTest::Prepare(int desktopWidth, int desktopHeight,
                                     const std::string& shotsFolder) {
    if (!xvfb.Start(desktopWidth, desktopHeight)) {
        return xvfb.Why();
    }
    if (!window.Open(xvfb.Display(), "Tovina Cafe")) {
        return window.Why();
    }
    EXPECT_TRUE(ui.Load(SourcePath("data/sample/data"))) << ui.Why();
    shots = BuildPath(shotsFolder);
    fs::remove_all(shots);
    fs::create_directories(shots);
    return {};
}

// GameRuns and QuitFromMainMenu set `game` to -1 once they have waited for the child, so a pid
// that may since belong to another process is not killed.
void GameSessionTest::TearDown() {
    if (game > 0) {
        KillChild(game);
    }
}

void GameSessionTest::StartGame() {
    ChildProgram program;
    program.program = BuildPath("bin/tovina-cafe");
    // An inherited DISPLAY would name another screen; the game must draw on the one this test
    // captures.
    program.dropEnv = {"TOVINA_HOST", "DISPLAY"};
    program.addEnv = {"DISPLAY=" + xvfb.Display(), "TOVINA_LOG_STDERR=1"};
    program.outputPath = ScratchDir() + "/game-output.txt";
    outputPath = program.outputPath;
    game = StartChild(program);
    ASSERT_GT(game, 0) << "the game could not be started";
}

// Does not block. Once the child has ended, this call collects its status, which can be had only
// once, and keeps it in `ended`; death by signal 9 becomes 137.
bool GameSessionTest::GameRuns() {
    if (game <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(game, &status, WNOHANG) == game) {
        game = -1;
        ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::string GameSessionTest::Output() const { return ReadFile(outputPath); }

UiRect GameSessionTest::Widget(const std::string& path) {
    UiRect rect;
    EXPECT_TRUE(ui.Widget(path, rect)) << "the sample UI has no " << path;
    return rect;
}

UiRect GameSessionTest::SceneObject(const std::string& name) {
    UiRect rect;
    EXPECT_TRUE(ui.SceneObject(name, rect)) << "the sample scene has no " << name;
    return rect;
}

// Returns the first frame that satisfies `wanted`, or an empty one on timeout or when the game
// ends. Set `moving` for screens that keep animating, since otherwise each look waits for a still
// picture. The limit is checked between looks, so the last may overrun it.
host::Frame GameSessionTest::WaitFor(const std::string& name,
                                     const std::function<bool(const host::Frame&)>& wanted,
                                     milliseconds limit, bool moving, bool quiet) {
    const auto end = Clock::now() + limit;
    host::Frame seen;
    while (Clock::now() < end && GameRuns()) {
        host::Frame frame = moving ? window.Capture() : window.WaitForStill(seconds(3));
        if (!frame.pixels.empty()) {
            seen = frame;
            if (wanted(frame)) {
                Keep(frame, name);
                return frame;
            }
        }
        std::this_thread::sleep_for(milliseconds(moving ? 50 : 200));
    }
    // The last frame seen is kept to show where the game got stuck; `quiet` suppresses this for
    // attempts that will be repeated.
    if (!quiet) {
        Keep(seen.pixels.empty() ? window.Capture() : seen, name + "-not-reached");
    }
    return {};
}

// Splits the limit over four clicks, so 20 seconds gives each 5. The same spot is clicked again
// after a miss, so a repeated click must do no harm there.
host::Frame GameSessionTest::ClickUntil(const UiRect& rect, const std::string& name,
                                        const std::function<bool(const host::Frame&)>& wanted,
                                        milliseconds limit, bool moving) {
    constexpr int kClicks = 4;
    for (int n = 1; n <= kClicks && GameRuns(); ++n) {
        Click(rect);
        host::Frame frame = WaitFor(name, wanted, limit / kClicks, moving, n < kClicks);
        if (!frame.pixels.empty()) {
            return frame;
        }
    }
    return {};
}

bool GameSessionTest::ReachMainMenu(const std::string& name, const std::string& prefix) {
    const UiRect createButton = Widget("main_menu/create_profile/create");
    const UiRect careerButton = Widget("main_menu/main_menu_dlg/right_page/career");
    if (WaitFor(prefix + "-name-dialog", [&](const host::Frame& f) {
            return Shows(f, createButton, Look::RedButton);
        }).pixels.empty()) {
        return false;
    }
    window.Type(name);
    // Lets the typed name settle on screen before the button is clicked.
    window.WaitForStill(seconds(10));
    // A frame still showing the dialog's red button is refused even if the career button is
    // visible.
    return !ClickUntil(createButton, prefix + "-main-menu", [&](const host::Frame& f) {
                return Shows(f, careerButton, Look::TealButton) &&
                       !Shows(f, createButton, Look::RedButton);
            }).pixels.empty();
}

// Clicks once, then waits up to 60 seconds for the process to end. The status is taken here, so
// `game` is cleared before the check.
void GameSessionTest::QuitFromMainMenu() {
    Click(Widget("main_menu/main_menu_dlg/right_page/quit"));
    const pid_t running = game;
    const int status = WaitForChild(running, 60);
    game = -1;
    EXPECT_EQ(status, 0) << "the game did not end by itself with status 0\n" << Output();
}

void GameSessionTest::Keep(const host::Frame& frame, const std::string& name) {
    if (!frame.pixels.empty()) {
        host::HeadlessHost::WritePng(frame, shots + "/" + name + ".png");
    }
}

void GameSessionTest::Click(const UiRect& rect) { window.Click(rect.MiddleX(), rect.MiddleY()); }

} // namespace tovina::test
