/*
 * Moves and resizes the first monitor of an X server through RandR, with both X libraries loaded
 * at run time. Open loads the entry points and connects; PlaceMonitor then makes a mode of the
 * wanted size, attaches it to the first output and points the first CRTC at it. Failures are
 * reported by a false result with a reason kept as text, and server errors during the change are
 * counted by a temporary handler.
 */
#include "tests/platform/XMonitorLayout.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include "tests/platform/XSymbol.h"

namespace tovina::test {

// Entry points of both libraries: the plain Xlib calls come from libX11, those from QueryVersion
// on from libXrandr.
struct XMonitorLayout::Api {
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    int (*Sync)(Display*, Bool) = nullptr;
    Window (*RootOf)(Display*) = nullptr;
    XErrorHandler (*SetErrorHandler)(XErrorHandler) = nullptr;
    Bool (*QueryVersion)(Display*, int*, int*) = nullptr;
    XRRScreenResources* (*GetScreenResources)(Display*, Window) = nullptr;
    void (*FreeScreenResources)(XRRScreenResources*) = nullptr;
    XRRCrtcInfo* (*GetCrtcInfo)(Display*, XRRScreenResources*, RRCrtc) = nullptr;
    void (*FreeCrtcInfo)(XRRCrtcInfo*) = nullptr;
    XRRModeInfo* (*AllocModeInfo)(const char*, int) = nullptr;
    void (*FreeModeInfo)(XRRModeInfo*) = nullptr;
    RRMode (*CreateMode)(Display*, Window, XRRModeInfo*) = nullptr;
    void (*AddOutputMode)(Display*, RROutput, RRMode) = nullptr;
    Status (*SetCrtcConfig)(Display*, XRRScreenResources*, RRCrtc, Time, int, int, RRMode, Rotation,
                            RROutput*, int) = nullptr;
};

namespace {

// Errors the server answers while the monitor is placed (Xlib's own handler would end the test).
int errorsSeen = 0;
// Returning lets the program go on after an error; Xlib ignores the value returned.
int NoteError(Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

} // namespace

bool XMonitorLayout::Open(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xrandr_ = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr || xrandr_ == nullptr) {
        why_ = "the X libraries (libX11, libXrandr) could not be loaded";
        return false;
    }
    api_ = new Api;
    const bool ok = Load(x11_, "XOpenDisplay", api_->OpenDisplay) &&
                    Load(x11_, "XCloseDisplay", api_->CloseDisplay) &&
                    Load(x11_, "XSync", api_->Sync) &&
                    Load(x11_, "XDefaultRootWindow", api_->RootOf) &&
                    Load(x11_, "XSetErrorHandler", api_->SetErrorHandler) &&
                    Load(xrandr_, "XRRQueryVersion", api_->QueryVersion) &&
                    Load(xrandr_, "XRRGetScreenResources", api_->GetScreenResources) &&
                    Load(xrandr_, "XRRFreeScreenResources", api_->FreeScreenResources) &&
                    Load(xrandr_, "XRRGetCrtcInfo", api_->GetCrtcInfo) &&
                    Load(xrandr_, "XRRFreeCrtcInfo", api_->FreeCrtcInfo) &&
                    Load(xrandr_, "XRRAllocModeInfo", api_->AllocModeInfo) &&
                    Load(xrandr_, "XRRFreeModeInfo", api_->FreeModeInfo) &&
                    Load(xrandr_, "XRRCreateMode", api_->CreateMode) &&
                    Load(xrandr_, "XRRAddOutputMode", api_->AddOutputMode) &&
                    Load(xrandr_, "XRRSetCrtcConfig", api_->SetCrtcConfig);
    if (!ok) {
        why_ = "libXrandr lacks an entry";
        return false;
    }
    display_ = api_->OpenDisplay(display.c_str());
    if (display_ == nullptr) {
        why_ = "the X server " + display + " does not answer";
        return false;
    }
    return true;
}

XMonitorLayout::~XMonitorLayout() {
    // The connection closes while the table and both libraries are still there, since closing runs
    // code in them.
    if (display_ != nullptr) {
        api_->CloseDisplay(static_cast<Display*>(display_));
    }
    delete api_;
    if (xrandr_ != nullptr) {
        dlclose(xrandr_);
    }
    if (x11_ != nullptr) {
        dlclose(x11_);
    }
}

bool XMonitorLayout::PlaceMonitor(int x, int y, int width, int height) {
    auto* d = static_cast<Display*>(display_);
    if (d == nullptr) {
        return false;
    }
    int major = 0, minor = 0;
    // Outputs, CRTCs and modes came with RandR 1.2, so a server answering 1.1 is refused and one
    // answering 1.2 passes.
    if (!api_->QueryVersion(d, &major, &minor) || (major == 1 && minor < 2)) {
        why_ = "the X server has no RandR 1.2";
        return false;
    }
    const Window root = api_->RootOf(d);
    XRRScreenResources* resources = api_->GetScreenResources(d, root);
    if (resources == nullptr || resources->ncrtc < 1 || resources->noutput < 1) {
        if (resources != nullptr) {
            api_->FreeScreenResources(resources);
        }
        why_ = "the X server has no monitor to place";
        return false;
    }
    errorsSeen = 0;
    // The handler applies to the whole process, not to one connection, so the earlier one is kept
    // and put back after the change.
    const XErrorHandler before = api_->SetErrorHandler(&NoteError);
    // A mode of the monitor's size, then the monitor's picture at its place.
    XRRModeInfo* info = api_->AllocModeInfo("monitor", 7);
    info->width = static_cast<unsigned>(width);
    info->height = static_cast<unsigned>(height);
    // Totals equal to the visible size mean no blanking, so the clock is simply width × height ×
    // 60 for 60 Hz: 800 × 600 gives 28,800,000. The factors are widened first because a large
    // monitor could overflow an int.
    info->hTotal = info->width;
    info->vTotal = info->height;
    info->dotClock = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * 60;
    const RRMode mode = api_->CreateMode(d, root, info);
    api_->FreeModeInfo(info);
    // The output has to list the mode before a CRTC can drive that output with it.
    api_->AddOutputMode(d, resources->outputs[0], mode);
    XRRCrtcInfo* crtc = api_->GetCrtcInfo(d, resources, resources->crtcs[0]);
    // The CRTC's present rotation is kept, so that only place and size change.
    const Rotation rotation = crtc != nullptr ? crtc->rotation : RR_Rotate_0;
    if (crtc != nullptr) {
        api_->FreeCrtcInfo(crtc);
    }
    const Status status = api_->SetCrtcConfig(d, resources, resources->crtcs[0], CurrentTime, x, y,
                                              mode, rotation, resources->outputs, 1);
    // Waits until the server has handled every request, so that late errors still reach NoteError
    // and not the handler restored next. False leaves queued events alone.
    api_->Sync(d, False);
    api_->SetErrorHandler(before);
    api_->FreeScreenResources(resources);
    // The status covers only the CRTC change; the count also catches errors from making or
    // attaching the mode.
    if (status != RRSetConfigSuccess || errorsSeen != 0) {
        why_ = "the X server did not take the monitor's place";
        return false;
    }
    return true;
}

} // namespace tovina::test
