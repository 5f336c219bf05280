/*
 * Moves an image's picture between its 32-bit memory pixels and a DirectDraw surface in the
 * display's layout, and blends coverage spans into that surface. BuildSurfaceFromPixels converts
 * towards the surface, turning transparency into a colour key, and GetPixels converts back.
 * Surface memory is reached between BeginSurfaceAccess and EndSurfaceAccess, which nest through
 * lockCount and leave the address and pitch in lockedDesc. surfaceWritten records that the surface
 * holds the picture and surfaceTouched that the current draw reached it; the memory copies may go
 * after a draw when both are set. A surface taken over by AdoptSurface survives OnPixelsChanged,
 * DropPixels, FreeNativeData and FreeExtraData.
 */
#include "framework/render/DDImage.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <memory>
#include <vector>

#include "framework/render/DDImageSurfaceMath.h"
#include "framework/render/DDInterface.h"
#include "framework/render/LiveImageRegistry.h"

namespace Dovra {

using namespace ddraw;

namespace {

// Each channel keeps its top bits: the right shift puts them at bit 0, the left shift at their
// place in the surface, and the mask removes the neighbouring channels and alpha. With 5-6-5 bits
// at shifts 11, 5 and 0, 0xFFFF8040 gives 31, 32 and 8, together 0xFC08.
uint32_t ToSurface(uint32_t p, const NativeDisplay& d, uint32_t rm, uint32_t gm, uint32_t bm) {
    return (((p >> (24 - d.redBits)) << d.redShift) & rm) |
           (((p >> (16 - d.greenBits)) << d.greenShift) & gm) |
           (((p >> (8 - d.blueBits)) << d.blueShift) & bm);
}

// The lowest free value of the highest block of 32 that is not full (16-bit keys).
uint32_t FreeKey16(const std::vector<bool>& used, uint32_t fallback) {
    // The break leaves just the inner loop, so a later block with a free value overwrites an
    // earlier result. With nothing used the answer is 2047 * 32 = 65504; with all 65536 values
    // used the fallback stays. The table must have an entry for each 16-bit value.
    uint32_t key = fallback;
    for (uint32_t block = 0; block < 2048; ++block) {
        for (uint32_t v = block * 32; v < block * 32 + 32; ++v) {
            if (!used[v]) {
                key = v;
                break;
            }
        }
    }
    return key;
}

} // namespace

// The display may be null: the image then registers with the current registry and has no surface
// of its own to build.
DDImage::DDImage(DDInterface* display_)
    : MemoryImage(display_ ? display_->imageRegistry : CurrentImageRegistry), display(display_) {
    if (display) display->AddImage(this);
    surfaceAdopted = false;
    noCpuAccess = false;
    videoMemory = false;
    useColorKey = false;
    wantsSurface = false;
    forceMemoryDrawing = false;
    lockCount = 0;
}

DDImage::~DDImage() {
    DropSurface();
    if (display) display->RemoveImage(this);
}

// Nested accesses share one real lock, so a single Unlock is enough at any depth. Nothing is read
// back here; a caller that still needs the picture must fetch it first.
void DDImage::DropSurface() {
    if (surface && lockCount > 0) {
        surface->Unlock(nullptr);
        lockCount = 0;
    }
    surface = nullptr;
}

bool DDImage::DrawsThrough3D() const {
    return display && display->is3D && surface && surface == display->drawSurface;
}

// ---- Surface life ------------------------------------------------------------------------------

bool DDImage::BuildSurfaceFromPixels() {
    if (surface) return true;
    if (!display) return false;
    // While there is no surface, GetPixels goes to the base class, which has to supply the pixels
    // before the flags and the conversion below look at them.
    if (pixelsInTextures) GetPixels();
    UpdateTransparencyFlags();
    // A colour key can only say drawn or not drawn, so a picture with partial alpha gets no
    // surface. Returning before wantsSurface is set also keeps ReapplyOptions from trying for it.
    if (hasAlpha) return false;
    wantsSurface = true;
    if (palette) GetPixels();

    DDSURFACEDESC2 desc;
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = DWORD(std::max(width, 0));
    desc.dwHeight = DWORD(std::max(height, 0));
    desc.ddsCaps.dwCaps = videoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;

    CriticalSectionLock lock(display->DisplayLock);
    ComPtr<IDirectDrawSurface> made;
    if (display->AllocateSurface(&desc, made.Receive()) != 0 || !made) return false;
    // The member must be set before BeginSurfaceAccess: that calls EnsureSurface, which would come
    // back into this function if the surface were still null.
    surface = std::move(made);
    surfaceWritten = false;
    // A surface that cannot be written is not kept: the pixels stay the picture and the next draw
    // tries again.
    if (!BeginSurfaceAccess()) {
        surface = nullptr;
        return false;
    }

    const ddsurf::View view(*this);
    if (pixels && (view.Is16() || view.Is32())) {
        const uint32_t rm = view.m[0], gm = view.m[1], bm = view.m[2];
        const uint32_t* px = pixels.get();
        const size_t n = PixelCount();
        auto conv = [&](uint32_t p) { return ToSurface(p, *display, rm, gm, bm); };
        bool keyed = false;
        uint32_t key = 0;
        // With useColorKey the first pixel's colour is the key, and every pixel, that one
        // included, is converted as it stands. An empty image takes 0.
        if (useColorKey) {
            keyed = true;
            key = n ? conv(px[0]) : 0;
        } else if (hasTrans) {
            keyed = true;
            size_t first = n;
            for (size_t i = 0; i < n; ++i) {
                if ((px[i] >> 24) < 255) {
                    first = i;
                    break;
                }
            }
            // The first non-opaque pixel proposes the key. Opaque pixels can land on the same
            // value, for instance transparent 0x00000000 and opaque black 0xFF000000, which both
            // become 0; black would then vanish in keyed blits, so a value that no visible pixel
            // uses is looked for.
            if (view.Is16()) {
                key = first < n ? (conv(px[first]) & 0xFFFF) : 0;
                bool clash = false;
                for (size_t i = 0; i < n && !clash; ++i)
                    clash = (px[i] >> 24) == 255 && (conv(px[i]) & 0xFFFF) == key;
                if (clash) {
                    std::vector<bool> used(65536, false);
                    for (size_t i = 0; i < n; ++i)
                        if ((px[i] >> 24) > 0) used[conv(px[i]) & 0xFFFF] = true;
                    key = FreeKey16(used, key);
                }
            } else {
                key = first < n ? px[first] : 0;
                bool clash = false;
                for (size_t i = 0; i < n && !clash; ++i)
                    clash = (px[i] >> 24) == 255 && (px[i] & 0xFFFFFF) == key;
                if (clash) {
                    // The table has 16,777,216 entries, so it is built only after a clash has been
                    // found. The search takes the lowest unused 24-bit value and keeps the
                    // clashing key if there is none.
                    std::vector<bool> used(1u << 24, false);
                    for (size_t i = 0; i < n; ++i)
                        if ((px[i] >> 24) > 0) used[px[i] & 0xFFFFFF] = true;
                    uint32_t v = 0;
                    while (v < (1u << 24) && used[v]) ++v;
                    key = v < (1u << 24) ? v : key;
                }
            }
        }
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = px + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                // Under hasTrans all non-opaque pixels are written as the one key value, whatever
                // colour they carried, since a surface has a single key.
                const bool asKey = keyed && !useColorKey && (p >> 24) < 255;
                view.Put(x, y, asKey ? key : conv(p));
            }
        }
        if (keyed) {
            DDCOLORKEY ck;
            // Equal low and high values make the key one colour and not a range.
            ck.dwColorSpaceLowValue = key;
            ck.dwColorSpaceHighValue = key;
            surface->SetColorKey(DDCKEY_SRCBLT, &ck);
        }
    }
    surfaceWritten = true;
    EndSurfaceAccess();
    return true;
}

// The result is null when no surface can be built, as for an image without a display or with
// partial alpha, so callers must test it.
IDirectDrawSurface* DDImage::EnsureSurface() {
    if (!surface) BuildSurfaceFromPixels();
    return surface;
}

// For a colour-keyed image the key is set again from the value the surface really stores at its
// first pixel, read at the primary surface's depth. It is the same pixel BuildSurfaceFromPixels
// took its key from. A failed lock leaves the earlier key in place and the result is still true.
bool DDImage::MakeSurface() {
    if (!BuildSurfaceFromPixels()) return false;
    if (!noCpuAccess && hasTrans && useColorKey && display && display->primarySurface) {
        DDSURFACEDESC2 primary;
        primary.dwFlags = DDSD_PIXELFORMAT | DDSD_WIDTH | DDSD_HEIGHT;
        display->primarySurface->GetSurfaceDesc(&primary);
        if (BeginSurfaceAccess()) {
            DDCOLORKEY ck;
            const DWORD bits = primary.ddpfPixelFormat.dwRGBBitCount;
            if (bits == 16)
                ck.dwColorSpaceLowValue = *static_cast<uint16_t*>(lockedDesc.lpSurface);
            else if (bits == 24 || bits == 32)
                ck.dwColorSpaceLowValue = *static_cast<uint32_t*>(lockedDesc.lpSurface);
            ck.dwColorSpaceHighValue = ck.dwColorSpaceLowValue;
            if (bits == 16 || bits == 24 || bits == 32) surface->SetColorKey(DDCKEY_SRCBLT, &ck);
            EndSurfaceAccess();
        }
    }
    return true;
}

void DDImage::UseVideoMemory(bool video) {
    if (video == videoMemory) return;
    videoMemory = video;
    // The picture must be read back before the surface goes. ReleaseSurface alone skips the
    // read-back when a textureRecord exists. The next build then uses the new memory kind.
    GetPixels();
    ReleaseSurface();
}

void DDImage::AdoptSurface(IDirectDrawSurface* s) {
    surfaceAdopted = true;
    // Adopting the surface already held keeps its lock and count; another one is unlocked and let
    // go first. The image then takes the size of the new surface, or keeps its old size if the
    // description cannot be read.
    if (surface != s) DropSurface();
    surface = ComPtr<IDirectDrawSurface>::Share(s);
    surfaceWritten = true;
    if (s) {
        DDSURFACEDESC desc;
        desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
        if (s->GetSurfaceDesc(&desc) == DD_OK) {
            width = int(desc.dwWidth);
            height = int(desc.dwHeight);
        }
    }
    noCpuAccess = false;
}

void DDImage::ReleaseSurface() {
    if (!surface) return;
    // The surface is read back when no pixels, palette or texture record could supply the picture.
    // It is dropped even if that read fails.
    if (!pixels && !palette && !textureRecord) GetPixels();
    DropSurface();
    surfaceWritten = false;
}

void DDImage::FreeMemoryCopies() {
    pixels.reset();
    nativeAlpha.reset();
    rlAdditive.reset();
    rlAlpha.reset();
    palette.reset();
    indices.reset();
}

void DDImage::FreeMemoryCopiesAfterDraw() {
    // The copies have to go after a successful draw because GetPixels returns existing pixels
    // without looking at the surface, and would hand out the picture from before the draw. If no
    // lock or blit succeeded, the copies are still current and stay.
    if (surface && surfaceWritten && surfaceTouched) FreeMemoryCopies();
    surfaceTouched = false;
}

// ---- Locking -----------------------------------------------------------------------------------

bool DDImage::BeginSurfaceAccess() {
    if (DrawsThrough3D()) return false;
    // Only the outermost call locks; inner calls raise the count and go on using the same
    // lockedDesc. A successful call must be matched by one EndSurfaceAccess, and pointers taken
    // from lockedDesc are good until the last of them.
    if (lockCount == 0) {
        lockedDesc = DDSURFACEDESC();
        lockedDesc.dwSize = 108;
        IDirectDrawSurface* s = EnsureSurface();
        if (!s) return false;
        if (s->Lock(nullptr, &lockedDesc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    }
    ++lockCount;
    surfaceTouched = true;
    return true;
}

bool DDImage::EndSurfaceAccess() {
    if (DrawsThrough3D()) return false;
    // Every end closes a begin of the same image; an unpaired one changes nothing.
    assert(lockCount > 0 && "EndSurfaceAccess without a BeginSurfaceAccess");
    if (lockCount <= 0) return true;
    if (--lockCount == 0 && surface) surface->Unlock(nullptr);
    return true;
}

// Valid after a successful lock, which fills lockedDesc. At 32 bits the masks are not examined; at
// 16 bits they tell 5-6-5 from 5-5-5. Callers must handle 0, the answer for other layouts.
int DDImage::LockedPixelFormat() const {
    const auto& f = lockedDesc.ddpfPixelFormat;
    if (f.dwRGBBitCount == 32) return 0x888;
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 &&
        f.dwBBitMask == 0x001F)
        return 0x565;
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0x7C00 && f.dwGBitMask == 0x03E0 &&
        f.dwBBitMask == 0x001F)
        return 0x555;
    return 0;
}

// ---- Read-back and memory overrides ------------------------------------------------------------

uint32_t* DDImage::GetPixels() {
    if (pixels) return pixels.get();
    if (!surface || (palette && indices)) return MemoryImage::GetPixels();
    if (noCpuAccess || !display) return nullptr;
    const size_t n = PixelCount();
    // One word more than the picture needs, for the guard word behind the last pixel. The buffer
    // becomes the member only after the whole read, so a failure on the way leaves the image
    // unchanged.
    std::unique_ptr<uint32_t[]> out(new uint32_t[n + 1]);
    out[n] = kGuardWord;
    if (!BeginSurfaceAccess()) return nullptr;
    const ddsurf::View view(*this);
    if (!view.bits || !(view.Is16() || view.Is32())) {
        EndSurfaceAccess();
        return nullptr;
    }
    // Colour-keyed pixels come back transparent, so a picture survives a round trip.
    DDCOLORKEY ck;
    const bool keyed = surface->GetColorKey(DDCKEY_SRCBLT, &ck) == DD_OK;
    // Comparing just the colour bits keeps unused bits of a surface pixel from hiding a match with
    // the key.
    const uint32_t colorMask = view.m[0] | view.m[1] | view.m[2];
    const NativeDisplay& d = *display;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = out.get() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = view.Get(x, y);
            if (keyed && (v & colorMask) == (ck.dwColorSpaceLowValue & colorMask)) {
                row[x] = 0;
                continue;
            }
            // Each channel is shifted up to 8 bits and its lost low bits become zero. In 5-6-5,
            // 0xFC08 gives 248, 128 and 64, thus 0xFFF88040: full red comes back as 248, not 255.
            row[x] = 0xFF000000u | (((((v >> d.redShift) << (8 - d.redBits)) & 0xFF)) << 16) |
                     (((((v >> d.greenShift) << (8 - d.greenBits)) & 0xFF)) << 8) |
                     (((v >> d.blueShift) << (8 - d.blueBits)) & 0xFF);
        }
    }
    EndSurfaceAccess();
    pixels = std::move(out);
    return pixels.get();
}

// Negative sizes become 0. Clearing pixelsInTextures keeps the old picture from being fetched out
// of textures, and OnPixelsChanged drops a surface that was not adopted.
void DDImage::CreateEmpty(int w, int h) {
    pixels.reset();
    pixelsInTextures = false;
    indices.reset();
    palette.reset();
    width = std::max(w, 0);
    height = std::max(h, 0);
    OnPixelsChanged();
}

void DDImage::OnPixelsChanged() {
    MemoryImage::OnPixelsChanged();
    if (surface && !surfaceAdopted) {
        // DropSurface and not ReleaseSurface: the surface is out of date here, and ReleaseSurface
        // could read the old picture back, for example after CreateEmpty has cleared the pixels.
        DropSurface();
        surfaceWritten = false;
    }
}

void DDImage::UpdateTransparencyFlags() {
    // While a surface exists the flags stay as they were, because the memory pixels they would be
    // worked out from may already have been freed.
    if (surface) return;
    MemoryImage::UpdateTransparencyFlags();
}

void DDImage::FreeNativeData() {
    if (surfaceAdopted) return;
    MemoryImage::FreeNativeData();
    ReleaseSurface();
}

void DDImage::FreeExtraData() {
    if (surfaceAdopted) return;
    MemoryImage::FreeExtraData();
    ReleaseSurface();
}

void DDImage::ReapplyOptions() {
    MemoryImage::ReapplyOptions();
    // wantsSurface outlives the surface itself, so an image that once qualified for one gets it
    // back here.
    if (wantsSurface) BuildSurfaceFromPixels();
}

bool DDImage::ConvertToPalette() {
    if (!MemoryImage::ConvertToPalette()) return false;
    ReleaseSurface();
    return true;
}

void DDImage::LeavePixelsToTextures() {
    // A surface-backed image reads back from its surface, not from its textures.
    if (surface || surfaceAdopted || noCpuAccess) return;
    MemoryImage::LeavePixelsToTextures();
}

void DDImage::DropPixels() {
    if (surfaceAdopted) return;
    dropPixelsWanted = true;
    UpdateTransparencyFlags();
    // With 3D rendering the surface is given up: its picture is read into memory first, then the
    // base class decides about the pixels. Otherwise a written surface may stand as the picture,
    // and the memory forms are freed.
    const bool uses3D = registry && registry->Uses3DRendering();
    if (uses3D) {
        if (surface) {
            GetPixels();
            ReleaseSurface();
        }
        MemoryImage::DropPixels();
        return;
    }
    // An existing surface makes the build return true at once, so surfaceWritten is tested as well
    // before the pixels are let go.
    if (wantsSurface && BuildSurfaceFromPixels() && surfaceWritten) {
        pixels.reset();
        indices.reset();
        palette.reset();
        return;
    }
    MemoryImage::DropPixels();
}

// ---- Coverage spans ----------------------------------------------------------------------------

void DDImage::FillCoveredSpans(const FillSpan* spans, int count, const RgbaColor& color,
                               DrawMode mode, const uint8_t* coverage, int coverageX, int coverageY,
                               int coveragePitch, int unused) {
    BeginDraw(nullptr);
    if (count <= 0 || !spans) return;
    if (DrawsThrough3D()) {
        // The spans are drawn into a temporary image the size of their bounding box, which then
        // goes to the renderer as a picture. Spans at x 10 with width 4 and x 12 with width 6 give
        // minX 10, maxX 17 and a width of 8. If all widths are 0, maxX ends below minX and nothing
        // is drawn.
        int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
        for (int i = 0; i < count; ++i) {
            minX = std::min(minX, spans[i].x);
            maxX = std::max(maxX, spans[i].x + spans[i].width - 1);
            minY = std::min(minY, spans[i].y);
            maxY = std::max(maxY, spans[i].y);
        }
        if (maxX < minX) return;
        // The caller's spans stay as they were; a moved copy fills the temporary.
        std::vector<FillSpan> moved(spans, spans + count);
        for (FillSpan& s : moved) {
            s.x -= minX;
            s.y -= minY;
        }
        MemoryImage temp(registry);
        // Moving the spans and the coverage origin by the same amount leaves their difference, and
        // so the coverage byte read for each pixel, unchanged.
        temp.CreateEmpty(maxX - minX + 1, maxY - minY + 1);
        temp.MemoryImage::FillCoveredSpans(moved.data(), count, color, mode, coverage,
                                           coverageX - minX, coverageY - minY, coveragePitch,
                                           unused);
        // White, because the temporary already carries the colour. It is a plain MemoryImage, so
        // DrawImage cannot take its surface copy shortcut.
        DrawImage(&temp, minX, minY, IntRect(0, 0, temp.width, temp.height), RgbaColor::White,
                  mode);
        return;
    }
    if (!coverage || !EnsureSurface() || !BeginSurfaceAccess()) return;
    const ddsurf::View view(*this);
    if (view.bits && (view.Is16() || view.Is32())) {
        const ddsurf::Rgba c(color);
        const uint32_t ch[3] = {c.r, c.g, c.b};
        // The colour is scaled inside each channel's mask once, so the blend below works on
        // channels in place without shifting them. The 64-bit products leave room for a mask in
        // the top byte.
        uint32_t cs[3];
        for (int k = 0; k < 3; ++k)
            cs[k] = uint32_t((uint64_t(view.m[k]) * ch[k]) >> 8) & view.m[k];
        for (int i = 0; i < count; ++i) {
            const FillSpan& s = spans[i];
            if (s.y < 0 || s.y >= height) continue;
            // Spans are cut to the image here, while the coverage index still counts from the
            // coverage origin, so a cut span reads the right bytes.
            const int x0 = std::max(s.x, 0);
            const int x1 = std::min(s.x + s.width, width);
            for (int x = x0; x < x1; ++x) {
                const uint32_t k =
                        coverage[int64_t(s.y - coverageY) * coveragePitch + (x - coverageX)];
                // The weight runs from 0 to 255 out of 256. Coverage 0 gives 0 for an 8-bit alpha
                // and keeps the pixel exactly; coverage 127 with alpha 128 gives 128 * 128 / 256 =
                // 64, a quarter of the new colour.
                const uint32_t w = ((k + 1) * c.a) >> 8;
                const uint32_t d = view.Get(x, s.y);
                uint32_t out = 0;
                for (int q = 0; q < 3; ++q)
                    out |= uint32_t((uint64_t(d & view.m[q]) * (256 - w) + uint64_t(cs[q]) * w) >>
                                    8) &
                           view.m[q];
                view.Put(x, s.y, out);
            }
        }
    }
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

} // namespace Dovra
