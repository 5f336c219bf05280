// The band workers of the software Direct3D device: every band of a run is done exactly once and
// before Run returns, whatever the pool's size, the threads asked for and the number of bands;
// runs follow each other and come from two threads at once; a pool shuts down cleanly asleep,
// primed, or straight after a run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ddraw/BandWorkers.h"

using ddraw::raster::BandWorkers;

namespace {

// Runs `bands` bands on the pool and checks each was done once, by the time Run returned.
void ExpectEveryBandOnce(BandWorkers& pool, int threads, int bands, const char* what) {
    std::vector<std::atomic<int>> count(size_t(std::max(bands, 0)));
    pool.Run(threads, bands, [&](int band) {
        ASSERT_GE(band, 0);
        ASSERT_LT(band, bands);
        count[size_t(band)].fetch_add(1);
    });
    int wrong = 0;
    for (const std::atomic<int>& c : count) wrong += c.load() != 1;
    EXPECT_EQ(wrong, 0) << what << ": " << threads << " threads, " << bands << " bands";
}

} // namespace

TEST(BandWorkers, EveryBandIsDoneOnceBeforeRunReturns) {
    struct Case {
        int workers, threads, bands;
        const char* what;
    } const cases[] = {
            {3, 4, 16, "the device's usual run"},
            {3, 4, 3, "fewer bands than threads"},
            {2, 8, 40, "more threads asked for than the pool has"},
            {0, 4, 9, "a pool without workers"},
            {3, 1, 7, "one thread: the caller alone"},
            {3, 4, 0, "no bands"},
            {3, 4, -2, "a negative count"},
            {7, 8, 1, "one band"},
            {3, 4, 70000, "more bands than a ticket counts"},
    };
    for (const Case& c : cases) {
        BandWorkers pool(c.workers);
        ExpectEveryBandOnce(pool, c.threads, c.bands, c.what);
    }
}

TEST(BandWorkers, RunsFollowEachOtherPrimedOrNotAndAfterTheWorkersSlept) {
    BandWorkers pool(3);
    for (int run = 0; run < 200; ++run) {
        if (run % 3 == 0) pool.Prime(4);
        ExpectEveryBandOnce(pool, 2 + run % 3, 1 + run % 19, "back to back");
    }
    // Long enough for the spinning workers to go to sleep: the next run wakes them.
    std::this_thread::sleep_for(BandWorkers::kPrimedSpell + std::chrono::milliseconds(5));
    ExpectEveryBandOnce(pool, 4, 16, "after sleeping");
    pool.Prime(4);
    std::this_thread::sleep_for(BandWorkers::kPrimedSpell + std::chrono::milliseconds(5));
    ExpectEveryBandOnce(pool, 4, 16, "primed, and the spell passed");
}

// The bands the workers take are slower than the caller's: the caller returns only once they are
// done, not when it runs out of bands to take.
TEST(BandWorkers, RunWaitsForTheWorkersBands) {
    BandWorkers pool(3);
    const std::thread::id caller = std::this_thread::get_id();
    for (int run = 0; run < 4; ++run) {
        std::atomic<int> finished{0}, byWorkers{0};
        pool.Run(4, 8, [&](int) {
            const bool worker = std::this_thread::get_id() != caller;
            std::this_thread::sleep_for(std::chrono::milliseconds(worker ? 4 : 2));
            byWorkers += worker;
            finished.fetch_add(1);
        });
        EXPECT_EQ(finished.load(), 8)
                << "run " << run << ", " << byWorkers.load() << " bands by workers";
    }
}

TEST(BandWorkers, RunsFromTwoThreadsTakeTurns) {
    BandWorkers pool(3);
    std::atomic<int> wrong{0};
    auto caller = [&](int seed) {
        for (int run = 0; run < 100; ++run) {
            const int bands = 1 + (run * 7 + seed) % 23;
            std::vector<std::atomic<int>> count(static_cast<size_t>(bands));
            pool.Run(4, bands, [&](int band) { count[size_t(band)].fetch_add(1); });
            for (const std::atomic<int>& c : count) wrong += c.load() != 1;
        }
    };
    std::thread other(caller, 5);
    caller(11);
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Each destroyed in another state; a hang here is a worker that missed its stop.
TEST(BandWorkers, APoolShutsDownAsleepPrimedOrJustAfterARun) {
    for (int round = 0; round < 20; ++round) {
        { BandWorkers idle(3); }
        {
            BandWorkers primed(3);
            primed.Prime(4);
        }
        {
            BandWorkers used(3);
            ExpectEveryBandOnce(used, 4, 8, "before shutting down");
        }
        {
            BandWorkers slept(2);
            ExpectEveryBandOnce(slept, 3, 8, "before sleeping");
            std::this_thread::sleep_for(BandWorkers::kAfterRunSpell + std::chrono::milliseconds(2));
        }
    }
}

// A primed pool that gets no run, and one after its run, go back to sleep: an idle program's
// workers cost no processor time. (A worker spinning on would use most of a core in the window.)
TEST(BandWorkers, IdleWorkersSleepAfterTheirSpell) {
    auto processSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    BandWorkers pool(3);
    ExpectEveryBandOnce(pool, 4, 16, "before idling");
    pool.Prime(4);
    std::this_thread::sleep_for(BandWorkers::kPrimedSpell + std::chrono::milliseconds(20));
    const double start = processSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_LT(processSeconds() - start, 0.015);
}
