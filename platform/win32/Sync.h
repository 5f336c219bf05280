#pragma once
// Critical sections (recursive, as on Windows) and the named mutex.
//
// A named mutex is an advisory lock (flock) on a file named after it and the display (DISPLAY, else
// WAYLAND_DISPLAY) in the user's runtime folder (RuntimeFolder), so one user's sessions on two
// displays, and other users, never share a lock. Holding the lock is what makes the mutex "exist": CreateMutex of a name that
// another handle (in this process or another) holds still returns a handle but sets
// ERROR_ALREADY_EXISTS. The lock goes with CloseHandle or with the process, so a crashed first
// instance never blocks the next start.

#include <mutex>
#include <string>

#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

namespace win32 {

struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);

struct SECURITY_ATTRIBUTES;

// Only named mutexes are offered (the single-instance check is their one user); a null or empty name
// fails with ERROR_INVALID_PARAMETER. The owner flag is implied: creating the mutex takes the lock.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// The file that stands for the mutex of that name (exposed for tests and diagnostics).
std::string NamedMutexPath(const std::u16string& name);

// The folder for per-user runtime files: $XDG_RUNTIME_DIR, else "tovina-<uid>" made with mode 0700
// in $TMPDIR or /tmp (used only when it is this user's own folder, closed to others).
std::string RuntimeFolder();

// A file-name-safe form of a name (EncodeFileName of its UTF-8 bytes), so different names never
// share a file.
std::string SafeFileName(const std::u16string& name);

} // namespace win32
