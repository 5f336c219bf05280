// Which pixels a triangle covers, and what values its attributes take there.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "framework/swtri/SpanFunctions.h"
#include "framework/swtri/TriangleSpanTable.h"
#include "tests/swtri/ScanReference.h"
#include "tests/swtri/SwtriTestCanvas.h"

using namespace Dovra;
using swtri_test::Canvas;
using swtri_test::Vertex;

namespace {

using Coverage = std::set<std::pair<int, int>>; // (x, y)

Coverage Covered(const SpanVertex (&v)[3], int size = 24) {
    Canvas<uint32_t> canvas(size, size, 0);
    SpanVertexColor8888(v, canvas.Bits(), canvas.Pitch(), SpanTexture{}, SpanColor{});
    EXPECT_TRUE(canvas.FrameIntact());
    Coverage c;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (canvas.At(x, y) != 0) c.insert({x, y});
    return c;
}

struct Row {
    int y, firstX, lastX;
};

struct CoverageCase {
    const char* name;
    double pts[3][2];
    std::vector<Row> rows;
};

TEST(ScanConversion, CoversExactlyTheFillConventionsPixels) {
    const CoverageCase cases[] = {
            {"whole-number vertices",
             {{1, 1}, {10, 2}, {3, 9}},
             {{2, 2, 9}, {3, 2, 8}, {4, 2, 7}, {5, 2, 6}, {6, 3, 5}, {7, 3, 4}, {8, 3, 3}}},
            {"half-pixel vertices",
             {{0.5, 0.5}, {4.5, 0.5}, {0.5, 3.5}},
             {{1, 1, 3}, {2, 1, 2}, {3, 1, 1}}},
            {"upper half of a 4x4 block",
             {{0, 0}, {4, 0}, {0, 4}},
             {{0, 0, 3}, {1, 0, 2}, {2, 0, 1}, {3, 0, 0}}},
            {"lower half of a 4x4 block",
             {{4, 0}, {4, 4}, {0, 4}},
             {{1, 3, 3}, {2, 2, 3}, {3, 1, 3}}},
            {"no lower part", {{2, 0}, {0, 3}, {5, 3}}, {{1, 2, 2}, {2, 1, 3}}},
            {"three vertices on one row", {{1, 2}, {5, 2}, {9, 2}}, {}},
            {"three vertices on one line", {{1, 1}, {3, 3}, {7, 7}}, {}},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpanVertex v[3] = {Vertex(c.pts[0][0], c.pts[0][1]), Vertex(c.pts[1][0], c.pts[1][1]),
                                 Vertex(c.pts[2][0], c.pts[2][1])};
        Coverage expected;
        for (const Row& r : c.rows)
            for (int x = r.firstX; x <= r.lastX; ++x) expected.insert({x, r.y});
        EXPECT_EQ(Covered(v), expected);
    }
}

TEST(ScanConversion, TwoTrianglesSharingAnEdgeCoverEachPixelOnce) {
    const SpanVertex upper[3] = {Vertex(0, 0), Vertex(4, 0), Vertex(0, 4)};
    const SpanVertex lower[3] = {Vertex(4, 0), Vertex(4, 4), Vertex(0, 4)};
    const Coverage a = Covered(upper), b = Covered(lower);
    EXPECT_EQ(a.size(), 10u);
    EXPECT_EQ(b.size(), 6u);
    Coverage both = a;
    both.insert(b.begin(), b.end());
    EXPECT_EQ(both.size(), 16u);
}

// Exact reference of the fill convention on the 16.16 vertices: a pixel well inside the triangle
// must be covered, one well outside must not. Only pixels within a hair of an edge are left open.
TEST(ScanConversion, RandomTrianglesMatchTheExactFillConvention) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int32_t> coord(0, 40 << 16);
    int checked = 0;
    for (int t = 0; t < 400; ++t) {
        SpanVertex v[3];
        for (SpanVertex& s : v) s = Vertex(0, 0), s.x = coord(rng), s.y = coord(rng);
        const double area = double(v[1].x - v[0].x) * (v[2].y - v[0].y) -
                            double(v[2].x - v[0].x) * (v[1].y - v[0].y);
        if (std::fabs(area) < 65536.0 * 65536.0) continue; // slivers are not this test's subject
        const Coverage got = Covered(v, 48);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Signed distance to the nearest edge, positive inside.
                const double px = x * 65536.0, py = y * 65536.0;
                double minDistance = 1e300;
                for (int e = 0; e < 3; ++e) {
                    const SpanVertex& a = v[e];
                    const SpanVertex& b = v[(e + 1) % 3];
                    const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
                    double d = (ex * (py - a.y) - ey * (px - a.x)) / std::hypot(ex, ey);
                    if (area < 0) d = -d;
                    minDistance = std::min(minDistance, d);
                }
                const double margin = 65536.0 / 1024;
                const bool covered = got.count({x, y}) != 0;
                if (minDistance > margin) {
                    EXPECT_TRUE(covered) << "pixel " << x << "," << y << " triangle " << t;
                }
                if (minDistance < -margin) {
                    EXPECT_FALSE(covered) << "pixel " << x << "," << y << " triangle " << t;
                }
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

// The converter against a plain reference of the rules: every pixel agrees, or lies within the
// 16.16 steps' rounding of an edge. The random kinds lean on slivers, where a half of a triangle
// is thinner than 1/32768 pixel and its steps do not fit 32 bits; bench/swtri_coverage_check runs
// the same comparison over millions of triangles.
TEST(ScanConversion, MatchesAPlainReferenceOfTheRulesOnRandomTriangles) {
    swtri_test::CoverageComparer comparer;
    swtri_test::TriangleSource source(20240611);
    SpanVertex pair[2][3];
    for (int n = 0; n < 5000;) {
        const int count = source.Next(pair);
        for (int k = 0; k < count; ++k, ++n) {
            EXPECT_EQ(comparer.Compare(pair[k]), 0)
                    << "triangle " << n << ": (" << pair[k][0].x << "," << pair[k][0].y << ") ("
                    << pair[k][1].x << "," << pair[k][1].y << ") (" << pair[k][2].x << ","
                    << pair[k][2].y << ")";
        }
    }
    const auto& totals = comparer.Result();
    EXPECT_EQ(totals.dropped, 0);
    EXPECT_EQ(totals.framesHit, 0);
    EXPECT_LT(totals.differingPixels, totals.triangles / 10);
}

// Triangles one of whose halves is a sliver in y: the other half is drawn as the rules say.
TEST(ScanConversion, TriangleWithASliverHalfDrawsItsOtherHalf) {
    // A 40 x 20 sprite rotated by 0.00002 rad: its top edge rises 0.0008 pixel across.
    const double angle = 0.00002, c = std::cos(angle), s = std::sin(angle);
    auto corner = [&](double x, double y) {
        return Vertex(2 + c * x - s * y, 10.50002 + s * x + c * y);
    };
    using Triangle = std::array<SpanVertex, 3>;
    const Triangle sprite[2] = {{corner(0, 0), corner(40, 0), corner(0, 20)},
                                {corner(40, 0), corner(40, 20), corner(0, 20)}};
    // Upper half one unit tall across a row boundary, a large lower half.
    Triangle straddling = {Vertex(3, 4), Vertex(30, 4), Vertex(10, 30)};
    straddling[0].y = (5 << 16) - 1;
    straddling[1].y = (5 << 16) + 1;
    // The same with the sliver at the bottom.
    Triangle bottom = {Vertex(10, 2), Vertex(3, 20), Vertex(33, 20)};
    bottom[1].y = (20 << 16) - 1;
    bottom[2].y = (20 << 16) + 1;
    swtri_test::CoverageComparer comparer;
    for (const Triangle& t : {sprite[0], sprite[1], straddling, bottom}) {
        const SpanVertex v[3] = {t[0], t[1], t[2]};
        EXPECT_EQ(comparer.Compare(v), 0);
    }
    EXPECT_EQ(comparer.Result().dropped, 0);
}

// A needle a few units wide, too thin for a 32-bit step along its rows, still covers the pixels
// its sample points fall in, with colours within those of its vertices.
TEST(ScanConversion, NeedleTooThinForRowStepsIsDrawnWithItsVertexColours) {
    SpanVertex v[3] = {Vertex(0, 5, 0xFF640000u), Vertex(0, 20, 0xFF8C0000u),
                       Vertex(0, 30, 0xFF780000u)};
    v[0].x = (10 << 16) - 2;
    v[1].x = (10 << 16) + 2;
    v[2].x = (10 << 16) - 1;
    swtri_test::CoverageComparer comparer;
    EXPECT_EQ(comparer.Compare(v), 0);
    Canvas<uint32_t> canvas(24, 40, 0);
    SpanVertexColor8888(v, canvas.Bits(), canvas.Pitch(), SpanTexture{}, SpanColor{});
    int drawn = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 24; ++x) {
            const uint32_t pixel = canvas.At(x, y);
            if (pixel == 0) continue;
            ++drawn;
            EXPECT_EQ(x, 10);
            EXPECT_GE((pixel >> 16) & 0xFF, 0x64u) << y;
            EXPECT_LE((pixel >> 16) & 0xFF, 0x8Cu) << y;
        }
    }
    EXPECT_EQ(drawn, 14); // the rows where x = 10 lies between the edges, as the rules say
}

// The colour at a pixel follows the plane through the three vertex colours, whichever side the
// long edge is on: a row's first values are measured from the long edge, not carried along.
TEST(ScanConversion, InterpolatedColourFollowsThePlaneOnBothEdgeSides) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> coord(0, 40);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int t = 0; t < 200; ++t) {
        double p[3][2];
        int red[3];
        SpanVertex v[3];
        for (int i = 0; i < 3; ++i) {
            p[i][0] = coord(rng), p[i][1] = coord(rng), red[i] = channel(rng);
            v[i] = Vertex(p[i][0], p[i][1], 0xFF000000u | uint32_t(red[i]) << 16);
            p[i][0] = v[i].x / 65536.0, p[i][1] = v[i].y / 65536.0;
        }
        const double det = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                           (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (std::fabs(det) < 20) continue; // thin triangles amplify the step rounding
        Canvas<uint32_t> canvas(48, 48, 0);
        SpanVertexColor8888(v, canvas.Bits(), canvas.Pitch(), SpanTexture{}, SpanColor{});
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                if (canvas.At(x, y) == 0) continue;
                const double l1 = ((x - p[0][0]) * (p[2][1] - p[0][1]) -
                                   (p[2][0] - p[0][0]) * (y - p[0][1])) /
                                  det;
                const double l2 = ((p[1][0] - p[0][0]) * (y - p[0][1]) -
                                   (x - p[0][0]) * (p[1][1] - p[0][1])) /
                                  det;
                const double expected = red[0] + l1 * (red[1] - red[0]) + l2 * (red[2] - red[0]);
                const int got = int((canvas.At(x, y) >> 16) & 0xFF);
                EXPECT_NEAR(got, expected, 1.01) << "triangle " << t << " pixel " << x << "," << y;
            }
    }
}

TEST(ScanConversion, EveryTableEntryCoversTheSamePixels) {
    std::vector<uint32_t> white(64 * 64, 0xFFFFFFFF);
    const SpanTexture texture{white.data(), 64, 64 * 64};
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> coord(0, 30);
    for (int t = 0; t < 20; ++t) {
        SpanVertex v[3];
        for (SpanVertex& s : v) s = Vertex(coord(rng), coord(rng), 0xFFFFFFFF, 32, 32);
        const Coverage reference = Covered(v, 32);
        for (int index = 0; index < kTriangleSpanTableSize; ++index) {
            if ((index & 31) < 16 && (index & 4) == 0)
                continue; // untextured without vertex colours draws nothing
            SCOPED_TRACE(index);
            const int format = index / 32;
            Coverage got;
            if (format < 2) {
                Canvas<uint32_t> canvas(32, 32, 0x12345678);
                GetTriangleSpanFunction(index)(v, canvas.Bits(), canvas.Pitch(), texture,
                                               SpanColor{});
                EXPECT_TRUE(canvas.FrameIntact());
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        if (canvas.At(x, y) != 0x12345678) got.insert({x, y});
            } else {
                Canvas<uint16_t> canvas(32, 32, 0x1234, 0x5A5A);
                GetTriangleSpanFunction(index)(v, canvas.Bits(), canvas.Pitch(), texture,
                                               SpanColor{});
                EXPECT_TRUE(canvas.FrameIntact());
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                        if (canvas.At(x, y) != 0x1234) got.insert({x, y});
            }
            EXPECT_EQ(got, reference);
        }
    }
}

TEST(ScanConversion, RecordsAreLeftUnchanged) {
    std::vector<uint32_t> texels(16, 0x80FFFFFF);
    const SpanTexture texture{texels.data(), 4, 16};
    const SpanVertex original[3] = {Vertex(0, 0, 0x80FF8040, 0, 0), Vertex(9, 1, 0xFF102030, 4, 0),
                                    Vertex(2, 9, 0x40FFFFFF, 0, 4)};
    for (int index = 0; index < kTriangleSpanTableSize; ++index) {
        SpanVertex v[3] = {original[0], original[1], original[2]};
        Canvas<uint32_t> canvas(16, 16, 0);
        GetTriangleSpanFunction(index)(v, canvas.Bits(), canvas.Pitch(), texture,
                                       SpanColor{128, 200, 100, 50});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(0, std::memcmp(&v[i], &original[i], sizeof(SpanVertex))) << "entry " << index;
    }
}

// Slivers whose steps do not fit 16.16 are skipped whole; thin ones that do fit stay inside the
// columns and rows their vertices span.
TEST(ScanConversion, SliversStayInsideTheirVertexSpan) {
    const SpanVertex slivers[][3] = {
            {
                    Vertex(0, 0),
                    Vertex(30, 0),
                    Vertex(5, 0),
            },
            {{0, 0}, {30 << 16, 1}, {5 << 16, 2}}, // a 2/65536-pixel-tall sliver
            {{3 << 16, 0}, {3 << 16, 20 << 16}, {(3 << 16) + 1, 10 << 16}}, // one unit wide
            {{0, 5 << 16}, {31 << 16, (5 << 16) + 1}, {0, (5 << 16) + 2}},
    };
    for (const auto& s : slivers) {
        Canvas<uint32_t> canvas(32, 32, 0);
        SpanVertexColor8888(s, canvas.Bits(), canvas.Pitch(), SpanTexture{}, SpanColor{});
        EXPECT_TRUE(canvas.FrameIntact());
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (const SpanVertex& v : s) {
            minX = std::min(minX, v.x >> 16), maxX = std::max(maxX, (v.x + 0xFFFF) >> 16);
            minY = std::min(minY, v.y >> 16), maxY = std::max(maxY, (v.y + 0xFFFF) >> 16);
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (canvas.At(x, y) != 0) {
                    EXPECT_TRUE(x >= minX && x < maxX && y >= minY && y < maxY) << x << "," << y;
                }
    }
}

} // namespace
