#pragma once
// Children of this test program with tests/support/fsshim preloaded (LD_PRELOAD), so that the file
// system answers them as some mounts do: the knobs are that library's environment variables
// ("TOVINA_SHIM_MODES_FIXED=1", ...). The sanitizers' runtimes are told not to mind a library
// before them (ASAN_OPTIONS=verify_asan_link_order=0).

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tovina::test {

// The library's path.
std::string ShimLibrary();

// Preloads the shim into the child (and into every program it runs), the knobs to be added to its
// environment: LD_PRELOAD and the sanitizers' ASAN_OPTIONS, the parent's own kept before them.
void PreloadTheShim(ChildProgram& child);

// This test program again, running only testName, with the shim and its knobs. -1 when it could
// not be started.
pid_t StartTestChildWithShim(const std::string& testName, const std::vector<std::string>& addEnv,
                             const std::string& outputPath = std::string());

// Empty when a child with the shim sees the modes the shim fixes; else why not (the library is
// missing, or the child does not start or does not see them with it preloaded).
std::string WhyTheShimCannotBePreloaded();

// Whether this program was built with a sanitizer (whose runtime may refuse a preloaded library).
bool SanitizerBuild();

} // namespace tovina::test

// At the start of a test that stands on the shim: skips it where a sanitizer build's children
// cannot take the shim (saying why), and fails it where any other build's cannot.
#define TOVINA_NEEDS_THE_SHIM()                                                                    \
    const std::string tovinaWhyNoShim = tovina::test::WhyTheShimCannotBePreloaded();               \
    if (!tovinaWhyNoShim.empty() && tovina::test::SanitizerBuild()) {                              \
        GTEST_SKIP() << "this sanitizer build's children cannot take the shim: "                   \
                     << tovinaWhyNoShim;                                                           \
    }                                                                                              \
    ASSERT_EQ(tovinaWhyNoShim, "") << "the shim cannot be preloaded"
