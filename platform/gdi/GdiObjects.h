#pragma once
// The objects behind GDI handles (fonts, DIB sections, brushes, device contexts) and the table of
// those that exist. A handle is the object's address; every use looks it up in the table first,
// so a deleted or made-up handle is refused. Look-ups hand out shared ownership, so an object
// deleted on one thread while another draws with it lives until that drawing ends.

#include <memory>
#include <mutex>

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelTarget.h"
#include "platform/gdi/SizedFace.h"

namespace gdi {

class GdiObject {
public:
    enum class Kind { Font, Bitmap, Brush };
    explicit GdiObject(Kind k, bool isStock) : kind(k), stock(isStock) {}
    virtual ~GdiObject() = default;
    const Kind kind;
    const bool stock; // never deleted
};

class FontObject : public GdiObject {
public:
    // Finds the face's file and the shared sized face (height < 0: the em height in pixels;
    // > 0: the cell height; 0: 16 pixels).
    explicit FontObject(const LOGFONTA& lf, bool isStock = false);
    LOGFONTA logFont;
    std::shared_ptr<SizedFace> face; // null when no font file could be opened
};

class BitmapObject : public GdiObject {
public:
    // A 32-bit DIB section (empty for the stock 1 × 1 bitmap of a new memory context).
    BitmapObject(int width, int height, bool topDown, bool isStock = false);
    BITMAPINFOHEADER header;
    std::unique_ptr<uint32_t[]> pixels;
    PixelTarget target;
    void* selectedInto = nullptr; // the context it is selected into, if any
};

class BrushObject : public GdiObject {
public:
    BrushObject(COLORREF c, bool isStock) : GdiObject(Kind::Brush, isStock), color(c) {}
    const COLORREF color;
};

class DeviceContext {
public:
    enum class Kind { Window, Memory, Surface };
    explicit DeviceContext(Kind k) : kind(k) {}
    const Kind kind;
    HWND window = nullptr;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap; // memory contexts
    PixelTarget surface;                  // surface contexts
    COLORREF textColor = 0;
    COLORREF backColor = RGB(255, 255, 255);
    int backMode = OPAQUE;
    bool clipped = false;
    RECT clip;

    // Where drawing lands (not drawable for window contexts and bitmap-less memory contexts).
    const PixelTarget& Target() const;
    // The drawable area: the target, cut by the clip rectangle.
    RECT DrawArea() const;
};

// The table. All functions lock it internally.
namespace objects {
HGDIOBJ Add(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> Find(HGDIOBJ handle);
// False for stock objects, unknown handles and bitmaps still selected into a context.
bool Remove(HGDIOBJ handle);
HDC AddContext(std::shared_ptr<DeviceContext> dc);
std::shared_ptr<DeviceContext> FindContext(HDC handle);
bool RemoveContext(HDC handle);
// The context's lock: state changes and drawing of one context are serialised.
std::recursive_mutex& ContextMutex();

std::shared_ptr<FontObject> DefaultFont();
std::shared_ptr<BitmapObject> DefaultBitmap();
HGDIOBJ StockObject(int index);
} // namespace objects

} // namespace gdi
