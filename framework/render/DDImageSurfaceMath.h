#pragma once
// Arithmetic shared by the surface drawing files of DDImage: addressing a locked surface and the
// 16-bit spread form (green moved into the upper half word so that one multiply blends all three
// channels).

#include <algorithm>
#include <cstdint>

#include "framework/base/RgbaColor.h"
#include "framework/render/BlitKernels.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/PixelMath.h"

namespace Dovra::ddsurf {

inline constexpr uint32_t kSpread565 = 0x07E0F81F;
inline constexpr uint32_t kSpread555 = 0x03E07C1F;

inline uint32_t Spread(uint32_t v, uint32_t m) { return ((v << 16) | v) & m; }
inline uint32_t Fold(uint32_t r) { return ((r >> 16) | r) & 0xFFFF; }

using pixel::Clamp255;
using Rgba = pixel::Channels;

// The locked surface of an image and the display's layout.
struct View {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    uint32_t bpp = 0;
    uint32_t m[3] = {0, 0, 0};                     // red, green, blue masks of the surface
    uint32_t s[3] = {0, 0, 0};                     // display shifts
    uint32_t n[3] = {0, 0, 0};                     // display channel widths
    const int* t[3] = {nullptr, nullptr, nullptr}; // saturation tables
    int tSize[3] = {0, 0, 0};
    int plainTop[3] = {-1, -1, -1}; // the tables' plain form (SaturationTable::PlainTop)

    explicit View(const DDImage& image) {
        const ddraw::DDSURFACEDESC& d = image.lockedDesc;
        bits = static_cast<uint8_t*>(d.lpSurface);
        pitch = d.lPitch;
        bpp = d.ddpfPixelFormat.dwRGBBitCount;
        m[0] = d.ddpfPixelFormat.dwRBitMask;
        m[1] = d.ddpfPixelFormat.dwGBitMask;
        m[2] = d.ddpfPixelFormat.dwBBitMask;
        const DDInterface* disp = image.display;
        if (disp) {
            s[0] = disp->redShift;
            s[1] = disp->greenShift;
            s[2] = disp->blueShift;
            n[0] = disp->redBits;
            n[1] = disp->greenBits;
            n[2] = disp->blueBits;
            t[0] = disp->redClamp.data();
            t[1] = disp->greenClamp.data();
            t[2] = disp->blueClamp.data();
            tSize[0] = int(disp->redClamp.size());
            tSize[1] = int(disp->greenClamp.size());
            tSize[2] = int(disp->blueClamp.size());
            plainTop[0] = disp->redClamp.PlainTop();
            plainTop[1] = disp->greenClamp.PlainTop();
            plainTop[2] = disp->blueClamp.PlainTop();
        }
    }
    bool Is16() const { return bpp == 16; }
    bool Is32() const { return bpp == 32; }
    bool Drawable() const { return bits && (bpp == 16 || bpp == 32) && t[0] && tSize[0] > 0; }
    uint16_t* Row16(int y) const {
        return reinterpret_cast<uint16_t*>(bits) + (int64_t(y) * pitch) / 2;
    }
    uint32_t* Row32(int y) const {
        return reinterpret_cast<uint32_t*>(bits) + (int64_t(y) * pitch) / 4;
    }
    uint32_t Get(int x, int y) const { return Is16() ? Row16(y)[x] : Row32(y)[x]; }
    void Put(int x, int y, uint32_t v) const {
        if (Is16())
            Row16(y)[x] = uint16_t(v);
        else
            Row32(y)[x] = v;
    }
    // The saturation table of channel c, read safely (entries past the end saturate).
    uint32_t Sat(int c, uint32_t i) const {
        const int last = tSize[c] - 1;
        return uint32_t(t[c][i > uint32_t(last) ? last : int(i)]);
    }
    uint32_t SpreadMask() const {
        if (!Is16()) return 0;
        if (m[1] == 0x07E0) return kSpread565;
        if (m[1] == 0x03E0) return kSpread555;
        return 0;
    }
};

// The layout of a drawable view for the surface row loops; false where they do not apply (a
// channel wider than 8 bits, or saturation tables that are not min(i, top)), so that the plain
// loops draw instead.
inline bool RowParams(const View& v, SurfaceParams& p) {
    if (!v.Drawable()) return false;
    for (int c = 0; c < 3; ++c) {
        p.m[c] = v.m[c];
        p.ms[c] = v.m[c] ? uint32_t(__builtin_ctz(v.m[c])) : 0;
        if ((v.m[c] >> p.ms[c]) > 255 || v.s[c] > 31 || v.plainTop[c] < 0) return false;
        p.s[c] = v.s[c];
        p.top[c] = uint32_t(v.plainTop[c]);
    }
    p.spread = v.SpreadMask();
    return true;
}

// The constants of a blend run for a colour.
inline SurfaceTint RunTint(const Rgba& col) {
    SurfaceTint t;
    t.white = col.IsWhite();
    t.k[0] = (col.a * col.r) / 255;
    t.k[1] = (col.a * col.g) / 255;
    t.k[2] = (col.a * col.b) / 255;
    t.grey = t.k[0] == t.k[1] && t.k[1] == t.k[2];
    t.a = col.a;
    return t;
}

} // namespace Dovra::ddsurf
