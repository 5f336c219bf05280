#pragma once
// The C run time's rand and srand with the Windows run time's range and sequence:
// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF. One state per thread, starting
// at 1. The engine and the game call these, never the C library's own rand (whose range differs).

namespace win32 {

// RAND_MAX itself is a C library macro (with its own, larger value); this is the Windows one.
constexpr int CRT_RAND_MAX = 0x7FFF;

int rand();
void srand(unsigned seed);

} // namespace win32
