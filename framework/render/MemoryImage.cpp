/*
 * Holds one picture in whichever form is at hand: 32-bit pixels, a palette with indices, colours
 * packed for the display with alpha multiplied in, or textures. GetPixels leads back to plain
 * pixels from the other forms, while the Build methods make packed colours and run-length tables
 * on demand and keep them. Code that writes into the pixels must call OnPixelsChanged afterwards,
 * which drops that derived data and moves the change count on.
 */
#include "framework/render/MemoryImage.h"

#include <atomic>

#include <algorithm>
#include <cstring>

#include "framework/render/LiveImageRegistry.h"
#include "framework/render/NativeDisplay.h"

namespace Dovra {

namespace {

// Classes of the run-length tables.
int AlphaClass(uint32_t argb) {
    const uint32_t a = argb >> 24;
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

} // namespace

MemoryImage::MemoryImage() : MemoryImage(CurrentImageRegistry) {}

MemoryImage::MemoryImage(LiveImageRegistry* owner) : registry(owner) { RegisterLive(); }

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), changeCount(other.changeCount), textureFlags(other.textureFlags),
      flagsForced(other.flagsForced), hasTrans(other.hasTrans), hasAlpha(other.hasAlpha),
      isVolatile(other.isVolatile), dropPixelsWanted(other.dropPixelsWanted),
      paletteWanted(other.paletteWanted), flagsStale(other.flagsStale), registry(other.registry) {
    // GetPixels below changes the source, so the cast is needed, and the source must not be in use
    // on another thread during the copy.
    MemoryImage& src = const_cast<MemoryImage&>(other);
    const size_t n = PixelCount();
    // A source held only as native-alpha data or textures is expanded for the copy and put
    // back into its own form afterwards.
    bool temporary = false;
    const bool inTextures = src.pixelsInTextures;
    if (!src.pixels && !src.palette) {
        src.GetPixels();
        temporary = true;
    }
    if (src.pixels) {
        pixels.reset(new uint32_t[n + 1]);
        std::memcpy(pixels.get(), src.pixels.get(), n * sizeof(uint32_t));
        pixels[n] = kGuardWord;
    }
    if (temporary) {
        // GetPixels cleared pixelsInTextures, so it goes back to its old value along with the
        // pixels.
        src.pixels.reset();
        src.pixelsInTextures = inTextures;
    }
    if (src.palette) {
        palette.reset(new uint32_t[256]);
        std::memcpy(palette.get(), src.palette.get(), 256 * sizeof(uint32_t));
    }
    if (src.indices) {
        indices.reset(new uint8_t[n]);
        std::memcpy(indices.get(), src.indices.get(), n);
    }
    if (src.nativeAlpha) {
        const size_t count = src.palette ? 256 : n;
        nativeAlpha.reset(new uint32_t[count]);
        std::memcpy(nativeAlpha.get(), src.nativeAlpha.get(), count * sizeof(uint32_t));
    }
    if (src.rlAlpha) {
        rlAlpha.reset(new uint8_t[n]);
        std::memcpy(rlAlpha.get(), src.rlAlpha.get(), n);
    }
    if (src.rlAdditive) {
        rlAdditive.reset(new uint8_t[n]);
        std::memcpy(rlAdditive.get(), src.rlAdditive.get(), n);
    }
    RegisterLive();
}

MemoryImage::~MemoryImage() { UnregisterLive(); }

size_t MemoryImage::PixelCount() const {
    if (width <= 0 || height <= 0) return 0;
    return size_t(width) * size_t(height);
}

// One word beyond the picture holds kGuardWord. Even an image of no size therefore gets a buffer,
// and GetPixels does not return null for it.
void MemoryImage::AllocatePixels() {
    const size_t n = PixelCount();
    pixels.reset(new uint32_t[n + 1]());
    pixels[n] = kGuardWord;
}

uint64_t MemoryImage::NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void MemoryImage::OnPixelsChanged() {
    // Read back while the textures still hold the picture: after the count moves on they no
    // longer count as its copy.
    if (pixelsInTextures && !pixels) GetPixels();
    ++changeCount;
    flagsStale = true;
    nativeAlpha.reset();
    rlAlpha.reset();
    rlAdditive.reset();
}

void MemoryImage::UpdateTransparencyFlags() {
    if (!flagsStale || flagsForced) return;
    hasAlpha = false;
    auto scan = [this](const uint32_t* values, size_t count) {
        hasTrans = false;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t a = values[i] >> 24;
            if (a == 0)
                hasTrans = true;
            else if (a != 255)
                hasAlpha = true;
        }
    };
    if (pixels)
        scan(pixels.get(), PixelCount());
    else if (palette)
        scan(palette.get(), 256);
    else
        hasTrans = true;
    flagsStale = false;
}

void MemoryImage::ForceTransparencyFlags(bool transparent, bool alpha) {
    flagsForced = true;
    hasTrans = transparent;
    hasAlpha = alpha;
}

void MemoryImage::SetVolatile(bool v) { isVolatile = v; }

// Negative sizes count as 0. A null source leaves a new buffer zeroed and a reused one as it was.
// Passing the image's own buffer does nothing, so edits in place need OnPixelsChanged instead.
void MemoryImage::SetPixels(const uint32_t* source, int w, int h, bool rescanFlags) {
    if (pixels && source == pixels.get()) return;
    w = std::max(w, 0);
    h = std::max(h, 0);
    pixelsInTextures = false;
    indices.reset();
    palette.reset();
    if (w != width || h != height || !pixels) {
        width = w;
        height = h;
        AllocatePixels();
    }
    const size_t n = PixelCount();
    if (source && n) std::memcpy(pixels.get(), source, n * sizeof(uint32_t));
    pixels[n] = kGuardWord;
    OnPixelsChanged();
    if (rescanFlags) UpdateTransparencyFlags();
}

void MemoryImage::CreateEmpty(int w, int h) {
    pixels.reset();
    // With no pixels left, OnPixelsChanged below would read the old picture back if this were
    // still set.
    pixelsInTextures = false;
    // The palettised form of the old picture must not outlive the resize: its indices would be
    // expanded at the new size.
    indices.reset();
    palette.reset();
    hasTrans = true;
    hasAlpha = true;
    width = std::max(w, 0);
    height = std::max(h, 0);
    OnPixelsChanged();
}

void MemoryImage::ClearPixels() {
    uint32_t* p = GetPixels();
    std::fill(p, p + PixelCount(), 0u);
    OnPixelsChanged();
}

// Expands from the first form found: palette with indices, packed colours, then textures; with
// none of them the pixels stay zero. Expanding a palettised picture gives up its palette and
// indices.
uint32_t* MemoryImage::GetPixels() {
    if (pixels) return pixels.get();
    const size_t n = PixelCount();
    AllocatePixels();
    pixelsInTextures = false;
    if (palette && indices) {
        for (size_t i = 0; i < n; ++i) pixels[i] = palette[indices[i]];
        indices.reset();
        palette.reset();
        // These were packed per palette entry and would now be looked up per pixel, beyond their
        // 256 values.
        nativeAlpha.reset();
    } else if (nativeAlpha) {
        const NativeDisplay* d = AppDisplay();
        const uint32_t* src = nativeAlpha.get();
        // Undoes the multiplication of BuildNativeAlpha and returns the channel in 8 bits. With
        // 8-bit red, alpha 127 and a packed red of 100, 100 * 256 / 128 gives 200. Lost bits do
        // not return: 201 also packs to 100.
        auto channel = [](uint32_t t, uint32_t a, uint32_t mask, uint32_t shift, uint32_t bits) {
            return ((((t & mask) * 256u) / (a + 1u) & mask) * 256u) >> (shift + bits);
        };
        for (size_t i = 0; i < n; ++i) {
            const uint32_t t = src[i];
            const uint32_t a = t >> 24;
            const uint32_t r = channel(t, a, d->redMask, d->redShift, d->redBits);
            const uint32_t g = channel(t, a, d->greenMask, d->greenShift, d->greenBits);
            const uint32_t b = channel(t, a, d->blueMask, d->blueShift, d->blueBits);
            pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    } else if (textureRecord) {
        if (!ReadTexturesBack(pixels.get())) std::fill(pixels.get(), pixels.get() + n, 0u);
    }
    return pixels.get();
}

// A kept result is returned whatever display is passed, so it has to be dropped, as FreeNativeData
// does, before packing for another one. A palettised image gets one value per palette entry
// instead of one per pixel.
uint32_t* MemoryImage::BuildNativeAlpha(const NativeDisplay* display) {
    if (nativeAlpha) return nativeAlpha.get();
    UpdateTransparencyFlags();
    const uint32_t* source;
    size_t count;
    if (palette && indices) {
        source = palette.get();
        count = 256;
    } else {
        source = GetPixels();
        count = PixelCount();
    }
    const NativeDisplay* d = display ? display : AppDisplay();
    nativeAlpha.reset(new uint32_t[std::max<size_t>(count, 1)]);
    auto channel = [](uint32_t c, uint32_t k, uint32_t bits, uint32_t shift, uint32_t mask) {
        return ((((c * k) >> 8) >> (8 - bits)) << shift) & mask;
    };
    for (size_t i = 0; i < count; ++i) {
        const uint32_t s = source[i];
        const uint32_t a = s >> 24;
        // With alpha + 1 as the factor, opaque colours stay exact: 255 * 256 >> 8 is 255. Red 200
        // at alpha 127 gives 100, which 5 bits at shift 11 turn into 12 << 11, or 0x6000.
        const uint32_t k = a + 1;
        nativeAlpha[i] = (a << 24) |
                         channel((s >> 16) & 255, k, d->redBits, d->redShift, d->redMask) |
                         channel((s >> 8) & 255, k, d->greenBits, d->greenShift, d->greenMask) |
                         channel(s & 255, k, d->blueBits, d->blueShift, d->blueMask);
    }
    return nativeAlpha.get();
}

// Runs end at the row's edge. Classes 0 0 0 1 1 give the bytes 3 2 1 2 1, so a reader can start at
// any pixel and skip ahead; 255 means at least 255.
void MemoryImage::BuildRunLengths(uint8_t* table, int classOf(const MemoryImage&, size_t)) const {
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        int x = 0;
        while (x < width) {
            const int cls = classOf(*this, row + size_t(x));
            int end = x + 1;
            while (end < width && classOf(*this, row + size_t(end)) == cls) ++end;
            // Each byte tells how many pixels from this one on share its class, capped at 255.
            for (int i = x; i < end; ++i) table[row + size_t(i)] = uint8_t(std::min(end - i, 255));
            x = end;
        }
    }
}

uint8_t* MemoryImage::BuildRLAlpha() {
    UpdateTransparencyFlags();
    if (rlAlpha) return rlAlpha.get();
    if (!palette && !nativeAlpha && !pixels) GetPixels();
    rlAlpha.reset(new uint8_t[std::max<size_t>(PixelCount(), 1)]);
    BuildRunLengths(rlAlpha.get(), [](const MemoryImage& im, size_t i) {
        if (im.palette && im.indices) return AlphaClass(im.palette[im.indices[i]]);
        if (im.nativeAlpha) return AlphaClass(im.nativeAlpha[i]);
        return AlphaClass(im.pixels[i]);
    });
    return rlAlpha.get();
}

uint8_t* MemoryImage::BuildRLAdditive(const NativeDisplay* display) {
    if (rlAdditive) return rlAdditive.get();
    BuildNativeAlpha(display);
    rlAdditive.reset(new uint8_t[std::max<size_t>(PixelCount(), 1)]);
    BuildRunLengths(rlAdditive.get(), [](const MemoryImage& im, size_t i) {
        const uint32_t v =
                (im.palette && im.indices) ? im.nativeAlpha[im.indices[i]] : im.nativeAlpha[i];
        // Class 0 is a pixel that adds nothing once packed. Opaque red 7 alone counts too on a
        // display with 5 red bits, as 7 >> 3 is 0.
        return (v & 0xFFFFFFu) == 0 ? 0 : 1;
    });
    return rlAdditive.get();
}

// The wish is kept even when nothing can be dropped yet, and ReapplyOptions tries again. Without
// 3D the packed colours are built before the pixels go. Palette and indices stay while there is no
// texture record, since the packed colours are then reached through them.
void MemoryImage::DropPixels() {
    dropPixelsWanted = true;
    if (AppUses3D()) {
        if (!textureRecord) return;
    } else {
        if (!pixels && !indices) return;
        BuildNativeAlpha(AppDisplay());
    }
    pixels.reset();
    if (textureRecord) {
        indices.reset();
        palette.reset();
    }
}

void MemoryImage::FreeDerivedData() {
    // After DropPixels the packed colours can be the only copy of the picture, so it is expanded
    // before they are reset.
    if (!pixels && !indices) GetPixels();
    nativeAlpha.reset();
    rlAlpha.reset();
    rlAdditive.reset();
}

void MemoryImage::FreeNativeData() {
    if (!pixels && !indices) GetPixels();
    nativeAlpha.reset();
    rlAdditive.reset();
}

void MemoryImage::FreeExtraData() {
    // This comes first because bringing the pixels back may need the textures that FreeTexture
    // lets go.
    FreeDerivedData();
    FreeTexture();
}

void MemoryImage::ReapplyOptions() {
    // Converting comes first, as it works from the pixels that DropPixels removes.
    if (paletteWanted) ConvertToPalette();
    if (dropPixelsWanted) DropPixels();
}

bool MemoryImage::ConvertToPalette() {
    // Settles the flags from the pixels before they go. A later palette scan covers all 256
    // entries, and unused ones are zero, which would count as transparent.
    UpdateTransparencyFlags();
    if (palette) return true;
    const uint32_t* px = GetPixels();
    if (!px) return false;
    const size_t n = PixelCount();
    std::unique_ptr<uint8_t[]> idx(new uint8_t[std::max<size_t>(n, 1)]);
    std::unique_ptr<uint32_t[]> pal(new uint32_t[256]());
    bool ok = true;
    if (n > 0) {
        // Colours found so far, sorted, with their palette index; palette order is first appearance.
        uint32_t sortedColor[256];
        uint8_t sortedIndex[256];
        int known = 1;
        sortedColor[0] = px[0];
        sortedIndex[0] = 0;
        pal[0] = px[0];
        idx[0] = 0;
        // Looks the colour up by halving the sorted list; on a miss, low is where it belongs.
        // Pixels 0x30, 0x10, 0x30 give the palette 0x30, 0x10 and indices 0, 1, 0, while the
        // sorted list reads 0x10, 0x30.
        for (size_t i = 1; i < n && ok; ++i) {
            const uint32_t c = px[i];
            int low = 0;
            int high = known - 1;
            int found = -1;
            while (low <= high) {
                const int mid = (low + high) / 2;
                if (sortedColor[mid] == c) {
                    found = mid;
                    break;
                }
                if (sortedColor[mid] < c)
                    low = mid + 1;
                else
                    high = mid - 1;
            }
            if (found >= 0) {
                idx[i] = sortedIndex[found];
                continue;
            }
            // A 257th colour ends the attempt. The new arrays are still local, so the image keeps
            // its pixels, and clearing paletteWanted below stops ReapplyOptions from trying again.
            if (known == 256) {
                ok = false;
                break;
            }
            pal[known] = c;
            std::memmove(sortedColor + low + 1, sortedColor + low,
                         size_t(known - low) * sizeof(uint32_t));
            std::memmove(sortedIndex + low + 1, sortedIndex + low, size_t(known - low));
            sortedColor[low] = c;
            sortedIndex[low] = uint8_t(known);
            idx[i] = uint8_t(known);
            ++known;
        }
    }
    if (!ok) {
        paletteWanted = false;
        return false;
    }
    indices = std::move(idx);
    palette = std::move(pal);
    pixels.reset();
    nativeAlpha.reset();
    paletteWanted = true;
    return true;
}

int MemoryImage::TrianglePixelFormat() const {
    return (flagsForced && !hasAlpha && !hasTrans) ? kPixelFormat888 : kPixelFormat8888;
}

// Clamps the sum of two bytes by lookup: 200 + 100 reads entry 300 and gives 255. Sums reach 510
// at most, within the 512 entries.
const uint8_t* MemoryImage::AddClampTable() {
    static const struct Table {
        uint8_t v[512];
        Table() {
            for (int i = 0; i < 512; ++i) v[i] = uint8_t(std::min(i, 255));
        }
    } table;
    return table.v;
}

} // namespace Dovra
