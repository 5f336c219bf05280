/*
 * Maps cursor handles to either a stock pointer shape or an image built from two bit masks, and
 * tells the host which to display. One locked table holds the cursors, the current handle and the
 * show count. Loading or creating a cursor only adds it to the table; SetCursor makes it current
 * and passes it to the host. The pointer shows when the count is zero or more and a current cursor
 * exists, or when none has been set yet. Pointer position and mouse capture are passed straight to
 * the window system and use none of this state.
 */
#include "platform/win32/Cursor.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/host/Host.h"
#include "platform/win32/WindowSystem.h"

namespace win32 {

namespace {

// `system` decides which of the other two fields counts: `shape` when true, `image` when false. It
// also bars DestroyCursor.
struct CursorObject {
    bool system = false;
    host::PointerShape shape = host::PointerShape::Arrow;
    host::PointerImage image;
};

// Cursors are small numbered handles: a destroyed one is never mistaken for a live one.
struct CursorTable {
    std::mutex mu;
    std::map<uintptr_t, std::unique_ptr<CursorObject>> cursors;
    std::map<uintptr_t, uintptr_t> systemById; // resource id -> handle
    // Moves up by 0x10 for each cursor and is not wound back when one is destroyed, so old handles
    // are not given out again.
    uintptr_t next = 0x20010;
    HCURSOR current = nullptr;
    // Tells "never set" from "set to null"; `current` is null in both cases, but only the second
    // hides the pointer.
    bool currentSet = false;
    int showCount = 0;
};

CursorTable& Table() {
    // Never deleted, so the table outlasts static destruction.
    static CursorTable* table = new CursorTable();
    return *table;
}

// On false, `shape` is left untouched, so the caller must not read it.
bool SystemShape(uintptr_t id, host::PointerShape& shape) {
    switch (id) {
    case 32512:
        shape = host::PointerShape::Arrow;
        return true;
    case 32513:
        shape = host::PointerShape::IBeam;
        return true;
    case 32514:
        shape = host::PointerShape::Wait;
        return true;
    case 32515:
        shape = host::PointerShape::Cross;
        return true;
    case 32516:
        shape = host::PointerShape::UpArrow;
        return true;
    case 32642:
        shape = host::PointerShape::SizeNWSE;
        return true;
    case 32643:
        shape = host::PointerShape::SizeNESW;
        return true;
    case 32644:
        shape = host::PointerShape::SizeWE;
        return true;
    case 32645:
        shape = host::PointerShape::SizeNS;
        return true;
    case 32646:
        shape = host::PointerShape::SizeAll;
        return true;
    case 32648:
        shape = host::PointerShape::No;
        return true;
    case 32649:
        shape = host::PointerShape::Hand;
        return true;
    case 32650:
        shape = host::PointerShape::AppStarting;
        return true;
    default:
        return false;
    }
}

HCURSOR LoadSystem(uintptr_t id) {
    host::PointerShape shape;
    if (!SystemShape(id, shape)) {
        return nullptr;
    }
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    // Loading the same id again returns the same handle, so callers may compare handles and
    // repeated loads do not grow the table.
    auto it = t.systemById.find(id);
    if (it != t.systemById.end()) {
        return reinterpret_cast<HCURSOR>(it->second);
    }
    auto c = std::make_unique<CursorObject>();
    c->system = true;
    c->shape = shape;
    const uintptr_t handle = t.next;
    t.next += 0x10;
    t.cursors[handle] = std::move(c);
    t.systemById[id] = handle;
    return reinterpret_cast<HCURSOR>(handle);
}

// Tells the host what the pointer looks like now. Called with the table locked.
void ApplyLocked(CursorTable& t) {
    // The host is called with the table's non-recursive mutex held, so it must not call back into
    // these cursor functions on the same thread.
    host::Host& h = host::TheHost();
    // A null current cursor looks up key 0, which is never in the table because handles start
    // higher; the pointer is then hidden.
    auto it = t.cursors.find(reinterpret_cast<uintptr_t>(t.current));
    const bool visible = it != t.cursors.end() && t.showCount >= 0;
    if (it != t.cursors.end()) {
        if (it->second->system) {
            h.SetPointerShape(it->second->shape);
        } else {
            h.SetPointerImage(it->second->image);
        }
    }
    h.ShowSystemCursor(visible);
}

} // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // The name is taken as a small number packed into a pointer and is never dereferenced. Values
    // from 0x10000 up would be real strings, and those are refused.
    const auto id = reinterpret_cast<uintptr_t>(name);
    // Only the system's cursors exist: the program has no cursor resources of its own.
    if (instance != nullptr || id >= 0x10000) {
        return nullptr;
    }
    return LoadSystem(id);
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // The cast between character types is harmless, because only the pointer's numeric value is
    // used.
    return LoadCursorA(instance, reinterpret_cast<LPCSTR>(name));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }

HCURSOR CreateCursor(HINSTANCE, int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || andPlane == nullptr ||
        xorPlane == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto c = std::make_unique<CursorObject>();
    c->image.width = width;
    c->image.height = height;
    c->image.hotX = hotX;
    c->image.hotY = hotY;
    c->image.argb.resize(static_cast<size_t>(width) * height);
    // Mask rows are padded to whole 16-bit words: a width of 20 gives (35 / 16) * 2 = 4 bytes a
    // row. Both planes must hold `height` such rows.
    const int rowBytes = ((width + 15) / 16) * 2;
    const auto* andBits = static_cast<const uint8_t*>(andPlane);
    const auto* xorBits = static_cast<const uint8_t*>(xorPlane);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int byte = y * rowBytes + x / 8;
            // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 of the row, bit
            // 5.
            const int bit = 7 - (x % 8);
            const bool a = (andBits[byte] >> bit) & 1;
            const bool b = (xorBits[byte] >> bit) & 1;
            uint32_t px;
            // The AND bit keeps the screen and the XOR bit flips it, so AND 1 with XOR 0 leaves
            // the screen as it is. Both bits set would invert the screen, which a plain ARGB image
            // cannot express.
            if (a && !b) {
                px = 0x00000000; // transparent
            } else if (!a && b) {
                px = 0xFFFFFFFF; // white
            } else {
                px = 0xFF000000; // black, and the inverted pixels drawn black
            }
            c->image.argb[static_cast<size_t>(y) * width + x] = px;
        }
    }
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    const uintptr_t handle = t.next;
    t.next += 0x10;
    t.cursors[handle] = std::move(c);
    return reinterpret_cast<HCURSOR>(handle);
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    auto it = t.cursors.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == t.cursors.end() || it->second->system) {
        return FALSE; // system cursors are shared and never destroyed
    }
    // Clears the current cursor and updates the host before the entry is erased, so the host is
    // told to hide the pointer and `current` never names a missing cursor.
    if (t.current == cursor) {
        t.current = nullptr;
        ApplyLocked(t);
    }
    t.cursors.erase(it);
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    HCURSOR previous = t.current;
    if (cursor != nullptr && t.cursors.count(reinterpret_cast<uintptr_t>(cursor)) == 0) {
        cursor = nullptr; // an unknown handle hides the pointer rather than show garbage
    }
    // Setting the same cursor again makes no host calls, which keeps repeated calls cheap. The
    // `currentSet` test lets a first call with null through, so that it does hide the pointer.
    if (t.currentSet && cursor == previous) {
        return previous;
    }
    t.current = cursor;
    t.currentSet = true;
    ApplyLocked(t);
    return previous;
}

HCURSOR GetCursor() {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    return t.current;
}

int ShowCursor(BOOL show) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> g(t.mu);
    t.showCount += show ? 1 : -1;
    const bool visible = t.showCount >= 0 && t.current != nullptr;
    // Until the first SetCursor the count alone decides. Two hides from the start give -2, and it
    // takes two shows to reach 0 and bring the pointer back. Once a cursor has been set, a null
    // current one stays hidden whatever the count.
    host::TheHost().ShowSystemCursor(visible || (!t.currentSet && t.showCount >= 0));
    return t.showCount;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    return WindowSystem::Get().CursorPos(*point) ? TRUE : FALSE;
}

// Position and capture belong to the window system, so the cursor table is not locked here.
BOOL SetCursorPos(int x, int y) { return WindowSystem::Get().SetCursorPos(x, y) ? TRUE : FALSE; }

HWND SetCapture(HWND hwnd) { return WindowSystem::Get().SetCapture(hwnd); }

BOOL ReleaseCapture() { return WindowSystem::Get().ReleaseCapture() ? TRUE : FALSE; }

HWND GetCapture() { return WindowSystem::Get().GetCapture(); }

} // namespace win32
