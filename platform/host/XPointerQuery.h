#pragma once
// Where the pointer is over a window SDL made on an X server, as the server itself answers.
//
// SDL's desktop-wide pointer state is read again only after raw device motion, so a pointer
// moved by warping it (remote desktops, accessibility aids, test tools) is not in it; SDL's
// per-window state follows events, which a window moved or resized under a still pointer does not
// get. The server always knows. Its answer is measured from the window's own corner, wherever the
// window and its display lie on the desktop. libX11 is the copy SDL already uses; nothing is
// linked to it. Use on the thread that drives the window (SDL's connection to the server is
// not shared between threads).
#include <SDL.h>

namespace host {

class XPointerQuery {
public:
    // Binds to `window`; false where it is not on an X server or libX11 lacks the entry.
    bool Bind(SDL_Window* window);
    void Unbind();
    bool Bound() const { return display_ != nullptr; }

    // The pointer's place from the window's corner in window points, asked of the server now (a
    // round trip). False when unbound or the pointer is on another screen.
    bool Where(int& x, int& y) const;

private:
    using QueryPointer = int (*)(void* display, unsigned long window, unsigned long* root,
                                 unsigned long* child, int* rootX, int* rootY, int* x, int* y,
                                 unsigned int* mask);
    void* display_ = nullptr;
    unsigned long window_ = 0;
    QueryPointer query_ = nullptr;
};

} // namespace host
