#pragma once
// The debugger output. There is no debugger to listen, so the text goes into a log kept in memory
// that tests read back. Its errors and warnings (IsProblemLine) go to stderr as well, line by line;
// TOVINA_LOG_STDERR=1 (anything non-empty but "0") sends every line there, TOVINA_LOG_STDERR=0
// none.

#include <string>

#include "platform/win32/Types.h"

namespace win32 {

void OutputDebugStringA(LPCSTR text);
// Wide text is stored as UTF-8.
void OutputDebugStringW(LPCWSTR text);

// True for a line that tells of an error or a warning (by its words: error, warning, failed,
// cannot, not found, missing, damaged, ...).
bool IsProblemLine(const std::string& line);

// Everything written since the start or the last clear. The log keeps the newest 4 MB.
std::string DebugOutputLog();
void ClearDebugOutputLog();

} // namespace win32
