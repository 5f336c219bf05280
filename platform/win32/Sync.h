#pragma once
// Critical sections (recursive, as on Windows) and the named mutex.
//
// A named mutex is an advisory lock (flock) on a file named after it and the display (DISPLAY as
// DisplayKey gives it, else WAYLAND_DISPLAY) in the user's runtime folder (ChooseRuntimeFolder) and
// in the user's own folder of the machine (UserRuntimeFolder), so one user's sessions on two
// displays, and other users, never share a lock, while a start without the session's folder still
// meets a copy that has it. A lock that cannot be
// made or taken gives no handle (ERROR_ACCESS_DENIED, NamedMutexFailure says why): the lock never
// lets a second holder on by failing. Holding the lock is what makes the mutex "exist": CreateMutex of a name that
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

// The file that stands for the mutex of that name (exposed for tests and diagnostics); empty when
// the user has no runtime folder.
std::string NamedMutexPath(const std::u16string& name);

// The lock file's name inside the runtime folder: the name and the display's key, made file-name safe.
std::string NamedMutexFile(const std::u16string& name);

// Why the thread's last CreateMutexW gave no handle ("no folder of this user's own for the lock
// (...)"); empty after a success.
std::string NamedMutexFailure();

// The folder for per-user runtime files, the first of these that is a folder (not a link) of this
// user's closed to others: $XDG_RUNTIME_DIR; "tovina-<uid>" in $TMPDIR or /tmp (made with mode
// 0700); "~/.cache/tovina-<host>-<uid>" (a name in the shared temporary folder that another user
// took first cannot keep the game from locking). None: the folder is empty and the reason says why
// each was refused.
struct RuntimeFolderChoice {
    std::string folder;
    std::string reason;
};
RuntimeFolderChoice ChooseRuntimeFolder();
std::string RuntimeFolder();
// The same without the session's folder: the user's own folder of the machine, which every start
// of the user's finds whatever its XDG_RUNTIME_DIR.
RuntimeFolderChoice UserRuntimeFolder();

// The session a display name stands for: "[host]:number", without the screen, leading zeros or
// letter case, and with "unix" or "localhost" as no host (":45", ":45.0" and "unix:45.1" are one
// display). Text that names no display number is kept as written.
std::string DisplayKey(const std::string& display);

// A file-name-safe form of a name (EncodeFileName of its UTF-8 bytes), so different names never
// share a file.
std::string SafeFileName(const std::u16string& name);

} // namespace win32
