#pragma once
// Files opened as handles, read-only file mappings and the file search, with the Win32 names and
// values the archive reader is written against. Paths go through MapDiskPath, so data names with
// backslashes and in any letter case find their files on a case-sensitive file system.
//
// Handles made here are kernel objects closed with CloseHandle (Handle.h); views are released with UnmapViewOfFile.
// Only what the archive layer uses is here: reading existing files, read-only mappings of a whole
// file, and the search by pattern ('*' and '?', letter case ignored).

#include <cstdint>

#include "platform/win32/Handle.h"
#include "platform/win32/Types.h"

namespace win32 {

inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD FILE_MAP_READ = 0x0004;

// 100-nanosecond intervals since 1601-01-01 (UTC), low half first.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    char cFileName[MAX_PATH] = {};
    char cAlternateFileName[14] = {};
};

// Opens an existing file for reading (GENERIC_READ, OPEN_EXISTING); INVALID_HANDLE_VALUE on failure.
// Other access rights and dispositions are not offered and fail.
HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode, void* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// The file's size: the low 32 bits returned, the high ones in *sizeHigh when given.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);

// The file's times (creation is the last status change here); null outputs are skipped.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// A read-only mapping (PAGE_READONLY) of an open file; maximum size 0 means the whole file.
// Fails (null) for an empty file, as an empty mapping cannot be made, and for unnamed or
// page-file mappings, which nothing here needs.
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, const char* name);

// A read-only view (FILE_MAP_READ) of a mapping from the given offset; 0 bytes means to the end.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     uint64_t numberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

// The search: a folder part (mapped like any path) and a name pattern with '*' and '?'.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
BOOL FindClose(HANDLE search);

} // namespace win32
