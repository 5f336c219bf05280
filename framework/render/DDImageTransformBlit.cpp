// Rotated (bilinear), stretched and mirrored-stretched blits into the locked surface, with 16.16
// fixed-point source stepping; and the dispatch of the three operations that use them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/render/DDImagePaths.h"
#include "framework/render/DDImageSurfaceMath.h"
#include "framework/render/FilteredStretch.h"

namespace Dovra {

using ddsurf::Rgba;
using ddsurf::View;

namespace {

// A source whose values are already in the display's native layout with alpha in the top byte.
// Without indices there is one value per pixel; with indices each 8-bit index picks a value from a
// table, so values is then as long as the palette and not as the image.
struct NearestSource {
    const uint32_t* values = nullptr;
    const uint8_t* indices = nullptr;
    int stride = 0;
    int rows = 0;
    // Does no range check: callers test i against stride and j against rows first. The offset is
    // formed in size_t so that a large image cannot overflow int.
    uint32_t At(int i, int j) const {
        const size_t p = size_t(j) * size_t(stride) + size_t(i);
        return indices ? values[indices[p]] : values[p];
    }
};

// One destination pixel of the nearest-sample stretches.
uint32_t NearestRule(const View& v, uint32_t S, uint32_t D, bool additive, bool white,
                     const Rgba& col, const uint32_t k[3], bool& skip) {
    // skip tells the caller to leave the destination pixel alone, which saves a write where the
    // source contributes nothing.
    skip = false;
    uint32_t out = 0;
    if (!additive) {
        if (white) {
            // The source colour is added without being multiplied by its own alpha, so its
            // channels have to arrive already scaled by it. The destination keeps (256 - a) / 256
            // of each channel: with a = 128, a full 565 red of 0xF800 becomes 0x7C00, and the mask
            // cuts that to 0x7800, which is 31 going to 15.
            const uint32_t a = S >> 24;
            if (a == 0) {
                skip = true;
                return D;
            }
            out = S;
            for (int c = 0; c < 3; ++c)
                out += uint32_t((uint64_t(D & v.m[c]) * (256 - a)) >> 8) & v.m[c];
        } else {
            // The pixel's alpha and the colour's alpha combine to one, so 128 with 128 gives 64. A
            // product that rounds down to 0, such as 1 with 254, counts as fully transparent.
            const uint32_t a2 = (S >> 24) * col.a / 255;
            if (a2 == 0) {
                skip = true;
                return D;
            }
            // Channels are blended in place under their masks, without shifting them down. The sum
            // needs 64 bits: for a mask of 0xFF0000 the two products together can exceed 32 bits.
            for (int c = 0; c < 3; ++c)
                out += uint32_t((uint64_t(S & v.m[c]) * k[c] + uint64_t(D & v.m[c]) * (256 - a2)) >>
                                8) &
                       v.m[c];
        }
    } else {
        // Tests the whole native value, alpha byte included, so a pixel is left out here when
        // nothing at all is set in it.
        if (S == 0) {
            skip = true;
            return D;
        }
        // Both channels are shifted down, added and looked up in the saturation table, so the sum
        // stops at the channel's top instead of carrying into its neighbour: 20 + 15 in a 5-bit
        // channel gives 31. In the coloured case k is divided by 256, so a k of 255 turns 31 into
        // 30.
        for (int c = 0; c < 3; ++c) {
            uint32_t index;
            if (white)
                index = ((D & v.m[c]) + (S & v.m[c])) >> v.s[c];
            else
                index = ((D & v.m[c]) >> v.s[c]) + ((((S & v.m[c]) >> v.s[c]) * k[c]) >> 8);
            out |= v.Sat(c, index) << v.s[c];
        }
    }
    return v.Is16() ? (out & 0xFFFF) : out;
}

// Narrows the span [f, l] of a rotated row so that the bilinear neighbourhood stays inside the
// source along one axis; false when the row has nothing to draw.
bool NarrowSpan(int step, int size, int c, bool uAxis, int& f, int& l) {
    // Source positions are 16.16 fixed point: at destination index n the position is c + n * step.
    // 64 bits are needed because a size of 32768 shifted by 16 no longer fits an int.
    const int64_t C = c;
    const int64_t sz = int64_t(size) << 16;
    // Moving forwards, f is where the position reaches about 1.0 and l the last index whose right
    // or lower neighbour still exists. With size 10, step 0x10000 and c = -0x20000, f is 3
    // (position 1) and l is 0xA8001 / 0x10000 = 10 (position 8, whose neighbour 9 is the last
    // pixel). A start at or past the last pixel can only move further away, so the row is dropped.
    if (step >= 1) {
        if ((c >> 16) >= size - 1) return false;
        f = int(std::max<int64_t>(f, (0x10000 - C) / step));
        l = int(std::min<int64_t>(l, (sz - C - 0x17FFF) / step));
    } else if (step <= -1) {
        // Moving backwards, the roles of the ends swap: f waits until the position has come down
        // below the last pixel, and l stops before it passes 0. With size 10, step -0x10000 and c
        // = 0xC0000, f is 4 (position 8); l is 12 (position 0) on the v axis and 11 (position 1)
        // on the u axis, which stops half a pixel earlier.
        if ((c >> 16) < 0) return false;
        f = int(std::max<int64_t>(f, (sz - C - 0x27FFF) / step));
        l = int(std::min<int64_t>(l, uAxis ? (0x7FFF - C) / step : (0 - C) / step));
    } else {
        // With no movement along this axis the position is the same for the whole row, so it is
        // either inside for all of it or the row is dropped. f and l stay as they are.
        if (!(C >= 0 && C < sz - 0x10000)) return false;
    }
    return true;
}

} // namespace

// Tries the renderer first, then drawing in memory, and blends into the locked surface itself when
// neither took the job. That last part walks the destination bounds row by row and maps each pixel
// back into the source, so that every covered pixel is computed once and no holes appear. An image
// without CPU access returns before any of the three.
void DDImage::DrawImageRotated(Image* source, float x, float y, const IntRect& sourceRect,
                               const IntRect& clip, const RgbaColor& color, DrawMode mode,
                               double angle, float centerX, float centerY) {
    BeginDraw(source);
    if (noCpuAccess) return;
    UpdateTransparencyFlags();
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawImageRotated(source, x, y, clip, color, mode, angle, centerX, centerY,
                                 sourceRect);
        }))
        return;
    if (DrawnInMemory(UseMemoryPath(false, true), source, [&] {
            MemoryImage::DrawImageRotated(source, x, y, sourceRect, clip, color, mode, angle,
                                          centerX, centerY);
        }))
        return;

    DoubleRect B;
    if (!ClipRotatedBounds(x, y, sourceRect, clip, angle, B, centerX, centerY)) return;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src) {
        FreeMemoryCopiesAfterDraw();
        return;
    }
    src->UpdateTransparencyFlags();
    if (!Readable(src)) return;
    // fetch and the row loops index the source relative to this rectangle without checking the
    // image's edges, so a rectangle that is empty or reaches outside the image ends the draw here.
    if (sourceRect.width <= 0 || sourceRect.height <= 0 || sourceRect.x < 0 || sourceRect.y < 0 ||
        sourceRect.x + sourceRect.width > src->width ||
        sourceRect.y + sourceRect.height > src->height)
        return;
    const bool palettised = src->palette && src->indices;
    const uint32_t* px = palettised ? nullptr : src->GetPixels();
    if (!palettised && !px) return;
    const int W = src->width;
    auto fetch = [&](int i, int j) -> uint32_t {
        const size_t p = size_t(sourceRect.y + j) * size_t(W) + size_t(sourceRect.x + i);
        return palettised ? src->palette[src->indices[p]] : px[p];
    };
    // The source step for one destination pixel to the right. At angle 0 it is (65536, 0), one
    // whole column. At a quarter turn the cosine truncates to 0 and the step is (0, 65536), which
    // is the zero-step case of NarrowSpan.
    const double cs = std::cos(angle), sn = std::sin(angle);
    const int du = pixel::Trunc(cs * 65536.0), dv = pixel::Trunc(sn * 65536.0);
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    // View copies the surface address and pitch out of lockedDesc, so it must be built after
    // BeginSurfaceAccess and not be used after EndSurfaceAccess.
    const View v(*this);
    if (v.Drawable()) {
        const Rgba col(color);
        const bool white = col.IsWhite();
        // Any mode other than Normal is drawn as additive on this path.
        const bool additive = mode != DrawMode::Normal;
        const uint32_t ch[3] = {col.r, col.g, col.b};
        const uint32_t k[3] = {col.r * col.a / 255, col.g * col.a / 255, col.b * col.a / 255};
        const bool rgbOrder = ScreenRGBOrder.load();
        // The spread form puts red and blue at fixed places, so it is used just where the screen
        // has blue lowest and red highest and the green mask is one of the two known 16-bit ones.
        // Zero means that the per-channel blend is used instead.
        const uint32_t spread = (rgbOrder && v.Is16()) ? v.SpreadMask() : 0;
        const int ox = pixel::Trunc(B.x), oy = pixel::Trunc(B.y);
        const float X = float(ox - centerX - x);
        const int Ws = sourceRect.width, Hs = sourceRect.height;
        // The row loops read plain pixels through 32-bit indices.
        const BlitKernels* fast = FastBlitKernels();
        // The row loops also need a layout that RowParams accepts, and channels of at most 8 bits.
        // Failing any of these conditions clears fast, and the loop below then draws each pixel
        // itself.
        SurfaceParams params;
        if (palettised || size_t(W) * size_t(src->height) >= (size_t(1) << 30) ||
            !ddsurf::RowParams(v, params) || v.n[0] > 8 || v.n[1] > 8 || v.n[2] > 8)
            fast = nullptr;
        // The pixel pointer is moved to the corner of sourceRect, so the row loops count i and j
        // from that corner just as fetch does. W remains the whole image's width because it is the
        // distance between rows.
        const SurfaceRotatedParams rp{
                palettised ? nullptr : px + size_t(sourceRect.y) * size_t(W) + size_t(sourceRect.x),
                W,
                Ws,
                Hs,
                additive,
                white,
                {ch[0], ch[1], ch[2]},
                {k[0], k[1], k[2]},
                col.a,
                {v.n[0], v.n[1], v.n[2]},
                spread,
                spread == ddsurf::kSpread565};
        // The rows the row loops draw, kept for drawing in strips once all are known.
        struct FastRow {
            int dy;
            int64_t first, last;
            uint32_t u, v; // at first
        };
        std::vector<FastRow> fastRows;
        for (int r = 0; double(r) < B.height; ++r) {
            const int dy = oy + r;
            if (dy < 0 || dy >= height) continue;
            const float Y = float(oy + r - centerY - y);
            // Rotates the destination position about the centre back into the source and converts
            // to 16.16. At angle 0 with x = 0 and centerX = 8, column 0 has X = -8 and so u = -8 +
            // 8 = 0. At a quarter turn u follows -Y and v follows X.
            const int uStart = pixel::Trunc((X * cs - Y * sn + centerX) * 65536.0);
            const int vStart = pixel::Trunc((X * sn + Y * cs + centerY) * 65536.0);
            int f = 0, l = pixel::Trunc(B.width - 1.0);
            if (!NarrowSpan(du, Ws, uStart, true, f, l) || !NarrowSpan(dv, Hs, vStart, false, f, l))
                continue;
            // NarrowSpan kept the span inside the source; this keeps it inside the surface, where
            // the column is ox + index. It has to come before the start position is computed,
            // since u and vv belong to the final f.
            f = std::max(f, -ox);
            l = std::min(l, width - 1 - ox);
            if (f > l) continue;
            // Unsigned, because stepping may wrap and signed overflow is undefined. The cast back
            // to int32_t before the shift by 16 recovers the sign.
            uint32_t u = uint32_t(uStart + f * du), vv = uint32_t(vStart + f * dv);
            if (fast) {
                fastRows.push_back({dy, f, l, u, vv});
                continue;
            }
            for (int idx = f; idx <= l; ++idx, u += uint32_t(du), vv += uint32_t(dv)) {
                const int i = int32_t(u) >> 16, j = int32_t(vv) >> 16;
                // The bilinear sample reads column i + 1 and row j + 1 too, so the last column and
                // row cannot be a starting corner.
                if (i < 0 || j < 0 || i + 1 >= Ws || j + 1 >= Hs) continue;
                const uint32_t p[4] = {fetch(i, j), fetch(i + 1, j), fetch(i, j + 1),
                                       fetch(i + 1, j + 1)};
                // Clearing the low bit and adding 1 makes the fraction odd, between 1 and 0xFFFF.
                // Neither it nor its complement can then be 0x10000, whose square would wrap to 0
                // in 32 bits.
                const uint32_t fx = (u & 0xFFFE) + 1, fy = (vv & 0xFFFE) + 1;
                // Each weight is the pixel's share of the area times its alpha. Midway between
                // four opaque pixels fx and fy are 0x8001, each weight comes to 63, their sum is
                // 252, and the destination keeps 256 - 252 = 4 parts. A transparent pixel gets
                // weight 0, so its colour does not bleed into the edge.
                uint32_t w[4] = {((((0x10000 - fx) * (0x10000 - fy)) >> 16) * (p[0] >> 24)) >> 16,
                                 (((fx * (0x10000 - fy)) >> 16) * (p[1] >> 24)) >> 16,
                                 ((((0x10000 - fx) * fy) >> 16) * (p[2] >> 24)) >> 16,
                                 (((fx * fy) >> 16) * (p[3] >> 24)) >> 16};
                // The colour's alpha goes into the weights here so that dw shrinks with it.
                // Additive drawing leaves it out because its k already contains the alpha, and
                // would otherwise apply it twice.
                if (!additive && !white)
                    for (uint32_t& q : w) q = (q * col.a) >> 8;
                uint32_t sum[3] = {0, 0, 0};
                // The sums are 8-bit channels times weights that total less than 256, so they stay
                // below 65536. That is why a shift by 16 - n yields an n-bit channel.
                for (int q = 0; q < 4; ++q) {
                    sum[0] += ((p[q] >> 16) & 255) * w[q];
                    sum[1] += ((p[q] >> 8) & 255) * w[q];
                    sum[2] += (p[q] & 255) * w[q];
                }
                const uint32_t dw = 256 - (w[0] + w[1] + w[2] + w[3]);
                const int dxp = ox + idx;
                const uint32_t D = v.Get(dxp, dy);
                uint32_t out = 0;
                // Red is cut to its channel width before it is multiplied by k, while green and
                // blue are multiplied at full precision first, so the same input can round
                // differently. The table then stops the sum with the destination at the channel's
                // top.
                if (additive) {
                    out |= v.Sat(0, (((sum[0] >> (16 - v.n[0])) * k[0]) >> 8) +
                                            ((D & v.m[0]) >> v.s[0]))
                           << v.s[0];
                    for (int c = 1; c < 3; ++c)
                        out |= v.Sat(c,
                                     ((sum[c] * k[c]) >> (24 - v.n[c])) + ((D & v.m[c]) >> v.s[c]))
                               << v.s[c];
                } else if (white && spread) {
                    // One multiplication scales all three destination channels. The weight is cut
                    // to 5 bits plus the value 32 (dw of 256), and the gaps above the spread
                    // fields take the 5 extra bits, so no channel runs into the next. A dw of 128
                    // becomes 16, and 16 / 32 is one half. The source channels are then added at
                    // their spread positions and the two halves folded back to 16 bits.
                    const uint32_t R8 = sum[0] >> 8, G8 = sum[1] >> 8, B8 = sum[2] >> 8;
                    const uint32_t E = (D | (D << 16)) & spread;
                    const uint32_t E1 = ((E * (dw >> 3)) >> 5) & spread;
                    const uint32_t E2 =
                            spread == ddsurf::kSpread565
                                    ? E1 + ((G8 >> 2) << 21) + ((R8 >> 3) << 11) + (B8 >> 3)
                                    : E1 + ((G8 >> 3) << 21) + ((R8 >> 3) << 10) + (B8 >> 3);
                    out = ((E2 >> 16) | E2) & 0xFFFF;
                } else {
                    uint32_t srcPart[3];
                    if (white) {
                        for (int c = 0; c < 3; ++c)
                            srcPart[c] = (sum[c] >> (16 - v.n[c])) << v.s[c];
                    } else {
                        // Multiplying by the channel plus 1 makes 255 a factor of exactly 256, so
                        // a full channel leaves the sum unchanged. Blue drops its low 8 bits
                        // before the multiplication, hence its shorter shift.
                        srcPart[0] = ((sum[0] * (ch[0] + 1)) >> (24 - v.n[0])) << v.s[0];
                        srcPart[1] = ((sum[1] * (ch[1] + 1)) >> (24 - v.n[1])) << v.s[1];
                        srcPart[2] = (((sum[2] >> 8) * (ch[2] + 1)) >> (16 - v.n[2])) << v.s[2];
                    }
                    // Source weights and dw total 256, which keeps each sum within its channel, so
                    // the channels can be joined with OR.
                    for (int c = 0; c < 3; ++c)
                        out |= srcPart[c] + (uint32_t((uint64_t(D & v.m[c]) * dw) >> 8) & v.m[c]);
                }
                v.Put(dxp, dy, v.Is16() ? (out & 0xFFFF) : out);
            }
        }
        // A strip may begin in the middle of a row, so its source position is computed from the
        // row's first pixel by multiplication: with first = 10 and f = 74 it is 64 steps on. The
        // result therefore does not depend on where the row is cut. When fast is null no rows were
        // collected, so it is not dereferenced.
        ForEachRowInStrips(fastRows, kRotatedStrip, [&](const FastRow& row, int64_t f, int64_t l) {
            const uint32_t k = uint32_t(f - row.first);
            const uint32_t u = row.u + k * uint32_t(du), vv = row.v + k * uint32_t(dv);
            if (v.Is16())
                fast->rotated16(v.Row16(row.dy) + ox + f, int(l - f + 1), u, vv, du, dv, params,
                                rp);
            else
                fast->rotated32(v.Row32(row.dy) + ox + f, int(l - f + 1), u, vv, du, dv, params,
                                rp);
        });
    }
    // Reached for a surface that is not drawable as well, so that each successful
    // BeginSurfaceAccess has its end.
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

namespace {

// Expects dst to be locked by the caller. D is the destination rectangle in whole pixels and Q the
// source part with fractions; each destination pixel takes the one source pixel its position falls
// in.
void StretchNearestInto(DDImage& dst, MemoryImage& src, const IntRect& D, const DoubleRect& Q,
                        const RgbaColor& color, DrawMode mode, bool mirror) {
    const View v(dst);
    if (!v.Drawable()) return;
    NearestSource s;
    s.values = src.BuildNativeAlpha(dst.display);
    s.indices = (src.palette && src.indices) ? src.indices.get() : nullptr;
    s.stride = src.width;
    s.rows = src.height;
    // Must come before the steps are computed, which divide by D.width and D.height.
    if (!s.values || D.width <= 0 || D.height <= 0) return;
    const Rgba col(color);
    const bool white = col.IsWhite();
    const bool additive = mode != DrawMode::Normal;
    const uint32_t k[3] = {col.r * col.a / 255, col.g * col.a / 255, col.b * col.a / 255};
    // Start and step in 16.16. Stretching 50 source columns over 100 gives a step of 32768, so
    // destination column 3 lies at 1.5 and takes source column 1. The products below use 64 bits
    // because the step times the column can pass the int range.
    const int X0 = pixel::Trunc(Q.x * 65536.0), dX = pixel::Trunc(Q.width * 65536.0 / D.width);
    const int Y0 = pixel::Trunc(Q.y * 65536.0), dY = pixel::Trunc(Q.height * 65536.0 / D.height);
    const BlitKernels* fast = FastBlitKernels();
    SurfaceParams params;
    if (fast && !s.indices && ddsurf::RowParams(v, params)) {
        // The source column of every destination column once (-1: nothing drawn there); each row
        // samples in destination order and takes the rule in one pass.
        std::vector<int32_t> column(size_t(D.width), -1);
        // kk runs in source order, and mirroring changes just where its column lands: with D.x =
        // 10 and width 4, kk = 0 goes to 13. The table is indexed from D.x, so the row loops can
        // read it left to right in both cases.
        for (int kk = 0; kk < D.width; ++kk) {
            const int dx = mirror ? D.x + D.width - 1 - kk : D.x + kk;
            const int i = int((int64_t(X0) + int64_t(kk) * dX) >> 16);
            if (dx >= 0 && dx < dst.width && i >= 0 && i < s.stride) column[size_t(dx - D.x)] = i;
        }
        SurfaceTint tint = ddsurf::RunTint(col);
        tint.white = white;
        tint.k[0] = k[0];
        tint.k[1] = k[1];
        tint.k[2] = k[2];
        // Planned once for the whole draw, since the source columns are the same in each row.
        const auto runs = PlannedRuns(*fast, column.data(), D.width, s.stride);
        for (int r = 0; r < D.height; ++r) {
            const int dy = D.y + r;
            const int j = int((int64_t(Y0) + int64_t(r) * dY) >> 16);
            if (dy < 0 || dy >= dst.height || j < 0 || j >= s.rows) continue;
            const uint32_t* row = s.values + size_t(j) * size_t(s.stride);
            for (const auto& [first, end, plan] : runs) {
                if (v.Is16())
                    fast->nearest16(v.Row16(dy) + D.x + first, row, column.data() + first,
                                    plan.data(), end - first, params, tint, additive);
                else
                    fast->nearest32(v.Row32(dy) + D.x + first, row, column.data() + first,
                                    plan.data(), end - first, params, tint, additive);
            }
        }
        return;
    }
    // The plain path: the same positions and range tests, one pixel at a time through NearestRule.
    // Palettised sources also come here, because the row loops take direct pixels.
    for (int r = 0; r < D.height; ++r) {
        const int dy = D.y + r;
        const int j = int((int64_t(Y0) + int64_t(r) * dY) >> 16);
        if (dy < 0 || dy >= dst.height || j < 0 || j >= s.rows) continue;
        for (int kk = 0; kk < D.width; ++kk) {
            const int dx = mirror ? D.x + D.width - 1 - kk : D.x + kk;
            const int i = int((int64_t(X0) + int64_t(kk) * dX) >> 16);
            if (dx < 0 || dx >= dst.width || i < 0 || i >= s.stride) continue;
            bool skip;
            const uint32_t out =
                    NearestRule(v, s.At(i, j), v.Get(dx, dy), additive, white, col, k, skip);
            if (!skip) v.Put(dx, dy, out);
        }
    }
}

// The filtered stretch straight into the surface at the fast levels: each filtered row is what the
// plain path's temporary image would hold (the filter written onto transparent black), turned
// into native values and drawn by alpha class like the run-length blit of that image. False
// where that path does not apply, and the caller goes through the temporary image.
bool FilteredIntoSurface(DDImage& dst, Image* source, const IntRect& D, const DoubleRect& Q,
                         const RgbaColor& color, DrawMode mode) {
    const BlitKernels* fast = FastBlitKernels();
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!fast || !src || !dst.display || dst.noCpuAccess || src->width <= 0 || src->height <= 0)
        return false;
    if (mode != DrawMode::Normal && mode != DrawMode::Additive) return false;
    // The temporary image is drawn only where it lies wholly inside this one.
    if (D.x < 0 || D.y < 0 || D.x + D.width > dst.width || D.y + D.height > dst.height)
        return false;
    FilterArea area;
    if (!area.Of(Q, src->width, src->height)) return false;
    const blend::SourceView view(src);
    if (!view.Valid()) return false;
    const NativeDisplay& nd = *dst.display;
    const NativeChannels channels{{nd.redBits, nd.greenBits, nd.blueBits},
                                  {nd.redShift, nd.greenShift, nd.blueShift},
                                  {nd.redMask, nd.greenMask, nd.blueMask}};
    // Channels of 1 to 8 bits at a shift that stays inside 32 bits.
    for (int c = 0; c < 3; ++c)
        if (channels.bits[c] < 1 || channels.bits[c] > 8 || channels.shift[c] > 31) return false;
    dst.EnsureSurface();
    // True although nothing was drawn: the surface cannot be locked, and the caller is not to try
    // again through the temporary image.
    if (!dst.BeginSurfaceAccess()) return true;
    const View v(dst);
    SurfaceParams params;
    // The lock must be given back before returning false, because the caller goes on to DrawImage,
    // which accesses this surface itself.
    if (!ddsurf::RowParams(v, params)) {
        dst.EndSurfaceAccess();
        return false;
    }
    // At unit scale no filter is needed, so the source pixels are read directly from the truncated
    // corner of Q. src->width is passed as the distance between source rows, as D.width may be
    // smaller.
    if (view.pixels && AtUnitScale(D, Q, src->width, src->height)) {
        const uint32_t* s = view.pixels + size_t(pixel::Trunc(Q.y)) * size_t(src->width) +
                            size_t(pixel::Trunc(Q.x));
        const SurfaceTint tint = ddsurf::RunTint(Rgba(color));
        const bool additive = mode == DrawMode::Additive;
        if (v.Is16())
            fast->unitClass16(v.Row16(D.y) + D.x, v.pitch, s, src->width, D.width, D.height,
                              channels, params, tint, additive);
        else
            fast->unitClass32(v.Row32(D.y) + D.x, v.pitch, s, src->width, D.width, D.height,
                              channels, params, tint, additive);
        dst.EndSurfaceAccess();
        return true;
    }
    // Each finished row turned into native values and drawn by class.
    struct Sink final : FilteredRowSink {
        const BlitKernels* fast;
        const View* v;
        const IntRect* D;
        const NativeChannels* channels;
        const SurfaceParams* params;
        SurfaceTint tint;
        bool additive;
        // i counts from the top of D. No clipping is needed here because D was checked to lie
        // wholly inside the image.
        void Row(int i, const FilterRowSet& rows, int32_t*) override {
            const int dy = D->y + i;
            if (v->Is16())
                fast->filterClass16(v->Row16(dy) + D->x, rows, D->width, *channels, *params, tint,
                                    additive);
            else
                fast->filterClass32(v->Row32(dy) + D->x, rows, D->width, *channels, *params, tint,
                                    additive);
        }
    } sink;
    sink.fast = fast;
    sink.v = &v;
    sink.D = &D;
    sink.channels = &channels;
    sink.params = &params;
    sink.tint = ddsurf::RunTint(Rgba(color));
    sink.additive = mode == DrawMode::Additive;
    // The filter works on a rectangle at the origin and the sink adds D's position. The sink
    // points at locals of this function, so it must not outlive this call.
    FilterStretchRows(*fast, view, IntRect(0, 0, D.width, D.height), Q, area, 0, D.height, sink);
    dst.EndSurfaceAccess();
    return true;
}

} // namespace

// Below this many pixels a stretch is not kept (particles come in many sizes and are cheap).
constexpr int64_t kKeptStretchPixels = 128 * 128;

// Keeps a stretch from its second identical request on. The first call records the key and returns
// false, the second builds the picture and draws it, and later ones just draw it. A stretch whose
// size changes each frame thus never pays for a picture that would not be used again.
bool DDImage::DrawnFromKeptStretch(MemoryImage& source, const IntRect& D, const DoubleRect& Q,
                                   const RgbaColor& color, DrawMode mode) {
    if (int64_t(D.width) * D.height < kKeptStretchPixels) return false;
    KeptStretch* kept = keptStretch.get();
    // A changed source, part, size or colour makes a new key. The mode is not part of it, because
    // the picture is built in Normal mode and the mode is applied when it is drawn.
    const bool same = kept && kept->serial == source.serial &&
                      kept->changeCount == source.changeCount && kept->part.x == Q.x &&
                      kept->part.y == Q.y && kept->part.width == Q.width &&
                      kept->part.height == Q.height && kept->width == D.width &&
                      kept->height == D.height && kept->color == color;
    if (!same) {
        if (!kept) keptStretch = std::make_unique<KeptStretch>();
        kept = keptStretch.get();
        kept->serial = source.serial;
        kept->changeCount = source.changeCount;
        kept->part = Q;
        kept->width = D.width;
        kept->height = D.height;
        kept->color = color;
        // The old picture belongs to the former key and must go with it, or the next call would
        // find the key equal and draw the wrong picture.
        kept->picture.reset();
        return false;
    }
    if (!kept->picture) {
        kept->picture = std::make_unique<MemoryImage>(registry);
        kept->picture->CreateEmpty(D.width, D.height);
        kept->picture->StretchFiltered(&source, IntRect(0, 0, D.width, D.height), Q, color,
                                       DrawMode::Normal);
        // Reading the source may have rebuilt its pixels from another form, which counts as a
        // change: the picture is of what the source holds now.
        kept->changeCount = source.changeCount;
    }
    DrawImage(kept->picture.get(), D.x, D.y, IntRect(0, 0, D.width, D.height), color, mode);
    return true;
}

// Tries the renderer, then memory, then the surface. A filtered stretch goes from the kept picture
// to the direct row filter to a temporary image; a nearest one goes from a surface blit to the
// pixel loop. The order matters, since each step returns once it has handled the draw.
void DDImage::DrawImageScaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                              const IntRect& clip, const RgbaColor& color, DrawMode mode,
                              bool nearest) {
    BeginDraw(source);
    UpdateTransparencyFlags();
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawImageScaled(source, destRect, sourceRect, clip, color, mode, !nearest, false);
        }))
        return;
    if (DrawnInMemory(!nearest && UseMemoryPath(true, true), source, [&] {
            MemoryImage::DrawImageScaled(source, destRect, sourceRect, clip, color, mode, false);
        }))
        return;
    // An image with partial alpha never gets a surface; it is drawn in memory rather than not at all.
    if (DrawnInMemory(hasAlpha && !surface, source, [&] {
            MemoryImage::DrawImageScaled(source, destRect, sourceRect, clip, color, mode, nearest);
        }))
        return;
    DoubleRect Q;
    IntRect D;
    if (!ClipScaledRects(sourceRect, clip, destRect, Q, D)) return;
    if (!nearest) {
        if (!Readable(source)) return;
        auto* memorySource = dynamic_cast<MemoryImage*>(source);
        if (memorySource && memorySource != this &&
            DrawnFromKeptStretch(*memorySource, D, Q, color, mode)) {
            FreeMemoryCopiesAfterDraw();
            return;
        }
        if (FilteredIntoSurface(*this, source, D, Q, color, mode)) {
            FreeMemoryCopiesAfterDraw();
            return;
        }
        // The fallback filters into an image of the destination's size and draws that unscaled
        // with the wanted mode.
        MemoryImage temp(registry);
        temp.CreateEmpty(D.width, D.height);
        temp.StretchFiltered(source, IntRect(0, 0, D.width, D.height), Q, color, DrawMode::Normal);
        DrawImage(&temp, D.x, D.y, IntRect(0, 0, D.width, D.height), color, mode);
        FreeMemoryCopiesAfterDraw();
        return;
    }
    // A surface blit copies pixels without tint or blending, so it is taken just for white, Normal
    // mode and a source without alpha. The source rectangle is cut to whole pixels: x = 2.5 and
    // width 4 give columns 2 up to but not including 6.
    auto* dsrc = dynamic_cast<DDImage*>(source);
    if (dsrc && dsrc != this && color == RgbaColor::White && mode == DrawMode::Normal &&
        !dsrc->hasAlpha && dsrc->EnsureSurface()) {
        ddraw::RECT dst{D.x, D.y, D.x + D.width, D.y + D.height};
        ddraw::RECT from{pixel::Trunc(Q.x), pixel::Trunc(Q.y), pixel::Trunc(Q.x + Q.width),
                         pixel::Trunc(Q.y + Q.height)};
        if (!BltIntoSurface(dst, dsrc, from)) return;
        FreeMemoryCopiesAfterDraw();
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src || src == this) {
        FreeMemoryCopiesAfterDraw();
        return;
    }
    src->UpdateTransparencyFlags();
    if (!Readable(src)) return;
    // Requested before the surface is locked; StretchNearestInto asks for the same values again to
    // get their address.
    src->BuildNativeAlpha(display);
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    StretchNearestInto(*this, *src, D, Q, color, mode, false);
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

// Like DrawImageScaled with the columns reversed, but outside the renderer it samples the nearest
// pixel whatever the nearest flag says.
void DDImage::DrawImageScaledMirrored(Image* source, const IntRect& destRect,
                                      const IntRect& sourceRect, const IntRect& clip,
                                      const RgbaColor& color, DrawMode mode, bool nearest) {
    BeginDraw(source);
    UpdateTransparencyFlags();
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawImageScaled(source, destRect, sourceRect, clip, color, mode, !nearest, true);
        }))
        return;
    DoubleRect Q;
    IntRect D;
    if (!ClipScaledRectsMirrored(sourceRect, clip, destRect, Q, D)) return;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src || src == this) {
        FreeMemoryCopiesAfterDraw();
        return;
    }
    src->UpdateTransparencyFlags();
    if (!Readable(src)) return;
    src->BuildNativeAlpha(display);
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    StretchNearestInto(*this, *src, D, Q, color, mode, true);
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

} // namespace Dovra
