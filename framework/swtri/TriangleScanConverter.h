#pragma once
// The one set-up and row walk that every span function shares. A span function is this walker
// instantiated with a pixel operation; the operations differ only in what happens at a pixel.
//
// Rules kept here on purpose:
//  - 16.16 fixed point; steps are 2^48 / d reciprocals times a delta, shifted down by 32.
//  - Top and left edges are inclusive, bottom and right edges exclusive; sample points sit on
//    whole pixels.
//  - A row's first values are always measured from the long edge's exact x, never carried over.
//  - Additions wrap in 32 bits (done unsigned); products that feed a shift are formed wide.
//  - A step that does not fit 32 bits (a part of the triangle thinner than about 1/32768 pixel)
//    is never walked with a nonsense value. When it is a short edge's, that part has at most two
//    rows and their x is worked out exactly, row by row; the rest of the triangle is stepped as
//    usual. When it is the long edge's or a step along a row, the whole triangle is that thin and
//    is drawn by WalkTriangleExactly, which evaluates the rules and the attributes' plane exactly
//    per row and pixel. Only a triangle with no width at the middle vertex's height is skipped.
//  - No row is ever walked outside the columns spanned by the three vertices.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/swtri/SpanTypes.h"

namespace Dovra::SpanDetail {

inline int32_t Wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

inline int32_t AddWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int64_t MulShift(int64_t a, int64_t b, int shift) {
    return static_cast<int64_t>((static_cast<__int128>(a) * b) >> shift);
}

// 2^48 / d, truncated toward zero; d is never 0 where it is used.
inline int64_t Reciprocal(int64_t d) { return (int64_t(1) << 48) / d; }

// (delta × reciprocal) >> 32 when it fits a 32-bit step; false for the slivers where it does not.
inline bool StepFits(int64_t delta, int64_t reciprocal, int32_t& step) {
    const __int128 wide = (static_cast<__int128>(delta) * reciprocal) >> 32;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        return false;
    }
    step = static_cast<int32_t>(wide);
    return true;
}

inline int64_t CeilRow(int32_t y) { return (static_cast<int64_t>(y) + 0xFFFF) >> 16; }

inline int64_t Ceil16(int64_t x) { return (x + 0xFFFF) & ~int64_t(0xFFFF); }

// ceil(num / den) for den > 0.
inline int64_t CeilDivide(__int128 num, __int128 den) {
    __int128 q = num / den;
    if (num % den != 0 && num > 0) {
        ++q;
    }
    return static_cast<int64_t>(q);
}

// The exact x of edge a→b at height y (a->y < b->y), rounded up to a whole 16.16 unit: rounding
// up keeps ceil16 of it equal to the first whole pixel at or right of the edge.
inline int32_t ExactEdgeX(const SpanVertex* a, const SpanVertex* b, int64_t y) {
    const int64_t dy = int64_t(b->y) - a->y;
    return static_cast<int32_t>(
            CeilDivide(__int128(a->x) * dy + __int128(int64_t(b->x) - a->x) * (y - a->y), dy));
}

// Draws a triangle too thin for 32-bit steps straight from the rules: each row's edges are
// exact, and each pixel's attributes come from the plane through the three vertices, kept within
// the vertices' range (which holds inside the triangle; it absorbs the rounding of a sliver).
template <class Op>
void WalkTriangleExactly(const SpanVertex* top, const SpanVertex* mid, const SpanVertex* bot,
                         void* destination, int pitchBytes, const Op& op) {
    using Pixel = typename Op::Pixel;
    constexpr int kFirst = Op::kFirstField;
    constexpr int kCount = Op::kFieldCount;
    auto field = [](const SpanVertex* v, int i) -> int64_t {
        return reinterpret_cast<const int32_t*>(v)[kFirst + i];
    };
    // Plane c = c0 + (A (x − x0) + B (y − y0)) / D for each attribute.
    const __int128 x1 = int64_t(mid->x) - top->x, y1 = int64_t(mid->y) - top->y;
    const __int128 x2 = int64_t(bot->x) - top->x, y2 = int64_t(bot->y) - top->y;
    const __int128 d = x1 * y2 - x2 * y1;
    if (d == 0) {
        return; // no area: no pixel lies inside
    }
    __int128 a[kCount > 0 ? kCount : 1] = {}, b[kCount > 0 ? kCount : 1] = {};
    int64_t low[kCount > 0 ? kCount : 1] = {}, high[kCount > 0 ? kCount : 1] = {};
    for (int i = 0; i < kCount; ++i) {
        const __int128 c1 = field(mid, i) - field(top, i), c2 = field(bot, i) - field(top, i);
        a[i] = c1 * y2 - c2 * y1;
        b[i] = x1 * c2 - x2 * c1;
        low[i] = std::min({field(top, i), field(mid, i), field(bot, i)});
        high[i] = std::max({field(top, i), field(mid, i), field(bot, i)});
    }
    int32_t minX = std::min({top->x, mid->x, bot->x});
    int32_t maxX = std::max({top->x, mid->x, bot->x});
    const int64_t columnFirst = Ceil16(minX) >> 16;
    const int64_t columnEnd = Ceil16(maxX) >> 16;
    const ptrdiff_t rowBytes = sizeof(Pixel) == 4 ? (pitchBytes & ~3) : (pitchBytes & ~1);
    for (int64_t j = CeilRow(top->y); j < CeilRow(bot->y); ++j) {
        const int64_t y = j << 16;
        const int64_t xLong = ExactEdgeX(top, bot, y);
        const int64_t xShort = y < mid->y ? ExactEdgeX(top, mid, y) : ExactEdgeX(mid, bot, y);
        int64_t first = Ceil16(std::min(xLong, xShort)) >> 16;
        int64_t end = Ceil16(std::max(xLong, xShort)) >> 16;
        first = std::max(first, columnFirst);
        end = std::min(end, columnEnd);
        Pixel* row = reinterpret_cast<Pixel*>(static_cast<unsigned char*>(destination) +
                                              rowBytes * static_cast<ptrdiff_t>(j));
        for (int64_t px = first; px < end; ++px) {
            int32_t values[kCount > 0 ? kCount : 1];
            for (int i = 0; i < kCount; ++i) {
                const __int128 offset = a[i] * ((px << 16) - top->x) + b[i] * (y - int64_t(top->y));
                __int128 c = field(top, i) + offset / d;
                c = std::clamp<__int128>(c, low[i], high[i]);
                values[i] = static_cast<int32_t>(c);
            }
            op.Plot(row[px], values);
        }
    }
}

// Op supplies: Pixel (uint32_t or uint16_t), kFirstField and kFieldCount (the range of SpanVertex
// fields a..v it interpolates, a = 2 ... v = 7) and Plot(Pixel&, const int32_t* values).
template <class Op>
void WalkTriangle(const SpanVertex* vertices, void* destination, int pitchBytes,
                  const Op& sharedOp) {
    // A private copy: pixel stores may alias anything reachable through a reference, which would
    // make the compiler reload the operation's fields after every pixel.
    const Op op = sharedOp;
    using Pixel = typename Op::Pixel;
    constexpr int kFirst = Op::kFirstField;
    constexpr int kCount = Op::kFieldCount;
    static_assert(kFirst >= 2 && kFirst + kCount <= 8);
    auto field = [](const SpanVertex* v, int i) -> int32_t {
        return reinterpret_cast<const int32_t*>(v)[kFirst + i];
    };

    // Stable three-exchange sort by y: records with equal y keep their order.
    const SpanVertex* top = &vertices[0];
    const SpanVertex* mid = &vertices[1];
    const SpanVertex* bot = &vertices[2];
    if (top->y > mid->y) std::swap(top, mid);
    if (mid->y > bot->y) std::swap(mid, bot);
    if (top->y > mid->y) std::swap(top, mid);

    const int64_t topRow = CeilRow(top->y);
    const int64_t midRow = CeilRow(mid->y);
    const int64_t botRow = CeilRow(bot->y);
    if (topRow == botRow) {
        return;
    }

    // Long edge, top to bottom.
    const int64_t longReciprocal = Reciprocal(int64_t(bot->y) - top->y);
    int32_t dxLong = 0;
    if (!StepFits(int64_t(bot->x) - top->x, longReciprocal, dxLong)) {
        WalkTriangleExactly(top, mid, bot, destination, pitchBytes, op);
        return;
    }
    int32_t dcLong[kCount > 0 ? kCount : 1] = {};
    for (int i = 0; i < kCount; ++i) {
        if (!StepFits(int64_t(field(bot, i)) - field(top, i), longReciprocal, dcLong[i])) {
            WalkTriangleExactly(top, mid, bot, destination, pitchBytes, op);
            return;
        }
    }

    // Split at the middle vertex's height.
    const int64_t midDy = int64_t(mid->y) - top->y;
    const int64_t xm = top->x + MulShift(dxLong, midDy, 16);
    if (xm == mid->x) {
        return;
    }
    const bool longOnLeft = xm < mid->x;

    // Steps along a row, the same for every row.
    const int64_t widthReciprocal = Reciprocal(int64_t(mid->x) - xm);
    int32_t dcdx[kCount > 0 ? kCount : 1] = {};
    for (int i = 0; i < kCount; ++i) {
        const int64_t cm = field(top, i) + MulShift(dcLong[i], midDy, 16);
        if (!StepFits(field(mid, i) - cm, widthReciprocal, dcdx[i])) {
            WalkTriangleExactly(top, mid, bot, destination, pitchBytes, op);
            return;
        }
    }

    // A short edge whose step does not fit is less than two rows tall: its x is then worked out
    // exactly on each of its rows.
    int32_t dxUpper = 0;
    int32_t xUpper = 0;
    bool upperExact = false;
    const int64_t p = (topRow << 16) - top->y;
    if (midRow != topRow) {
        upperExact = !StepFits(int64_t(mid->x) - top->x, Reciprocal(midDy), dxUpper);
        if (!upperExact) {
            xUpper = Wrap32(top->x + MulShift(dxUpper, p, 16));
        }
    }
    int32_t dxLower = 0;
    int32_t xLower = 0;
    bool lowerExact = false;
    if (botRow != midRow) {
        lowerExact =
                !StepFits(int64_t(bot->x) - mid->x, Reciprocal(int64_t(bot->y) - mid->y), dxLower);
        if (!lowerExact) {
            xLower = Wrap32(mid->x + MulShift(dxLower, (midRow << 16) - mid->y, 16));
        }
    }

    // First row on the long edge.
    int32_t xLong = Wrap32(top->x + MulShift(dxLong, p, 16));
    int32_t cLong[kCount > 0 ? kCount : 1] = {};
    for (int i = 0; i < kCount; ++i) {
        cLong[i] = Wrap32(field(top, i) + MulShift(dcLong[i], p, 16));
    }

    // Columns the three vertices span: rounding in the steps may never take a row past them.
    int32_t minX = top->x, maxX = top->x;
    for (const SpanVertex* v : {mid, bot}) {
        if (v->x < minX) minX = v->x;
        if (v->x > maxX) maxX = v->x;
    }
    const int64_t columnFirst = Ceil16(minX);
    const int64_t columnEnd = Ceil16(maxX);

    const ptrdiff_t rowBytes = sizeof(Pixel) == 4 ? (pitchBytes & ~3) : (pitchBytes & ~1);
    unsigned char* row =
            static_cast<unsigned char*>(destination) + rowBytes * static_cast<ptrdiff_t>(topRow);

    auto walkRows = [&](int64_t rowBegin, int64_t rowEnd, int32_t xShort, int32_t dxShort) {
        for (int64_t j = rowBegin; j < rowEnd; ++j) {
            const int32_t left = longOnLeft ? xLong : xShort;
            const int32_t right = longOnLeft ? xShort : xLong;
            int64_t first = Ceil16(left);
            int64_t end = Ceil16(right);
            if (first < columnFirst) first = columnFirst;
            if (end > columnEnd) end = columnEnd;
            if (end > first) {
                const int64_t count = (end - first) >> 16;
                int32_t values[kCount > 0 ? kCount : 1];
                for (int i = 0; i < kCount; ++i) {
                    values[i] = Wrap32(cLong[i] + MulShift(dcdx[i], first - xLong, 16));
                }
                Pixel* pixel = reinterpret_cast<Pixel*>(row) + (first >> 16);
                int32_t step[kCount > 0 ? kCount : 1];
                for (int i = 0; i < kCount; ++i) {
                    step[i] = dcdx[i];
                }
                for (int64_t n = 0; n < count; ++n) {
                    op.Plot(pixel[n], values);
                    for (int i = 0; i < kCount; ++i) {
                        values[i] = AddWrap(values[i], step[i]);
                    }
                }
            }
            xLong = AddWrap(xLong, dxLong);
            xShort = AddWrap(xShort, dxShort);
            for (int i = 0; i < kCount; ++i) {
                cLong[i] = AddWrap(cLong[i], dcLong[i]);
            }
            row += rowBytes;
        }
    };
    auto walkPart = [&](int64_t rowBegin, int64_t rowEnd, const SpanVertex* from,
                        const SpanVertex* to, bool exact, int32_t xShort, int32_t dxShort) {
        if (!exact) {
            walkRows(rowBegin, rowEnd, xShort, dxShort);
            return;
        }
        for (int64_t j = rowBegin; j < rowEnd; ++j) {
            walkRows(j, j + 1, ExactEdgeX(from, to, j << 16), 0);
        }
    };
    if (midRow != topRow) {
        walkPart(topRow, midRow, top, mid, upperExact, xUpper, dxUpper);
    }
    if (botRow != midRow) {
        walkPart(midRow, botRow, mid, bot, lowerExact, xLower, dxLower);
    }
}

} // namespace Dovra::SpanDetail
