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

BandWorkers::BandWorkers(int workers) : slots_(std::make_unique<Slot[]>(size_t(workers))) {
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

BandWorkers::~BandWorkers() {
    stopping_.store(true);
    for (size_t i = 0; i < workers_.size(); ++i) {
        slots_[i].go.fetch_add(1);
        slots_[i].go.notify_one();
    }
    for (std::thread& t : workers_) t.join();
}

void BandWorkers::TakeBands() {
    for (int band = nextBand_.fetch_add(1); band < bands_; band = nextBand_.fetch_add(1))
        (*job_)(band);
}

void BandWorkers::WorkerLoop(int id) {
    std::atomic<unsigned>& go = slots_[size_t(id)].go;
    unsigned seen = 0;
    for (;;) {
        go.wait(seen);
        seen = go.load();
        if (stopping_.load()) return;
        TakeBands();
        // The last worker out wakes the caller.
        if (busy_.fetch_sub(1) == 1) busy_.notify_one();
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
    job_ = &job;
    bands_ = bands;
    nextBand_.store(0);
    busy_.store(helpers);
    // The increments publish job_ and bands_ to the workers they wake.
    for (int i = 0; i < helpers; ++i) {
        slots_[size_t(i)].go.fetch_add(1);
        slots_[size_t(i)].go.notify_one();
    }
    TakeBands();
    for (int left = busy_.load(); left != 0; left = busy_.load()) busy_.wait(left);
    job_ = nullptr;
}

} // namespace ddraw::raster
