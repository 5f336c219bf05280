/*
 * Widens each byte to one UTF-16 unit, so the count needed is known before anything is converted.
 */
#include "platform/win32/CodePage.h"

#include <cstring>

namespace win32 {

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int bytes, LPWSTR out, int chars) {
    if (codePage != CP_ACP || text == nullptr || chars < 0 || (chars > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int count = bytes < 0 ? static_cast<int>(std::strlen(text)) + 1 : bytes;
    if (chars == 0) return count;
    if (count > chars) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return count;
}

} // namespace win32
