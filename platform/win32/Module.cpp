/*
 * Finds the running program's path through /proc/self/exe and reads version strings from a section
 * of an ELF file. A caller asks GetFileVersionInfoSizeA for the size, provides a block of that
 * size, has GetFileVersionInfoA fill it and then looks up keys with VerQueryValueA. The first two
 * each open and parse the file anew, as nothing is cached between calls. The lookup touches only
 * the block, and the pointers it gives out last as long as the caller keeps that block.
 */
#include "platform/win32/Module.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Library.h"

namespace win32 {

namespace {

// A section above 65536 bytes is passed over as if it were absent, which bounds what a file can
// make this code allocate.
constexpr size_t kMaxResource = 64 * 1024;

uint64_t Read64(const uint8_t* p) {
    uint64_t v = 0;
    // Goes from the highest byte down, so neither the alignment of p nor the machine's byte order
    // matters: the bytes 01 02 followed by six zeros give 0x0201, which is 513.
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadAt(FILE* file, uint64_t offset, void* out, size_t size) {
    // An offset above INT64_MAX would turn negative in the cast to long. A short read counts as a
    // failure, so callers never see a half-filled buffer.
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(out, 1, size, file) == size;
}

// The bytes of the version section of a 64-bit little-endian ELF file; every offset is checked
// against the file, so a damaged file simply has no resource.
bool ReadVersionSection(const char* path, std::vector<uint8_t>& section, DWORD& error) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    // Set as soon as the file is open, so every later failure reports a missing resource and only
    // a failed open reports a missing file.
    error = ERROR_RESOURCE_DATA_NOT_FOUND;
    bool found = false;
    uint8_t header[64];
    std::fseek(file, 0, SEEK_END);
    long fileSizeLong = std::ftell(file);
    uint64_t fileSize = fileSizeLong > 0 ? static_cast<uint64_t>(fileSizeLong) : 0;
    // Byte 4 must be 2 (64-bit) and byte 5 must be 1 (little-endian), since the fixed offsets used
    // below hold for that layout only.
    if (ReadAt(file, 0, header, sizeof(header)) &&
        std::memcmp(header,
                    "\x7F"
                    "ELF",
                    4) == 0 &&
        header[4] == 2 && header[5] == 1) {
        // Where the section table starts, the size of an entry, the number of entries, and the
        // index of the entry that describes the section names.
        uint64_t shoff = Read64(header + 0x28);
        uint16_t shentsize = Read16(header + 0x3A);
        uint16_t shnum = Read16(header + 0x3C);
        uint16_t shstrndx = Read16(header + 0x3E);
        // Entries need 64 bytes because fields up to byte 40 are read from each. The table size is
        // compared with what remains after shoff, so no sum can wrap: 30 entries of 64 bytes need
        // 1920 bytes from shoff to the end.
        bool sane = shentsize >= 64 && shnum > 0 && shstrndx < shnum && shoff < fileSize &&
                    static_cast<uint64_t>(shentsize) * shnum <= fileSize - shoff;
        if (sane) {
            std::vector<uint8_t> table(static_cast<size_t>(shentsize) * shnum);
            if (ReadAt(file, shoff, table.data(), table.size())) {
                const uint8_t* strings = table.data() + static_cast<size_t>(shentsize) * shstrndx;
                uint64_t strOffset = Read64(strings + 24);
                uint64_t strSize = Read64(strings + 32);
                std::vector<uint8_t> names;
                // A name table that lies outside the file, exceeds 16 MiB or cannot be read leaves
                // names empty, and the search below then does not run.
                if (strOffset <= fileSize && strSize <= fileSize - strOffset &&
                    strSize <= (1u << 24)) {
                    names.resize(static_cast<size_t>(strSize));
                    if (!ReadAt(file, strOffset, names.data(), names.size())) {
                        names.clear();
                    }
                }
                static const char wanted[] = ".tovina.version";
                for (uint16_t i = 0; i < shnum && !found && !names.empty(); ++i) {
                    const uint8_t* entry = table.data() + static_cast<size_t>(shentsize) * i;
                    uint32_t nameOffset = Read32(entry);
                    // sizeof(wanted) is 16 and includes the closing zero, so a longer name that
                    // merely starts the same does not match. The subtraction cannot wrap, as
                    // nameOffset was found smaller just before.
                    if (nameOffset >= names.size() || names.size() - nameOffset < sizeof(wanted) ||
                        std::memcmp(names.data() + nameOffset, wanted, sizeof(wanted)) != 0) {
                        continue;
                    }
                    uint64_t offset = Read64(entry + 24);
                    uint64_t size = Read64(entry + 32);
                    // An empty, oversized or misplaced section does not end the search; a later
                    // entry of the same name can still be taken.
                    if (offset <= fileSize && size <= fileSize - offset && size > 0 &&
                        size <= kMaxResource) {
                        section.resize(static_cast<size_t>(size));
                        found = ReadAt(file, offset, section.data(), section.size());
                    }
                }
            }
        }
    }
    std::fclose(file);
    return found;
}

bool SameNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb) {
            return false;
        }
    }
    // True only when both texts ended together, so a key that is just the start of the other does
    // not match. Only A to Z are folded.
    return *a == *b;
}

} // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if (module != nullptr && module != GetModuleHandleA(nullptr)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char path[4096];
    // readlink adds no closing zero; the copies below use the returned length and write the zero
    // themselves.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    size_t n = static_cast<size_t>(length);
    // Equal sizes are too small as well, because the zero needs a place: a 20-byte path in a
    // 20-byte buffer gives 19 bytes and a zero, and returns 20.
    if (n >= size) {
        std::memcpy(buffer, path, size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path, n);
    buffer[n] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(n);
}

// The block is the section's bytes behind a 32-bit length, so that VerQueryValueA stays inside it.
DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    std::vector<uint8_t> section;
    DWORD error = ERROR_SUCCESS;
    if (path == nullptr || !ReadVersionSection(path, section, error)) {
        SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : error);
        return 0;
    }
    return static_cast<DWORD>(4 + section.size());
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD length, LPVOID data) {
    std::vector<uint8_t> section;
    DWORD error = ERROR_SUCCESS;
    if (path == nullptr || data == nullptr || length < 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ReadVersionSection(path, section, error)) {
        SetLastError(error);
        return FALSE;
    }
    // A short buffer takes what fits, and the stored length says how much that is: with length 104
    // at most 100 section bytes are kept. A pair cut at the end then lacks its zero, and
    // VerQueryValueA stops there.
    uint32_t kept = static_cast<uint32_t>(std::min<size_t>(section.size(), length - 4));
    auto* out = static_cast<uint8_t*>(data);
    std::memcpy(out, &kept, 4);
    std::memcpy(out + 4, section.data(), kept);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) {
        return FALSE;
    }
    const auto* bytes = static_cast<const uint8_t*>(block);
    uint32_t size = 0;
    // The block must be one that GetFileVersionInfoA filled, as these four bytes alone decide
    // where the walk ends.
    std::memcpy(&size, bytes, 4);
    const char* p = reinterpret_cast<const char*>(bytes + 4);
    const char* end = p + size;
    while (p < end) {
        // Alignment padding between objects shows up as empty keys.
        const char* key = p;
        const char* keyEnd =
                static_cast<const char*>(std::memchr(key, '\0', static_cast<size_t>(end - key)));
        if (keyEnd == nullptr) {
            break;
        }
        if (keyEnd == key) {
            p = keyEnd + 1;
            continue;
        }
        const char* value = keyEnd + 1;
        if (value >= end) {
            break;
        }
        // An empty value is valid: its zero is found at once and the reported length is 1.
        const char* valueEnd = static_cast<const char*>(
                std::memchr(value, '\0', static_cast<size_t>(end - value)));
        if (valueEnd == nullptr) {
            break;
        }
        // The first match wins where a key occurs twice.
        if (SameNoCase(key, subBlock)) {
            *buffer = const_cast<char*>(value);
            if (length != nullptr) {
                *length = static_cast<UINT>(valueEnd - value + 1);
            }
            return TRUE;
        }
        p = valueEnd + 1;
    }
    return FALSE;
}

} // namespace win32
