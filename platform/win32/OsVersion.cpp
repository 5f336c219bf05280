/*
 * Answers the version query with fixed numbers, 6.1 build 7601, whatever the host system is.
 */
#include "platform/win32/OsVersion.h"

#include <cstring>

namespace win32 {

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                            info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    // Starts after the size field, which the caller set; the service pack text and numbers thus
    // read as empty.
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

} // namespace win32
