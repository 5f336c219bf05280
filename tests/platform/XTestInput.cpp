/*
 * Sends synthetic pointer, button, key and close requests to an X display through functions looked
 * up at run time. The sending methods use the function table and the connection unchecked, so Open
 * must have returned true first. They end in Flush, so the server has processed the request when
 * they return. The destructor also copes with an Open that stopped halfway.
 */
#include "tests/platform/XTestInput.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

#include "tests/platform/XSymbol.h"

namespace tovina::test {

// Each pointer's type must match the Xlib prototype: Load casts whatever dlsym returns, so a
// mismatch goes unnoticed until the call.
struct XTestInput::Api {
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    int (*Flush)(Display*) = nullptr;
    int (*Sync)(Display*, Bool) = nullptr;
    KeyCode (*KeysymToKeycode)(Display*, KeySym) = nullptr;
    Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
    Status (*SendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*WarpPointer)(Display*, Window, Window, int, int, unsigned, unsigned, int, int) = nullptr;
    Window (*RootOf)(Display*) = nullptr;
    int (*FakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*FakeButton)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*FakeKey)(Display*, unsigned int, Bool, unsigned long) = nullptr;
};

bool XTestInput::Open(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr || xtst_ == nullptr) {
        return false;
    }
    api_ = new Api;
    bool ok = Load(x11_, "XOpenDisplay", api_->OpenDisplay) &&
              Load(x11_, "XCloseDisplay", api_->CloseDisplay) &&
              Load(x11_, "XFlush", api_->Flush) && Load(x11_, "XSync", api_->Sync) &&
              Load(x11_, "XKeysymToKeycode", api_->KeysymToKeycode) &&
              Load(x11_, "XInternAtom", api_->InternAtom) &&
              Load(x11_, "XSendEvent", api_->SendEvent) &&
              Load(x11_, "XWarpPointer", api_->WarpPointer) &&
              Load(x11_, "XDefaultRootWindow", api_->RootOf) &&
              Load(xtst_, "XTestFakeMotionEvent", api_->FakeMotion) &&
              Load(xtst_, "XTestFakeButtonEvent", api_->FakeButton) &&
              Load(xtst_, "XTestFakeKeyEvent", api_->FakeKey);
    if (!ok) {
        return false;
    }
    display_ = api_->OpenDisplay(display.c_str());
    return display_ != nullptr;
}

XTestInput::~XTestInput() {
    // The connection is closed first, while the table and the library code it points into are
    // still there.
    if (display_ != nullptr) {
        api_->CloseDisplay(static_cast<Display*>(display_));
    }
    delete api_;
    if (xtst_ != nullptr) {
        dlclose(xtst_);
    }
    if (x11_ != nullptr) {
        dlclose(x11_);
    }
}

void XTestInput::MovePointer(int screenX, int screenY) {
    // Screen -1 means the screen the pointer is on; the final 0 asks for no delay.
    api_->FakeMotion(static_cast<Display*>(display_), -1, screenX, screenY, 0);
    Flush();
}

void XTestInput::WarpPointer(int screenX, int screenY) {
    auto* d = static_cast<Display*>(display_);
    // With None as source the move is unconditional; with the root as destination the coordinates
    // are absolute, not relative to the pointer.
    api_->WarpPointer(d, None, api_->RootOf(d), 0, 0, 0, 0, screenX, screenY);
    Flush();
}

void XTestInput::Button(int button, bool press) {
    api_->FakeButton(static_cast<Display*>(display_), static_cast<unsigned>(button), press, 0);
    Flush();
}

void XTestInput::Key(unsigned long keysym, bool press) {
    auto* d = static_cast<Display*>(display_);
    // A keycode names a key, not a character: the keysyms for a and A usually share one, so a
    // capital needs Shift pressed by its own call.
    api_->FakeKey(d, api_->KeysymToKeycode(d, keysym), press, 0);
    Flush();
}

void XTestInput::RequestClose(unsigned long window) {
    auto* d = static_cast<Display*>(display_);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = api_->InternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(api_->InternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // An empty event mask makes the server deliver the message to the client that created the
    // window.
    api_->SendEvent(d, window, False, NoEventMask, &e);
    Flush();
}

// XSync waits until the server has processed the requests, where XFlush would only send them;
// False keeps events already queued.
void XTestInput::Flush() { api_->Sync(static_cast<Display*>(display_), False); }

} // namespace tovina::test
