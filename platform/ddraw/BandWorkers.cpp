#include "platform/ddraw/BandWorkers.h"

#include <algorithm>

namespace ddraw::raster {

BandWorkers& BandWorkers::Shared() {
    static BandWorkers pool([] {
        const int cores = int(std::thread::hardware_concurrency());
        return std::clamp(cores - 1, 0, 7);
    }());
    return pool;
}

BandWorkers::BandWorkers(int workers) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void BandWorkers::TakeBands() {
    // Called with mutex_ held; the lock is dropped around each band.
    std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
    while (nextBand_ < bands_) {
        const int band = nextBand_++;
        const std::function<void(int)>* job = job_;
        lock.unlock();
        (*job)(band);
        lock.lock();
    }
    lock.release();
}

void BandWorkers::WorkerLoop(int id) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        if (id >= helpers_) continue;
        TakeBands();
        if (--busy_ == 0) done_.notify_all();
    }
}

void BandWorkers::Run(int threads, int bands, const std::function<void(int)>& job) {
    if (bands <= 0) return;
    const int helpers = std::clamp(std::min(threads, bands) - 1, 0, int(workers_.size()));
    if (helpers == 0) {
        for (int b = 0; b < bands; ++b) job(b);
        return;
    }
    std::lock_guard<std::mutex> run(runMutex_);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    bands_ = bands;
    nextBand_ = 0;
    helpers_ = helpers;
    busy_ = helpers;
    ++generation_;
    wake_.notify_all();
    lock.release();
    TakeBands();
    lock = std::unique_lock<std::mutex>(mutex_, std::adopt_lock);
    done_.wait(lock, [&] { return busy_ == 0; });
    job_ = nullptr;
}

} // namespace ddraw::raster
