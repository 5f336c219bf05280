/*
 * Checks that a critical section lets its owning thread enter again and shuts out others: one test
 * probes it from a second thread, the other has four threads raise a shared counter.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/base/CriticalSection.h"

namespace {

TEST(CriticalSection, OwnerMayEnterAgain) {
    Dovra::CriticalSection section;
    Dovra::CriticalSectionLock outer(section);
    Dovra::CriticalSectionLock inner(section); // would deadlock on a plain mutex
    // Starts out true, so the check below passes only if TryEnter really refused.
    bool otherGotIn = true;
    std::thread other([&] { otherGotIn = section.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGotIn);
}

TEST(CriticalSection, KeepsThreadsApart) {
    Dovra::CriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Dovra::CriticalSectionLock lock(&section);
                counter = counter + 1;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter, 80000);
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
}

} // namespace
