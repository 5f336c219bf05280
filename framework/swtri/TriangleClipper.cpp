/*
 * Cuts a triangle down to a rectangle by running one generic edge walk four times, each time
 * feeding the vertex list of one stage to the next. The lists hold pointers: surviving corners
 * still point at the caller's records, and only crossing points are new, taken from the thread's
 * pool. ClipTriangleToRect restarts that pool, so it has to be the entry point for each new
 * triangle.
 */
#include "framework/swtri/TriangleClipper.h"

#include <cstdint>

namespace Dovra {
namespace {

// Per thread: images may be drawn on a loading thread while the main thread draws too.
thread_local TriangleVertex clipVertexPool[kClipListSize];
// Entries below this count may still be referenced by the lists of the current triangle.
thread_local int clipVertexPoolUsed = 0;

template <bool Y>
float Coordinate(const TriangleVertex& v) {
    return Y ? v.y : v.x;
}

// Works on each byte separately and truncates: 255 toward 0 at t = 0.25 gives 191. Two colours of
// 0 give 0, so an edge without colour stays without.
uint32_t LerpColor(uint32_t outside, uint32_t inside, double t) {
    uint32_t packed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const double o = double((outside >> shift) & 0xFF);
        const double i = double((inside >> shift) & 0xFF);
        int channel = static_cast<int>(o + t * (i - o));
        channel = channel < 0 ? 0 : (channel > 255 ? 255 : channel);
        packed |= uint32_t(channel) << shift;
    }
    return packed;
}

double Lerp(float outside, float inside, double t) {
    return double(outside) + t * (double(inside) - double(outside));
}

// The crossing of the edge from the outside vertex to the inside one with the bound, or null
// when the pool is spent (only possible for vertices that are not numbers).
template <bool Y>
const TriangleVertex* Intersect(const TriangleVertex& outside, const TriangleVertex& inside,
                                float bound) {
    if (clipVertexPoolUsed >= kClipListSize) {
        return nullptr;
    }
    const double o = Coordinate<Y>(outside);
    // The ends lie on opposite sides of the bound, so for finite values the divisor is not 0. From
    // -10 outside to 30 inside with bound 0, t = 10 / 40 = 0.25.
    float t = static_cast<float>((double(bound) - o) / (double(Coordinate<Y>(inside)) - o));
    // Coordinates that are not numbers or are infinite may give any t; keep it on the edge.
    if (!(t >= 0.0f)) t = 0.0f;
    if (!(t <= 1.0f)) t = 1.0f;
    TriangleVertex& made = clipVertexPool[clipVertexPoolUsed++];
    made.x = static_cast<float>(Lerp(outside.x, inside.x, t));
    made.y = static_cast<float>(Lerp(outside.y, inside.y, t));
    made.u = static_cast<float>(Lerp(outside.u, inside.u, t));
    made.v = static_cast<float>(Lerp(outside.v, inside.v, t));
    made.color = LerpColor(outside.color, inside.color, t);
    return &made;
}

// `out` and `in` must be different arrays: one input vertex can produce two outputs, which would
// overwrite entries still to be read, and in[0] is needed again at the end.
template <bool Y, bool Max>
int ClipStage(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in, int count,
              float bound) {
    auto isInside = [bound](const TriangleVertex* v) {
        const float p = Coordinate<Y>(*v);
        // Written as negated comparisons so that a coordinate that is not a number counts as
        // inside.
        return Max ? !(p > bound) : !(p < bound);
    };
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const TriangleVertex* current = in[i];
        const TriangleVertex* next = in[i + 1 < count ? i + 1 : 0];
        const bool currentInside = isInside(current);
        const bool nextInside = isInside(next);
        if (currentInside) {
            if (written >= kClipListSize) return 0;
            out[written++] = current;
        }
        if (currentInside != nextInside) {
            const TriangleVertex* crossing = currentInside ? Intersect<Y>(*next, *current, bound)
                                                           : Intersect<Y>(*current, *next, bound);
            // Running out of room drops the whole triangle instead of returning a partial polygon.
            if (!crossing || written >= kClipListSize) return 0;
            out[written++] = crossing;
        }
    }
    return written;
}

} // namespace

// A stage called directly goes on taking pool entries and does not restart the pool.
int ClipAgainstMinX(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound) {
    return ClipStage<false, false>(out, in, count, bound);
}

int ClipAgainstMaxX(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound) {
    return ClipStage<false, true>(out, in, count, bound);
}

int ClipAgainstMinY(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound) {
    return ClipStage<true, false>(out, in, count, bound);
}

int ClipAgainstMaxY(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound) {
    return ClipStage<true, true>(out, in, count, bound);
}

int ClipTriangleToRect(const TriangleVertex* const triangle[3],
                       const TriangleVertex* out[kClipListSize], float xMin, float xMax, float yMin,
                       float yMax) {
    clipVertexPoolUsed = 0;
    // Two lists take turns as source and target, since a stage cannot work in place.
    const TriangleVertex* first[kClipListSize];
    const TriangleVertex* second[kClipListSize];
    int count = ClipAgainstMinX(first, triangle, 3, xMin);
    if (count < 3) return 0;
    count = ClipAgainstMaxX(second, first, count, xMax);
    if (count < 3) return 0;
    count = ClipAgainstMinY(first, second, count, yMin);
    if (count < 3) return 0;
    // Needs no check for fewer than 3: a polygon partly inside yields at least one kept vertex and
    // two crossings, otherwise all of its vertices or none remain.
    return ClipAgainstMaxY(out, first, count, yMax);
}

} // namespace Dovra
