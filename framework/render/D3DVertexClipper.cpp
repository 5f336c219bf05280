/*
 * Clips a polygon of screen vertices, either to a pixel rectangle by position or to the unit
 * square by texture coordinates. Both run the same four passes, one per boundary line, and each
 * pass reads one work array and writes the other. New vertices are interpolated where an edge
 * crosses a line, so position, texture coordinates and colour stay matched. The caller supplies
 * both arrays, which must be distinct, and finds the result in the first.
 */
#include "framework/render/D3DVertexClipper.h"

#include <utility>

namespace Dovra {

using ddraw::D3DTLVERTEX;

// Fills the in-place storage first and moves everything to the heap once that is full. v must not
// refer to an element of this same array, because growing the heap would leave the reference
// dangling.
void VertexWorkArray::Push(const D3DTLVERTEX& v) {
    if (heap_.empty() && size_ < kInPlace) {
        local_[size_++] = v;
        return;
    }
    if (heap_.empty()) {
        heap_.reserve(kInPlace * 2);
        heap_.assign(local_.begin(), local_.begin() + long(size_));
    } else if (heap_.size() == heap_.capacity()) {
        heap_.reserve(heap_.capacity() * 2);
    }
    // Drops heap entries beyond size_, so that the new vertex lands at index size_.
    heap_.resize(size_);
    heap_.push_back(v);
    ++size_;
}

namespace {

enum class Axis { X, Y, U, V };

float Field(const D3DTLVERTEX& v, Axis axis) {
    switch (axis) {
    case Axis::X:
        return v.sx;
    case Axis::Y:
        return v.sy;
    case Axis::U:
        return v.tu;
    default:
        return v.tv;
    }
}

D3DTLVERTEX Crossing(const D3DTLVERTEX& prev, const D3DTLVERTEX& cur, Axis axis, float line) {
    float t = (line - Field(prev, axis)) / (Field(cur, axis) - Field(prev, axis));
    if (!(t >= 0.0f && t <= 1.0f)) t = t > 1.0f ? 1.0f : 0.0f; // infinities and NaN
    // Fields not computed below, such as sz and rhw, keep the values of prev.
    D3DTLVERTEX out = prev;
    out.sx = prev.sx + t * (cur.sx - prev.sx);
    out.sy = prev.sy + t * (cur.sy - prev.sy);
    out.tu = prev.tu + t * (cur.tu - prev.tu);
    out.tv = prev.tv + t * (cur.tv - prev.tv);
    if (prev.color != cur.color) {
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = float((prev.color >> shift) & 0xFF);
            const float b = float((cur.color >> shift) & 0xFF);
            // Halfway from 0 to 255 gives 127, since 127.5 is cut.
            int v = int(a + t * (b - a)); // toward zero
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            c |= uint32_t(v) << shift;
        }
        out.color = c;
    }
    // The crossing lies on the line, whatever rounding did.
    switch (axis) {
    case Axis::X:
        out.sx = line;
        break;
    case Axis::Y:
        out.sy = line;
        break;
    case Axis::U:
        out.tu = line;
        break;
    case Axis::V:
        out.tv = line;
        break;
    }
    return out;
}

// One pass: keeps the side where (value >= line) when low, (value < line) otherwise.
void Pass(VertexWorkArray& in, VertexWorkArray& out, Axis axis, float line, bool low) {
    out.Clear();
    const size_t n = in.Size();
    if (n == 0) return;
    auto inside = [&](const D3DTLVERTEX& v) {
        const float f = Field(v, axis);
        return low ? f >= line : f < line;
    };
    // Starting from the last vertex includes the closing edge. With sx 0, 10, 10 and a low line of
    // 4, the first two edges each add a crossing at 4, so the triangle becomes a quad.
    const D3DTLVERTEX* prev = &in[n - 1];
    bool prevIn = inside(*prev);
    for (size_t i = 0; i < n; ++i) {
        const D3DTLVERTEX& cur = in[i];
        const bool curIn = inside(cur);
        if (prevIn && curIn) {
            out.Push(cur);
        } else if (prevIn) {
            out.Push(Crossing(*prev, cur, axis, line));
        } else if (curIn) {
            out.Push(Crossing(*prev, cur, axis, line));
            out.Push(cur);
        }
        prev = &cur;
        prevIn = curIn;
    }
}

// The even number of passes brings the result back to polygon; spare is left with an intermediate
// stage.
void Passes(VertexWorkArray& polygon, VertexWorkArray& spare, Axis a, Axis b, float lowA,
            float lowB, float highA, float highB) {
    Pass(polygon, spare, a, lowA, true);
    Pass(spare, polygon, b, lowB, true);
    Pass(polygon, spare, a, highA, false);
    Pass(spare, polygon, b, highB, false);
}

} // namespace

// A rectangle of zero or negative width or height empties the polygon, as no vertex can pass both
// the low and the high test.
void ClipToRectangle(VertexWorkArray& polygon, VertexWorkArray& spare, const IntRect& clip) {
    Passes(polygon, spare, Axis::X, Axis::Y, float(clip.x), float(clip.y),
           float(clip.x + clip.width), float(clip.y + clip.height));
}

// Cuts away the parts whose texture coordinates leave 0 to 1, moving the screen position along. An
// edge from tu 0 at sx 0 to tu 2 at sx 100 ends at sx 50.
void ClipToTextureSquare(VertexWorkArray& polygon, VertexWorkArray& spare) {
    Passes(polygon, spare, Axis::U, Axis::V, 0.0f, 0.0f, 1.0f, 1.0f);
}

} // namespace Dovra
