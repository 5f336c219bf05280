/*
 * Writes and reads the text chunks of a PNG file held in memory, without decoding the picture.
 * AddPngText builds a whole chunk and inserts it behind the header; ReadPngTexts steps from chunk
 * to chunk by their lengths. Both first check the signature and header, and leave other data
 * alone.
 */
#include "tools/cafegen/PngText.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature and the header chunk (length, type, 13 bytes of data, CRC).
constexpr size_t AFTER_HEADER = 8 + 4 + 4 + 13 + 4;

bool IsPng(const std::vector<uint8_t>& png) {
    return png.size() >= AFTER_HEADER && std::memcmp(png.data(), SIGNATURE, 8) == 0 &&
           std::memcmp(png.data() + 12, "IHDR", 4) == 0;
}

// The chunk's check sum is zlib's CRC-32, the one PNG names.
uint32_t Crc(const uint8_t* data, size_t size) { return uint32_t(::crc32(0L, data, uInt(size))); }

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

} // namespace

void AddPngText(std::vector<uint8_t>& png, const std::string& keyword, const std::string& text) {
    if (!IsPng(png)) {
        return;
    }
    // The type comes first because the check sum covers type and data, but not the length.
    std::vector<uint8_t> body = {'t', 'E', 'X', 't'};
    body.insert(body.end(), keyword.begin(), keyword.end());
    body.push_back(0);
    body.insert(body.end(), text.begin(), text.end());
    std::vector<uint8_t> chunk;
    // The length leaves out the four bytes of the type. "Cafe" with "2" has 4 + 1 + 1 = 6 bytes of
    // data and makes a chunk of 18 bytes.
    PutWord(chunk, static_cast<uint32_t>(body.size() - 4));
    chunk.insert(chunk.end(), body.begin(), body.end());
    PutWord(chunk, Crc(body.data(), body.size()));
    // A later call puts its chunk before the earlier ones.
    png.insert(png.begin() + AFTER_HEADER, chunk.begin(), chunk.end());
}

std::map<std::string, std::string> ReadPngTexts(const std::vector<uint8_t>& png) {
    std::map<std::string, std::string> texts;
    if (!IsPng(png)) {
        return texts;
    }
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = Word(png, at);
        // The loop's condition keeps this subtraction from wrapping; adding `length` to `at`
        // instead could overflow where size_t has 32 bits.
        if (length > png.size() - at - 12) {
            break;
        }
        const char* type = reinterpret_cast<const char*>(png.data() + at + 4);
        if (std::memcmp(type, "tEXt", 4) == 0) {
            const auto* data = reinterpret_cast<const char*>(png.data() + at + 8);
            const std::string chunk(data, length);
            const size_t zero = chunk.find('\0');
            if (zero != std::string::npos) {
                // For a keyword that occurs twice, the chunk nearer the end of the file wins.
                texts[chunk.substr(0, zero)] = chunk.substr(zero + 1);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + static_cast<size_t>(length);
    }
    return texts;
}
