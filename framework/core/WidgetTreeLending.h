#pragma once
// The live widget tree is the main thread's (WidgetManager::CheckTreeThread). The main thread may
// lend it to one other thread that runs only while the main thread waits for it and touches
// nothing of the tree itself (a test's script, run in lockstep with the game): the check takes
// that thread's changes as the main thread's. Any other thread, a loading thread among them,
// still may change nothing of the live tree.

#include <cstdint>

namespace Dovra {

// The borrowing thread's id (win32::GetCurrentThreadId), or 0 to end the loan.
void LendWidgetTree(uint32_t threadId);

} // namespace Dovra
