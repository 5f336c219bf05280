/*
 * Acts as a second clipboard client of an X server, over two connections with an unmapped window
 * each. Open has to succeed first, since reading and owning use the loaded function table
 * unchecked. Reading runs on the caller's thread over one connection, while a background thread
 * answers requests over the other, so the two threads do not use one connection at the same time.
 * The text handed out has no lock: it changes only while no serving thread runs.
 */
#include "tests/platform/XClipboardPeer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>

#include "tests/platform/XSymbol.h"

namespace tovina::test {

// Xlib entry points looked up by name at run time; the types from the X headers let the compiler
// check the calls.
struct XClipboardPeer::Api {
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Window (*RootOf)(Display*) = nullptr;
    Window (*CreateSimpleWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned,
                                 unsigned long, unsigned long) = nullptr;
    int (*DestroyWindow)(Display*, Window) = nullptr;
    Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
    int (*SetSelectionOwner)(Display*, Atom, Window, Time) = nullptr;
    Window (*GetSelectionOwner)(Display*, Atom) = nullptr;
    int (*ConvertSelection)(Display*, Atom, Atom, Atom, Window, Time) = nullptr;
    int (*Pending)(Display*) = nullptr;
    int (*NextEvent)(Display*, XEvent*) = nullptr;
    int (*ChangeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*,
                          int) = nullptr;
    Status (*SendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*GetWindowProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                             unsigned long*, unsigned long*, unsigned char**) = nullptr;
    int (*Free)(void*) = nullptr;
    int (*Flush)(Display*) = nullptr;
};

bool XClipboardPeer::Open(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr) return false;
    api_ = new Api;
    Api& a = *api_;
    // The chain ends at the first Load that returns false, and Open then gives up before calling
    // through a table with gaps.
    bool ok = Load(x11_, "XOpenDisplay", a.OpenDisplay) &&
              Load(x11_, "XCloseDisplay", a.CloseDisplay) &&
              Load(x11_, "XDefaultRootWindow", a.RootOf) &&
              Load(x11_, "XCreateSimpleWindow", a.CreateSimpleWindow) &&
              Load(x11_, "XDestroyWindow", a.DestroyWindow) &&
              Load(x11_, "XInternAtom", a.InternAtom) &&
              Load(x11_, "XSetSelectionOwner", a.SetSelectionOwner) &&
              Load(x11_, "XGetSelectionOwner", a.GetSelectionOwner) &&
              Load(x11_, "XConvertSelection", a.ConvertSelection) &&
              Load(x11_, "XPending", a.Pending) && Load(x11_, "XNextEvent", a.NextEvent) &&
              Load(x11_, "XChangeProperty", a.ChangeProperty) &&
              Load(x11_, "XSendEvent", a.SendEvent) &&
              Load(x11_, "XGetWindowProperty", a.GetWindowProperty) &&
              Load(x11_, "XFree", a.Free) && Load(x11_, "XFlush", a.Flush);
    if (!ok) return false;
    auto* d = a.OpenDisplay(display.c_str());
    auto* o = a.OpenDisplay(display.c_str());
    if (d == nullptr || o == nullptr) {
        // One connection may have opened alone. The members are not set yet, so the destructor
        // would not close it.
        if (d) a.CloseDisplay(d);
        if (o) a.CloseDisplay(o);
        return false;
    }
    display_ = d;
    ownerDisplay_ = o;
    // Neither window is ever mapped: X identifies both the requestor and the owner of a selection
    // by a window.
    window_ = a.CreateSimpleWindow(d, a.RootOf(d), 0, 0, 1, 1, 0, 0, 0);
    ownerWindow_ = a.CreateSimpleWindow(o, a.RootOf(o), 0, 0, 1, 1, 0, 0, 0);
    a.Flush(d);
    a.Flush(o);
    return true;
}

XClipboardPeer::~XClipboardPeer() {
    stop_ = true;
    // The serving thread uses the table, the owner connection and the text, so it has to end
    // before any of them goes. The library is unloaded last because the closing calls run inside
    // it.
    if (server_.joinable()) server_.join();
    if (api_ != nullptr) {
        if (display_ != nullptr) {
            api_->DestroyWindow(static_cast<Display*>(display_), window_);
            api_->CloseDisplay(static_cast<Display*>(display_));
        }
        if (ownerDisplay_ != nullptr) {
            api_->DestroyWindow(static_cast<Display*>(ownerDisplay_), ownerWindow_);
            api_->CloseDisplay(static_cast<Display*>(ownerDisplay_));
        }
    }
    delete api_;
    if (x11_ != nullptr) dlclose(x11_);
}

bool XClipboardPeer::Read(std::string& utf8, void (*pump)()) {
    Api& a = *api_;
    auto* d = static_cast<Display*>(display_);
    const Atom clipboard = a.InternAtom(d, "CLIPBOARD", False);
    const Atom utf8Type = a.InternAtom(d, "UTF8_STRING", False);
    const Atom property = a.InternAtom(d, "TOVINA_PEER_DATA", False);
    // Asks the owner to store the text in this property of window_ and then to notify that window.
    a.ConvertSelection(d, clipboard, utf8Type, property, window_, CurrentTime);
    a.Flush(d);
    // The owner answers through the X server in its own time: a generous bound for a busy machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        if (pump) pump();
        // NextEvent blocks on an empty queue, which would hold up pump and the time limit, so it
        // is called only when an event waits.
        while (a.Pending(d) > 0) {
            XEvent e;
            a.NextEvent(d, &e);
            if (e.type != SelectionNotify || e.xselection.requestor != window_) continue;
            // Without a property the request was refused or nobody owns the clipboard, so waiting
            // longer would bring nothing.
            if (e.xselection.property == None) return false;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units: 1 << 20 of them allow 4 MiB. True deletes the
            // property once it has been read to its end.
            a.GetWindowProperty(d, window_, property, 0, 1 << 20, True, AnyPropertyType, &type,
                                &format, &count, &after, &data);
            utf8.assign(reinterpret_cast<const char*>(data), data ? count : 0);
            if (data) a.Free(data);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool XClipboardPeer::Own(const std::string& utf8) {
    // An earlier thread reads owned_ and uses the owner connection, so it is joined before either
    // is touched. stop_ goes back to false, or the next thread would end at once.
    if (server_.joinable()) {
        stop_ = true;
        server_.join();
        stop_ = false;
    }
    Api& a = *api_;
    auto* o = static_cast<Display*>(ownerDisplay_);
    owned_ = utf8;
    const Atom clipboard = a.InternAtom(o, "CLIPBOARD", False);
    a.SetSelectionOwner(o, clipboard, ownerWindow_, CurrentTime);
    a.Flush(o);
    if (a.GetSelectionOwner(o, clipboard) != ownerWindow_) return false;
    server_ = std::thread([this] { Serve(); });
    return true;
}

// Answers requests for the owned text (as UTF-8 text, or the list of targets).
void XClipboardPeer::Serve() {
    Api& a = *api_;
    auto* o = static_cast<Display*>(ownerDisplay_);
    const Atom utf8Type = a.InternAtom(o, "UTF8_STRING", False);
    const Atom targets = a.InternAtom(o, "TARGETS", False);
    while (!stop_) {
        while (a.Pending(o) > 0) {
            XEvent e;
            a.NextEvent(o, &e);
            // SelectionClear is dropped here too: the thread runs on after another client takes
            // the clipboard, until stop_ is set.
            if (e.type != SelectionRequest) continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply;
            std::memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            reply.xselection.property = r.property;
            if (r.target == utf8Type) {
                a.ChangeProperty(o, r.requestor, r.property, r.target, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*>(owned_.data()),
                                 static_cast<int>(owned_.size()));
            } else if (r.target == targets) {
                const Atom list[] = {targets, utf8Type};
                // Xlib takes format 32 data as an array of longs, which Atom matches even where a
                // long has 64 bits; the 2 counts atoms, not bytes.
                a.ChangeProperty(o, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*>(list), 2);
            } else {
                reply.xselection.property = None;
            }
            // The notice follows the property on the same connection, so the requestor finds the
            // data in place when it arrives.
            a.SendEvent(o, r.requestor, False, NoEventMask, &reply);
            a.Flush(o);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace tovina::test
