#pragma once
// The process: its command line and current directory.

#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace win32 {

// The command line as Windows gives it: the program path in double quotes, then the arguments
// separated by blanks (an argument holding a blank or a quote is quoted, quotes escaped).
LPSTR GetCommandLineA();

BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// Builds a command line from an argument vector (exposed for tests).
std::string JoinCommandLine(const std::vector<std::string>& args);

} // namespace win32
