#pragma once
// One event of a level (in this game: a client walks in with its orders) and the process-wide pool
// of records that nobody holds any more, from which generated events take their records.
//
// Rules kept here:
// - A record's reference count counts its holders outside the level event queue; it is 0 when the
//   record is made. AddRef raises it; Release lowers it and, when it reaches 0, empties the record
//   and appends it to the pool (oldest first). A Release at a count of 0 does nothing, so an
//   unbalanced Release can never enter a record into the pool twice.
// - The pool owns the records in it, except that a record of a fixed list released by the game is
//   in the list and in the pool at once: the queue's Clear removes those from the pool before it
//   frees its list, so every record is freed exactly once (engine/board/LevelEventQueue.h).
// - The pool has a lock of its own: the level-loading thread clears it while play is stopped, the
//   main thread uses it during play.

#include <cstddef>
#include <string>
#include <vector>

class LevelEvent {
public:
    LevelEvent();
    ~LevelEvent();
    LevelEvent(const LevelEvent&) = delete;
    LevelEvent& operator=(const LevelEvent&) = delete;

    void AddRef() { ++refCount; }
    // count - 1; at 0 the record is emptied and appended to the pool.
    void Release();
    // Time 0, no type, no event, no order names (the count stays).
    void Empty();

    // How many records exist in the process (for tests of the pool and the reloads).
    static size_t LiveCount();

    int refCount = 0;
    float time = 0.0f;
    std::string type;
    std::string event;
    std::vector<std::string> orderNames;
};

// The records whose count fell to 0, oldest first.
namespace LevelEventPool {
// The front record, taken out of the pool; null when the pool is empty.
LevelEvent* Take();
void Append(LevelEvent* record);
// Takes the record out of the pool (every entry of it) without freeing it.
void Remove(const LevelEvent* record);
// Frees every record of the pool and empties it.
void FreeAll();
size_t Size();
bool Contains(const LevelEvent* record);
} // namespace LevelEventPool
