/*
 * Looks at an X server's screen from outside the program under test: where a titled window lies,
 * which colours an area shows, where the pointer is and how much of its image is visible.
 * Everything goes through one connection that Open makes, and the window search and the capture
 * need it to have succeeded. The place found for a window can be passed on as the area to capture.
 */
#include "tests/platform/XScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>

#include "tests/platform/XSymbol.h"

namespace tovina::test {

// GetCursorImage stays null after Open; PointerPixels fills it on first use, so the other probes
// work without libXfixes.
struct XScreenProbe::Api {
    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    Window (*RootWindowOf)(Display*) = nullptr;
    Bool (*QueryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*,
                         unsigned int*) = nullptr;
    Status (*QueryTree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    Status (*GetWMName)(Display*, Window, XTextProperty*) = nullptr;
    int (*Free)(void*) = nullptr;
    Status (*GetWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    XImage* (*GetImage)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long,
                        int) = nullptr;
    XFixesCursorImage* (*GetCursorImage)(Display*) = nullptr;
};

bool XScreenProbe::Open(const std::string& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr) {
        return false;
    }
    api_ = new Api;
    const bool ok = Load(x11_, "XOpenDisplay", api_->OpenDisplay) &&
                    Load(x11_, "XCloseDisplay", api_->CloseDisplay) &&
                    Load(x11_, "XDefaultRootWindow", api_->RootWindowOf) &&
                    Load(x11_, "XQueryTree", api_->QueryTree) &&
                    Load(x11_, "XGetWMName", api_->GetWMName) && Load(x11_, "XFree", api_->Free) &&
                    Load(x11_, "XGetWindowAttributes", api_->GetWindowAttributes) &&
                    Load(x11_, "XGetImage", api_->GetImage) &&
                    Load(x11_, "XQueryPointer", api_->QueryPointer);
    if (!ok) {
        return false;
    }
    display_ = api_->OpenDisplay(display.c_str());
    return display_ != nullptr;
}

XScreenProbe::~XScreenProbe() {
    if (display_ != nullptr) {
        api_->CloseDisplay(static_cast<Display*>(display_));
    }
    delete api_;
    if (xfixes_ != nullptr) {
        dlclose(xfixes_);
    }
    if (x11_ != nullptr) {
        dlclose(x11_);
    }
}

// Searches only the root's direct children and takes the first visible match; place is left
// untouched when there is none.
bool XScreenProbe::FindWindow(const std::string& title, Place& place) {
    auto* d = static_cast<Display*>(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!api_->QueryTree(d, api_->RootWindowOf(d), &root, &parent, &children, &count)) {
        return false;
    }
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        // The title as stored, whatever its encoding: the titles looked for are ASCII.
        XTextProperty name{};
        if (api_->GetWMName(d, children[i], &name) && name.value != nullptr) {
            const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
            XWindowAttributes a{};
            // A window that has the title but is not mapped is passed over, and the search goes
            // on.
            if (text == title && api_->GetWindowAttributes(d, children[i], &a) &&
                a.map_state == IsViewable) {
                // Positions are relative to the parent, which is the root here, so they are
                // desktop coordinates.
                place = Place{a.x, a.y, a.width, a.height};
                found = true;
            }
            api_->Free(name.value);
        }
    }
    if (children != nullptr) {
        api_->Free(children);
    }
    return found;
}

// Returns the pixels row by row, so (x, y) is at y * width + x: in an area 100 wide, (3, 2) is at
// 203. The area has to lie within the root window, or the server answers with an error. No image
// gives an empty vector.
std::vector<uint32_t> XScreenProbe::Capture(const Place& area) {
    auto* d = static_cast<Display*>(display_);
    std::vector<uint32_t> pixels;
    XImage* image = api_->GetImage(d, api_->RootWindowOf(d), area.x, area.y,
                                   static_cast<unsigned>(area.width),
                                   static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return pixels;
    }
    pixels.reserve(static_cast<size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Drops the bits above the low 24, so that 0xFF336699 and 0x00336699 compare equal.
            pixels.push_back(static_cast<uint32_t>(image->f.get_pixel(image, x, y)) & 0xFFFFFF);
        }
    }
    // Frees the pixel data along with the image, through the image's own function table, so no
    // library entry has to be loaded for it.
    image->f.destroy_image(image);
    return pixels;
}

bool XScreenProbe::Pointer(int& x, int& y) {
    auto* d = static_cast<Display*>(display_);
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    return d != nullptr &&
           api_->QueryPointer(d, api_->RootWindowOf(d), &root, &child, &x, &y, &wx, &wy, &mask);
}

// Counts the cursor's pixels that are not fully transparent. 0 means an invisible cursor, while -1
// means that it could not be examined.
int XScreenProbe::PointerPixels() {
    auto* d = static_cast<Display*>(display_);
    if (d == nullptr) {
        return -1;
    }
    if (api_->GetCursorImage == nullptr) {
        // A handle from an earlier call is used again, so a failed lookup does not open the
        // library twice.
        xfixes_ = xfixes_ != nullptr ? xfixes_ : dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
        if (xfixes_ == nullptr || !Load(xfixes_, "XFixesGetCursorImage", api_->GetCursorImage)) {
            return -1;
        }
    }
    XFixesCursorImage* image = api_->GetCursorImage(d);
    if (image == nullptr) {
        return -1;
    }
    int opaque = 0;
    for (int i = 0; i < image->width * image->height; ++i) {
        // The top byte of the 32-bit value is alpha: 0x80000000 gives 0x80 and counts, 0x00000000
        // does not.
        opaque += (image->pixels[i] >> 24 & 0xFF) != 0;
    }
    api_->Free(image);
    return opaque;
}

} // namespace tovina::test
