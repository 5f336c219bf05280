// Compares the scan converter with a plain reference of the scan-conversion rules over millions
// of random triangles (tests/swtri/ScanReference.h; the test suite runs a few thousand).
//   swtri_coverage_check [TRIANGLES] [SEED]        (2,000,000 and 1 by default)
// Prints the totals; exits 1 when any pixel differs without being explained by the 16.16
// stepping's rounding next to an edge, or when any write leaves the canvas.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/swtri/ScanReference.h"

int main(int argc, char** argv) {
    const long long wanted = argc > 1 ? std::atoll(argv[1]) : 2000000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoll(argv[2])) : 1u;
    swtri_test::CoverageComparer comparer;
    swtri_test::TriangleSource source(seed);
    Dovra::SpanVertex pair[2][3];
    const auto start = std::chrono::steady_clock::now();
    for (long long n = 0; n < wanted;) {
        const int count = source.Next(pair);
        for (int k = 0; k < count && n < wanted; ++k, ++n) {
            if (comparer.Compare(pair[k]) > 0 && comparer.Result().unexplained < 20) {
                std::printf("unexplained: (%d,%d) (%d,%d) (%d,%d)\n", pair[k][0].x, pair[k][0].y,
                            pair[k][1].x, pair[k][1].y, pair[k][2].x, pair[k][2].y);
            }
        }
    }
    const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto& t = comparer.Result();
    std::printf("triangles %lld, seed %u, %.1f s\n", static_cast<long long>(t.triangles), seed,
                seconds);
    std::printf("triangles differing from the rules: %lld (%lld pixels, all within the "
                "stepping's rounding of an edge unless counted below)\n",
                static_cast<long long>(t.differing), static_cast<long long>(t.differingPixels));
    std::printf("farthest explained pixel from its edge: %.1f / 65536 pixel\n", t.farthest);
    std::printf("unexplained pixels: %lld\n", static_cast<long long>(t.unexplained));
    std::printf("triangles dropped: %lld (largest %lld pixels)\n",
                static_cast<long long>(t.dropped), static_cast<long long>(t.mostDropped));
    std::printf("writes outside the canvas: %lld\n", static_cast<long long>(t.framesHit));
    return (t.unexplained == 0 && t.framesHit == 0) ? 0 : 1;
}
