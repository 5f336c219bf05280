// Which pixels a triangle of the software Direct3D device covers, compared with a plain reference
// (every pixel centre tested against the three edges, ties settled by the top-left rule) over a
// million random triangles: flat tops and bottoms, vertices on pixel centres, slivers and
// triangles whose one "half" is degenerate are all in the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/ddraw/SoftRaster.h"

using namespace ddraw;
using namespace ddraw::raster;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kTriangles = 100000;
#else
constexpr int kTriangles = 1000000;
#endif
constexpr int kSize = 8;

int64_t Snap(float v) { return std::llrint(double(v) * 256.0); }

// The reference: pixel centre (i, j) against each edge, exactly.
bool Covered(const int64_t* x, const int64_t* y, int i, int j) {
    const int64_t px = int64_t(i) * 256, py = int64_t(j) * 256;
    const int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (area == 0) return false;
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = (e + 1) % 3, third = (e + 2) % 3;
        int64_t side = (x[b] - x[a]) * (py - y[a]) - (y[b] - y[a]) * (px - x[a]);
        if (area < 0) side = -side;
        if (side > 0) continue;
        if (side < 0) return false;
        // On the edge: kept only for a top edge (flat, the triangle below it) or a left edge
        // (the triangle continues to the right of it).
        if (y[a] == y[b]) {
            if (y[third] > y[a]) continue;
            return false;
        }
        // Moving right from the edge enters the triangle when the edge's side value grows with x.
        const int64_t growth = area > 0 ? -(y[b] - y[a]) : (y[b] - y[a]);
        if (growth > 0) continue;
        return false;
    }
    return true;
}

float Coordinate(std::mt19937& rng, int kind) {
    std::uniform_real_distribution<float> any(-1.5f, kSize + 0.5f);
    switch (kind) {
    case 0: // quarter-pixel grid: many centres exactly on edges, many flat edges
        return float(int(rng() % (4 * (kSize + 2))) - 6) * 0.25f;
    case 1: // whole and half pixels
        return float(int(rng() % (2 * (kSize + 2))) - 3) * 0.5f;
    default:
        return any(rng);
    }
}

void RandomTriangle(std::mt19937& rng, D3DTLVERTEX* v) {
    const int kind = int(rng() % 3);
    for (int k = 0; k < 3; ++k) {
        v[k] = D3DTLVERTEX();
        v[k].sx = Coordinate(rng, kind);
        v[k].sy = Coordinate(rng, kind);
        v[k].color = 0xFFFFFFFF;
    }
    switch (rng() % 6) {
    case 0: // a flat edge: one half of a split at the middle vertex is empty
        v[1].sy = v[0].sy;
        break;
    case 1: // a middle vertex a hair off a flat edge
        v[1].sy = v[0].sy + float(int(rng() % 3) - 1) / 256.0f;
        break;
    case 2: // a sliver: the third vertex nearly on the line of the other two
        v[2].sx = v[0].sx + (v[1].sx - v[0].sx) * 0.5f + float(int(rng() % 5) - 2) / 256.0f;
        v[2].sy = v[0].sy + (v[1].sy - v[0].sy) * 0.5f;
        break;
    default:
        break;
    }
}

} // namespace

TEST(D3DCoverage, EveryRandomTriangleCoversExactlyThePixelsOfThePlainRule) {
    std::mt19937 rng(20240613);
    std::vector<uint32_t> pixels(kSize * kSize);
    const Target target = Target::Describe(reinterpret_cast<uint8_t*>(pixels.data()), kSize * 4,
                                           kSize, kSize, PixelFormatXRGB8888());
    ASSERT_TRUE(target.valid);
    DrawState state;
    state.blend = BlendKind::Copy;
    state.clipRight = kSize;
    state.clipBottom = kSize;
    DrawQueue queue;
    int drawn = 0, mismatches = 0;
    for (int n = 0; n < kTriangles && mismatches < 5; ++n) {
        D3DTLVERTEX v[3];
        RandomTriangle(rng, v);
        std::fill(pixels.begin(), pixels.end(), 0u);
        queue.Clear();
        const int st = queue.AddState(state);
        queue.AddTriangle(v[0], v[1], v[2], st);
        queue.Draw(target, 0, kSize, ScalarKernels());
        const int64_t x[3] = {Snap(v[0].sx), Snap(v[1].sx), Snap(v[2].sx)};
        const int64_t y[3] = {Snap(v[0].sy), Snap(v[1].sy), Snap(v[2].sy)};
        bool any = false;
        for (int j = 0; j < kSize; ++j) {
            for (int i = 0; i < kSize; ++i) {
                const bool expected = Covered(x, y, i, j);
                const bool got = pixels[size_t(j * kSize + i)] != 0;
                any = any || got;
                if (expected != got) {
                    ++mismatches;
                    ADD_FAILURE() << "triangle " << n << " (" << v[0].sx << "," << v[0].sy << ") ("
                                  << v[1].sx << "," << v[1].sy << ") (" << v[2].sx << "," << v[2].sy
                                  << ") pixel " << i << "," << j << " expected " << expected;
                    i = j = kSize;
                }
            }
        }
        drawn += any;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(drawn, kTriangles / 4); // the mix is not all empty triangles
}

TEST(D3DCoverage, TrianglesSharingAnEdgeDrawEachPixelOnce) {
    // A fan around an inner point: every pixel of the hexagon belongs to exactly one triangle.
    std::mt19937 rng(7);
    std::vector<uint32_t> pixels(16 * 16);
    const Target target = Target::Describe(reinterpret_cast<uint8_t*>(pixels.data()), 16 * 4, 16,
                                           16, PixelFormatXRGB8888());
    DrawState state;
    state.blend = BlendKind::Add;
    state.clipRight = 16;
    state.clipBottom = 16;
    for (int round = 0; round < 2000; ++round) {
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
        DrawQueue queue;
        const int st = queue.AddState(state);
        D3DTLVERTEX centre;
        centre.sx = 8.0f + float(int(rng() % 9) - 4) * 0.5f;
        centre.sy = 8.0f + float(int(rng() % 9) - 4) * 0.5f;
        centre.color = 0xFF010101;
        D3DTLVERTEX ring[6];
        for (int k = 0; k < 6; ++k) {
            const double angle = k * 3.14159265358979 / 3.0 + double(rng() % 100) / 300.0;
            ring[k] = centre;
            ring[k].sx = float(8.0 + 7.0 * std::cos(angle));
            ring[k].sy = float(8.0 + 7.0 * std::sin(angle));
            if (rng() % 2) {
                ring[k].sx = std::round(ring[k].sx * 2) / 2;
                ring[k].sy = std::round(ring[k].sy * 2) / 2;
            }
        }
        for (int k = 0; k < 6; ++k) queue.AddTriangle(centre, ring[k], ring[(k + 1) % 6], st);
        queue.Draw(target, 0, 16, ScalarKernels());
        for (uint32_t p : pixels) ASSERT_LE(p & 0xFF, 1u) << "round " << round;
    }
}
