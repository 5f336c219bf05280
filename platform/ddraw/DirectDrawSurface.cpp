/*
 * Keeps a surface's pixels in system memory and carries out locking, blitting, flipping, GDI
 * drawing and colour conversion on them in software. An operation that touches pixels first lets a
 * 3D device finish the draws it has queued, then takes the surface's mutex, announces the coming
 * change to the host, writes, and stores a new content stamp. The stamp lets cached copies, such
 * as the texels made for texture sampling, notice that they are stale. A windowed primary is shown
 * after each completed change, while a full-screen one is shown by a flip. Between Lock and
 * Unlock, or GetDC and ReleaseDC, the mutex is free and a separate flag makes other operations
 * answer that the surface is busy.
 */
#include "platform/ddraw/DirectDrawSurface.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/Direct3DDevice.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/ddraw/DirectDrawPalette.h"
#include "platform/ddraw/Injection.h"
#include "platform/ddraw/Refresh.h"
#include "platform/ddraw/SoftRaster.h"
#include "platform/gdi/Gdi.h"
#include "platform/host/Host.h"

namespace ddraw {

namespace {

// Rows carry a few spare bytes beyond the pixels, so code that assumes pitch == width × bytes
// shows its mistake on every surface.
constexpr int kRowPadding = 8;

// Rounds the row up to four bytes and then adds the padding, so a pitch is a multiple of four and
// 32-bit rows can be walked as whole pixels. Three 16-bit pixels take 6 bytes, rounded to 8,
// giving a pitch of 16.
int PitchFor(int width, int bytesPerPixel) {
    int row = width * bytesPerPixel;
    return ((row + 3) & ~3) + kRowPadding;
}

// Right and bottom are exclusive, so a rectangle with equal edges is empty and fails here just as
// an inverted one does.
bool WellFormed(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

bool Inside(const RECT& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Rectangles that do not overlap give a result with left >= right or top >= bottom. Callers either
// test it with WellFormed or run loops over it that then do nothing.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r;
}

// Alpha masks are deliberately not compared, so a blit between the two 32-bit layouts passes and
// carries the top byte over unchanged.
bool SameLayout(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    // X8R8G8B8 and A8R8G8B8 differ only in what the top byte means.
    return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask &&
           a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
           (a.dwFlags & DDPF_PALETTEINDEXED8) == (b.dwFlags & DDPF_PALETTEINDEXED8);
}

// Pixels of one to three bytes are put together lowest byte first: 0x34, 0x12 reads as 0x1234.
// Four bytes go through memcpy, which needs no alignment of the pointer.
inline uint32_t ReadPixel(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 1:
        return p[0];
    case 2:
        return static_cast<uint32_t>(p[0] | (p[1] << 8));
    case 3:
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// The mirror of ReadPixel; bits of the value above the pixel's size are dropped.
inline void WritePixel(uint8_t* p, int bytes, uint32_t v) {
    switch (bytes) {
    case 1:
        p[0] = static_cast<uint8_t>(v);
        break;
    case 2:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        break;
    case 3:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// One channel of a pixel widened to 8 bits by repeating its top bits.
inline uint32_t Expand(uint32_t pixel, uint32_t mask) {
    // A missing channel counts as 0. The test must come first because the bit-counting builtins
    // are undefined for zero.
    if (!mask) {
        return 0;
    }
    int shift = __builtin_ctz(mask);
    int bits = 32 - __builtin_clz(mask) - shift;
    uint32_t value = (pixel & mask) >> shift;
    // Channels wider than eight bits lose their lowest bits, so a 10-bit value is shifted right by
    // two.
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    // The value goes to the top of the byte and is repeated below until the byte is full. A 5-bit
    // 16 starts as 16 << 3 = 128, then pos becomes -2 and 16 >> 2 = 4 is added, giving 132; a
    // 5-bit 31 gives 248 | 7 = 255, so full intensity stays full.
    int pos = 8 - bits;
    uint32_t out = value << pos;
    while (pos > 0) {
        pos -= bits;
        out |= pos >= 0 ? value << pos : value >> -pos;
    }
    return out & 0xFF;
}

} // namespace

// The pixels start zeroed. A format with a bit count below 8 still gets one byte per pixel, so
// neither the pitch nor the pixel step can become zero.
DirectDrawSurface::DirectDrawSurface(int width, int height, const DDPIXELFORMAT& format, DWORD caps,
                                     DWORD caps2, PrimaryKind primary,
                                     std::shared_ptr<DeviceShared> budget)
    : width_(width), height_(height), format_(format), caps_(caps), caps2_(caps2),
      primary_(primary),
      bytesPerPixel_(static_cast<int>(std::max<DWORD>(format.dwRGBBitCount, 8) / 8)),
      pitch_(PitchFor(width, static_cast<int>(std::max<DWORD>(format.dwRGBBitCount, 8) / 8))),
      budget_(std::move(budget)) {
    pixels_.assign(static_cast<size_t>(pitch_) * static_cast<size_t>(height_), 0);
    // The charge covers padding as well as pixels: 640x480 at 16 bits has a pitch of 1288 and
    // costs 618240 bytes. The amount is remembered so that the destructor gives back exactly what
    // was taken.
    if (budget_ && (caps_ & DDSCAPS_VIDEOMEMORY)) {
        budgetBytes_ = pixels_.size();
        budget_->used.fetch_add(budgetBytes_);
    }
}

DirectDrawSurface::~DirectDrawSurface() {
    // Has to run while the pixels still exist, since the host may be showing a frame straight from
    // them.
    RowsChanging();
    if (dc_) {
        gdi::DeleteDC(dc_); // the pixels go: a context still held is refused from now on
    }
    if (budget_ && budgetBytes_) {
        budget_->used.fetch_sub(budgetBytes_);
    }
    // These three pointers each hold one reference: the setters add theirs for the clipper and the
    // palette, and AttachBackBuffer takes over the one its caller had.
    if (clipper_) {
        clipper_->Release();
    }
    if (palette_) {
        palette_->Release();
    }
    if (backBuffer_) {
        backBuffer_->Release();
    }
}

HRESULT DirectDrawSurface::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (iid == IID_IDirectDrawSurface || iid == IID_IDirectDrawSurface7) {
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        *out = this;
        return DD_OK;
    }
    return E_NOINTERFACE;
}

// The mutex is held just for this call; afterwards locked_ alone keeps other operations off the
// pixels until Unlock. The order of the checks matters: a refused rectangle must return before the
// flag is set, or the surface would stay locked with nobody to unlock it.
HRESULT DirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void*) {
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    FinishPendingDraws();
    if (lost_.load() || Injected("Lock")) {
        return DDERR_SURFACELOST;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (rect && (!WellFormed(*rect) || !Inside(*rect, width_, height_))) {
        return DDERR_INVALIDRECT;
    }
    // Tests and sets in one step. When the surface is already locked the flag simply stays true,
    // so the first holder's lock is not disturbed.
    if (locked_.exchange(true)) {
        return DDERR_SURFACEBUSY;
    }
    // Remembered for Unlock: a read-only lock neither warns the host here nor makes a new stamp or
    // a present later, so reading does not invalidate cached copies.
    lockedForWriting_ = !(flags & DDLOCK_READONLY);
    if (lockedForWriting_) {
        RowsChanging();
    }
    // Takes the mutex a second time, which works because it is recursive. It also resets the whole
    // description, so the pointer and its flag must be filled in after it.
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    uint8_t* bits = pixels_.data();
    // The pointer moves to the rectangle's top-left pixel while lPitch stays that of the whole
    // surface. For left 10, top 2 at 16 bits the offset is 2 * pitch + 20 bytes.
    if (rect) {
        bits = Row(rect->top) + rect->left * bytesPerPixel_;
    }
    desc->lpSurface = bits;
    return DD_OK;
}

// Runs the version-7 Lock on a local description and copies over the fields set below. On failure
// the caller's description is left untouched. The colour-key flag is cleared because the key
// itself is not copied.
HRESULT DirectDrawSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) {
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    DDSURFACEDESC2 full;
    HRESULT hr = Lock(rect, &full, flags, event);
    if (SUCCEEDED(hr)) {
        desc->dwFlags = full.dwFlags & ~DDSD_CKSRCBLT;
        desc->dwHeight = full.dwHeight;
        desc->dwWidth = full.dwWidth;
        desc->lPitch = full.lPitch;
        desc->lpSurface = full.lpSurface;
        desc->ddpfPixelFormat = full.ddpfPixelFormat;
        desc->dwCaps = full.ddsCaps.dwCaps;
    }
    return hr;
}

// The rectangle is ignored, as there is one lock for the whole surface. The stamp is renewed here
// and not in Lock because the caller writes the pixels between the two calls.
HRESULT DirectDrawSurface::Unlock(RECT*) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!locked_.exchange(false)) {
        return DDERR_NOTLOCKED;
    }
    if (lockedForWriting_) {
        version_.store(NextContentStamp());
    }
    if (primary_ == PrimaryKind::Windowed && lockedForWriting_) {
        PresentToHost();
    }
    return DD_OK;
}

// Checks run before any pixel changes: loss, rectangles, then layout and busy state. The
// destination is clipped here just to learn whether anything is visible; the unclipped rectangle
// is passed on, because the stretch must be measured against the full destination.
HRESULT DirectDrawSurface::Blt(RECT* dstRect, DirectDrawSurface* source, RECT* srcRect, DWORD flags,
                               DDBLTFX* fx) {
    FinishPendingDraws();
    if (source) {
        source->FinishPendingDraws();
    }
    if (lost_.load() || (source && source->lost_.load()) || Injected("Blt")) {
        return DDERR_SURFACELOST;
    }
    RECT dst = dstRect ? *dstRect : RECT{0, 0, width_, height_};
    if (!WellFormed(dst)) {
        return DDERR_INVALIDRECT;
    }
    RECT clip{0, 0, width_, height_};
    RECT area;
    // With a client area to clip to, the destination may hang over the surface's edges and is cut.
    // Without one it must lie inside: a left edge of -10 is then refused as an invalid rectangle.
    bool clipped = clipper_ && clipper_->ClientArea(area);
    if (clipped) {
        clip = Intersect(clip, area);
    } else if (!Inside(dst, width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    RECT visible = Intersect(dst, clip);

    // A fill is settled before the source is looked at, so it needs no source surface, but it does
    // need the effects structure for the colour.
    if (flags & DDBLT_COLORFILL) {
        if (!fx) {
            return DDERR_INVALIDPARAMS;
        }
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (locked_.load()) {
            return DDERR_SURFACEBUSY;
        }
        // A fill that is clipped away entirely still succeeds, but makes no new stamp and presents
        // nothing.
        if (WellFormed(visible)) {
            RowsChanging();
            FillLocked(visible, fx->dwFillColor);
            version_.store(NextContentStamp());
            if (primary_ == PrimaryKind::Windowed) {
                PresentToHost();
            }
        }
        return DD_OK;
    }

    if (!source) {
        return DDERR_INVALIDPARAMS;
    }
    RECT src = srcRect ? *srcRect : RECT{0, 0, source->width_, source->height_};
    if (!WellFormed(src) || !Inside(src, source->width_, source->height_)) {
        return DDERR_INVALIDRECT;
    }
    if (!SameLayout(format_, source->format_)) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    if (!WellFormed(visible)) {
        return DD_OK; // clipped away entirely
    }

    // Takes both mutexes without risk of deadlock when two threads blit between the same surfaces
    // in opposite directions. For a blit within one surface the same mutex is taken twice, which
    // needs it to be recursive.
    std::scoped_lock lock(mutex_, source->mutex_);
    if (locked_.load() || source->locked_.load()) {
        return DDERR_SURFACEBUSY;
    }
    // On success the host has already copied and shown the frame, so just the stamp is left to
    // renew. On false nothing has been touched and the ordinary path below does the whole job.
    if (CopyAndPresentToHost(dst, source, src, flags)) {
        version_.store(NextContentStamp());
        return DD_OK;
    }
    RowsChanging();
    HRESULT hr = BltLocked(dst, source, src, flags);
    version_.store(NextContentStamp());
    if (SUCCEEDED(hr) && primary_ == PrimaryKind::Windowed) {
        PresentToHost();
    }
    (void)visible;
    return hr;
}

// Runs with both mutexes held. Each visible destination pixel is traced back to its nearest source
// pixel; the cases differ in how many pixels can be moved at once: whole rows when unscaled and
// unkeyed, StretchRows32 for plain 32-bit stretches, single pixels otherwise.
HRESULT DirectDrawSurface::BltLocked(const RECT& dst, DirectDrawSurface* source, const RECT& src,
                                     DWORD flags) {
    RECT clip{0, 0, width_, height_};
    RECT area;
    if (clipper_ && clipper_->ClientArea(area)) {
        clip = Intersect(clip, area);
    }
    RECT visible = Intersect(dst, clip);
    const int bytes = bytesPerPixel_;
    const int dstW = dst.right - dst.left;
    const int dstH = dst.bottom - dst.top;
    const int srcW = src.right - src.left;
    const int srcH = src.bottom - src.top;

    // Reading and writing one surface: work from a copy of the source rows.
    std::vector<uint8_t> copy;
    const uint8_t* srcBase = source->pixels_.data();
    int srcPitch = source->pitch_;
    // Without the copy, moving a picture a few rows down would read rows it had just overwritten.
    // The whole buffer is copied, so the pitch and offsets hold for it unchanged.
    if (source == this) {
        copy = pixels_;
        srcBase = copy.data();
    }
    auto srcPixel = [&](int x, int y) {
        return srcBase + static_cast<size_t>(y) * static_cast<size_t>(srcPitch) +
               static_cast<size_t>(x) * bytes;
    };

    bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !source->hasColorKey_) {
        return DDERR_NOCOLORKEY;
    }
    // Only colour bits take part in the key test, so a differing top byte in a 32-bit pixel does
    // not stop a match. For palette surfaces the whole index byte is compared.
    uint32_t mask = format_.dwRBitMask | format_.dwGBitMask | format_.dwBBitMask;
    if (format_.dwFlags & DDPF_PALETTEINDEXED8) {
        mask = 0xFF;
    }
    uint32_t low = source->colorKey_.dwColorSpaceLowValue & mask;
    uint32_t high = source->colorKey_.dwColorSpaceHighValue & mask;

    // A keyed stretch stays in the general loop, since there each pixel may have to be skipped.
    const bool stretched = dstW != srcW || dstH != srcH;
    if (stretched && !keyed && bytes == 4) {
        StretchRows32(dst, visible, src, srcBase, srcPitch);
        return DD_OK;
    }
    for (int y = visible.top; y < visible.bottom; ++y) {
        // Measured from dst.top and not from the visible top, so clipping hides rows without
        // shifting the picture. With 100 source rows stretched to 200, destination row 51 reads
        // source row 25. The 64-bit product keeps large sizes from overflowing.
        int sy = src.top + static_cast<int>(static_cast<int64_t>(y - dst.top) * srcH / dstH);
        uint8_t* out = Row(y);
        if (!stretched && !keyed) {
            // The columns clipped off at the left must be skipped in the source as well, or the
            // picture would slide sideways.
            int sx = src.left + (visible.left - dst.left);
            std::memmove(out + visible.left * bytes, srcPixel(sx, sy),
                         static_cast<size_t>(visible.right - visible.left) * bytes);
            continue;
        }
        for (int x = visible.left; x < visible.right; ++x) {
            int sx = src.left + static_cast<int>(static_cast<int64_t>(x - dst.left) * srcW / dstW);
            uint32_t v = ReadPixel(srcPixel(sx, sy), bytes);
            if (keyed) {
                // The key is a range over the packed pixel value as one number, both ends
                // included, not a range per channel. A matching pixel is skipped, which leaves the
                // destination pixel showing.
                uint32_t c = v & mask;
                if (c >= low && c <= high) {
                    continue;
                }
            }
            WritePixel(out + x * bytes, bytes, v);
        }
    }
    return DD_OK;
}

// The nearest-pixel stretch of 32-bit pixels, with the columns looked up once for the whole blit
// and a row that repeats the source row above it copied from the row already written (a picture
// stretched to the screen every frame costs little more than a copy).
void DirectDrawSurface::StretchRows32(const RECT& dst, const RECT& visible, const RECT& src,
                                      const uint8_t* srcBase, int srcPitch) {
    const int dstW = dst.right - dst.left;
    const int dstH = dst.bottom - dst.top;
    const int srcW = src.right - src.left;
    const int srcH = src.bottom - src.top;
    const int width = visible.right - visible.left;
    // The table is a member so that its memory is reused from one blit to the next; the
    // destination's mutex, held by the caller, guards it. When 320 columns are stretched to 640,
    // destination column 101 looks up source column 50.
    stretchColumns_.resize(static_cast<size_t>(width));
    for (int x = visible.left; x < visible.right; ++x) {
        stretchColumns_[static_cast<size_t>(x - visible.left)] =
                src.left + static_cast<int>(static_cast<int64_t>(x - dst.left) * srcW / dstW);
    }
    const int* columns = stretchColumns_.data();
    // No real row is -1, since the source rectangle was checked to lie inside its surface, so the
    // first row is read from the source and lastRow is set before it is used.
    int lastSource = -1;
    const uint32_t* lastRow = nullptr;
    for (int y = visible.top; y < visible.bottom; ++y) {
        const int sy = src.top + static_cast<int>(static_cast<int64_t>(y - dst.top) * srcH / dstH);
        auto* out = reinterpret_cast<uint32_t*>(Row(y)) + visible.left;
        // At double height the source rows run 0, 0, 1, 1, so every second row is a straight copy
        // of the one just written. Both rows cover the same visible columns, so the widths agree.
        if (sy == lastSource) {
            std::memcpy(out, lastRow, static_cast<size_t>(width) * 4);
            continue;
        }
        const auto* in = reinterpret_cast<const uint32_t*>(
                srcBase + static_cast<size_t>(sy) * static_cast<size_t>(srcPitch));
        for (int i = 0; i < width; ++i) {
            out[i] = in[columns[i]];
        }
        lastSource = sy;
        lastRow = out;
    }
}

// The colour is a raw pixel value in the surface's own format, or a palette index, and is written
// without conversion. The rectangle must already be clipped, because nothing is checked here.
HRESULT DirectDrawSurface::FillLocked(const RECT& dst, DWORD color) {
    for (int y = dst.top; y < dst.bottom; ++y) {
        uint8_t* out = Row(y);
        for (int x = dst.left; x < dst.right; ++x) {
            WritePixel(out + x * bytesPerPixel_, bytesPerPixel_, color);
        }
    }
    return DD_OK;
}

// The target argument is ignored: the attached back buffer is the one flipped to. The wait for the
// blank happens before the mutex is taken, so other threads can go on using the surface meanwhile.
HRESULT DirectDrawSurface::Flip(DirectDrawSurface*, DWORD flags) {
    FinishPendingDraws();
    if (backBuffer_) {
        backBuffer_->FinishPendingDraws();
    }
    if (lost_.load() || Injected("Flip")) {
        return DDERR_SURFACELOST;
    }
    // A flip shows at the next vertical blank. Until the blank that shows the last flip has
    // passed, another one waits for it (DDFLIP_WAIT) or is refused, as on a display: a program
    // that flips as fast as it can is held to the refresh rate instead of spinning.
    host::Host& host = host::TheHost();
    const uint64_t period = RefreshPeriodMicros(host);
    uint64_t now = host.NowMicros();
    const uint64_t shown = flipShownAt_.load();
    if (now < shown) {
        if (!(flags & DDFLIP_WAIT)) {
            return DDERR_WASSTILLDRAWING;
        }
        // Rounded up to whole milliseconds so that the sleep does not aim short of the blank: 1200
        // microseconds left become 2 ms.
        host.SleepMs(static_cast<uint32_t>((shown - now + 999) / 1000));
        // Should the sleep end early, time is still counted from the blank that was waited for, so
        // the next flip is not scheduled from a moment before it.
        now = std::max(host.NowMicros(), shown);
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!backBuffer_) {
        return DDERR_NOTFLIPPABLE;
    }
    std::lock_guard<std::recursive_mutex> backLock(backBuffer_->mutex_);
    // A locked surface must not flip: the holder's pointer leads into a buffer that would then
    // belong to the other surface.
    if (locked_.load() || backBuffer_->locked_.load()) {
        return DDERR_SURFACEBUSY;
    }
    RowsChanging();
    backBuffer_->RowsChanging();
    // Swapping the vectors exchanges the two buffers without copying a pixel. Addresses taken from
    // either surface earlier now lead into the other one.
    pixels_.swap(backBuffer_->pixels_);
    // The pixels change places with their stamps: the back buffer holds the frame before the
    // last again, as it was (the 3D device can tell it need not draw an unchanged frame twice).
    const uint64_t stamp = backBuffer_->version_.load();
    backBuffer_->version_.store(version_.load());
    version_.store(stamp);
    PresentToHost();
    flipShownAt_.store(NextBlankMicros(now, period));
    return DD_OK;
}

// Takes over the caller's reference instead of adding one. Flip swaps only the pixel buffers while
// each surface keeps its own size, pitch and format, so the back buffer must match this surface in
// all of them.
void DirectDrawSurface::AttachBackBuffer(DirectDrawSurface* back) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (backBuffer_) {
        backBuffer_->Release();
    }
    backBuffer_ = back;
}

HRESULT DirectDrawSurface::GetAttachedSurface(DDSCAPS2* caps, DirectDrawSurface** out) {
    if (!caps || !out) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (Injected("GetAttachedSurface")) {
        return DDERR_NOTFOUND;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!backBuffer_ || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) {
        return DDERR_NOTFOUND;
    }
    // The caller gets its own reference and must release it; the attachment keeps the one it had.
    backBuffer_->AddRef();
    *out = backBuffer_;
    return DD_OK;
}

// The description is reset first, so nothing the caller had stored in it survives. It carries no
// pixel pointer, since that is valid just during a lock and is added by Lock.
HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width_);
    desc->dwHeight = static_cast<DWORD>(height_);
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps = caps_;
    desc->ddsCaps.dwCaps2 = caps2_;
    if (backBuffer_) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = 1;
    }
    if (hasColorKey_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = colorKey_;
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!desc) {
        return DDERR_INVALIDPARAMS;
    }
    DDSURFACEDESC2 full;
    GetSurfaceDesc(&full);
    *desc = DDSURFACEDESC{};
    // The older description is filled without the key, so the flag announcing one is removed.
    desc->dwFlags = full.dwFlags & ~DDSD_CKSRCBLT;
    desc->dwHeight = full.dwHeight;
    desc->dwWidth = full.dwWidth;
    desc->lPitch = full.lPitch;
    desc->dwBackBufferCount = full.dwBackBufferCount;
    desc->ddpfPixelFormat = full.ddpfPixelFormat;
    desc->dwCaps = full.ddsCaps.dwCaps;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format) {
        return DDERR_INVALIDPARAMS;
    }
    *format = format_;
    return DD_OK;
}

HRESULT DirectDrawSurface::SetClipper(DirectDrawClipper* clipper) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The new reference is taken before the old one is dropped. Setting the clipper that is
    // already attached could otherwise release its last reference and leave a dead pointer. Null
    // detaches.
    if (clipper) {
        clipper->AddRef();
    }
    if (clipper_) {
        clipper_->Release();
    }
    clipper_ = clipper;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetClipper(DirectDrawClipper** clipper) {
    if (!clipper) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *clipper = clipper_;
    if (!clipper_) {
        return DDERR_NOCLIPPERATTACHED;
    }
    clipper_->AddRef();
    return DD_OK;
}

HRESULT DirectDrawSurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (!(flags & DDCKEY_SRCBLT)) {
        return DDERR_UNSUPPORTED;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A null key switches keying off; the old value stays in colorKey_ but GetColorKey and keyed
    // blits test this flag first.
    hasColorKey_ = key != nullptr;
    if (key) {
        colorKey_ = *key;
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::GetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (!key || !(flags & DDCKEY_SRCBLT)) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!hasColorKey_) {
        return DDERR_NOCOLORKEY;
    }
    *key = colorKey_;
    return DD_OK;
}

HRESULT DirectDrawSurface::SetPalette(DirectDrawPalette* palette) {
    FinishPendingDraws();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!(format_.dwFlags & DDPF_PALETTEINDEXED8)) {
        return DDERR_NOTPALETTIZED;
    }
    // Same order as in SetClipper, so attaching the current palette again cannot free it.
    if (palette) {
        palette->AddRef();
    }
    if (palette_) {
        palette_->Release();
    }
    palette_ = palette;
    // The pixels keep their indices but now mean other colours, so the stamp must change for the
    // sampling copy to be rebuilt.
    version_.store(NextContentStamp());
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPalette(DirectDrawPalette** palette) {
    if (!palette) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *palette = palette_;
    if (!palette_) {
        return DDERR_NOPALETTEATTACHED;
    }
    palette_->AddRef();
    return DD_OK;
}

HRESULT DirectDrawSurface::GetDC(HDC* dc) {
    FinishPendingDraws();
    if (!dc) {
        return DDERR_INVALIDPARAMS;
    }
    *dc = nullptr;
    if (lost_.load()) {
        return DDERR_SURFACELOST;
    }
    // A GDI context is offered for two- and four-byte pixels without a palette; the rest is
    // refused before any state changes.
    if (Injected("GetDC") || (format_.dwFlags & DDPF_PALETTEINDEXED8) ||
        (bytesPerPixel_ != 2 && bytesPerPixel_ != 4)) {
        return DDERR_CANTCREATEDC;
    }
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Tested before the lock flag, which an open context also sets; otherwise a second GetDC would
    // report a busy surface instead of an existing context.
    if (dc_) {
        return DDERR_DCALREADYCREATED;
    }
    // The context draws into the pixels directly: the surface counts as locked until ReleaseDC.
    if (locked_.exchange(true)) {
        return DDERR_SURFACEBUSY;
    }
    RowsChanging();
    dc_ = gdi::CreateSurfaceDC(pixels_.data(), pitch_, width_, height_, bytesPerPixel_ * 8,
                               format_.dwRBitMask, format_.dwGBitMask, format_.dwBBitMask);
    if (!dc_) {
        // The flag was set above, so a failed creation has to clear it or the surface would stay
        // busy for good.
        locked_.store(false);
        return DDERR_CANTCREATEDC;
    }
    lockedForWriting_ = true;
    *dc = dc_;
    return DD_OK;
}

// Accepts just the handle GetDC gave out. The context is deleted before the lock flag is cleared,
// so GDI cannot still be drawing when others are let in; the stamp and the present follow, as
// after a writing lock.
HRESULT DirectDrawSurface::ReleaseDC(HDC dc) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!dc_ || dc != dc_) {
        return DDERR_NODC;
    }
    gdi::DeleteDC(dc_);
    dc_ = nullptr;
    locked_.store(false);
    version_.store(NextContentStamp());
    if (primary_ == PrimaryKind::Windowed) {
        PresentToHost();
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() { return lost_.load() ? DDERR_SURFACELOST : DD_OK; }

// The pixels are left as they were; the new stamp makes anything cached from them before the loss
// count as stale.
HRESULT DirectDrawSurface::Restore() {
    FinishPendingDraws();
    lost_.store(false);
    version_.store(NextContentStamp());
    return DD_OK;
}

void DirectDrawSurface::FinishPendingDraws() {
    // The pointer is loaded once, so the device tested and the device called are the same even if
    // another thread changes the field in between.
    if (Direct3DDevice* device = pendingDevice_.load()) {
        device->FinishQueue();
    }
}

// Palette entries can change without the surface's own stamp moving, so a user of the colours has
// to watch both.
uint64_t DirectDrawSurface::PaletteStamp() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return palette_ ? palette_->Version() : 0;
}

// Pixels already laid out as 0xAARRGGBB are lent directly, and other formats are converted into
// samples_. In both cases the view points into this surface's memory, so it holds only until the
// pixels are next changed, swapped or converted again.
bool DirectDrawSurface::SamplingView(raster::TexView& view, bool& opaque) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const uint64_t version = version_.load();
    const bool paletted = (format_.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    const bool argb = format_.dwRGBBitCount == 32 && format_.dwRBitMask == 0xFF0000 &&
                      format_.dwGBitMask == 0xFF00 && format_.dwBBitMask == 0xFF &&
                      (format_.dwFlags & DDPF_ALPHAPIXELS) &&
                      format_.dwRGBAlphaBitMask == 0xFF000000u;
    view.width = width_;
    view.height = height_;
    if (argb) {
        view.texels = reinterpret_cast<const uint32_t*>(pixels_.data());
        // The view counts its pitch in texels, not bytes: a 64-pixel row has a pitch of 264 bytes,
        // or 66 texels, of which the last two are padding.
        view.pitch = pitch_ / 4;
        // The opacity scan runs once per content stamp and stops at the first texel whose alpha is
        // below 255.
        if (opaqueVersion_ != version) {
            opaque_ = true;
            for (int y = 0; y < height_ && opaque_; ++y) {
                const uint32_t* row = view.texels + static_cast<size_t>(y) * view.pitch;
                for (int x = 0; x < width_; ++x) {
                    if ((row[x] >> 24) != 0xFF) {
                        opaque_ = false;
                        break;
                    }
                }
            }
            opaqueVersion_ = version;
        }
        opaque = opaque_;
        return true;
    }
    const uint64_t paletteVersion = palette_ ? palette_->Version() : 0;
    // The palette's stamp counts just for indexed formats; others are converted again only when
    // the pixels change.
    if (samplesVersion_ != version || (paletted && samplesPaletteVersion_ != paletteVersion)) {
        raster::Target layout;
        if (!paletted) {
            layout = raster::Target::Describe(pixels_.data(), pitch_, width_, height_, format_);
            if (!layout.valid) {
                return false;
            }
        }
        uint32_t entries[256];
        if (paletted) {
            if (palette_) {
                palette_->ArgbEntries(entries);
            } else {
                // Without a palette, each index samples as opaque black.
                std::fill(entries, entries + 256, 0xFF000000u);
            }
        }
        samples_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
        opaque_ = true;
        for (int y = 0; y < height_; ++y) {
            const uint8_t* in = Row(y);
            uint32_t* out = samples_.data() + static_cast<size_t>(y) * width_;
            for (int x = 0; x < width_; ++x) {
                const uint32_t p = ReadPixel(in + x * bytesPerPixel_, bytesPerPixel_);
                out[x] = paletted ? entries[p & 0xFF] : layout.Unpack(p);
                opaque_ = opaque_ && (out[x] >> 24) == 0xFF;
            }
        }
        // Recorded after the conversion is complete, using the stamp read at the start, so a
        // change made meanwhile leaves the copy marked as stale.
        samplesVersion_ = version;
        samplesPaletteVersion_ = paletteVersion;
    }
    view.texels = samples_.data();
    view.pitch = width_;
    opaque = opaque_;
    return true;
}

// A plain copy of another surface onto exactly the area a windowed primary shows: the host copies
// the rows here and takes the frame in the same pass over it, instead of a copy and then the
// host's own pass. False (nothing done) for any other blit, which takes the two steps.
bool DirectDrawSurface::CopyAndPresentToHost(const RECT& dst, DirectDrawSurface* source,
                                             const RECT& src, DWORD flags) {
    // Called with both mutexes held.
    if (primary_ != PrimaryKind::Windowed || source == this || bytesPerPixel_ != 4 ||
        source->bytesPerPixel_ != 4 || (flags & DDBLT_KEYSRC) != 0) {
        return false;
    }
    // Off the owning thread a real window cannot be shown, so the blit goes the two-step way,
    // where PresentToHost postpones the showing. A headless host has no such limit.
    if (budget_ && std::this_thread::get_id() != budget_->ownerThread &&
        !host::TheHost().IsHeadless()) {
        return false;
    }
    // The destination must equal the client area exactly and the source must have the same size.
    // Then there is nothing to clip or stretch and the rows copied are the complete frame.
    RECT area;
    if (!clipper_ || !clipper_->ClientArea(area) || !Inside(area, width_, height_) ||
        area.left != dst.left || area.top != dst.top || area.right != dst.right ||
        area.bottom != dst.bottom || src.right - src.left != dst.right - dst.left ||
        src.bottom - src.top != dst.bottom - dst.top) {
        return false;
    }
    // The frame about to go out is the whole visible area, so it also covers any change still
    // waiting to be shown.
    presentPending_ = false;
    host::TheHost().CopyAndPresent(
            reinterpret_cast<const uint32_t*>(source->Row(src.top) + src.left * 4), source->pitch_,
            reinterpret_cast<uint32_t*>(Row(area.top) + area.left * 4), pitch_,
            area.right - area.left, area.bottom - area.top);
    return true;
}

// Must be called before the write, not after it, and with the buffer still at its current address.
void DirectDrawSurface::RowsChanging() {
    if (primary_ == PrimaryKind::Windowed) {
        host::TheHost().RowsChanging(pixels_.data(), pixels_.size());
    }
}

void DirectDrawSurface::PresentToHost() {
    // Called with mutex_ held. The host copies the frame before returning.
    if (budget_ && std::this_thread::get_id() != budget_->ownerThread &&
        !host::TheHost().IsHeadless()) {
        // The change is already in the pixels, so nothing is lost: the next present on the owning
        // thread shows it together with its own.
        presentPending_ = true;
        return;
    }
    presentPending_ = false;
    RECT area{0, 0, width_, height_};
    // A window shows only its client area out of the primary; when no such area is known there is
    // nothing to present.
    if (primary_ == PrimaryKind::Windowed) {
        if (!clipper_ || !clipper_->ClientArea(area)) {
            return;
        }
    } else if (primary_ != PrimaryKind::FullScreen) {
        return;
    }
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    // 32-bit pixels wholly inside the surface go to the host as they are, with the surface's
    // pitch. Any other format, or a window partly off the surface, takes the conversion below.
    const bool direct = bytesPerPixel_ == 4 && Inside(area, width_, height_);
    if (direct) {
        host::TheHost().Present(reinterpret_cast<const uint32_t*>(Row(area.top) + area.left * 4), w,
                                h, pitch_);
        return;
    }
    // Starts as black, and the parts of the window lying outside the surface stay so. With the
    // area's left edge at -20, surface column 0 lands in column 20 of the frame.
    converted_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    RECT visible = Intersect(area, RECT{0, 0, width_, height_});
    const bool paletted = (format_.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    PALETTEENTRY entries[256];
    // Without a palette the entries stay unfilled; the loop then writes 0 and does not use their
    // values.
    if (paletted && palette_) {
        palette_->GetEntries(0, 0, 256, entries);
    }
    for (int y = visible.top; y < visible.bottom; ++y) {
        const uint8_t* in = Row(y);
        uint32_t* out = converted_.data() + static_cast<size_t>(y - area.top) * w;
        for (int x = visible.left; x < visible.right; ++x) {
            uint32_t p = ReadPixel(in + x * bytesPerPixel_, bytesPerPixel_);
            uint32_t rgb;
            if (paletted) {
                const PALETTEENTRY& e = entries[p & 0xFF];
                rgb = palette_ ? (uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue)
                               : 0;
            } else {
                // Builds 0x00RRGGBB: the 16-bit pixel 0xF800, with red in the top five bits,
                // becomes 0xFF0000.
                rgb = Expand(p, format_.dwRBitMask) << 16 | Expand(p, format_.dwGBitMask) << 8 |
                      Expand(p, format_.dwBBitMask);
            }
            out[x - area.left] = rgb;
        }
    }
    // The converted frame has no padding, so its pitch is simply four bytes per pixel of width.
    host::TheHost().Present(converted_.data(), w, h, w * 4);
}

} // namespace ddraw
