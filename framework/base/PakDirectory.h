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
    // Parses `size` stored (scrambled) bytes. On success the entries are in directory order (a
    // repeated name is listed each time; the later one wins when mounted) and the header length
    // is the offset just past the end marker. On failure returns false with a short reason in
    // ErrorText(); no entries are kept. Never reads outside data[0 .. size).
    bool Parse(const uint8_t* data, size_t size);

    const std::vector<PakDirectoryEntry>& Entries() const { return entries_; }
    uint64_t HeaderLength() const { return headerLength_; }
    const std::string& ErrorText() const { return error_; }

private:
    bool Fail(const char* reason);

    std::vector<PakDirectoryEntry> entries_;
    uint64_t headerLength_ = 0;
    std::string error_;
};

} // namespace Dovra
