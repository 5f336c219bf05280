#pragma once
// The game's window on a test X server, seen and used as a player would: its picture read from
// the X server, clicks and keys sent as real input events (XTEST). Places are given in the
// program's 800 × 600 picture and mapped onto the window wherever and however large it is: full
// screen shows the picture letterboxed at its 4:3 aspect (platform/host/Letterbox.h), and the
// pictures read back are that rectangle alone.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/host/Host.h"
#include "platform/host/Letterbox.h"
#include "tests/platform/XScreenProbe.h"
#include "tests/platform/XTestInput.h"

namespace tovina::test {

class GameWindow {
public:
    // False, with the reason in Why(), when the X libraries cannot be loaded.
    bool Open(const std::string& display, std::string title);
    const std::string& Why() const { return why_; }

    // Waits until the window is mapped; false when it did not appear in time.
    bool WaitForWindow(std::chrono::milliseconds limit);

    // The program's picture as the X server shows it, without the bars; empty when the window is
    // gone.
    host::Frame Capture();
    // The whole window, bars and all.
    host::Frame CaptureWindow();
    // Where the picture lies on the window (after the last Capture, Click or MoveTo), and the
    // window's place on the screen.
    XScreenProbe::Place PicturePlace() const;
    const XScreenProbe::Place& WindowPlace() const { return place_; }
    // Where the X server has the pointer, on the screen.
    bool Pointer(int& x, int& y) { return probe_.Pointer(x, y); }
    // The pixels of the system's pointer the X server draws now (0 while it is hidden, -1 when
    // the server cannot say).
    int SystemPointerPixels() { return probe_.PointerPixels(); }
    // Waits until the picture differs from `before` in more than `fraction` of its pixels and
    // then holds still for a moment; the picture at the end, or an empty one on time-out.
    host::Frame WaitForChange(const host::Frame& before, std::chrono::milliseconds limit,
                              double fraction = 0.02);
    // Waits until two pictures a moment apart are alike; the last picture, or an empty one.
    host::Frame WaitForStill(std::chrono::milliseconds limit);

    // Clicks: the pointer goes there (moved, or warped after SetWarping(true)), then the button.
    void Click(int pictureX, int pictureY);
    // Whether MoveTo and Click warp the pointer, as a tool (xdotool) drives it, instead of moving
    // it as a hand does.
    void SetWarping(bool warping) { warping_ = warping; }
    void MoveTo(int pictureX, int pictureY);
    // Puts the pointer there by warping it, as remote desktops, accessibility aids and xdotool
    // move it (no device's motion).
    void WarpTo(int pictureX, int pictureY);
    // The window's pixel that shows the picture's pixel (after the last Capture, Click or MoveTo).
    void ToWindow(int pictureX, int pictureY, int& windowX, int& windowY) const;
    // Types ASCII letters, digits and spaces as key presses (Shift for capitals).
    void Type(const std::string& text);
    void PressKey(unsigned long keysym);

    // The share of pixels in which two pictures of one size differ (1 when the sizes differ).
    static double Difference(const host::Frame& a, const host::Frame& b);

private:
    bool Locate();
    static host::Frame Crop(const host::Frame& whole, const XScreenProbe::Place& area);

    XScreenProbe probe_;
    XTestInput input_;
    std::string title_;
    std::string why_;
    XScreenProbe::Place place_;
    host::Letterbox box_;
    bool warping_ = false;
};

} // namespace tovina::test
