/*
 * Turns a recorded run into the demo file's bytes and back, and looks after the numbered demo
 * files in a folder. Writing encodes the whole file in memory before it goes to disk; reading
 * loads the whole file and hands it to the decoder, which takes the fields strictly in layout
 * order through a bounds-checked reader. Encoder and decoder must change together, because the
 * layout has no field tags: one field added on one side shifts everything after it. Decoding
 * failures come back as false with a text for the user, while write failures go to the debug
 * output.
 */
#include "framework/diag/DemoFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "framework/base/Buffer.h"
#include "platform/win32/DebugOutput.h"

namespace Dovra {

namespace {

const char* const InvalidText = "Invalid demo file.";

// Reads little-endian fields from the file's bytes; a field that does not fit marks the reader
// as failed and reads 0.
class ByteReader {
public:
    // Borrows the bytes without copying them, so they must outlive the reader. Every check relies
    // on pos never passing size, since size - pos is unsigned and would wrap to a huge number.
    ByteReader(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}

    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
    bool Bytes(size_t count, std::string& out) {
        if (count > size - pos) {
            failed = true;
            return false;
        }
        out.assign(reinterpret_cast<const char*>(bytes + pos), count);
        pos += count;
        return true;
    }
    size_t Remaining() const { return size - pos; }
    size_t Position() const { return pos; }
    // Unchecked, unlike the reads: the caller has to compare count with what is left first, as the
    // decoder does for the marker block.
    void Skip(size_t count) { pos += count; }
    bool Failed() const { return failed; }

private:
    uint64_t Take(int count) {
        if (static_cast<size_t>(count) > size - pos) {
            failed = true;
            // Moving to the end makes later non-empty reads fail too, so the decoder can read
            // several fields in a row and test Failed() once.
            pos = size;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            // The first byte is the lowest: 78 56 34 12 (hex) gives 0x12345678 whatever the
            // machine's own byte order.
            value |= static_cast<uint64_t>(bytes[pos + static_cast<size_t>(i)]) << (8 * i);
        }
        pos += static_cast<size_t>(count);
        return value;
    }

    const uint8_t* bytes;
    size_t size;
    size_t pos = 0;
    bool failed = false;
};

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

bool Fail(std::string& errorText, const std::string& text) {
    errorText = text;
    return false;
}

} // namespace

std::vector<uint8_t> EncodeDemoFile(const DemoFile& file) {
    std::vector<uint8_t> out;
    PutU32(out, DemoMagic);
    PutU32(out, file.version);
    PutU32(out, file.seed);
    // The length field has 16 bits, so the text is cut to what it can state; otherwise the reader
    // would take the rest of the text for the next field.
    const size_t textLength = std::min<size_t>(file.productVersion.size(), 0xFFFF);
    out.push_back(static_cast<uint8_t>(textLength));
    out.push_back(static_cast<uint8_t>(textLength >> 8));
    out.insert(out.end(), file.productVersion.begin(),
               file.productVersion.begin() + static_cast<std::ptrdiff_t>(textLength));
    if (file.version > 1) {
        // Built apart from the output because its length in bytes goes in front of it.
        Buffer block;
        block.PutUInt32(static_cast<uint32_t>(file.markers.size()));
        for (const DemoMarker& marker : file.markers) {
            block.PutString(marker.name);
            block.PutUInt32(marker.update);
        }
        PutU32(out, static_cast<uint32_t>(block.ByteCount()));
        if (block.Bytes()) {
            out.insert(out.end(), block.Bytes(), block.Bytes() + block.ByteCount());
        }
    }
    PutU32(out, file.lastUpdate);
    out.insert(out.end(), file.stream.begin(), file.stream.end());
    return out;
}

bool DecodeDemoFile(const uint8_t* bytes, size_t size, const std::string& expectedVersion,
                    DemoFile& out, std::string& errorText) {
    // Starts from an empty file so nothing of an earlier demo survives. After a refusal it may
    // hold the fields read so far; use it only when the result is true.
    out = DemoFile();
    ByteReader in(bytes, size);
    if (in.U32() != DemoMagic || in.Failed()) {
        return Fail(errorText, InvalidText);
    }
    out.version = in.U32();
    out.seed = in.U32();
    size_t textLength = in.U16();
    if (in.Failed()) {
        return Fail(errorText, InvalidText);
    }
    textLength = std::min<size_t>(textLength, 255);
    std::string text;
    if (!in.Bytes(textLength, text)) {
        return Fail(errorText, InvalidText);
    }
    text = text.substr(0, std::strlen(text.c_str()));
    if (text != expectedVersion) {
        return Fail(errorText, "This demo file appears to be for '" + text + "'");
    }
    out.productVersion = text;

    // Signed, so that subtracting a field's size from too short a rest goes to zero or below and
    // is caught by the checks, where an unsigned count would wrap.
    int64_t remaining = static_cast<int64_t>(in.Remaining());
    if (out.version > 1) {
        const uint32_t blockLength = in.U32();
        remaining -= 4;
        // The block must be strictly shorter than the rest, since the last update count and the
        // stream still follow: with 20 bytes left, a block of 20 is refused.
        if (in.Failed() || remaining <= 0 || blockLength >= static_cast<uint64_t>(remaining)) {
            return Fail(errorText, InvalidText);
        }
        Buffer block;
        block.Assign(bytes + in.Position(), static_cast<int>(blockLength));
        in.Skip(blockLength);
        const uint32_t count = block.TakeUInt32();
        // The claimed count alone does not drive the loop; it also ends when the block is
        // exhausted, and the check below then refuses a list that came out short.
        while (out.markers.size() < count && !block.Exhausted()) {
            DemoMarker marker;
            marker.name = block.TakeString();
            marker.update = block.TakeUInt32();
            out.markers.push_back(std::move(marker));
        }
        if (out.markers.size() < count) {
            return Fail(errorText, InvalidText);
        }
        remaining -= blockLength;
    }
    out.lastUpdate = in.U32();
    remaining -= 4;
    // Zero left means the header is complete but no stream byte follows, which is refused as well.
    if (in.Failed() || remaining <= 0) {
        return Fail(errorText, InvalidText);
    }
    out.stream.assign(bytes + in.Position(), bytes + size);
    return true;
}

bool WriteDemoFileTo(const std::string& path, const DemoFile& file) {
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) {
        win32::OutputDebugStringA(("Demo file could not be created: " + path + "\n").c_str());
        return false;
    }
    const std::vector<uint8_t> bytes = EncodeDemoFile(file);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the expression so that it runs even after a failed write. Its
    // result counts because buffered bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        win32::OutputDebugStringA(("Demo file could not be written: " + path + "\n").c_str());
    }
    return ok;
}

bool ReadDemoFileFrom(const std::string& path, const std::string& expectedVersion, DemoFile& out,
                      std::string& errorText) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return Fail(errorText, "Demo file not found: " + path);
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(f);
    return DecodeDemoFile(bytes.data(), bytes.size(), expectedVersion, out, errorText);
}

int ScanDemoFiles(const std::string& folder, const std::string& prefix, int keepCount, bool prune) {
    namespace fs = std::filesystem;
    // With an error code the directory calls do not throw; a folder that cannot be opened skips
    // the loop and gives 0.
    std::error_code error;
    const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
    // Sorted and free of duplicates, so the first element is the smallest number and the last the
    // largest.
    std::set<int> numbers;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".dmo") != 0) {
            continue;
        }
        // The number is read as "%d.dmo" reads it after the prefix.
        int number = 0;
        char tail[8] = {};
        // After the prefix "run", "run12.dmo" gives 12 and ".dmo" and counts; "run12b.dmo" leaves
        // "b.dmo" and does not. The width of 7 keeps the tail and its terminator within 8 bytes.
        if (std::sscanf(name.c_str() + prefix.size(), "%d%7s", &number, tail) == 2 &&
            std::strcmp(tail, ".dmo") == 0) {
            numbers.insert(number);
        }
    }
    if (numbers.empty()) {
        return 0;
    }
    const int highest = *numbers.rbegin();
    // One file at most goes per call: with keepCount 3 and numbers 4, 5 and 6, number 4 is deleted
    // and 6 returned. A failed deletion leaves the result unchanged.
    if (prune && static_cast<int>(numbers.size()) >= keepCount) {
        fs::remove(dir / (prefix + std::to_string(*numbers.begin()) + ".dmo"), error);
    }
    return highest;
}

std::string DemoPathInFolder(const std::string& path, const std::string& dataFolder) {
    const bool absolute = (!path.empty() && path[0] == '/') ||
                          (path.size() >= 2 && path[1] == ':') ||
                          (path.size() >= 3 && path[2] == '\\');
    // Joined without a separator, so dataFolder has to end in one.
    return absolute ? path : dataFolder + path;
}

} // namespace Dovra
