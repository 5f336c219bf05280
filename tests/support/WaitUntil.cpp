/*
 * Tests the condition before the deadline, so one that already holds returns true even with zero
 * seconds; wall-clock changes don't move the steady clock.
 */
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace tovina::test {

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tovina::test
