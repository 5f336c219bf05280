#pragma once
// Critical sections (recursive, as on Windows) and the named mutex.
//
// A named mutex is an advisory lock (flock) on a file named after it and the display (DISPLAY as
// DisplayKey gives it, else WAYLAND_DISPLAY) in each of the user's lock folders (UserLockFolders),
// so one user's sessions on two displays, and other users, never share a lock, while every start
// of the user's on one display meets every other, whatever its environment. The locks are taken
// in the folders' one order, and a start that finds one held takes no further one and lets go of
// those it took: of two starts at the same moment one runs. A lock that cannot be made or taken
// gives no handle (ERROR_ACCESS_DENIED, NamedMutexFailure says why), never a handle that looks
// held: the caller learns that a second copy cannot be refused. Holding the lock is what makes
// the mutex "exist": CreateMutex of a name that another handle (in this process or another) holds
// still returns a handle but sets ERROR_ALREADY_EXISTS. The lock goes with CloseHandle or with
// the process, so a crashed first instance never blocks the next start. Each lock file follows the
// rule of every lock file (DiskLock): the user's alone, one that others may open is replaced.

#include <mutex>
#include <string>
#include <vector>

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

// The file that stands for the mutex of that name in the first lock folder (exposed for tests and
// diagnostics); empty when the user has no lock folder.
std::string NamedMutexPath(const std::u16string& name);

// The lock file's name inside a lock folder: SessionFileName(name) + ".lock".
std::string NamedMutexFile(const std::u16string& name);

// Why the thread's last CreateMutexW gave no handle ("no folder of this user's own for the lock
// (...)"); empty after a success.
std::string NamedMutexFailure();

// The folders where one user's starts on this machine meet, whatever their environment, in the
// one order their locks are taken: "tovina-<uid>" in the machine's temporary folder, "/tmp" by
// its fixed name (TMPDIR and XDG_RUNTIME_DIR differ between one user's shells and logins, so they
// are not consulted), made with mode 0700; then "<home>/.cache/tovina-<host>", so that a
// name in /tmp another user took first cannot keep the game from a lock, and a start made while
// that name was taken still meets one made after it was freed. <uid> is the user's real id
// (RealUserId): a start inside a user namespace that maps the user to another id (as root) still
// meets the user's other starts. Where the namespace maps the user to no id (plain unshare -U),
// the id cannot be learned and the folder in /tmp is not used (its name would be the overflow
// user's, shared by every user started so): the home folder's, named without the id, is where
// such a start meets the user's others. Each is taken only when it is a
// real folder (no link) of this user's with no access for others; the home (HomeFolder) and its
// ".cache" are checked as a folder path (MakeOwnFolderPath), so a home others may write holds no
// lock. reason says why each refused one was refused. TOVINA_TEST_LOCK_ROOT, when it names an
// absolute folder, stands for "/tmp": the tests give each test process its own, so that test runs
// side by side never meet.
struct LockFolders {
    std::vector<std::string> folders;
    std::string reason;
};
LockFolders UserLockFolders();

// The first of the lock folders, where the notify sockets live; empty when there is none.
std::string RuntimeFolder();

// A name made file-safe and tied to the display: SafeFileName(name) + "@" + the display's key made
// file-safe (nothing added without a display). The lock and the notify socket of a name use it, so
// each display has its own.
std::string SessionFileName(const std::u16string& name);

// The session a display name stands for: "[host]:number", without the screen, leading zeros or
// letter case, and with "unix" or "localhost" as no host (":45", ":45.0" and "unix:45.1" are one
// display). Text that names no display number is kept as written.
std::string DisplayKey(const std::string& display);

// A file-name-safe form of a name (EncodeFileName of its UTF-8 bytes), so different names never
// share a file.
std::string SafeFileName(const std::u16string& name);

} // namespace win32
