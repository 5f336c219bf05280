/*
 * Keeps the last error per thread, so threads don't overwrite each other's.
 */
#include "platform/win32/Types.h"

namespace win32 {

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

} // namespace win32
