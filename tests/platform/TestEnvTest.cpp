#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TestEnv.h"

// Tests must never write into the real home or settings of the user running them.
TEST(TestEnvironment, HomeAndXdgFoldersAreTheScratchFolder) {
    const std::string scratch = tovina::test::ScratchDir();
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TOVINA_TEST_LOCK_ROOT"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).rfind(scratch, 0), 0u) << name;
    }
    EXPECT_STREQ(std::getenv("TOVINA_HOST"), "headless");
}
