#pragma once
// A small pool of worker threads for the software Direct3D device: a frame's queued draws are
// carried out as bands of rows, handed out one at a time to the workers and the calling thread.
// The shared pool starts on first use with one thread fewer than the processor has cores (at most
// 7) and is joined when the process ends. One run at a time; Run returns when every band is done.
//
// Waking a sleeping thread takes the kernel a few hundred microseconds on a virtual machine, which
// is as long as a band of a frame. So the workers are awake before a run needs them: the device
// calls Prime shortly before it expects to carry out a queue that holds enough work for threads,
// and the primed workers spin (pausing) until the run comes or a short spell passes; after a run
// they spin a shorter spell for the next.
// Both spells are bounded, so an idle program's workers sleep. The hand-off itself costs little:
// only the workers a run uses are woken or primed (each sleeps on a word of its own), a band is
// claimed with one compare-and-swap on a ticket that names the run, and the caller waits for the
// bands to be done, not for the workers: a worker that comes late (its core busy with another
// program) finds the bands gone, or the run over, and holds nothing up. The words the threads
// write each sit on a cache line of their own, so that no thread's writes move a line another is
// reading.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ddraw::raster {

class BandWorkers {
public:
    // How long workers stay awake for a run: after Prime, and after a run for the next one.
    static constexpr std::chrono::microseconds kPrimedSpell{1000};
    static constexpr std::chrono::microseconds kAfterRunSpell{100};

    static BandWorkers& Shared();

    // A pool of its own (tests); joined by the destructor.
    explicit BandWorkers(int workers);
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;
    ~BandWorkers();

    // Wakes the workers a run on `threads` threads (the caller's included) would use, so that
    // they are spinning when it comes. Cheap when they are awake already; never blocks.
    void Prime(int threads);
    // Calls job(band) for every band in [0, bands) on up to `threads` threads (the caller's
    // included); bands up to 65535.
    void Run(int threads, int bands, const std::function<void(int)>& job);
    // Threads a run can use, the caller's included.
    int MaxThreads() const { return int(workers_.size()) + 1; }
    // Runs that used workers so far: what shows whether a caller chose to wake them.
    unsigned ThreadedRuns() const { return threadedRuns_.load(std::memory_order_relaxed); }

private:
    struct alignas(64) Slot {
        std::atomic<unsigned> wake{0};   // bumped to wake the worker (prime, run or stop)
        std::atomic<unsigned> run{0};    // the last run handed to the worker
        std::atomic<bool> awake{false};  // spinning or working: a bump needs no system call
        std::atomic<bool> primed{false}; // a Prime is pending: spin the longer spell
    };

    // The ticket: the run's number, the next band and the number of bands.
    static uint64_t Ticket(unsigned run, int next, int bands) {
        return uint64_t(run) << 32 | uint64_t(uint16_t(next)) << 16 | uint16_t(bands);
    }

    void WorkerLoop(int id);
    // Spins for a run handed to the slot until `spell` passes without one; true if one came.
    bool SpinForRun(Slot& slot, unsigned& lastRun, std::chrono::microseconds spell);
    // Draws bands of the given run while it has any left.
    void TakeBands(unsigned run);
    void Bump(Slot& slot);

    std::mutex runMutex_; // one run at a time
    std::unique_ptr<Slot[]> slots_;
    std::vector<std::thread> workers_;
    // Written before the run's ticket is stored; read only by a thread that claimed a band of it.
    const std::function<void(int)>* job_ = nullptr;
    unsigned runCount_ = 0; // under runMutex_
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> threadedRuns_{0};
    alignas(64) std::atomic<uint64_t> ticket_{0};
    alignas(64) std::atomic<int> done_{0}; // bands of the current run finished
};

} // namespace ddraw::raster
