// GIF files by our own decoder: the first image of the file, variable-length LZW with codes
// packed least significant bit first in sub-blocks of at most 255 bytes.
//
// Rules kept here:
// - The colour table in use (local, else global) is expanded into 256 opaque pixels; indices
//   past its end and the transparent index of the last graphic control extension give 0.
// - The image's position and the logical screen size are not used: the result has the size of
//   the image descriptor.
// - Decoding stops at the end code, at a code beyond the next free one, at an empty sub-block or
//   the end of the file, and when the table is full and a new entry would be needed. Rows not
//   reached stay transparent black; the image keeps its full size.
// - Interlaced images fill rows 0, 8, 16, … then 4, 12, … then 2, 6, … then 1, 3, 5, ….
#include <algorithm>
#include <cstring>

#include "framework/render/ImageFileHandle.h"
#include "framework/render/ImageLib.h"

namespace Dovra::ImageLib {

namespace {

constexpr int kTableSize = 4096;
constexpr int kNone = -1;

bool ReadColourTable(ImageFileHandle& file, int packed, uint32_t (&table)[256]) {
    std::memset(table, 0, sizeof table);
    if (!(packed & 0x80)) return true;
    const int entries = 1 << ((packed & 7) + 1);
    uint8_t rgb[256 * 3];
    if (!file.Read(rgb, size_t(entries) * 3)) return false;
    for (int i = 0; i < entries; ++i)
        table[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 |
                   rgb[3 * i + 2];
    return true;
}

// Reads one data sub-block; its length, 0 at the terminator, -1 at the end of the file.
int ReadGifSubBlock(ImageFileHandle& file, uint8_t* into) {
    const int length = file.Byte();
    if (length <= 0) return length;
    return int(PakRead(into, 1, size_t(length), file.Get()));
}

class LzwDecoder {
public:
    LzwDecoder(ImageFileHandle& file, int minimumCodeSize) : file(file) {
        valid = minimumCodeSize >= 1 && minimumCodeSize <= 11;
        if (!valid) return;
        initialSize = minimumCodeSize + 1;
        clear = 1 << minimumCodeSize;
        end = clear + 1;
        Reset();
        for (int c = 0; c < clear; ++c) {
            prefix[c] = 0;
            suffix[c] = uint8_t(c);
        }
    }

    // Fills `count` indices; false when the data stopped before all of them were produced.
    bool Decode(uint8_t* into, int count) {
        if (!valid) return false;
        for (int i = 0; i < count; ++i) {
            if (top == 0 && !Refill()) return false;
            into[i] = stack[--top];
        }
        return true;
    }

private:
    void Reset() {
        codeSize = initialSize;
        mask = (1 << codeSize) - 1;
        nextFree = clear + 2;
        previous = kNone;
    }

    bool NextCode(int& code) {
        while (bitCount < codeSize) {
            if (blockAt == blockLength) {
                const int length = ReadGifSubBlock(file, block);
                if (length <= 0) return false;
                blockLength = length;
                blockAt = 0;
            }
            bits |= uint32_t(block[blockAt++]) << bitCount;
            bitCount += 8;
        }
        code = int(bits & uint32_t(mask));
        bits >>= codeSize;
        bitCount -= codeSize;
        return true;
    }

    bool Push(uint8_t value) {
        if (top >= int(sizeof stack)) return false;
        stack[top++] = value;
        return true;
    }

    // Reads codes until the stack holds output; false when the decoding stops.
    bool Refill() {
        while (top == 0) {
            int code = 0;
            if (!NextCode(code)) return false;
            if (code > nextFree || code == end) return false;
            if (code == clear) {
                Reset();
                continue;
            }
            if (previous == kNone) {
                Push(suffix[code]);
                previous = code;
                firstChar = suffix[code];
                continue;
            }
            const int read = code;
            if (code == nextFree) {
                Push(firstChar);
                code = previous;
            }
            while (code >= clear) {
                if (!Push(suffix[code])) return false;
                code = prefix[code];
            }
            firstChar = suffix[code];
            if (!Push(firstChar)) return false;
            if (nextFree >= kTableSize) return false;
            prefix[nextFree] = uint16_t(previous);
            suffix[nextFree] = firstChar;
            ++nextFree;
            if ((nextFree & mask) == 0 && nextFree < kTableSize) {
                ++codeSize;
                mask = mask * 2 + 1;
            }
            previous = read;
        }
        return true;
    }

    ImageFileHandle& file;
    bool valid = false;
    int initialSize = 0;
    int clear = 0;
    int end = 0;
    int codeSize = 0;
    int mask = 0;
    int nextFree = 0;
    int previous = kNone;
    uint8_t firstChar = 0;
    uint16_t prefix[kTableSize] = {};
    uint8_t suffix[kTableSize] = {};
    uint8_t stack[kTableSize + 1] = {};
    int top = 0;
    uint8_t block[256] = {};
    int blockLength = 0;
    int blockAt = 0;
    uint32_t bits = 0;
    int bitCount = 0;
};

ImagePtr DecodeImage(ImageFileHandle& file, const std::string& path, const uint32_t (&global)[256],
                     int transparent) {
    uint8_t descriptor[9];
    if (!file.Read(descriptor, sizeof descriptor))
        return Detail::Fail("GIF image descriptor cut short: " + path);
    const int width = descriptor[4] | descriptor[5] << 8;
    const int height = descriptor[6] | descriptor[7] << 8;
    const int packed = descriptor[8];
    uint32_t table[256];
    if (packed & 0x80) {
        if (!ReadColourTable(file, packed, table))
            return Detail::Fail("GIF colour table cut short: " + path);
    } else {
        std::memcpy(table, global, sizeof table);
    }
    if (transparent != kNone) table[transparent] = 0;
    if (width == 0 || height == 0) return Detail::Fail("GIF image of size 0: " + path);
    if (const char* problem = Detail::HeaderSizeProblem(width, height))
        return Detail::Fail(std::string("GIF ") + problem + ": " + path);
    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height, true)) return Detail::Fail("GIF size refused: " + path);

    const int minimumCodeSize = file.Byte();
    auto decoder = std::make_unique<LzwDecoder>(file, minimumCodeSize);
    std::unique_ptr<uint8_t[]> indices(new uint8_t[size_t(width)]);
    const bool interlaced = packed & 0x40;
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    int pass = 0;
    int y = 0;
    for (int row = 0; row < height; ++row) {
        if (!decoder->Decode(indices.get(), width)) break;
        uint32_t* to = image->pixels.get() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) to[x] = table[indices[x]];
        if (!interlaced) {
            ++y;
            continue;
        }
        y += kPassStep[pass];
        while (y >= height && pass < 3) y = kPassStart[++pass];
    }
    Detail::ClearError();
    return image;
}

} // namespace

ImagePtr LoadGif(const std::string& path) {
    ImageFileHandle file(path);
    if (!file.IsOpen()) return Detail::Fail("cannot open " + path);
    uint8_t header[13];
    if (!file.Read(header, 6) ||
        (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0))
        return Detail::Fail("not a GIF file: " + path);
    if (!file.Read(header + 6, 7)) return Detail::Fail("GIF screen descriptor cut short: " + path);
    uint32_t global[256];
    if (!ReadColourTable(file, header[10], global))
        return Detail::Fail("GIF colour table cut short: " + path);
    int transparent = kNone;
    uint8_t block[256];
    for (;;) {
        const int introducer = file.Byte();
        if (introducer < 0 || introducer == ';') break;
        if (introducer == ',') return DecodeImage(file, path, global, transparent);
        if (introducer != '!') continue;
        const int label = file.Byte();
        if (label < 0) break;
        // Of a graphic control extension the last non-empty sub-block counts.
        uint8_t control[4] = {};
        int controlLength = 0;
        int length = 0;
        while ((length = ReadGifSubBlock(file, block)) > 0) {
            if (label != 0xF9) continue;
            controlLength = length;
            std::memcpy(control, block, size_t(std::min(length, 4)));
        }
        if (controlLength >= 4 && (control[0] & 1)) transparent = control[3];
        if (length < 0) break;
    }
    return Detail::Fail("GIF file holds no image: " + path);
}

} // namespace Dovra::ImageLib
