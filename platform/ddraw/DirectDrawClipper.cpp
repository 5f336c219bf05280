/*
 * Keeps a window handle per clipper and turns it into a desktop rectangle through one provider
 * shared by the whole process.
 */
#include "platform/ddraw/DirectDrawClipper.h"

namespace ddraw {

namespace {

std::mutex gProviderMutex;
DirectDrawClipper::WindowAreaProvider gProvider;

} // namespace

void DirectDrawClipper::SetWindowAreaProvider(WindowAreaProvider provider) {
    std::lock_guard<std::mutex> lock(gProviderMutex);
    gProvider = std::move(provider);
}

HRESULT DirectDrawClipper::SetHWnd(DWORD, HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
    return DD_OK;
}

HRESULT DirectDrawClipper::GetHWnd(HWND* window) {
    if (!window) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    *window = window_;
    return window_ ? DD_OK : DDERR_NOHWND;
}

bool DirectDrawClipper::ClientArea(RECT& area) {
    HWND window;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window = window_;
    }
    if (!window) {
        return false;
    }
    // The provider is copied and then called with no lock held, so it may itself use the clipper
    // or install another provider.
    WindowAreaProvider provider;
    {
        std::lock_guard<std::mutex> lock(gProviderMutex);
        provider = gProvider;
    }
    // With no provider installed, or with an empty rectangle, the answer is false.
    return provider && provider(window, area) && area.right > area.left && area.bottom > area.top;
}

} // namespace ddraw
