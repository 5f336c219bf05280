#pragma once
// Narrow text to UTF-16. The system code page (CP_ACP) is Latin-1 here: byte n is U+00nn, which is
// also what the wide helpers' Narrow gives back, so narrow text round-trips exactly.
#include "platform/win32/Types.h"

namespace win32 {

constexpr UINT CP_ACP = 0;
constexpr DWORD MB_PRECOMPOSED = 0x1;

// bytes < 0: the text up to and including its terminating zero. With no room given (chars 0), the
// number of characters needed; otherwise the number written, or 0 with ERROR_INSUFFICIENT_BUFFER
// when they do not fit. Other code pages fail with ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int chars);

} // namespace win32
