// Unscaled blits into the locked surface: DirectDraw for surface-to-surface copies, a keyed copy
// of the source's native values, run-length blending with tints, additive runs and the path for
// volatile sources that blends their plain pixels.
#include <algorithm>

#include "framework/render/DDImage.h"
#include "framework/render/DDImageSurfaceMath.h"

namespace Dovra {

using ddsurf::Fold;
using ddsurf::Rgba;
using ddsurf::RowParams;
using ddsurf::RunTint;
using ddsurf::Spread;
using ddsurf::View;

namespace {

// The source part and the destination area must lie inside their images; anything else is
// refused (nothing drawn) instead of reading or writing outside them.
bool Inside(const MemoryImage& src, const DDImage& dst, int x, int y, const IntRect& r) {
    // A part that only touches the far edge passes: width 10 at x 90 fits a 100 pixel wide target,
    // since 90 + 10 <= 100. At x 91 the whole draw is refused, because nothing here clips. Empty
    // or negative sizes are refused as well, so the loops behind this test have at least one row
    // and one column.
    if (r.width <= 0 || r.height <= 0) return false;
    if (r.x < 0 || r.y < 0 || r.x + r.width > src.width || r.y + r.height > src.height)
        return false;
    return x >= 0 && y >= 0 && x + r.width <= dst.width && y + r.height <= dst.height;
}

// The source's native values, looked up through the indices for a palettised source.
struct Native {
    // Holds one entry per pixel without indices, and one entry per palette colour with them, so
    // code that reads it by pixel position must first know that indices is null.
    const uint32_t* values = nullptr;
    const uint8_t* indices = nullptr;
    int stride = 0;
    uint32_t At(int i, int j) const {
        const size_t p = size_t(j) * size_t(stride) + size_t(i);
        return indices ? values[indices[p]] : values[p];
    }
};

// Callers must test values for null before using At. The stride is the source width, so rows are
// taken as packed without padding.
Native NativeOf(MemoryImage& src, const NativeDisplay* display) {
    Native n;
    n.values = src.BuildNativeAlpha(display);
    n.indices = (src.palette && src.indices) ? src.indices.get() : nullptr;
    n.stride = src.width;
    return n;
}

// Walks row j of the source part in runs: run(i, count) for each run start i (relative to the part).
template <class Run>
void WalkRuns(const uint8_t* runs, int stride, int sx, int sy, int w, int j, Run run) {
    // The part may begin in the middle of a run. The count is read at the pixel where the walk
    // stands, so the count stored at each pixel has to hold from that pixel onward.
    const uint8_t* row = runs + size_t(sy + j) * size_t(stride) + size_t(sx);
    int i = 0;
    while (i < w) {
        int count = row[i];
        // A count of zero would leave i where it is and the loop would never end.
        if (count <= 0) count = 1;
        // Cuts a run that goes past the part: with w 10, i 7 and a stored count of 8, the run is
        // called with 3.
        count = std::min(count, w - i);
        run(i, count);
        i += count;
    }
}

} // namespace

// ---- Normal mode --------------------------------------------------------------------------------

namespace {

// Blends native values whose top byte is the alpha and whose colour bits are in the surface
// layout. The row kernels do a whole row where they can; otherwise the runs choose between
// skipping, replacing and blending. The surface must already be open, and early returns leave
// closing it to the caller.
void RunBlend(DDImage& dst, MemoryImage& src, int x, int y, const IntRect& r,
              const RgbaColor& color, bool mirror) {
    const View v(dst);
    if (!v.bits || !(v.Is16() || v.Is32())) return;
    const Native nat = NativeOf(src, dst.display);
    const uint8_t* runs = src.BuildRLAlpha();
    if (!nat.values || !runs) return;
    const Rgba col(color);
    const bool white = col.IsWhite();
    // The tint's alpha is folded into its channels once, before the loops: alpha 128 with red 200
    // gives 25600 / 255 = 100. Equal results in all three channels allow the shorter grey forms,
    // which scale several channels with one multiplication.
    const uint32_t k[3] = {(col.a * col.r) / 255, (col.a * col.g) / 255, (col.a * col.b) / 255};
    const bool grey = k[0] == k[1] && k[1] == k[2];
    const uint32_t M = v.SpreadMask();
    const uint32_t L1 = 0x00FF00FF, L2 = 0x0000FF00;

    auto opaque = [&](uint32_t n, uint32_t) -> uint32_t {
        if (white) return v.Is16() ? (n & 0xFFFF) : n;
        if (grey && M) {
            // The spread form leaves room for a 5-bit weight only, so the factor loses its low
            // three bits and the product is shifted by 5: k 128 becomes 16, and 16/32 halves each
            // channel.
            const uint32_t f = k[0] >> 3;
            return Fold(((f * Spread(n & 0xFFFF, M)) >> 5) & M);
        }
        if (grey && v.Is32())
            return (((k[0] * (n & L1)) >> 8) & L1) | (((k[0] * (n & L2)) >> 8) & L2);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) out |= uint32_t((uint64_t(k[c]) * (n & v.m[c])) >> 8) & v.m[c];
        return out;
    };
    // The destination weight is 256 - a and not 255 - a, so that an alpha of 0 gives 256/256 and
    // keeps the channel exactly as it was.
    auto blended = [&](uint32_t n, uint32_t d) -> uint32_t {
        const uint32_t a = n >> 24;
        if (white) {
            // n is added unscaled and without a clamp, so its channels must already be multiplied
            // by its own alpha; otherwise a sum could carry into the next channel. The final mask
            // drops the alpha byte that n brings along.
            if (M) return (Fold(((Spread(d, M) * ((256 - a) >> 3)) >> 5) & M) + n) & 0xFFFF;
            if (v.Is16()) {
                uint32_t sum = n;
                for (int c = 0; c < 3; ++c)
                    sum += uint32_t((uint64_t(d & v.m[c]) * (256 - a)) >> 8) & v.m[c];
                return sum & 0xFFFF;
            }
            // Two channels share one multiplication because the byte between them is free:
            // 0x00FF00FF * 256 is 0xFF00FF00, which still fits 32 bits.
            return n + ((((d & L1) * (256 - a)) >> 8) & L1) + ((((d & L2) * (256 - a)) >> 8) & L2);
        }
        // The destination gives way to pixel alpha and tint alpha together: 128 and 128 give 16384
        // / 255 = 64, so it keeps 192/256. The source is scaled by k alone, since n already
        // carries the pixel alpha and k the tint alpha.
        const uint32_t a2 = (a * col.a) / 255;
        if (grey && M) {
            const uint32_t f = k[0] >> 3;
            return Fold(((Spread(n & 0xFFFF, M) * f + Spread(d, M) * ((256 - a2) >> 3)) >> 5) & M);
        }
        if (grey && v.Is32())
            return ((((d & L1) * (256 - a2) + (n & L1) * k[0]) >> 8) & L1) |
                   ((((d & L2) * (256 - a2) + (n & L2) * k[0]) >> 8) & L2);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out |= uint32_t((uint64_t(d & v.m[c]) * (256 - a2) + uint64_t(n & v.m[c]) * k[c]) >>
                            8) &
                   v.m[c];
        return out;
    };

    const int w = r.width;
    const BlitKernels* fast = FastBlitKernels();
    SurfaceParams params;
    // The kernels receive a plain row of values and no direction, so mirrored and palettised draws
    // must stay on the run loop below, as must layouts that RowParams rejects. RowParams stands
    // last because it also fills params for the kernel calls.
    if (!fast || mirror || nat.indices || !RowParams(v, params)) fast = nullptr;
    const SurfaceTint tint = RunTint(col);
    for (int j = 0; j < r.height; ++j) {
        // Read only while fast is set. That rules out a palettised source, whose values are
        // ordered by palette entry and not by pixel.
        const uint32_t* values = nat.values + size_t(r.y + j) * size_t(src.width) + size_t(r.x);
        // The runs hold pixels of one class: the row loops take each pixel's own.
        if (fast && v.Is16()) {
            fast->classBlend16(v.Row16(y + j) + x, values, w, params, tint);
            continue;
        }
        // Not 16-bit means 32-bit here, because the test at the top of the function lets no other
        // depth through.
        if (fast) {
            fast->classBlend32(v.Row32(y + j) + x, values, w, params, tint);
            continue;
        }
        WalkRuns(runs, src.width, r.x, r.y, w, j, [&](int i0, int count) {
            // The alpha of the first pixel decides for the entire run. A run that mixed clear
            // pixels with visible ones would lose the visible ones at the return below.
            const uint32_t cls = nat.At(r.x + i0, r.y + j) >> 24;
            if (cls == 0) return;
            // The opaque form ignores the destination, so a tint alpha below 255 sends even solid
            // pixels to the blend: pixel alpha 255 with tint alpha 128 gives a2 128, and half of
            // the destination remains.
            const bool asOpaque = cls == 255 && (white || col.a == 255);
            for (int i = i0; i < i0 + count; ++i) {
                const uint32_t n = nat.At(r.x + i, r.y + j);
                // Only the destination is reversed, while the source is still read from left to
                // right. With x 100 and w 10, i 0 lands on 109 and i 9 on 100.
                const int dx = mirror ? x + w - 1 - i : x + i;
                const uint32_t d = v.Get(dx, y + j);
                v.Put(dx, y + j, asOpaque ? opaque(n, d) : blended(n, d));
            }
        });
    }
}

// Replaces pixels without blending, so it suits only sources without partial alpha;
// DrawImageNormal sends it untinted images whose hasAlpha is false.
void KeyedCopy(DDImage& dst, MemoryImage& src, int x, int y, const IntRect& r) {
    const View v(dst);
    if (!v.bits || !(v.Is16() || v.Is32())) return;
    const Native nat = NativeOf(src, dst.display);
    if (!nat.values) return;
    // Relies on the caller having refreshed the transparency flags. Without transparent pixels in
    // the source, the test for clear values is skipped and every value is copied.
    const bool skipClear = src.hasTrans;
    // Values are copied unchanged, so no tint or surface parameters are needed and only palette
    // indices keep a draw off the kernels.
    const BlitKernels* fast = nat.indices ? nullptr : FastBlitKernels();
    for (int j = 0; j < r.height; ++j) {
        const uint32_t* values = nat.values + size_t(r.y + j) * size_t(src.width) + size_t(r.x);
        if (fast && v.Is16()) {
            fast->nativeCopy16(v.Row16(y + j) + x, values, r.width, skipClear);
            continue;
        }
        if (fast) {
            fast->nativeCopy32(v.Row32(y + j) + x, values, r.width, skipClear);
            continue;
        }
        for (int i = 0; i < r.width; ++i) {
            const uint32_t n = nat.At(r.x + i, r.y + j);
            // Below 0x01000000 the alpha byte is zero: 0x0000F800 is skipped, while 0xFF00F800 is
            // written, as 0xF800 on a 16-bit surface.
            if (skipClear && n < 0x01000000u) continue;
            v.Put(x + i, y + j, v.Is16() ? (n & 0xFFFF) : n);
        }
    }
}

// Converts each plain pixel while blending it and builds neither native values nor runs. Colour
// and alpha are not premultiplied here, so the source is weighted by its alpha in each of the
// three forms below.
void VolatileBlend(DDImage& dst, MemoryImage& src, int x, int y, const IntRect& r) {
    const View v(dst);
    if (!v.bits || !(v.Is16() || v.Is32())) return;
    const bool palettised = src.palette && src.indices;
    const uint32_t* px = palettised ? nullptr : src.GetPixels();
    if (!palettised && !px) return;
    // Loaded once, so one draw keeps to the same form for all its pixels even if the setting
    // changes meanwhile.
    const bool rgbOrder = ScreenRGBOrder.load();
    const uint32_t M = v.SpreadMask();
    for (int j = 0; j < r.height; ++j) {
        for (int i = 0; i < r.width; ++i) {
            const size_t p = size_t(r.y + j) * size_t(src.width) + size_t(r.x + i);
            const uint32_t s = palettised ? src.palette[src.indices[p]] : px[p];
            const uint32_t a = s >> 24;
            const uint32_t d = v.Get(x + i, y + j);
            uint32_t out;
            if (M && rgbOrder) {
                // Moves the 8-bit channels straight into the spread layout, with green in the
                // upper half and red and blue in the lower. The gaps of at least five bits take up
                // the product with the 5-bit weight.
                const uint32_t val =
                        M == ddsurf::kSpread565
                                ? (((s & 0xFC00) << 11) | ((s >> 3) & 0x1F) | ((s >> 8) & 0xF800))
                                : (((s >> 3) & 0x1F) | ((s >> 9) & 0x7C00) | ((s & 0xF800) << 10));
                const uint32_t D = Spread(d, M);
                // val - D may wrap below zero. The wrapped bits cancel in the addition and the
                // mask removes what remains, so darkening works without signed numbers. At alpha
                // 128 the weight is 16: from 10 towards 30 gives 10 + (20 * 16 >> 5) = 20.
                out = Fold((D + (((val - D) * (a >> 3)) >> 5)) & M);
            } else if (v.Is32() && rgbOrder) {
                out = 0;
                for (uint32_t L : {0x00FF00FFu, 0x0000FF00u})
                    out |= ((d & L) + ((((s & L) - (d & L)) * a) >> 8)) & L;
            } else {
                // Handles the other channel orders and layouts by using the surface masks.
                // Multiplying a channel by its mask and shifting by 8 scales and places it in one
                // step: 128 with mask 0xF800 gives 0x7C00, of which the mask keeps 0x7800.
                const uint32_t sc[3] = {(s >> 16) & 255, (s >> 8) & 255, s & 255};
                out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint64_t m = v.m[c];
                    const uint64_t dm = d & v.m[c];
                    uint64_t t;
                    if (v.Is16())
                        t = (dm * (256 - a) + ((sc[c] * a * m) >> 8) + (m >> 1)) >> 8;
                    else
                        t = (dm * (256 - a) + m * ((sc[c] * a) >> 8) + (m >> 1)) >> 8;
                    out |= uint32_t(t) & v.m[c];
                }
            }
            v.Put(x + i, y + j, out);
        }
    }
}

// Adds the source to the destination channel by channel. The run loop does not read the alpha byte
// of a native value; of the alphas, only the tint's enters, through k.
void AdditiveRuns(DDImage& dst, MemoryImage& src, int x, int y, const IntRect& r,
                  const RgbaColor& color, bool mirror) {
    const View v(dst);
    if (!v.Drawable()) return;
    const Native nat = NativeOf(src, dst.display);
    // The additive callers do not refresh the flags themselves, so it happens here, ahead of
    // building the additive runs.
    src.UpdateTransparencyFlags();
    const uint8_t* runs = src.BuildRLAdditive(dst.display);
    if (!nat.values || !runs) return;
    const Rgba col(color);
    const bool white = col.IsWhite();
    const uint32_t k[3] = {(col.a * col.r) / 255, (col.a * col.g) / 255, (col.a * col.b) / 255};
    const int w = r.width;
    const BlitKernels* fast = FastBlitKernels();
    SurfaceParams params;
    if (!fast || mirror || nat.indices || !RowParams(v, params)) fast = nullptr;
    const SurfaceTint tint = RunTint(col);
    for (int j = 0; j < r.height; ++j) {
        const uint32_t* values = nat.values + size_t(r.y + j) * size_t(src.width) + size_t(r.x);
        // The runs hold values of one class: the row loops take each value's own.
        if (fast && v.Is16()) {
            fast->classAdd16(v.Row16(y + j) + x, values, w, params, tint);
            continue;
        }
        if (fast) {
            fast->classAdd32(v.Row32(y + j) + x, values, w, params, tint);
            continue;
        }
        WalkRuns(runs, src.width, r.x, r.y, w, j, [&](int i0, int count) {
            // Adding black changes nothing, so a run whose first value is black is skipped whole.
            if ((nat.At(r.x + i0, r.y + j) & 0xFFFFFF) == 0) return;
            for (int i = i0; i < i0 + count; ++i) {
                const uint32_t n = nat.At(r.x + i, r.y + j);
                const int dx = mirror ? x + w - 1 - i : x + i;
                const uint32_t d = v.Get(dx, y + j);
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    // The index is a sum in channel units and may exceed the channel's maximum:
                    // two full 5-bit channels give 31 + 31 = 62. Sat must therefore accept such
                    // sums and bring them back into range before the shift.
                    uint32_t index;
                    if (white)
                        index = ((d & v.m[c]) + (n & v.m[c])) >> v.s[c];
                    else
                        index = ((d & v.m[c]) >> v.s[c]) + ((k[c] * ((n & v.m[c]) >> v.s[c])) >> 8);
                    out |= v.Sat(c, index) << v.s[c];
                }
                v.Put(dx, y + j, v.Is16() ? (out & 0xFFFF) : out);
            }
        });
    }
}

} // namespace

void DDImage::DrawImageNormal(Image* source, int x, int y, const IntRect& sourceRect,
                              const RgbaColor& color) {
    // Marked before any check, so an image counts as drawn even when the call is then refused.
    if (source) source->drawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    // The cast also yields null for a null source. Drawing an image onto itself is refused because
    // it would be read and written at once.
    if (!src || src == this) return;
    // Must come before the path is chosen, which reads hasAlpha, and before KeyedCopy, which reads
    // hasTrans.
    src->UpdateTransparencyFlags();
    if (!Inside(*src, *this, x, y, sourceRect)) return;
    auto* dsrc = dynamic_cast<DDImage*>(source);
    const bool white = color == RgbaColor::White;
    const bool sourceSurface = dsrc && dsrc->surface;
    enum { Volatile, DirectDraw, Keyed, Runs } path;
    if (src->isVolatile && !sourceSurface && !noCpuAccess && white)
        path = Volatile;
    else if (!src->hasAlpha && white)
        path = (sourceSurface && (videoMemory || !dsrc->videoMemory)) ? DirectDraw : Keyed;
    else
        path = Runs;

    // This path takes no surface access and comes before the noCpuAccess test, so an image the
    // processor may not touch can still receive a copy.
    if (path == DirectDraw) {
        ddraw::RECT dst{x, y, x + sourceRect.width, y + sourceRect.height};
        ddraw::RECT from{sourceRect.x, sourceRect.y, sourceRect.x + sourceRect.width,
                         sourceRect.y + sourceRect.height};
        if (surface || EnsureSurface()) BltIntoSurface(dst, dsrc, from);
        return;
    }
    if (noCpuAccess || !Readable(src)) return;
    EnsureSurface();
    // From here on each path must reach EndSurfaceAccess. The three helpers may return early,
    // which is why the closing call stands here and not in them.
    if (!BeginSurfaceAccess()) return;
    if (path == Volatile)
        VolatileBlend(*this, *src, x, y, sourceRect);
    else if (path == Keyed)
        KeyedCopy(*this, *src, x, y, sourceRect);
    else
        RunBlend(*this, *src, x, y, sourceRect, color, false);
    EndSurfaceAccess();
}

void DDImage::DrawImageMirroredNormal(Image* source, int x, int y, const IntRect& sourceRect,
                                      const RgbaColor& color) {
    if (source) source->drawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    // No path is chosen here: of the normal-mode helpers only RunBlend can mirror, so untinted
    // opaque sources take it too.
    if (!src || src == this || noCpuAccess || !Readable(src)) return;
    src->UpdateTransparencyFlags();
    if (!Inside(*src, *this, x, y, sourceRect)) return;
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    RunBlend(*this, *src, x, y, sourceRect, color, true);
    EndSurfaceAccess();
}

// ---- Additive mode ------------------------------------------------------------------------------

void DDImage::DrawImageAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                const RgbaColor& color) {
    if (source) source->drawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src || src == this || noCpuAccess || !Readable(src)) return;
    if (!Inside(*src, *this, x, y, sourceRect)) return;
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    // Tinted, untinted and palettised sources all go through AdditiveRuns, which picks its own row
    // method and returns here for the surface to be closed.
    AdditiveRuns(*this, *src, x, y, sourceRect, color, false);
    EndSurfaceAccess();
}

void DDImage::DrawImageMirroredAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                        const RgbaColor& color) {
    if (source) source->drawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src || src == this || noCpuAccess || !Readable(src)) return;
    if (!Inside(*src, *this, x, y, sourceRect)) return;
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    AdditiveRuns(*this, *src, x, y, sourceRect, color, true);
    EndSurfaceAccess();
}

} // namespace Dovra
