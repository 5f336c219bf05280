#pragma once
// A small pool of worker threads for the software Direct3D device: a frame's queued draws are
// carried out as bands of rows, handed out one at a time to the workers and the calling thread.
// The pool starts on first use with one thread fewer than the processor has cores (at most 7) and
// is joined when the process ends. One run at a time; Run returns when every band is done.

#include <condition_variable>
#include <functional>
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
    explicit BandWorkers(int workers);
    void WorkerLoop(int id);
    void TakeBands();

    std::mutex runMutex_; // one run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
    const std::function<void(int)>* job_ = nullptr;
    int bands_ = 0;
    int nextBand_ = 0;
    int helpers_ = 0; // workers taking part in the current run
    int busy_ = 0;    // of them, still working
    unsigned generation_ = 0;
    bool stopping_ = false;
};

} // namespace ddraw::raster
