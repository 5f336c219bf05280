/*
 * Builds the font, bitmap and brush objects and keeps a process-wide table that maps each object's
 * address, used as its handle, to shared ownership of it. Objects and device contexts live in
 * separate maps under one mutex, and a look-up copies the shared pointer out before that mutex is
 * released. A context draws through its target: its surface, or the pixels of its selected bitmap.
 * The default font, default bitmap and stock brushes are built on first use and entered in the
 * same table.
 */
#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace gdi {

namespace {

// The plain mutex guards both maps and is held only inside the table functions. The recursive one
// is a single lock shared by all contexts, which callers take through ContextMutex and may take
// again on the same thread.
struct Table {
    std::mutex mutex;
    std::unordered_map<void*, std::shared_ptr<GdiObject>> objects;
    std::unordered_map<void*, std::shared_ptr<DeviceContext>> contexts;
    std::recursive_mutex contextMutex;
};

// Never destroyed: handles may be released by other objects' destructors at exit.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

} // namespace

FontObject::FontObject(const LOGFONTA& lf, bool isStock)
    : GdiObject(Kind::Font, isStock), logFont(lf) {
    // One byte longer than the field and zero-filled, so a name that uses all 32 bytes without a
    // terminator still ends.
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    const bool bold = lf.lfWeight >= 600;
    const bool italic = lf.lfItalic != 0;
    const FaceFile file = FindFace(name, bold, italic);
    int pixels = 16; // a height of 0 asks for the default size
    if (lf.lfHeight < 0) {
        // Negating INT32_MIN would overflow, so the largest int stands in for it; SizedFace::Get
        // then clamps that to its maximum size.
        pixels = lf.lfHeight == INT32_MIN ? INT32_MAX : -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        pixels = SizedFace::PixelSizeForCellHeight(file, lf.lfHeight);
    }
    face = SizedFace::Get(file, name, pixels, bold, italic);
}

BitmapObject::BitmapObject(int width, int height, bool topDown, bool isStock)
    : GdiObject(Kind::Bitmap, isStock) {
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = topDown ? -height : height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // An empty bitmap keeps its header but gets no pixels, and its target stays in the default
    // state, which Drawable rejects.
    if (width <= 0 || height <= 0) return;
    const size_t count = size_t(width) * size_t(height);
    pixels.reset(new uint32_t[count]());
    header.biSizeImage = DWORD(count * 4);
    target.width = width;
    target.height = height;
    target.bitsPerPixel = 32;
    target.redMask = 0x00FF0000;
    target.greenMask = 0x0000FF00;
    target.blueMask = 0x000000FF;
    // Prepare reads the masks and the depth, so both must be set by now; it does not use bits or
    // pitch.
    target.Prepare();
    const int rowBytes = width * 4;
    if (topDown) {
        target.bits = reinterpret_cast<uint8_t*>(pixels.get());
        target.pitch = rowBytes;
    } else {
        // Row 0 is the last row in memory and the pitch steps backwards. For 2 × 3 pixels, row 0
        // starts at byte 16, the pitch is -8 and row 2 starts at byte 0.
        target.bits =
                reinterpret_cast<uint8_t*>(pixels.get()) + std::ptrdiff_t(height - 1) * rowBytes;
        target.pitch = -rowBytes;
    }
}

const PixelTarget& DeviceContext::Target() const {
    static const PixelTarget none;
    if (kind == Kind::Surface) return surface;
    if (kind == Kind::Memory && bitmap) return bitmap->target;
    return none;
}

// A clip rectangle outside the target gives an inverted result rather than an empty one: a width
// of 100 with a clip from 120 to 150 yields left 120, right 100. Fill and BlendMask draw nothing
// for that.
RECT DeviceContext::DrawArea() const {
    const PixelTarget& t = Target();
    RECT r{0, 0, t.width, t.height};
    if (clipped) {
        r.left = std::max(r.left, clip.left);
        r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
    }
    return r;
}

namespace objects {

HGDIOBJ Add(std::shared_ptr<GdiObject> object) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Read before the move below, which leaves the parameter null.
    void* key = object.get();
    t.objects[key] = std::move(object);
    return static_cast<HGDIOBJ>(key);
}

std::shared_ptr<GdiObject> Find(HGDIOBJ handle) {
    if (!handle) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

bool Remove(HGDIOBJ handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(handle);
    if (it == t.objects.end() || it->second->stock) return false;
    if (it->second->kind == GdiObject::Kind::Bitmap &&
        static_cast<BitmapObject*>(it->second.get())->selectedInto)
        return false;
    // Drops only the table's share; an object still in use elsewhere lives on. If this was the
    // last share, the destructor runs under the table's mutex, so it must not call back into the
    // table.
    t.objects.erase(it);
    return true;
}

HDC AddContext(std::shared_ptr<DeviceContext> dc) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    void* key = dc.get();
    t.contexts[key] = std::move(dc);
    return static_cast<HDC>(key);
}

std::shared_ptr<DeviceContext> FindContext(HDC handle) {
    if (!handle) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.contexts.find(handle);
    return it == t.contexts.end() ? nullptr : it->second;
}

bool RemoveContext(HDC handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.contexts.erase(handle) > 0;
}

std::recursive_mutex& ContextMutex() { return TheTable().contextMutex; }

std::shared_ptr<FontObject> DefaultFont() {
    static const std::shared_ptr<FontObject> font = [] {
        LOGFONTA lf;
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "System");
        auto f = std::make_shared<FontObject>(lf, true);
        // The table and the static each hold a share, and the stock flag makes Remove refuse the
        // handle.
        Add(f);
        return f;
    }();
    return font;
}

std::shared_ptr<BitmapObject> DefaultBitmap() {
    static const std::shared_ptr<BitmapObject> bitmap = [] {
        auto b = std::make_shared<BitmapObject>(0, 0, true, true);
        Add(b);
        return b;
    }();
    return bitmap;
}

HGDIOBJ StockObject(int index) {
    // Both brushes are made on the first call, whatever the index, so later calls return the same
    // handles.
    static const HGDIOBJ white = Add(std::make_shared<BrushObject>(RGB(255, 255, 255), true));
    static const HGDIOBJ black = Add(std::make_shared<BrushObject>(RGB(0, 0, 0), true));
    switch (index) {
    case WHITE_BRUSH:
        return white;
    case BLACK_BRUSH:
        return black;
    default:
        return nullptr;
    }
}

} // namespace objects

} // namespace gdi
