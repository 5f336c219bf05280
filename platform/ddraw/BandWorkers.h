#pragma once
// A small pool of worker threads for the software Direct3D device: a frame's queued draws are
// carried out as bands of rows, handed out one at a time to the workers and the calling thread.
// The pool starts on first use with one thread fewer than the processor has cores (at most 7) and
// is joined when the process ends. One run at a time; Run returns when every band is done.
//
// The hand-off costs a run little: only the workers a run uses are woken (each sleeps on its
// own word), bands are taken with one atomic increment, the last worker to finish wakes the
// caller only when the caller is waiting, and the words the threads write each sit on a cache
// line of their own, so that no thread's writes move a line another is reading.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ddraw::raster {

class BandWorkers {
public:
    static BandWorkers& Shared();

    // Calls job(band) for every band in [0, bands) on up to `threads` threads (the caller's
    // included).
    void Run(int threads, int bands, const std::function<void(int)>& job);
    // Threads a run can use, the caller's included.
    int MaxThreads() const { return int(workers_.size()) + 1; }

    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;
    ~BandWorkers();

private:
    // A worker's wake-up word: bumped to start it on a run (or to stop it).
    struct alignas(64) Slot {
        std::atomic<unsigned> go{0};
    };

    explicit BandWorkers(int workers);
    void WorkerLoop(int id);
    void TakeBands();

    std::mutex runMutex_; // one run at a time
    std::unique_ptr<Slot[]> slots_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* job_ = nullptr; // written before the workers are woken
    int bands_ = 0;
    std::atomic<bool> stopping_{false};
    alignas(64) std::atomic<int> nextBand_{0};
    alignas(64) std::atomic<int> busy_{0}; // workers of the current run still working
};

} // namespace ddraw::raster
