// The batch runner's own check (tests/support/CheckRunBatch.cmake) runs this program as a batch:
// three tests, of which the second ends the process with status 0 when TOVINA_PROBE_END_EARLY is
// set, as a test that calls exit() would, and a disabled one, which a batch neither runs nor
// counts. Run alone, every test that runs passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(BatchProbe, RunsFirst) { SUCCEED(); }

TEST(BatchProbe, DISABLED_NeverRuns) { FAIL() << "a disabled test ran"; }

TEST(BatchProbe, MayEndItsProcess) {
    if (std::getenv("TOVINA_PROBE_END_EARLY") != nullptr) {
        std::fflush(stdout);
        std::exit(0);
    }
}

TEST(BatchProbe, RunsLast) { std::printf("the last probe test ran\n"); }
