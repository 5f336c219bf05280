/*
 * Asks the X server for the pointer's place in one window, through XQueryPointer looked up at run
 * time. Bind must succeed before Where can answer, and binding again drops the earlier window
 * first.
 */
#include "platform/host/XPointerQuery.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace host {

bool XPointerQuery::Bind(SDL_Window* window) {
    Unbind();
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL checks this version before it fills info, so it must be set first.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return false;
    }
    // The library SDL talks to the server through; it stays loaded as long as SDL does.
    static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) {
        return false;
    }
    query_ = reinterpret_cast<QueryPointer>(dlsym(x11, "XQueryPointer"));
    if (query_ == nullptr) {
        return false;
    }
    // Set only after query_ is known to be found: a non-null display_ is what lets Where call it.
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    return true;
#else
    (void)window;
    return false;
#endif
}

void XPointerQuery::Unbind() {
    display_ = nullptr;
    window_ = 0;
}

bool XPointerQuery::Where(int& x, int& y) const {
    if (display_ == nullptr) {
        return false;
    }
    unsigned long root = 0, child = 0;
    int desktopX = 0, desktopY = 0;
    unsigned int mask = 0;
    return query_(display_, window_, &root, &child, &desktopX, &desktopY, &x, &y, &mask) != 0;
}

} // namespace host
