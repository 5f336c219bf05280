#include "framework/base/SystemInfo.h"

#include <atomic>

#include "platform/win32/OsVersion.h"

namespace Dovra {

namespace {

// Filled from any thread; a race only repeats the same answer.
std::atomic<bool> versionKnown{false};
std::atomic<bool> is9x{false};
std::atomic<bool> major6{false};

bool QueryVersion() {
    if (versionKnown.load()) {
        return true;
    }
    win32::OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof(extended);
    win32::OSVERSIONINFOA* info = reinterpret_cast<win32::OSVERSIONINFOA*>(&extended);
    if (!win32::GetVersionExA(info)) {
        info->dwOSVersionInfoSize = sizeof(win32::OSVERSIONINFOA);
        if (!win32::GetVersionExA(info)) {
            return false; // nothing remembered: the next call asks again
        }
    }
    is9x.store(info->dwPlatformId == win32::VER_PLATFORM_WIN32_WINDOWS);
    major6.store(info->dwMajorVersion >= 6);
    versionKnown.store(true);
    return true;
}

} // namespace

bool IsWindows9x() { return QueryVersion() && is9x.load(); }

bool IsWindowsMajor6OrLater() { return QueryVersion() && major6.load(); }

} // namespace Dovra
