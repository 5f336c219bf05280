#pragma once
// The system folder and the dates of files. The system folder is not a folder on the disk: it
// holds exactly the files that parts of this platform layer register (the display adapter's
// driver file, with the date it was written), so that code asking for a driver's date gets the
// one the adapter states. CreateFileA opens a registered file (reading nothing from it) and
// GetFileTime gives its date; every other path goes to the disk.

#include <string>

#include "platform/win32/FileMapping.h"
#include "platform/win32/Types.h"

namespace win32 {

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// The system folder's name (without a trailing separator); its length, 0 when size is too small.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// A file in the system folder with its last-write time (the name compares without regard to
// case); registering a name again replaces its time.
void RegisterSystemFile(const std::string& name, const FILETIME& lastWrite);
void UnregisterSystemFile(const std::string& name);
// The registered time of a path inside the system folder; false for any other path.
bool FindSystemFile(const std::string& path, FILETIME& lastWrite);

// The file's times; a time not wanted may be null.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* out);
// Midnight (UTC) at the start of the given day.
FILETIME FileTimeOfDate(int year, int month, int day);

} // namespace win32
