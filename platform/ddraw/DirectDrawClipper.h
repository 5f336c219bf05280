#pragma once
// A clipper bound to a window: blits onto a surface that carries it are clipped to the window's
// client area in desktop coordinates, and a windowed primary shows exactly that area.

#include <functional>
#include <mutex>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/DDResults.h"

namespace ddraw {

class DirectDrawClipper : public ComObject {
public:
    HRESULT SetHWnd(DWORD flags, HWND window);
    HRESULT GetHWnd(HWND* window);

    // The window's client area in desktop coordinates; false without a window or when the
    // window layer cannot tell.
    bool ClientArea(RECT& area);

    // How a window handle becomes a client area on the desktop. The window layer installs it
    // (it alone knows its windows); tests install their own.
    using WindowAreaProvider = std::function<bool(HWND window, RECT& clientOnDesktop)>;
    static void SetWindowAreaProvider(WindowAreaProvider provider);

private:
    std::mutex mutex_;
    HWND window_ = nullptr;
};

using IDirectDrawClipper = DirectDrawClipper;

} // namespace ddraw
