// Rectangles and lines drawn straight into the locked surface, in its own pixel layout.
#include <cmath>
#include <cstdlib>

#include "framework/render/DDImage.h"
#include "framework/render/DDImageSurfaceMath.h"

namespace Dovra {

using ddsurf::Fold;
using ddsurf::Rgba;
using ddsurf::Spread;
using ddsurf::View;

namespace {

// Enters the surface of a drawing body; false when there is nothing to draw into.
bool Enter(DDImage& image, bool checkCpuAccess) {
    // DrawSmoothLineNormal is the one caller that passes false and so goes on even when
    // noCpuAccess is set.
    if (checkCpuAccess && image.noCpuAccess) return false;
    image.EnsureSurface();
    // After a true result the caller owes one EndSurfaceAccess, also when the view then turns out
    // to be unusable. After false it must not call it.
    return image.BeginSurfaceAccess();
}

bool InImage(const DDImage& image, int x, int y) {
    return pixel::Inside(x, y, image.width, image.height);
}

// Per-channel saturating add of contributions a[] (already in channel units).
uint32_t AddSat(const View& v, uint32_t d, const uint32_t a[3]) {
    uint32_t out = 0;
    // Channels are brought down to units, added and moved back separately, so a large sum cannot
    // run into its neighbour: 25 + 10 in a 5-bit channel hands 35 to Sat.
    for (int c = 0; c < 3; ++c) out |= v.Sat(c, ((d & v.m[c]) >> v.s[c]) + a[c]) << v.s[c];
    return v.Is16() ? (out & 0xFFFF) : out;
}

void AdditiveContribution(const View& v, const Rgba& col, uint32_t a[3]) {
    const uint32_t ch[3] = {col.r, col.g, col.b};
    // Drops the bits the surface channel lacks. With alpha 128, value 200 and a 5-bit channel,
    // 25600 / 255 = 100 and 100 >> 3 = 12. Results below 8 add nothing to such a channel. The
    // shift requires channels of at most 8 bits.
    for (int c = 0; c < 3; ++c) a[c] = ((col.a * ch[c]) / 255) >> (8 - v.n[c]);
}

} // namespace

void DDImage::FillRectangleNormal(const IntRect& rect, const RgbaColor& color) {
    if (!Enter(*this, true)) return;
    const View v(*this);
    if (v.bits && (v.Is16() || v.Is32())) {
        const Rgba col(color);
        const uint32_t ch[3] = {col.r, col.g, col.b};
        const uint32_t A = col.a;
        // The colour's share of the blend, already weighted by alpha and in surface layout. It is
        // the same for every pixel, so the loops only have to scale the destination.
        uint32_t P = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t m = v.m[c];
            uint64_t term;
            if (v.Is16())
                term = A == 255 ? ((ch[c] + 1) * m) >> 8
                                : ((((A * ch[c] + 128) >> 8) + 1) * m) >> 8;
            else
                term = A == 255 ? (ch[c] * m) >> 8 : ((((A * ch[c] + 127) >> 8) + 1) * m) >> 8;
            P |= uint32_t(term) & v.m[c];
        }
        // Clips to the image, since Get and Put are called without a further test: x -5 with width
        // 20 covers columns 0 to 14. A rectangle wholly outside leaves an empty range, and the
        // surface is still closed below.
        const int x0 = std::max(rect.x, 0), x1 = std::min(rect.x + rect.width, width);
        const int y0 = std::max(rect.y, 0), y1 = std::min(rect.y + rect.height, height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // An opaque colour replaces the pixel, so the surface is not read.
                if (A == 255) {
                    v.Put(x, y, P);
                    continue;
                }
                const uint32_t d = v.Get(x, y);
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint64_t dm = d & v.m[c];
                    // The weight 256 - A leaves the destination channels unchanged at alpha 0. At
                    // alpha 128 a 5-bit blue of 31 keeps (31 * 128 + 31) >> 8 = 15, and white adds
                    // another 15 through P.
                    const uint64_t r =
                            v.Is16() ? (dm * (256 - A) + v.m[c]) >> 8 : (dm * (256 - A)) >> 8;
                    out += uint32_t(r) & v.m[c];
                }
                v.Put(x, y, out + P);
            }
        }
    }
    EndSurfaceAccess();
}

void DDImage::FillRectangleAdditive(const IntRect& rect, const RgbaColor& color) {
    if (!Enter(*this, true)) return;
    const View v(*this);
    if (v.Drawable()) {
        uint32_t a[3];
        // Depends only on colour and layout, so it is worked out once for the whole rectangle.
        AdditiveContribution(v, Rgba(color), a);
        const int x0 = std::max(rect.x, 0), x1 = std::min(rect.x + rect.width, width);
        const int y0 = std::max(rect.y, 0), y1 = std::min(rect.y + rect.height, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) v.Put(x, y, AddSat(v, v.Get(x, y), a));
    }
    EndSurfaceAccess();
}

void DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const RgbaColor& color) {
    if (!Enter(*this, true)) return;
    const View v(*this);
    if (v.bits && (v.Is16() || v.Is32())) {
        const Rgba col(color);
        const uint32_t ch[3] = {col.r, col.g, col.b};
        const uint32_t A = col.a;
        uint32_t P = 0;
        for (int c = 0; c < 3; ++c) {
            const uint64_t m = v.m[c];
            const uint64_t k = A == 255 ? ch[c] : ((A * ch[c] + 128) >> 8);
            // Rounds with half the mask, unlike the fill, which adds 1 to the factor. Full blue in
            // five bits is (255 * 31 + 15) >> 8 = 30 here and 31 there, so the two formulas are
            // not interchangeable.
            P |= uint32_t((k * m + (m >> 1)) >> 8) & v.m[c];
        }
        pixel::WalkLine(x1, y1, x2, y2, true, pixel::LineEnds::Exact, [&](int x, int y) {
            // The end points go to WalkLine unclipped, so each pixel has to be tested before the
            // surface is touched.
            if (!InImage(*this, x, y)) return;
            if (A == 255) {
                v.Put(x, y, P);
                return;
            }
            const uint32_t d = v.Get(x, y);
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c)
                out += uint32_t(((uint64_t(d & v.m[c]) * (256 - A)) + (v.m[c] >> 1)) >> 8) & v.m[c];
            v.Put(x, y, out + P);
        });
    }
    EndSurfaceAccess();
}

void DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const RgbaColor& color) {
    if (!Enter(*this, true)) return;
    const View v(*this);
    if (v.Drawable()) {
        uint32_t a[3];
        AdditiveContribution(v, Rgba(color), a);
        pixel::WalkLine(x1, y1, x2, y2, !v.Is32(), pixel::LineEnds::Exact, [&](int x, int y) {
            // Every call brightens the pixel again, so the result relies on the walk giving each
            // position once.
            if (InImage(*this, x, y)) v.Put(x, y, AddSat(v, v.Get(x, y), a));
        });
    }
    EndSurfaceAccess();
}

void DDImage::DrawSmoothLineNormal(double x1, double y1, double x2, double y2,
                                   const RgbaColor& color) {
    if (!Enter(*this, false)) return;
    const View v(*this);
    if (v.bits && (v.Is16() || v.Is32())) {
        const Rgba col(color);
        const uint32_t ch[3] = {col.r, col.g, col.b};
        uint32_t cv = 0;
        for (int c = 0; c < 3; ++c) cv |= uint32_t((uint64_t(ch[c]) * v.m[c]) >> 8) & v.m[c];
        const uint32_t spreadMask = v.SpreadMask();
        // Blends the line colour over one pixel with weight w from 0 to 255, and ignores positions
        // outside the image, so the walk below may start or end beyond the edges.
        auto plot = [&](int x, int y, uint32_t w) {
            if (!InImage(*this, x, y)) return;
            // Scales coverage by the colour's alpha: alpha 128 turns 255 into 129 * 255 >> 8 =
            // 128, and alpha 0 turns any weight into 0.
            if (col.a < 255) w = ((col.a + 1) * w) >> 8;
            const uint32_t d = v.Get(x, y);
            uint32_t out = 0;
            if (v.Is32()) {
                for (int sh = 0; sh <= 16; sh += 8) {
                    const uint32_t dc = (d >> sh) & 255, cc = (cv >> sh) & 255;
                    out |= (((dc * (256 - w) + cc * w) >> 8) & 255) << sh;
                }
            } else if (spreadMask) {
                // The two shares are folded separately and then added. Weight 255 gives factors 31
                // and 0, so the destination then drops out entirely.
                out = (Fold((((w >> 3) * Spread(cv, spreadMask)) >> 5) & spreadMask) +
                       Fold(((Spread(d, spreadMask) * ((256 - w) >> 3)) >> 5) & spreadMask)) &
                      0xFFFF;
            } else {
                for (int c = 0; c < 3; ++c)
                    out |= uint32_t(
                                   (uint64_t(d & v.m[c]) * (256 - w) + uint64_t(cv & v.m[c]) * w) >>
                                   8) &
                           v.m[c];
            }
            v.Put(x, y, out);
        };

        int x1i = pixel::Trunc(x1), y1i = pixel::Trunc(y1), x2i = pixel::Trunc(x2),
            y2i = pixel::Trunc(y2);
        double sx = x1, sy = y1, ex = x2, ey = y2;
        // Swapping the ends makes y grow along the walk, so only x needs a direction. The
        // truncated and the exact coordinates must be swapped together, because the slope and the
        // starting fraction use both.
        if (y2i < y1i) {
            std::swap(x1i, x2i);
            std::swap(y1i, y2i);
            std::swap(sx, ex);
            std::swap(sy, ey);
        }
        int dx = x2i - x1i;
        const int dy = y2i - y1i;
        double dxd = ex - sx;
        const double dyd = ey - sy;
        int colStep = 1;
        if (dx < 0) {
            dx = -dx;
            dxd = -dxd;
            colStep = -1;
        }
        // acc is the fraction of a step towards the next column or row, in 1/65536ths. Whole start
        // coordinates give 0 and a fully covered first pixel; a start at 2.5, 3.5 gives 0.25 *
        // 65536 = 16384, and the first weight is 255 - 64 = 191.
        uint32_t acc = uint32_t(std::lround(std::fabs(sx - x1i) * std::fabs(sy - y1i) * 65536.0));
        // Equal lengths count as x-major, so in the y-major case dy is at least 1 and the division
        // has a nonzero divisor. The x-major case tests dxd itself, as a point has no width.
        const bool yMajor = dx < dy;
        const double ratio =
                yMajor ? 65536.0 * dxd / dyd : (dxd != 0.0 ? 65536.0 * dyd / dxd : 0.0);
        // How far the line drifts sideways per step: 3 columns over 6 rows give 32768, half a
        // column per row. An exact diagonal gives 65536, which moves one row at every step and
        // leaves the fraction alone.
        const uint32_t slope = uint32_t(int32_t(std::isfinite(ratio) ? std::lround(ratio) : 0));
        plot(x1i, y1i, 255 - ((acc >> 8) & 0xFF));
        const int extent = yMajor ? dy : dx;
        int x = x1i, y = y1i;
        // Covers only the pixels between the two ends, which are plotted before and after the loop
        // without a neighbour.
        for (int i = 1; i < extent; ++i) {
            acc += slope;
            if (yMajor) {
                // A carry past 16 bits means that the line has entered the next column: 0xC000 +
                // 0x8000 is 0x14000, so x moves once and 0x4000 remains.
                if (acc > 0xFFFF) {
                    acc &= 0xFFFF;
                    x += colStep;
                }
                ++y;
                const uint32_t w = 255 - ((acc >> 8) & 0xFF);
                plot(x, y, w);
                // The neighbour lies in the direction of travel, where the growing fraction
                // points, and takes the rest of the coverage: a fraction of 0x4000 gives 191 to
                // this pixel and 64 to the next.
                if (x + colStep >= 0 && x + colStep < width) plot(x + colStep, y, 255 - w);
            } else {
                if (acc > 0xFFFF) {
                    acc &= 0xFFFF;
                    ++y;
                }
                x += colStep;
                const uint32_t w = 255 - ((acc >> 8) & 0xFF);
                plot(x, y, w);
                // The neighbour is always the row below, because the ends were ordered so that y
                // only grows.
                if (y < height - 1) plot(x, y + 1, 255 - w);
            }
        }
        plot(x2i, y2i, 255 - ((acc >> 8) & 0xFF));
    }
    EndSurfaceAccess();
}

void DDImage::DrawSmoothLineAdditive(double, double, double, double, const RgbaColor&) {}

} // namespace Dovra
