/*
 * Steps a per-thread generator by wrapping unsigned arithmetic; an unseeded thread's first result
 * is 41.
 */
#include "platform/win32/CRandom.h"

namespace win32 {

namespace {
thread_local unsigned state = 1;
}

int rand() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void srand(unsigned seed) { state = seed; }

} // namespace win32
