#include "platform/ddraw/BandWorkers.h"

#include <algorithm>

namespace ddraw::raster {

namespace {

// A polite spin: lets the core's other thread run and saves power while a word is polled.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The clock is read once every this many polls: a poll is a cached load and a pause.
constexpr unsigned kPollsPerClockRead = 64;

} // namespace

BandWorkers& BandWorkers::Shared() {
    static BandWorkers pool([] {
        const int cores = int(std::thread::hardware_concurrency());
        return std::clamp(cores - 1, 0, 7);
    }());
    return pool;
}

BandWorkers::BandWorkers(int workers)
    : slots_(std::make_unique<Slot[]>(size_t(std::max(workers, 0)))) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

BandWorkers::~BandWorkers() {
    stopping_.store(true);
    for (size_t i = 0; i < workers_.size(); ++i) {
        slots_[i].wake.fetch_add(1);
        slots_[i].wake.notify_one();
    }
    for (std::thread& t : workers_) t.join();
}

void BandWorkers::Bump(Slot& slot) {
    // A worker that is awake sees the change of its run or primed word itself; one that has
    // stopped spinning checks them after clearing `awake`, so it cannot sleep through a bump
    // skipped here.
    if (slot.awake.load()) return;
    slot.wake.fetch_add(1);
    slot.wake.notify_one();
}

void BandWorkers::TakeBands(unsigned run) {
    uint64_t ticket = ticket_.load();
    for (;;) {
        const int next = int((ticket >> 16) & 0xFFFF), bands = int(ticket & 0xFFFF);
        if (unsigned(ticket >> 32) != run || next >= bands) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + (uint64_t(1) << 16))) continue;
        (*job_)(next);
        // The last band done wakes the caller if it sleeps.
        if (done_.fetch_add(1) + 1 == bands) done_.notify_one();
        ticket = ticket_.load();
    }
}

bool BandWorkers::SpinForRun(Slot& slot, unsigned& lastRun, std::chrono::microseconds spell) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + spell;
    for (unsigned polls = 1;; ++polls) {
        const unsigned run = slot.run.load();
        if (run != lastRun) {
            lastRun = run;
            TakeBands(run);
            return true;
        }
        if (stopping_.load(std::memory_order_relaxed)) return false;
        if (polls % kPollsPerClockRead == 0) {
            const Clock::time_point now = Clock::now();
            if (slot.primed.load(std::memory_order_relaxed) && slot.primed.exchange(false))
                deadline = now + kPrimedSpell;
            if (now >= deadline) return false;
        }
        Pause();
    }
}

void BandWorkers::WorkerLoop(int id) {
    Slot& slot = slots_[size_t(id)];
    unsigned lastRun = 0;
    for (;;) {
        slot.awake.store(false);
        const unsigned seen = slot.wake.load();
        // A run, prime or stop that came while this worker was deciding to sleep skipped the
        // bump (it saw the worker awake): it shows here.
        if (!stopping_.load() && slot.run.load() == lastRun && !slot.primed.load())
            slot.wake.wait(seen);
        slot.awake.store(true);
        if (stopping_.load()) return;
        std::chrono::microseconds spell =
                slot.primed.exchange(false) ? kPrimedSpell : kAfterRunSpell;
        while (SpinForRun(slot, lastRun, spell)) spell = kAfterRunSpell;
    }
}

void BandWorkers::Prime(int threads) {
    const int helpers = std::clamp(threads - 1, 0, int(workers_.size()));
    for (int i = 0; i < helpers; ++i) {
        slots_[size_t(i)].primed.store(true);
        Bump(slots_[size_t(i)]);
    }
}

void BandWorkers::Run(int threads, int bands, const std::function<void(int)>& job) {
    if (bands <= 0) return;
    constexpr int kMostBands = 0xFFFF; // what a ticket counts
    if (bands > kMostBands) {
        for (int first = 0; first < bands; first += kMostBands)
            Run(threads, std::min(kMostBands, bands - first), [&](int band) { job(first + band); });
        return;
    }
    const int helpers = std::clamp(std::min(threads, bands) - 1, 0, int(workers_.size()));
    if (helpers == 0) {
        for (int b = 0; b < bands; ++b) job(b);
        return;
    }
    std::lock_guard<std::mutex> lock(runMutex_);
    const unsigned run = ++runCount_;
    threadedRuns_.fetch_add(1, std::memory_order_relaxed);
    job_ = &job;
    done_.store(0);
    // Storing the ticket publishes job_ to the threads that claim a band of the run.
    ticket_.store(Ticket(run, 0, bands));
    for (int i = 0; i < helpers; ++i) {
        slots_[size_t(i)].run.store(run);
        Bump(slots_[size_t(i)]);
    }
    TakeBands(run);
    // The workers are finishing their last bands: spin a little before sleeping.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kAfterRunSpell;
    for (unsigned polls = 1; done_.load() != bands; ++polls) {
        if (polls % kPollsPerClockRead == 0 && Clock::now() >= deadline) break;
        Pause();
    }
    for (int done = done_.load(); done != bands; done = done_.load()) done_.wait(done);
}

} // namespace ddraw::raster
