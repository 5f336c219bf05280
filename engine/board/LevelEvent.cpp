/*
 * Counts the holders of level event records and recycles unheld ones through one process-wide
 * pool. A record whose last holder releases it goes to the back of the pool, and Take hands out
 * the one at the front. Each pool function holds the lock only for its own step, so an answer from
 * Size or Contains may be outdated once it has returned.
 */
#include "engine/board/LevelEvent.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace {

std::atomic<size_t> liveRecords{0};

struct Pool {
    std::mutex lock;
    std::deque<LevelEvent*> records;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

LevelEvent::LevelEvent() { ++liveRecords; }

LevelEvent::~LevelEvent() { --liveRecords; }

size_t LevelEvent::LiveCount() { return liveRecords; }

void LevelEvent::Release() {
    if (refCount <= 0) {
        return;
    }
    if (--refCount == 0) {
        // Emptied before it is appended, because another thread may take the record as soon as
        // Append gives up the lock.
        Empty();
        LevelEventPool::Append(this);
    }
}

void LevelEvent::Empty() {
    time = 0.0f;
    type.clear();
    event.clear();
    orderNames.clear();
}

namespace LevelEventPool {

LevelEvent* Take() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.records.empty()) {
        return nullptr;
    }
    LevelEvent* record = pool.records.front();
    pool.records.pop_front();
    return record;
}

void Append(LevelEvent* record) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.records.push_back(record);
}

void Remove(const LevelEvent* record) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.records.erase(std::remove(pool.records.begin(), pool.records.end(), record),
                       pool.records.end());
}

void FreeAll() {
    Pool& pool = ThePool();
    std::deque<LevelEvent*> records;
    {
        std::lock_guard<std::mutex> guard(pool.lock);
        // The swap empties the shared pool under the lock; the deletes below then run without
        // holding it.
        records.swap(pool.records);
    }
    for (LevelEvent* record : records) delete record;
}

size_t Size() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.records.size();
}

bool Contains(const LevelEvent* record) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return std::find(pool.records.begin(), pool.records.end(), record) != pool.records.end();
}

} // namespace LevelEventPool
