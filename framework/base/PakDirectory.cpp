/*
 * Turns the stored header and directory of an archive into a list of entries with absolute
 * offsets. Parse reads fields in file order through StoredBytes, which checks the bounds of each
 * read, and sums the member sizes as it goes because the format stores no offsets. Results are
 * gathered in a local list and published at the end, while each failure goes through Fail, which
 * leaves the object empty with a reason.
 */
#include "framework/base/PakDirectory.h"

#include "framework/base/PakArchiveFormat.h"

namespace Dovra {
namespace {

// Sequential reader over the stored bytes that unscrambles and refuses to step past the end.
class StoredBytes {
public:
    StoredBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Read(void* out, size_t count) {
        // pos_ never exceeds size_, so this subtraction cannot wrap, whereas pos_ + count could.
        if (count > size_ - pos_) {
            return false;
        }
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < count; ++i) {
            bytes[i] = data_[pos_ + i] ^ kPakScrambleByte;
        }
        pos_ += count;
        return true;
    }

    bool ReadU8(uint8_t& value) { return Read(&value, 1); }

    bool ReadU32(uint32_t& value) {
        uint8_t b[4];
        if (!Read(b, 4)) {
            return false;
        }
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }

    bool ReadU64(uint64_t& value) {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!ReadU32(low) || !ReadU32(high)) {
            return false;
        }
        value = uint64_t(high) << 32 | low;
        return true;
    }

    size_t Position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

bool PakDirectory::Fail(const char* reason) {
    entries_.clear();
    headerLength_ = 0;
    error_ = reason;
    return false;
}

bool PakDirectory::Parse(const uint8_t* data, size_t size) {
    entries_.clear();
    headerLength_ = 0;
    if (!data || size == 0) {
        return Fail("empty file");
    }
    StoredBytes in(data, size);
    uint32_t magic = 0;
    uint32_t version = 0;
    if (!in.ReadU32(magic) || magic != kPakMagic) {
        return Fail("not an archive (bad magic)");
    }
    if (!in.ReadU32(version) || version != kPakVersion) {
        return Fail("unsupported archive version");
    }
    std::vector<PakDirectoryEntry> found;
    uint64_t running = 0;
    for (;;) {
        uint8_t flags = 0;
        if (!in.ReadU8(flags)) {
            return Fail("directory cut short (no end marker)");
        }
        if (flags & kPakEndOfDirectory) {
            break;
        }
        uint8_t length = 0;
        // The length is a single byte, so at most 255 bytes land here. There is no terminator,
        // hence the assign with a length.
        char name[kPakMaxNameLength + 1];
        PakDirectoryEntry entry;
        if (!in.ReadU8(length) || !in.Read(name, length) || !in.ReadU32(entry.size) ||
            !in.ReadU64(entry.fileTime)) {
            return Fail("directory cut short inside a record");
        }
        entry.name.assign(name, length);
        entry.start = running;
        running += entry.size;
        // Checking after each record keeps the sum close to the file size, so it cannot overflow
        // however many records follow.
        if (running > size) {
            return Fail("a member lies beyond the end of the file");
        }
        found.push_back(std::move(entry));
    }
    const uint64_t headerLength = in.Position();
    // Members follow the directory back to back; all of them must lie inside the file.
    if (running > size - headerLength) {
        return Fail("a member lies beyond the end of the file");
    }
    for (PakDirectoryEntry& entry : found) {
        // Offsets counted from the first member until now. With sizes 10 and 20 and a header of 50
        // bytes, the starts 0 and 10 become 50 and 60.
        entry.start += headerLength;
    }
    entries_ = std::move(found);
    headerLength_ = headerLength;
    error_.clear();
    return true;
}

} // namespace Dovra
