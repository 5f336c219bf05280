#pragma once
// Reads and checks an archive's header and directory from the archive's bytes as stored.
// Shared by the reader, the lister and the fuzz target, so every archive that is mounted has
// passed the same checks: right magic and version, a complete directory ended by its marker,
// and every member lying inside the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Dovra {

// One member as the directory lists it, with its place in the file worked out.
struct PakDirectoryEntry {
    std::string name;   // as stored: backslashes, stored letter case
    uint64_t start = 0; // offset of the member's first byte within the archive file
    uint32_t size = 0;
    uint64_t fileTime = 0; // FILETIME as one number
};

class PakDirectory {
public:
    // Parses `size` stored (scrambled) bytes. On success fills `entries` in directory order
    // (a repeated name is listed each time; the later one wins when mounted) and `headerLength`
    // (the offset just past the end marker). On failure returns false with a short reason in
    // `error` and leaves `entries` empty. Never reads outside data[0 .. size).
    static bool Parse(const uint8_t* data, size_t size, std::vector<PakDirectoryEntry>& entries,
                      uint64_t& headerLength, std::string& error);
};

} // namespace Dovra
