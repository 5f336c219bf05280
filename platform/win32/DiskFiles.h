#pragma once
// Small files read whole and replaced whole, and folders made one at a time, for data the program
// keeps between runs (the player data). Paths go through MapDiskPath, so names written the Windows
// way ("…\Qeldar Games\Tovina\pref.dat") find their files.
//
// The rules kept here:
// - A replacement never leaves a file half written: the bytes go to a temporary file beside the
//   target, are flushed to the disk, and the temporary file is renamed over the target; the folder
//   is flushed after the rename. Any failure before the rename leaves the old file exactly as it
//   was. The temporary file is "<name>.tmp.<place>.<pid>.<n>" (place: the host name and the PID
//   namespace), a name no other writer has: it is always made new (O_EXCL, O_NOFOLLOW), and a
//   name that is there already is skipped, never removed. So two writers never write into one
//   temporary file, and neither renames the other's half-written one.
// - A file is read only when it is a regular file, opened without blocking (a FIFO in its place
//   gives ERROR_ACCESS_DENIED at once). A folder in a file's place is never replaced.
// - A name that is a link is read and replaced through it only when the folder rule follows it
//   (UserFolders.h, FollowOwnFileLink: the player's own link in a folder of the player's, leading
//   to a file in another folder of the player's): the new file is written beside the link's target
//   and renamed over the target, so the link keeps its place and the file it leads to gets the
//   bytes. Any other link is neither read nor replaced (ERROR_ACCESS_DENIED), and it and what it
//   leads to stay as they are.
// - Where the result alone would not name what is wrong, `why` (when given) gets a reason that
//   names the file: "<path> is a folder, not a file", "<path> is a link another user made". A
//   write through the player's link that fails names the folder where it failed and the link:
//   "<folder of the target>: disk full (<name> is a link to <target>)".
// - Replacing is not locking: data that several processes change keeps its read-change-write under
//   a DiskLock (DiskLock.h).
// - Results are the Windows error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
//   ERROR_DISK_FULL, ...), so callers can tell a missing file from one they may not read.
//
// Tests make the operations fail through the host (ShouldFail):
//   "CreateDirectoryA"              the folder cannot be made (access denied);
//   "ReadWholeFile"                 the file cannot be read (access denied);
//   "ReplaceFileContents"           the temporary file cannot be created (a read-only folder);
//   "ReplaceFileContents:full"      the disk fills up halfway through the bytes;
//   "ReplaceFileContents:crash"     the program stops halfway through the bytes: the temporary
//                                   file stays behind half written and the target is not touched.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace win32 {

constexpr DWORD ERROR_DISK_FULL = 112;
// A file system mounted read-only.
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
// A lock held by another process for longer than the wait (DiskLock).
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
// A file system that offers no locks (DiskLock).
constexpr DWORD ERROR_NOT_SUPPORTED = 50;

// Reads the whole file into bytes (cleared first). A file longer than limit bytes is not read
// (ERROR_FILE_TOO_LARGE). ERROR_FILE_NOT_FOUND when the file or its folder does not exist;
// ERROR_ACCESS_DENIED for anything but a regular file (a folder, a FIFO, a device) and for a link
// that is not followed, with why naming it.
DWORD ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, size_t limit,
                    std::string* why = nullptr);

// The same for a plain path (not mapped), without the test faults.
DWORD ReadWholeFileAt(const std::string& path, std::vector<uint8_t>& bytes, size_t limit,
                      std::string* why = nullptr);

// Replaces the file's content (creating the file when missing) as one step; see the rules above.
DWORD ReplaceFileContents(const std::string& name, const uint8_t* data, size_t size,
                          std::string* why = nullptr);

// The same for a plain path (not mapped), without the test faults.
DWORD ReplaceFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                            std::string* why = nullptr);

// The start of the names of the temporary files beside path that process pid of this machine and
// PID namespace makes: "<path><mark><place>.<pid>." (mark: ".tmp." for ReplaceFileContents).
std::string TemporaryPrefix(const std::string& path, const std::string& mark, pid_t pid);
// A temporary name beside path of this process that it has not given before (a count follows the
// prefix); it may still be taken (by an earlier process of the same number): made with O_EXCL.
std::string NextTemporaryName(const std::string& path, const std::string& mark);

// Removes the temporary files beside path that writers which are gone left (a process killed
// halfway through a write): one of this machine and PID namespace whose process is gone, and any
// other (of another machine sharing the folder, or of an older name form) only once it has not
// changed for an hour, since its writer cannot be asked. The number removed.
int RemoveStaleTemporaries(const std::string& path);
// The same for the temporary names of another mark (TemporaryPrefix).
int RemoveStaleTemporaries(const std::string& path, const std::string& mark);

// The folder a plain path lies in ("." for a bare name, "/" for one in the root), and the name
// after its last slash.
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);

// Whether anything (a file, a folder, a link) has that name.
bool DiskPathExists(const std::string& name);

// Makes one folder. FALSE with GetLastError ERROR_ALREADY_EXISTS when it (or a file of that name)
// is there, ERROR_PATH_NOT_FOUND when the folder above is missing, ERROR_ACCESS_DENIED otherwise.
BOOL CreateDirectoryA(LPCSTR path, void* security);

// A short text for an error code of these operations ("access denied", "disk full",
// "read-only file system", ...).
std::string DiskErrorText(DWORD error);

// The error code of an errno value of a file operation.
DWORD DiskErrorOfErrno(int error);

} // namespace win32
