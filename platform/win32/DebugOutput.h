#pragma once
// The debugger output. There is no debugger to listen, so the text goes into a log kept in memory
// that tests read back, and to stderr as well when TOVINA_LOG_STDERR is set (to anything non-empty).

#include <string>

#include "platform/win32/Types.h"

namespace win32 {

void OutputDebugStringA(LPCSTR text);
// Wide text is stored as UTF-8.
void OutputDebugStringW(LPCWSTR text);

// Everything written since the start or the last clear. The log keeps the newest 4 MB.
std::string DebugOutputLog();
void ClearDebugOutputLog();

} // namespace win32
