#pragma once
// Sutherland–Hodgman clipping of the renderer's polygons, in four passes against axis-aligned
// lines: x >= left, y >= top, x < right, y < bottom for a clip rectangle; u >= 0, v >= 0, u < 1,
// v < 1 for a texture square. A pass walks the edges (previous, current), the last vertex first
// as previous: both inside keeps current; leaving adds the crossing; entering adds the crossing,
// then current. A crossing copies the previous vertex and moves x, y, u and v by
// t = (line − previous) / (current − previous); when the two colours differ each 8-bit channel
// becomes previous + t · (current − previous), truncated toward zero.

#include <array>
#include <cstddef>
#include <vector>

#include "framework/base/IntRect.h"
#include "platform/ddraw/D3DTypes.h"

namespace Dovra {

// A growable vertex array that holds 100 vertices in place and moves to the heap, doubling, when
// it needs more.
class VertexWorkArray {
public:
    static constexpr size_t kInPlace = 100;

    void Clear() { size_ = 0; }
    void Push(const ddraw::D3DTLVERTEX& v);
    size_t Size() const { return size_; }
    ddraw::D3DTLVERTEX* Data() { return heap_.empty() ? local_.data() : heap_.data(); }
    const ddraw::D3DTLVERTEX* Data() const { return heap_.empty() ? local_.data() : heap_.data(); }
    ddraw::D3DTLVERTEX& operator[](size_t i) { return Data()[i]; }
    const ddraw::D3DTLVERTEX& operator[](size_t i) const { return Data()[i]; }

private:
    std::array<ddraw::D3DTLVERTEX, kInPlace> local_;
    std::vector<ddraw::D3DTLVERTEX> heap_;
    size_t size_ = 0;
};

// Clips the polygon in place (the spare array is scratch) to the rectangle's pixel area.
void ClipToRectangle(VertexWorkArray& polygon, VertexWorkArray& spare, const IntRect& clip);
// Clips the polygon to the texture square 0 <= u < 1, 0 <= v < 1.
void ClipToTextureSquare(VertexWorkArray& polygon, VertexWorkArray& spare);

} // namespace Dovra
