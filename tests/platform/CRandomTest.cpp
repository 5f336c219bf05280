/*
 * Replays known outputs of the win32 generator for a fixed seed, checks its range over many draws,
 * and checks that seeding one thread leaves another's state alone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/CRandom.h"

namespace {

// The Windows run time's first outputs for seed 1 are 41, 18467, 6334, 26500, 19169.
TEST(CRandom, WindowsSequenceAndRange) {
    win32::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) {
        EXPECT_EQ(win32::rand(), value);
    }
    win32::srand(12345);
    for (int i = 0; i < 100000; ++i) {
        int r = win32::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, win32::CRT_RAND_MAX);
    }
}

TEST(CRandom, EachThreadHasItsOwnStateStartingAtOne) {
    win32::srand(999);
    win32::rand();
    // Starts outside the generator's range, so it cannot pass for a drawn value.
    int first = -1;
    std::thread other([&] { first = win32::rand(); });
    other.join();
    EXPECT_EQ(first, 41);
}

} // namespace
