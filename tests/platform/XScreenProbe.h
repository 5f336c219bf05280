#pragma once
// Looks at what a test X server shows: its top-level windows by title and the pixels of the
// screen. The X library is loaded at run time; Open() fails (tests then skip) where it is missing.
#include <cstdint>
#include <string>
#include <vector>

namespace tovina::test {

class XScreenProbe {
public:
    struct Place {
        int x = 0, y = 0, width = 0, height = 0; // on the screen
    };

    XScreenProbe() = default;
    ~XScreenProbe();
    XScreenProbe(const XScreenProbe&) = delete;
    XScreenProbe& operator=(const XScreenProbe&) = delete;

    bool Open(const std::string& display);
    // A mapped top-level window whose title is `title`; false when there is none.
    bool FindWindow(const std::string& title, Place& place);
    // The screen's pixels (0xRRGGBB) in `area`, row by row; empty when they cannot be read.
    std::vector<uint32_t> Capture(const Place& area);
    // Where the pointer is on the screen; false when it cannot be asked.
    bool Pointer(int& x, int& y);
    // The pixels the X server draws of the pointer now, as the window under it chose it (0 for
    // a hidden one); -1 when the server cannot say (no XFIXES library or extension).
    int PointerPixels();

private:
    void* x11_ = nullptr;
    void* xfixes_ = nullptr;
    void* display_ = nullptr;
    struct Api;
    Api* api_ = nullptr;
};

} // namespace tovina::test
