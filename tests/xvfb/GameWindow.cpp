/*
 * Finds the game's window by title on an X display, reads its pixels and sends it pointer and key
 * events, converting picture coordinates to window ones. Open has to succeed first, as it supplies
 * the title and both connections. Locate refreshes place_ and box_, and captures and pointer moves
 * run it before using them, so a window that was moved, resized or made anew is followed.
 * PicturePlace and ToWindow read that state as the last Locate left it. The waits for a picture
 * poll Capture and compare frames with Difference.
 */
#include "tests/xvfb/GameWindow.h"

#include <cctype>
#include <thread>

namespace tovina::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 600;
// A picture is still when a frame 300 ms later differs in fewer pixels than this share: the
// blinking caret and the pointer stay below it, a page that is still turning does not.
constexpr double kStillFraction = 0.002;
constexpr auto kStillGap = std::chrono::milliseconds(300);

constexpr unsigned long kShiftKeysym = 0xFFE1; // XK_Shift_L

void Pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

} // namespace

bool GameWindow::Open(const std::string& display, std::string title) {
    title_ = std::move(title);
    if (!probe_.Open(display) || !input_.Open(display)) {
        why_ = "the X libraries (libX11, libXtst) could not be loaded";
        return false;
    }
    return true;
}

bool GameWindow::Locate() {
    // While no window is found, box_ keeps its last fit. A 1280 × 720 window scales the picture by
    // 1.2 to 960 × 720 and puts it at x = 160, with bars left and right.
    const bool found = probe_.FindWindow(title_, place_);
    if (found) {
        box_.Fit(place_.width, place_.height, kPictureWidth, kPictureHeight);
    }
    return found;
}

XScreenProbe::Place GameWindow::PicturePlace() const {
    return {box_.X(), box_.Y(), box_.Width(), box_.Height()};
}

host::Frame GameWindow::Crop(const host::Frame& whole, const XScreenProbe::Place& area) {
    host::Frame frame;
    if (whole.pixels.empty() || area.width <= 0 || area.height <= 0 ||
        area.x + area.width > whole.width || area.y + area.height > whole.height) {
        return frame;
    }
    frame.width = area.width;
    frame.height = area.height;
    frame.pixels.reserve(static_cast<size_t>(area.width) * area.height);
    for (int y = area.y; y < area.y + area.height; ++y) {
        // Pixels lie row by row without padding, so row y starts at y × width. With a 1280-pixel
        // window and an area 960 wide at x = 160, row 2 copies pixels 2720 to 3679.
        const auto row = whole.pixels.begin() + static_cast<std::ptrdiff_t>(y) * whole.width;
        frame.pixels.insert(frame.pixels.end(), row + area.x, row + area.x + area.width);
    }
    return frame;
}

bool GameWindow::WaitForWindow(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (Locate() && place_.width > 0 && place_.height > 0) {
            return true;
        }
        Pause(std::chrono::milliseconds(100));
    }
    return false;
}

host::Frame GameWindow::Capture() {
    // The window first: finding it fits the picture's place to its size now.
    const host::Frame whole = CaptureWindow();
    return Crop(whole, PicturePlace());
}

host::Frame GameWindow::CaptureWindow() {
    host::Frame frame;
    if (!Locate()) {
        return frame;
    }
    frame.pixels = probe_.Capture(place_);
    // Width and height are set only when the pixel count matches the place just found; otherwise
    // rows would be cut at the wrong offsets. Callers recognise a failed capture by its empty
    // pixels.
    if (frame.pixels.size() == static_cast<size_t>(place_.width) * place_.height) {
        frame.width = place_.width;
        frame.height = place_.height;
    } else {
        frame.pixels.clear();
    }
    return frame;
}

double GameWindow::Difference(const host::Frame& a, const host::Frame& b) {
    // The test for empty pixels also prevents a division by zero. Two failed captures thus count
    // as wholly different, never as alike.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return 1.0;
    }
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        // A pixel counts as one however slight its change in colour.
        differing += a.pixels[i] != b.pixels[i];
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

host::Frame GameWindow::WaitForStill(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    host::Frame last = Capture();
    while (Clock::now() < end) {
        Pause(kStillGap);
        host::Frame next = Capture();
        // For an 800 × 600 picture the share comes to 960 of 480000 pixels. Each frame is compared
        // with the one just before it, not with the first.
        if (!next.pixels.empty() && Difference(last, next) < kStillFraction) {
            return next;
        }
        // A failed capture is kept too, so after one it takes two good frames in a row to count as
        // still.
        last = std::move(next);
    }
    return {};
}

host::Frame GameWindow::WaitForChange(const host::Frame& before, std::chrono::milliseconds limit,
                                      double fraction) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        host::Frame now = Capture();
        // An empty `before`, or one of another size, makes the first good capture count as a
        // change.
        if (!now.pixels.empty() && Difference(before, now) > fraction) {
            const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            // A change seen late still gets two seconds to settle: with 500 ms left the wait is
            // 2000 ms, so the call may outlast `limit`.
            host::Frame still = WaitForStill(std::max(left, std::chrono::milliseconds(2000)));
            // A picture that never settles is returned as first seen changed, so an empty result
            // means that no change was seen at all.
            return still.pixels.empty() ? now : still;
        }
        Pause(std::chrono::milliseconds(100));
    }
    return {};
}

void GameWindow::ToWindow(int pictureX, int pictureY, int& windowX, int& windowY) const {
    // The picture's pixel as the program shows it on the window (letterboxed in full screen).
    box_.ToWindow(pictureX, pictureY, windowX, windowY);
}

void GameWindow::MoveTo(int pictureX, int pictureY) {
    Locate();
    int x = 0, y = 0;
    ToWindow(pictureX, pictureY, x, y);
    if (warping_) {
        // Pointer events take screen coordinates, so the window's corner is added. With a 1280 ×
        // 720 window at (800, 600), picture point (400, 300) is about (640, 360) on the window and
        // (1440, 960) on the screen.
        input_.WarpPointer(place_.x + x, place_.y + y);
    } else {
        input_.MovePointer(place_.x + x, place_.y + y);
    }
}

void GameWindow::WarpTo(int pictureX, int pictureY) {
    Locate();
    int x = 0, y = 0;
    ToWindow(pictureX, pictureY, x, y);
    input_.WarpPointer(place_.x + x, place_.y + y);
}

void GameWindow::Click(int pictureX, int pictureY) {
    MoveTo(pictureX, pictureY);
    // The program sees the pointer arrive before the button, as a hand would move it.
    Pause(std::chrono::milliseconds(150));
    input_.Button(1, true);
    Pause(std::chrono::milliseconds(60));
    input_.Button(1, false);
}

void GameWindow::PressKey(unsigned long keysym) {
    input_.Key(keysym, true);
    Pause(std::chrono::milliseconds(40));
    input_.Key(keysym, false);
    // The gap after the release keeps a doubled letter as two separate presses.
    Pause(std::chrono::milliseconds(60));
}

void GameWindow::Type(const std::string& text) {
    for (char c : text) {
        const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
        // Latin-1 keysyms are the characters' own codes; the lower-case letter names the key.
        const unsigned long keysym =
                static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        // Shift is held around the whole press: "Mia" sends Shift down, m, Shift up, then i and a
        // without it.
        if (capital) {
            input_.Key(kShiftKeysym, true);
        }
        PressKey(keysym);
        if (capital) {
            input_.Key(kShiftKeysym, false);
        }
    }
}

} // namespace tovina::test
