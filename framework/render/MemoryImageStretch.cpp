// Resampling blits of the memory image: stretched (nearest or filtered), float-positioned and
// rotated, and the clipping helpers the surface blitters share. These take a clip rectangle and
// clip themselves.
#include <utility>
#include <vector>

#include "framework/render/BlitKernels.h"
#include "framework/render/FilteredStretch.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/MemoryImageBlend.h"

namespace Dovra {

using namespace blend;

// ---------------------------------------------------------------- stretches

bool MemoryImage::ClipScaledRects(const IntRect& source, const IntRect& clip, const IntRect& dest,
                                  DoubleRect& sourcePart, IntRect& destPart) {
    // The ratios below divide by the destination size, so an empty destination is turned away
    // first.
    if (dest.width <= 0 || dest.height <= 0) return false;
    destPart = dest.OverlapWith(clip);
    // Source pixels per destination pixel, taken from the whole rectangles before clipping, so
    // cutting the destination never changes the scale.
    const double rx = double(source.width) / dest.width;
    const double ry = double(source.height) / dest.height;
    // Every destination pixel clipped off moves or shrinks the source by rx or ry. For a source 10
    // wide at 0, a destination 20 wide at 100 and a clip starting at 110, rx is 0.5, so the part
    // starts at 0.5 * 10 = 5 and is 10 + 0.5 * (10 - 20) = 5 wide. The fractions are kept for the
    // stretch to sample with.
    sourcePart.x = rx * (destPart.x - dest.x) + source.x;
    sourcePart.y = ry * (destPart.y - dest.y) + source.y;
    sourcePart.width = source.width + rx * (destPart.width - dest.width);
    sourcePart.height = source.height + ry * (destPart.height - dest.height);
    // A destination part of zero width leaves source.width - rx * dest.width, which is nothing to
    // draw. An empty source rectangle ends here too.
    return sourcePart.width > 0 && sourcePart.height > 0;
}

// The counterpart of ClipScaledRects for a picture flipped left to right; only the horizontal
// start differs. With a source 10 wide at 0 and a destination 20 wide at 100 cut to its left half,
// the 10 columns lost on the right give a start of 0.5 * 10 = 5, so the left half of the
// destination shows the right half of the source.
bool MemoryImage::ClipScaledRectsMirrored(const IntRect& source, const IntRect& clip,
                                          const IntRect& dest, DoubleRect& sourcePart,
                                          IntRect& destPart) {
    if (dest.width <= 0 || dest.height <= 0) return false;
    destPart = dest.OverlapWith(clip);
    const double rx = double(source.width) / dest.width;
    const double ry = double(source.height) / dest.height;
    // What is clipped away on the right of the destination comes from the left of the source.
    sourcePart.x = rx * (dest.x + dest.width - destPart.x - destPart.width) + source.x;
    // The flip is horizontal only, so rows are mapped as in the unmirrored version.
    sourcePart.y = ry * (destPart.y - dest.y) + source.y;
    sourcePart.width = source.width + rx * (destPart.width - dest.width);
    sourcePart.height = source.height + ry * (destPart.height - dest.height);
    return sourcePart.width > 0 && sourcePart.height > 0;
}

// Clips once, then hands the matching destination and source parts to one of the two stretches.
// Both write straight into the pixel array and leave it to this method to report the change.
void MemoryImage::DrawImageScaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                  const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                  bool nearest) {
    if (!source) return;
    // Set before the type and clip checks, so a source counts as drawn even when no pixel of it
    // lands.
    source->drawn = true;
    if (!dynamic_cast<MemoryImage*>(source)) return;
    DoubleRect q;
    IntRect p;
    // The caller's clip may reach past this image; cutting it to the image bounds keeps the
    // destination part inside the pixel array.
    const IntRect c = clip.OverlapWith(IntRect(0, 0, width, height));
    if (!ClipScaledRects(sourceRect, c, destRect, q, p)) return;
    if (nearest)
        StretchNearest(source, p, q, color, mode);
    else
        StretchFiltered(source, p, q, color, mode);
    OnPixelsChanged();
}

// Picks one source pixel per destination pixel by truncating the scaled position, then blends it.
// The draw mode is not applied.
void MemoryImage::StretchNearest(Image* source, const IntRect& destPart,
                                 const DoubleRect& sourcePart, const RgbaColor& color, DrawMode) {
    auto* src = dynamic_cast<MemoryImage*>(source);
    // There is no tinted nearest stretch: a colour other than white draws nothing.
    if (!src || color != RgbaColor::White || destPart.width <= 0 || destPart.height <= 0) return;
    // The array may have been given up to the textures (see LeavePixelsToTextures), so the pointer
    // is fetched through GetPixels and not taken from the member.
    uint32_t* px = GetPixels();
    const SourceView view(src);
    // With a source part 5 wide on 10 columns rx is 0.5, and the columns read source offsets 0, 0,
    // 1, 1, 2, 2 and so on.
    const double rx = sourcePart.width / destPart.width;
    const double ry = sourcePart.height / destPart.height;
    if (const BlitKernels* fast = FastBlitKernels()) {
        // The source column of every destination column once; each row samples and blends in
        // one pass (a palettised source through a row of samples).
        std::vector<int32_t> column(size_t(destPart.width), -1);
        // Columns that fall outside either image keep -1. The runs have to leave them out, because
        // the loops below use the entries as array indices without another check.
        for (int j = 0; j < destPart.width; ++j) {
            const int dx = destPart.x + j;
            const int sx = Trunc(sourcePart.x + j * rx);
            if (dx >= 0 && dx < width && sx >= 0 && sx < src->width) column[size_t(j)] = sx;
        }
        // The column table is the same for every row, so the runs and their plans are made once,
        // outside the row loop.
        const auto runs = PlannedRuns(*fast, column.data(), destPart.width, src->width);
        // Needed only when the view offers no direct pixel array; otherwise the kernel reads the
        // source row itself.
        std::vector<uint32_t> samples(view.pixels ? 0 : size_t(destPart.width));
        for (int i = 0; i < destPart.height; ++i) {
            const int dy = destPart.y + i;
            const int sy = Trunc(sourcePart.y + i * ry);
            // Rows are checked one by one as columns were, since a truncated position can land
            // outside the source.
            if (dy < 0 || dy >= height || sy < 0 || sy >= src->height) continue;
            uint32_t* d = px + size_t(dy) * size_t(width);
            const size_t base = size_t(sy) * size_t(src->width);
            for (const auto& [first, end, plan] : runs) {
                if (view.pixels) {
                    fast->nearestBlitRow(d + destPart.x + first, view.pixels + base,
                                         column.data() + first, plan.data(), end - first);
                    continue;
                }
                for (int j = first; j < end; ++j)
                    samples[size_t(j)] = view.At(base + size_t(column[size_t(j)]));
                // The samples are stored by destination column, so the same first offset applies
                // to both pointers.
                fast->blitRuleRow(d + destPart.x + first, samples.data() + first, end - first);
            }
        }
        return;
    }
    // Without kernels the same positions are computed pixel by pixel, with the range checks inside
    // the loops.
    for (int i = 0; i < destPart.height; ++i) {
        const int dy = destPart.y + i;
        const int sy = Trunc(sourcePart.y + i * ry);
        if (dy < 0 || dy >= height || sy < 0 || sy >= src->height) continue;
        uint32_t* d = px + size_t(dy) * size_t(width);
        for (int j = 0; j < destPart.width; ++j) {
            const int dx = destPart.x + j;
            const int sx = Trunc(sourcePart.x + j * rx);
            if (dx < 0 || dx >= width || sx < 0 || sx >= src->width) continue;
            const uint32_t sp = view.At(sx, sy);
            // A source pixel of zero alpha leaves the destination untouched, its alpha included.
            if (A(sp) != 0) d[dx] = BlitRule(d[dx], sp, A(sp));
        }
    }
}

// Filters in two passes, across and then down, so each source row is filtered horizontally once
// and reused by every destination row it touches. The colour and the draw mode are not applied.
void MemoryImage::StretchFiltered(Image* source, const IntRect& destPart, const DoubleRect& q,
                                  const RgbaColor&, DrawMode) {
    auto* src = dynamic_cast<MemoryImage*>(source);
    const IntRect& p = destPart;
    if (!src || p.width <= 0 || p.height <= 0 || src->width <= 0 || src->height <= 0) return;
    FilterArea area;
    // The area names the source rows the filter reads, starting at y0; a source part that yields
    // no area draws nothing.
    if (!area.Of(q, src->width, src->height)) return;
    const int y0 = area.y0, rows = area.rows;
    uint32_t* px = GetPixels();
    const SourceView view(src);
    if (const BlitKernels* fast = FastBlitKernels()) {
        // Each finished row is written over the visible columns.
        struct Sink final : FilteredRowSink {
            const BlitKernels* fast;
            uint32_t* px;
            int width, x, y, j0, j1;
            // Here i counts rows of the destination part, while the pointer starts at the first
            // visible column j0.
            void Row(int i, const FilterRowSet& rows, int32_t* sum) override {
                uint32_t* d = px + size_t(y + i) * size_t(width) + size_t(x + j0);
                // From the part's first column on, the sums are read a whole vector at a time
                // inside the planes: added up and written in one pass.
                if (j0 == 0) {
                    fast->filterBlend(d, rows, j1);
                    return;
                }
                // With columns cut off on the left, the sums are still built from column 0 into
                // the scratch row, and only the columns from j0 to j1 are written out.
                fast->filterColumn(sum, rows.stride, rows.planes, rows.weights, rows.rows);
                fast->filterEmit(d, sum + j0, rows.stride, j1 - j0);
            }
        } sink;
        sink.fast = fast;
        sink.px = px;
        sink.width = width;
        sink.x = p.x;
        sink.y = p.y;
        // The visible columns of the part, end exclusive. A part 10 wide at x = -3 on an image 5
        // wide gives j0 = 3 and j1 = 8, which are image columns 0 to 4.
        sink.j0 = std::max(0, -p.x);
        sink.j1 = std::min(p.width, width - p.x);
        if (sink.j0 >= sink.j1) return;
        // At unit scale no filtering is needed, so the source pixels are blended directly. This
        // needs a direct pixel array, so a source without one goes through the filter.
        if (view.pixels && AtUnitScale(p, q, src->width, src->height)) {
            const int first = std::max(0, -p.y), end = std::min(p.height, height - p.y);
            if (first >= end) return;
            // The source start skips the same hidden rows and columns as the destination start,
            // which keeps the two in step.
            const uint32_t* s = view.pixels + size_t(Trunc(q.y) + first) * size_t(src->width) +
                                size_t(Trunc(q.x) + sink.j0);
            fast->unitBlend(px + size_t(p.y + first) * size_t(width) + size_t(p.x + sink.j0), width,
                            s, src->width, sink.j1 - sink.j0, end - first);
            return;
        }
        FilterStretchRows(*fast, view, p, q, area, std::max(0, -p.y),
                          std::min(p.height, height - p.y), sink);
        return;
    }

    // Accumulators of four ints (blue, green, red, alpha); position 1 is destination column 0,
    // the positions around it are a border that is computed and not drawn.
    const int stride = p.width + 4;
    // Row 0 of this buffer stands for source row y0, so the rows are counted from the area's start
    // and not from the top of the source.
    std::vector<int32_t> hacc(size_t(rows) * size_t(stride) * 4, 0);
    auto hadd = [&](int row, int pos, uint32_t pixel, int weight) {
        // Taps beyond the border positions are dropped here; without this check they would write
        // into a neighbouring row or outside the buffer.
        if (pos < 0 || pos >= stride) return;
        int32_t* a = &hacc[(size_t(row) * size_t(stride) + size_t(pos)) * 4];
        a[0] += int32_t(B(pixel)) * weight;
        a[1] += int32_t(G(pixel)) * weight;
        a[2] += int32_t(R(pixel)) * weight;
        a[3] += int32_t(A(pixel)) * weight;
    };
    for (int r = 0; r < rows; ++r)
        ForEachAcrossTap(p, q, area, src->width, [&](int pos, int column, int weight) {
            hadd(r, pos, view.At(column, y0 + r), weight);
        });

    // The output rows have the same border as the columns: row 1 is destination row 0.
    std::vector<int32_t> vacc(size_t(p.height + 4) * size_t(stride) * 4, 0);
    auto vadd = [&](int outRow, int hRow, int weight) {
        if (outRow < 0 || outRow >= p.height + 4) return;
        const int32_t* s = &hacc[size_t(hRow) * size_t(stride) * 4];
        int32_t* d = &vacc[size_t(outRow) * size_t(stride) * 4];
        for (int k = 0; k < stride * 4; ++k) d[k] += s[k] * weight;
    };
    // Has to follow the whole horizontal pass, because each vertical tap adds up a finished row of
    // hacc.
    ForEachDownTap(p, q, area, vadd);

    for (int i = 0; i < p.height; ++i) {
        const int dy = p.y + i;
        if (dy < 0 || dy >= height) continue;
        const int32_t* acc = &vacc[size_t(i + 1) * size_t(stride) * 4];
        uint32_t* d = px + size_t(dy) * size_t(width);
        for (int j = 0; j < p.width; ++j) {
            const int dx = p.x + j;
            if (dx < 0 || dx >= width) continue;
            const int32_t* a4 = acc + size_t(j + 1) * 4;
            // The two passes leave sums scaled by 65536, so a sum of 255 * 65536 gives alpha 255.
            // The clamp keeps the alpha usable as a blend weight.
            const uint32_t a = uint32_t(std::clamp(a4[3] >> 16, 0, 255));
            if (a == 0) continue;
            const uint32_t vb = uint32_t(std::max(a4[0] >> 16, 0));
            const uint32_t vg = uint32_t(std::max(a4[1] >> 16, 0));
            const uint32_t vr = uint32_t(std::max(a4[2] >> 16, 0));
            const uint32_t dp = d[dx];
            const uint32_t dA = A(dp);
            // Coverage adds up towards 255: 128 over 128 gives 128 + 127 * 128 / 255 = 191. The
            // colours use 256 as the whole: with a = 128, a source of 200 over 100 gives 100 + 50
            // = 150.
            const uint32_t outA = dA + ((255 - dA) * a) / 255;
            // The filtered alpha weighs the source directly (no division by outA).
            d[dx] = Pack(outA, ((a * vr) >> 8) + ((R(dp) * (256 - a)) >> 8),
                         ((a * vg) >> 8) + ((G(dp) * (256 - a)) >> 8),
                         ((a * vb) >> 8) + ((B(dp) * (256 - a)) >> 8));
        }
    }
}

// ---------------------------------------------------------------- float-positioned and rotated

bool MemoryImage::ClipRotatedBounds(float x, float y, const IntRect& source, const IntRect& clip,
                                    double angle, DoubleRect& bounds, float centerX,
                                    float centerY) {
    // The angle is in radians, and with y growing downwards a positive angle turns the picture
    // counterclockwise.
    const float c = float(std::cos(angle));
    const float s = float(std::sin(angle));
    const float w = float(source.width), h = float(source.height);
    // Corners are measured from the centre of rotation, which is given relative to the picture's
    // own top left corner.
    const float corners[4][2] = {{-centerX, -centerY},
                                 {w - centerX, -centerY},
                                 {w - centerX, h - centerY},
                                 {-centerX, h - centerY}};
    // The box around the four turned corners is what gets clipped. A 10 by 4 picture turned a
    // quarter about its corner at (0, 0) covers x 0 to 4 and y -10 to 0.
    float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
    for (const auto& k : corners) {
        const float dx = k[0], dy = k[1];
        const float X = x + centerX + dx * c + dy * s;
        const float Y = y + centerY - dx * s + dy * c;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const float bw = maxX - minX, bh = maxY - minY;
    bounds = DoubleRect(minX, minY, bw, bh)
                     .OverlapWith(DoubleRect(clip.x, clip.y, clip.width, clip.height));
    return bounds.width > 0 && bounds.height > 0;
}

void MemoryImage::DrawImageFloat(Image* source, float x, float y, const IntRect& sourceRect,
                                 const IntRect& clip, const RgbaColor& color, DrawMode mode) {
    if (!source) return;
    source->drawn = true;
    // An unrotated float position goes through the bilinear rotated path.
    DrawImageRotated(source, x, y, sourceRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

namespace {

// Narrows the span [first, last] of one row for one axis; false when the row draws nothing.
bool NarrowSpan(int64_t c, int64_t step, int64_t size, bool vAxis, int64_t& first, int64_t& last) {
    // Here c is the 16.16 source position at column 0 and step its change per column. A rising
    // position is limited at the far end to about size - 1.5, which leaves a right or lower
    // neighbour to blend with. With c = -16384, step = 65536 and size = 8 the span is 1 to 6,
    // sampling 0.75 to 5.75.
    if (step >= 1) {
        // Already on or past the last pixel and moving away from the picture.
        if ((c >> 16) >= size - 1) return false;
        first = std::max(first, (0x10000 - c) / step);
        last = std::min(last, ((size << 16) - c - 0x17FFF) / step);
    } else if (step <= -1) {
        if ((c >> 16) < 0) return false;
        // Dividing by a negative step swaps the roles: the far edge limits first and the near edge
        // limits last. With c = 5 * 65536, step = -65536 and size = 8, last is 4 for the
        // horizontal axis, which stops about half a pixel short of the edge, and 5 for the
        // vertical one.
        first = std::max(first, ((size << 16) - c - 0x27FFF) / step);
        last = std::min(last, ((vAxis ? 0 : 0x7FFF) - c) / step);
    } else if (!(c >= 0 && c < (size << 16) - 0x10000)) {
        // A step of 0 keeps the same position along the row, so the row is either wholly usable or
        // skipped.
        return false;
    }
    return true;
}

// The sample position's integer part must leave room for the right and lower neighbours.
bool SampleInside(int64_t c, int64_t size) { return c >= 0 && (c >> 16) <= size - 2; }

} // namespace

// Works backwards from the destination: each visible row finds its source position at the first
// column, narrows the span to samples inside the source rectangle, then steps by a fixed amount
// per column. Rows that fit the kernel are collected and drawn at the end; the others are drawn at
// once.
void MemoryImage::DrawImageRotated(Image* source, float x, float y, const IntRect& sourceRect,
                                   const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                   double angle, float centerX, float centerY) {
    if (!source) return;
    source->drawn = true;
    DoubleRect b;
    const IntRect visible = clip.OverlapWith(IntRect(0, 0, width, height));
    if (!ClipRotatedBounds(x, y, sourceRect, visible, angle, b, centerX, centerY)) return;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (!src) return;
    const IntRect& s = sourceRect;
    // The source rectangle is not clipped; one that reaches outside the source draws nothing,
    // because the sampling below relies on it for its bounds.
    if (s.x < 0 || s.y < 0 || s.width <= 0 || s.height <= 0 || s.x + s.width > src->width ||
        s.y + s.height > src->height)
        return;
    uint32_t* px = GetPixels();
    const SourceView view(src);
    const size_t sw = size_t(src->width);
    const size_t base = size_t(s.y) * sw + size_t(s.x);

    const double cosA = std::cos(angle), sinA = std::sin(angle);
    // Source steps per destination column in 16.16: no turn gives du = 65536 and dv = 0, a quarter
    // turn du = 0 and dv = 65536.
    const int64_t du = Trunc(cosA * 65536), dv = Trunc(sinA * 65536);
    const int ox = Trunc(b.x), oy = Trunc(b.y);
    const float X = float(ox) - centerX - x;
    const Color c(color);
    const bool white = c.IsWhite();
    const RotatedParams rp{view.pixels ? view.pixels + base : nullptr,
                           src->width,
                           mode != DrawMode::Normal,
                           white,
                           c.r,
                           c.g,
                           c.b,
                           c.a,
                           (c.a * c.r) / 255,
                           (c.a * c.g) / 255,
                           (c.a * c.b) / 255};
    // The row loops take 32-bit positions and indices.
    const BlitKernels* rowFast = view.pixels && s.width < 16384 && s.height < 16384 &&
                                                 sw * size_t(src->height) < (size_t(1) << 30)
                                         ? FastBlitKernels()
                                         : nullptr;

    // The rows the row loops draw, kept for drawing in strips once all are known.
    struct FastRow {
        uint32_t* d;
        int64_t first, last, u, v; // u and v at first
    };
    std::vector<FastRow> fastRows;
    for (int r = 0; double(r) < b.height; ++r) {
        const int dy = oy + r;
        const float Y = float(oy + r) - centerY - y;
        // The inverse rotation, computed afresh for each row so that rounding of the steps does
        // not pile up from row to row.
        const int64_t uStart = Trunc((X * cosA - Y * sinA + centerX) * 65536);
        const int64_t vStart = Trunc((X * sinA + Y * cosA + centerY) * 65536);
        int64_t first = 0, last = Trunc(b.width - 1.0);
        if (!NarrowSpan(uStart, du, s.width, false, first, last) ||
            !NarrowSpan(vStart, dv, s.height, true, first, last))
            continue;
        if (dy < 0 || dy >= height) continue;
        // Columns are counted from ox, so these limits keep ox + k inside the image row.
        first = std::max<int64_t>(first, -ox);
        last = std::min<int64_t>(last, int64_t(width) - 1 - ox);
        // Whole-division rounding may leave an end sample one step outside; drop it.
        while (first <= last && !(SampleInside(uStart + first * du, s.width) &&
                                  SampleInside(vStart + first * dv, s.height)))
            ++first;
        while (first <= last && !(SampleInside(uStart + last * du, s.width) &&
                                  SampleInside(vStart + last * dv, s.height)))
            --last;
        if (first > last) continue;
        int64_t u = uStart + first * du, v = vStart + first * dv;
        uint32_t* d = px + size_t(dy) * size_t(width) + size_t(ox);
        if (rowFast && u >= 0 && v >= 0 && u < (int64_t(1) << 30) && v < (int64_t(1) << 30)) {
            fastRows.push_back({d, first, last, u, v});
            continue;
        }
        for (int64_t k = first; k <= last; ++k, u += du, v += dv) {
            const size_t i = size_t(u >> 16), j = size_t(v >> 16);
            // The right, lower and diagonal neighbours are read unchecked; SampleInside at both
            // ends of the span guarantees that they exist.
            const size_t at = base + j * sw + i;
            d[k] = RotatedSample(d[k], view.At(at), view.At(at + 1), view.At(at + sw),
                                 view.At(at + sw + 1), uint32_t(u), uint32_t(v), rp);
        }
    }
    ForEachRowInStrips(
            fastRows, kRotatedMemoryStrip, [&](const FastRow& row, int64_t f, int64_t l) {
                // A strip may begin in the middle of a row, so its position is worked out from the
                // row's start: 64 columns further on means u + 64 * du.
                const int64_t k = f - row.first;
                rowFast->rotatedRow(row.d + f, int(l - f + 1), int32_t(row.u + k * du),
                                    int32_t(row.v + k * dv), int32_t(du), int32_t(dv), rp);
            });
    // Stays after the strips, since the collected rows are written only there.
    OnPixelsChanged();
}

} // namespace Dovra
