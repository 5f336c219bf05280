/*
 * Serves the Vorbis decoder's read, seek and tell calls from a byte array, with all state in the
 * OggMemoryReader passed as source; at stays between 0 and size, which the remaining-bytes
 * subtraction relies on.
 */
#include "platform/squall/OggMemoryReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace squall {

namespace {

size_t ReadMemory(void* to, size_t size, size_t count, void* source) {
    auto* r = static_cast<OggMemoryReader*>(source);
    if (size == 0) {
        return 0;
    }
    // Only whole elements are copied: with 10 bytes left and size 4, two elements go out and at
    // moves by 8.
    const size_t n = std::min(count, (r->size - r->at) / size);
    std::memcpy(to, r->data + r->at, n * size);
    r->at += n * size;
    return n;
}

int SeekMemory(void* source, ogg_int64_t offset, int origin) {
    auto* r = static_cast<OggMemoryReader*>(source);
    ogg_int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(r->at);
    } else if (origin == SEEK_END) {
        base = static_cast<ogg_int64_t>(r->size);
    } else if (origin != SEEK_SET) {
        return -1;
    }
    // The range is tested without adding, so a huge offset cannot overflow.
    if (offset < -base || offset > static_cast<ogg_int64_t>(r->size) - base) {
        return -1;
    }
    r->at = static_cast<size_t>(base + offset);
    return 0;
}

int CloseMemory(void*) { return 0; }

long TellMemory(void* source) {
    return static_cast<long>(static_cast<OggMemoryReader*>(source)->at);
}

} // namespace

ov_callbacks OggMemoryCallbacks() { return {&ReadMemory, &SeekMemory, &CloseMemory, &TellMemory}; }

} // namespace squall
