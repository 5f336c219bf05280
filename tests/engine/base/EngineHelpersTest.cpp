// The random helpers on the seeded 15-bit generator, the silent trace sink and the walker names.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "engine/base/EngineHelpers.h"
#include "platform/win32/CRandom.h"
#include "platform/win32/DebugOutput.h"

namespace {

// Evenness is judged by tallying many draws per result in a map and comparing each tally with its
// expected share within a tolerance.
TEST(EngineRandom, IntegersCoverBothBoundsEvenly) {
    win32::srand(1234);
    std::map<int, int> coin;
    std::map<int, int> four;
    for (int i = 0; i < 8000; ++i) {
        ++coin[RandomInt(0, 1)];
        ++four[RandomInt(0, 3)];
    }
    // A map has one entry per distinct result, so this size has to be taken before coin[0] below,
    // which would insert a missing key.
    ASSERT_EQ(coin.size(), 2u);
    EXPECT_NEAR(coin[0], 4000, 300);
    ASSERT_EQ(four.size(), 4u);
    for (auto& [value, count] : four) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 3);
        EXPECT_NEAR(count, 2000, 250) << value;
    }
    EXPECT_EQ(RandomInt(5, 5), 5);
    // With the bounds reversed, the first argument comes back: 7 for (7, 2).
    EXPECT_EQ(RandomInt(7, 2), 7);
    for (int i = 0; i < 1000; ++i) {
        int v = RandomInt(-3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
    }
}

TEST(EngineRandom, FloatsReachExactlyBothBounds) {
    win32::srand(1);
    bool zero = false;
    bool one = false;
    // A 15-bit generator has 32768 results, so 300000 draws would give one particular result about
    // nine times on average; the loop ends early once both bounds were seen.
    for (int i = 0; i < 300000 && !(zero && one); ++i) {
        float v = RandomFloat(0.0f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        zero = zero || v == 0.0f;
        one = one || v == 1.0f;
    }
    EXPECT_TRUE(zero);
    EXPECT_TRUE(one);
    EXPECT_EQ(RandomFloat(2.0f, 2.0f), 2.0f);
    float v = RandomFloat(-1.0f, 1.0f);
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
}

TEST(EngineRandom, TheSequenceFollowsTheSeed) {
    win32::srand(42);
    int a = RandomInt(0, 1000);
    float b = RandomFloat(0.0f, 10.0f);
    // Seeding again restarts the sequence. The calls below must repeat the order above, integer
    // first and then float, because both draw from the same generator.
    win32::srand(42);
    EXPECT_EQ(RandomInt(0, 1000), a);
    EXPECT_EQ(RandomFloat(0.0f, 10.0f), b);
}

TEST(EngineTraceSink, WritesNothingAnywhere) {
    // The particle, z-order and pick checks send their messages here; nothing may reach the
    // debugger log, the console or the errors of the C library.
    win32::ClearDebugOutputLog();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Successful calls do not reset errno, so an old value has to be cleared first.
    errno = 0;
    EngineTrace("z-order: %s %d %f", "part", 3, 1.5);
    EngineTrace("ERROR: [PS: %s] rate and life give no particle count!..", "spark");
    // Checked before the captured output is fetched, since fetching does file work of its own that
    // could set errno.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(win32::DebugOutputLog(), "");
}

TEST(EngineWalkers, TheBossIsTheOnlyWalker) {
    ASSERT_EQ(WALKER_NAME_COUNT, 1);
    EXPECT_STREQ(WalkerNames[0], "boss");
}

} // namespace
