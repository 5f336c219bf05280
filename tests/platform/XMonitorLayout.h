#pragma once
// Lays out a test X server's monitor the way a desktop of several monitors would: the one monitor
// of the server shown at another place of a larger desktop (RandR), so that its corner is not the
// desktop's (as with a second monitor left of or above it). The desktop's pixels outside it show on
// no monitor. The layout holds while this object's connection to the server stays open: the server
// forgets a mode made for it when its maker leaves. The X libraries are loaded at run time; Open()
// fails (tests then skip) where they are missing.
#include <string>

namespace tovina::test {

class XMonitorLayout {
public:
    XMonitorLayout() = default;
    ~XMonitorLayout();
    XMonitorLayout(const XMonitorLayout&) = delete;
    XMonitorLayout& operator=(const XMonitorLayout&) = delete;

    bool Open(const std::string& display);
    // Shows a monitor of width × height at (x, y) of the desktop, which has to be at least that
    // large already (XvfbServer::Start with the whole desktop's size). False, with the reason in
    // Why(), when the server does not take it.
    bool PlaceMonitor(int x, int y, int width, int height);
    const std::string& Why() const { return why_; }

private:
    void* x11_ = nullptr;
    void* xrandr_ = nullptr;
    void* display_ = nullptr;
    struct Api;
    Api* api_ = nullptr;
    std::string why_;
};

} // namespace tovina::test
