#pragma once
// Small files read whole and replaced whole, and folders made one at a time, for data the program
// keeps between runs (the player data). Paths go through MapDiskPath, so names written the Windows
// way ("…\Qeldar Games\Tovina\pref.dat") find their files.
//
// The rules kept here:
// - A replacement never leaves a file half written: the bytes go to a temporary file beside the
//   target ("<name>.tmp"), are flushed to the disk, and the temporary file is renamed over the
//   target; the folder is flushed after the rename. Any failure before the rename leaves the old
//   file exactly as it was. The temporary file is always made new (O_EXCL, O_NOFOLLOW).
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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace win32 {

constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;

// Reads the whole file into bytes (cleared first). A file longer than limit bytes is not read
// (ERROR_FILE_TOO_LARGE). ERROR_FILE_NOT_FOUND when the file or its folder does not exist.
DWORD ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, size_t limit);

// Replaces the file's content (creating the file when missing) as one step; see the rules above.
// The temporary file is "<name>.tmp": whatever holds that name is removed first (a link, not what
// it points to) and the file is made new, so no link is followed and no file is truncated. The
// folder is the user's own and one copy of the program runs, so nobody else writes that name.
DWORD ReplaceFileContents(const std::string& name, const uint8_t* data, size_t size);

// The same for a file that several processes may replace at once (a plain path, no test faults):
// the temporary file is "<path>.tmp.<pid>.<n>", a name that did not exist, opened without
// following a link.
DWORD ReplaceFileAtomically(const std::string& path, const uint8_t* data, size_t size);

// Removes the temporary files "<path>.tmp.<pid>.<n>" that processes which are gone left beside
// path (a process killed halfway through a write); those of running processes stay. The number
// removed.
int RemoveStaleTemporaries(const std::string& path);

// Whether anything (a file, a folder, a link) has that name.
bool DiskPathExists(const std::string& name);

// Makes one folder. FALSE with GetLastError ERROR_ALREADY_EXISTS when it (or a file of that name)
// is there, ERROR_PATH_NOT_FOUND when the folder above is missing, ERROR_ACCESS_DENIED otherwise.
BOOL CreateDirectoryA(LPCSTR path, void* security);

// A short text for an error code of these operations ("access denied", "disk full", ...).
std::string DiskErrorText(DWORD error);

} // namespace win32
