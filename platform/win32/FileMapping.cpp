/*
 * Serves the Win32 calls for reading, mapping and searching files on top of POSIX open, fstat,
 * mmap and readdir. Files, mappings and searches are kernel objects behind handles, and each call
 * casts the object back to the kind it needs, so a handle of another kind makes the call fail.
 * Data is reached in the order CreateFileA, CreateFileMappingA, MapViewOfFile, and each stage
 * keeps what it needs, so the handle before it may be closed. Views are plain addresses, not
 * handles: their lengths sit in a table shared by all threads under gViewLock. A search reads its
 * whole folder at the start, and later calls only step through that snapshot.
 */
#include "platform/win32/FileMapping.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/DiskPath.h"

namespace win32 {
namespace {

struct FileObject final : KernelObject {
    int fd = -1;
    ~FileObject() override {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct MappingObject final : KernelObject {
    int fd = -1; // its own duplicate, so the mapping outlives a closed file handle
    uint64_t size = 0;
    ~MappingObject() override {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The matches found when the search began; next is the index of the one to hand out next. Files
// made or removed later do not change them.
struct SearchObject final : KernelObject {
    std::vector<WIN32_FIND_DATAA> results;
    size_t next = 0;
};

// Views by base address, so UnmapViewOfFile knows the length to release.
std::mutex gViewLock;
// Callers hold gViewLock for as long as they use the map or an iterator into it.
std::map<const void*, size_t>& Views() {
    static std::map<const void*, size_t> views;
    return views;
}

FILETIME ToFileTime(const timespec& ts) {
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr int64_t kEpochDelta = 11644473600LL;
    // The epoch shift is added while the seconds are still signed, so times from 1601 to 1970 come
    // out right too. Unix time 0 gives 116444736000000000 ticks: high 0x019DB1DE, low 0xD53E8000.
    uint64_t ticks = static_cast<uint64_t>(ts.tv_sec + kEpochDelta) * 10000000ULL +
                     static_cast<uint64_t>(ts.tv_nsec / 100);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// '*' any run, '?' any one character; ASCII letters match either case.
bool MatchPattern(const char* pattern, const char* name) {
    // Only the latest '*' is remembered. On a mismatch it takes one more character and matching
    // resumes after it: for "*.txt" and "a.b.txt" the first dot matches, 'b' fails against 't',
    // and the star grows until it covers "a.b".
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing:
    // "save*" accepts "save".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == 0;
}

} // namespace

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   void* /*security*/, DWORD creationDisposition, DWORD /*flagsAndAttributes*/,
                   HANDLE /*templateFile*/) {
    // Only reading a file that exists is offered; any other access or disposition is refused
    // before the disk is touched.
    if (!fileName || desiredAccess != GENERIC_READ || creationDisposition != OPEN_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(MapDiskPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // Opening a folder read-only succeeds on POSIX, so the kind has to be checked on the open
    // descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    auto* file = new FileObject;
    file->fd = fd;
    return MakeHandle(file);
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    auto* file = dynamic_cast<FileObject*>(HandleObject(handle));
    struct stat st;
    if (!file || ::fstat(file->fd, &st) != 0) {
        return FALSE;
    }
    // 100-nanosecond intervals from 1601-01-01 to the Unix epoch: 11644473600 seconds.
    auto convert = [](const timespec& t, FILETIME* out) {
        if (out == nullptr) {
            return;
        }
        const uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                               static_cast<uint64_t>(t.tv_nsec) / 100;
        out->dwLowDateTime = static_cast<DWORD>(ticks);
        out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    };
    // stat has no creation time here; the status-change time is given instead, and it also moves
    // on a chmod, for example.
    convert(st.st_ctim, creation);
    convert(st.st_atim, lastAccess);
    convert(st.st_mtim, lastWrite);
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh) {
    auto* file = dynamic_cast<FileObject*>(HandleObject(handle));
    struct stat st;
    if (!file || ::fstat(file->fd, &st) != 0) {
        return INVALID_FILE_SIZE;
    }
    // The size is split in two halves: 5 GiB (0x140000000) returns 0x40000000 with 1 in sizeHigh.
    // A caller that passes no sizeHigh sees only the low half.
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) {
        *sizeHigh = static_cast<DWORD>(size >> 32);
    }
    return static_cast<DWORD>(size);
}

HANDLE CreateFileMappingA(HANDLE handle, void* /*security*/, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, const char* /*name*/) {
    if (handle == INVALID_HANDLE_VALUE || !handle || protect != PAGE_READONLY) {
        return nullptr;
    }
    auto* file = dynamic_cast<FileObject*>(HandleObject(handle));
    struct stat st;
    if (!file || ::fstat(file->fd, &st) != 0) {
        return nullptr;
    }
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    // A maximum size of 0 asks for the whole file, as long as it is now.
    if (size == 0) {
        size = fileSize;
    }
    // A read-only mapping cannot grow the file, and an empty one cannot be made.
    if (size == 0 || size > fileSize) {
        return nullptr;
    }
    int fd = ::fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    auto* mapping = new MappingObject;
    mapping->fd = fd;
    mapping->size = size;
    return MakeHandle(mapping);
}

LPVOID MapViewOfFile(HANDLE handle, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     uint64_t numberOfBytesToMap) {
    auto* mapping = dynamic_cast<MappingObject*>(HandleObject(handle));
    if (!mapping || desiredAccess != FILE_MAP_READ) {
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    // mmap takes only offsets that are multiples of the page size. Refusing offsets at or past the
    // end also keeps the subtractions below from wrapping.
    if (offset >= mapping->size || offset % static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) != 0) {
        return nullptr;
    }
    // Zero bytes means up to the end of the mapping: with size 10000 and offset 4096 that is 5904,
    // and a request for 6000 is refused.
    uint64_t length = numberOfBytesToMap ? numberOfBytesToMap : mapping->size - offset;
    if (length > mapping->size - offset) {
        return nullptr;
    }
    void* view =
            ::mmap(nullptr, length, PROT_READ, MAP_SHARED, mapping->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gViewLock);
    Views()[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(gViewLock);
        // Only the exact address MapViewOfFile returned is found; a pointer into the middle of a
        // view fails.
        auto it = Views().find(baseAddress);
        if (it == Views().end()) {
            return 0;
        }
        length = it->second;
        // The entry goes before the memory does. Once unmapped, the address may be given to
        // another thread's new view, whose entry must not be the one erased.
        Views().erase(it);
    }
    return ::munmap(const_cast<void*>(baseAddress), length) == 0;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found) {
    if (!pattern || !found) {
        return INVALID_HANDLE_VALUE;
    }
    std::string text(pattern);
    // The folder keeps its separator, so "cfg\*.xml" splits into "cfg\" and "*.xml", and a pattern
    // in the root still has "/" as its folder. Wildcards work only in the last component.
    size_t cut = text.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string(".") : text.substr(0, cut + 1);
    std::string namePattern = cut == std::string::npos ? text : text.substr(cut + 1);
    std::string diskFolder = MapDiskPath(folder);
    if (diskFolder.empty()) {
        diskFolder.push_back('/');
    }
    DIR* dir = ::opendir(diskFolder.c_str());
    if (!dir) {
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new SearchObject;
    while (const dirent* entry = ::readdir(dir)) {
        if (!MatchPattern(namePattern.c_str(), entry->d_name) ||
            std::strlen(entry->d_name) >= static_cast<size_t>(MAX_PATH)) {
            continue;
        }
        std::string full = diskFolder;
        if (full.back() != '/') {
            full += '/';
        }
        full += entry->d_name;
        struct stat st;
        // stat follows links, so a link to nothing, or an entry removed since readdir gave it, is
        // left out.
        if (::stat(full.c_str(), &st) != 0) {
            continue;
        }
        WIN32_FIND_DATAA data;
        data.dwFileAttributes =
                S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        data.ftCreationTime = ToFileTime(st.st_ctim);
        data.ftLastAccessTime = ToFileTime(st.st_atim);
        data.ftLastWriteTime = ToFileTime(st.st_mtim);
        uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
        std::strncpy(data.cFileName, entry->d_name, sizeof(data.cFileName) - 1);
        search->results.push_back(data);
    }
    ::closedir(dir);
    // No match is a failure, not an empty search, so a search behind a handle has at least one
    // result.
    if (search->results.empty()) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    *found = search->results[0];
    search->next = 1;
    return MakeHandle(search);
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* found) {
    auto* search = dynamic_cast<SearchObject*>(HandleObject(handle));
    if (!search || !found || search->next >= search->results.size()) {
        return 0;
    }
    *found = search->results[search->next++];
    return 1;
}

BOOL FindClose(HANDLE handle) {
    // The kind is checked first, so a file or mapping handle passed here by mistake stays open.
    if (!dynamic_cast<SearchObject*>(HandleObject(handle))) {
        return 0;
    }
    return CloseHandle(handle);
}

} // namespace win32
