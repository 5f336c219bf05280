#pragma once
// Clips one triangle of a strip against the clip rectangle, still in floating point, so that
// every pixel the span functions write afterwards lies inside the rectangle.
//
// Four stages cut the polygon in turn (min x, max x, min y, max y). A vertex on a bound is inside.
// Crossing points always run from the outside vertex toward the inside one, so an edge yields the
// same point whichever way it is walked; they carry position, texture coordinates and colour.
// Created vertices come from a per-thread pool that restarts with every triangle, so the results
// stay valid until the same thread clips its next triangle.

#include "framework/swtri/TriangleRasterizer.h"

namespace Dovra {

inline constexpr int kClipListSize = 64;

// Returns the clipped polygon's vertex count (0, or at least 3 for a triangle) and its vertices in
// `out`; they point into the caller's records or into the pool.
int ClipTriangleToRect(const TriangleVertex* const triangle[3],
                       const TriangleVertex* out[kClipListSize], float xMin, float xMax, float yMin,
                       float yMax);

// The single stages: each returns the number of vertices written to `out`.
int ClipAgainstMinX(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound);
int ClipAgainstMaxX(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound);
int ClipAgainstMinY(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound);
int ClipAgainstMaxY(const TriangleVertex* out[kClipListSize], const TriangleVertex* const* in,
                    int count, float bound);

} // namespace Dovra
