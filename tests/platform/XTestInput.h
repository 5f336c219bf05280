#pragma once
// Real input for a window on a test X server: pointer moves, clicks and keys go through the X
// server's XTEST extension, so they travel the same way a user's would. The X libraries are
// loaded at run time; Open() fails (tests then fall back or skip) where they are missing.
#include <string>

namespace tovina::test {

class XTestInput {
public:
    XTestInput() = default;
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool Open(const std::string& display);
    void MovePointer(int screenX, int screenY);
    // Moves the pointer as remote desktops, accessibility aids and xdotool do: a warp, which the
    // server reports to windows as motion but which is no device's motion.
    void WarpPointer(int screenX, int screenY);
    void Button(int button, bool press); // 1 left, 2 middle, 3 right
    void Key(unsigned long keysym, bool press);
    // Asks the window, as a window manager would, to close (WM_DELETE_WINDOW).
    void RequestClose(unsigned long window);
    void Flush();

private:
    void* x11_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    struct Api;
    Api* api_ = nullptr;
};

} // namespace tovina::test
