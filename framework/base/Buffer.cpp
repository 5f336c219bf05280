/*
 * Packs values into a byte vector bit by bit and takes them out again. Integers, flags, strings
 * and arrays all go through PutByte and TakeByte, which also handle positions inside a byte, so
 * they can follow PutBits and TakeBits directly. Nothing in the stream marks types or widths: the
 * reader must take values in the order and sizes they were put. Writer and reader share the bytes
 * but keep separate positions.
 */
#include "framework/base/Buffer.h"

#include <algorithm>

namespace Dovra {

namespace {
constexpr size_t maxStringLength = 65535;
}

void Buffer::GrowTo(size_t bytes) {
    if (data.size() < bytes) {
        data.resize(bytes, 0);
    }
}

void Buffer::PutBits(uint32_t value, int count) {
    // Shifting a 32-bit value by 32 or more is undefined, so larger counts are cut; a count of 0
    // or less writes nothing.
    count = std::min(count, 32);
    for (int i = 0; i < count; ++i) {
        if (writePos % 8 == 0) {
            data.push_back(0);
        }
        // After an Assign the write position may lie beyond the stored bytes.
        GrowTo(static_cast<size_t>(writePos / 8) + 1);
        if ((value >> i) & 1u) {
            data[static_cast<size_t>(writePos / 8)] |= static_cast<uint8_t>(1u << (writePos % 8));
        }
        ++writePos;
    }
    bitSize = std::max(bitSize, writePos);
}

void Buffer::PutByte(uint8_t value) {
    int shift = writePos % 8;
    if (shift == 0) {
        data.push_back(value);
    } else {
        if (data.empty()) {
            data.push_back(0);
        }
        // The low bits fill the rest of the last byte and the high bits start a new one. With
        // shift 3, 0xFF puts 0xF8 into the old byte and 0x07 into the new one.
        data.back() = static_cast<uint8_t>(data.back() | (value << shift));
        data.push_back(static_cast<uint8_t>(value >> (8 - shift)));
    }
    writePos += 8;
    bitSize = std::max(bitSize, writePos);
}

void Buffer::PutFlag(bool value) { PutByte(value ? 1 : 0); }

void Buffer::PutUInt16(uint16_t value) {
    PutByte(static_cast<uint8_t>(value));
    PutByte(static_cast<uint8_t>(value >> 8));
}

void Buffer::PutUInt32(uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        PutByte(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Buffer::PutString(const std::string& text) {
    // Cut before the cast: a length of 65536 would otherwise be written as 0 while its bytes still
    // followed.
    size_t length = std::min(text.size(), maxStringLength);
    PutUInt16(static_cast<uint16_t>(length));
    PutByteArray(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(length));
}

void Buffer::PutByteArray(const uint8_t* bytes, int count) {
    if (bytes == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        PutByte(bytes[i]);
    }
}

uint32_t Buffer::TakeBits(int count, bool signExtend) {
    count = std::min(count, 32);
    uint32_t result = 0;
    bool lastBit = false;
    bool tookAny = false;
    for (int i = 0; i < count; ++i) {
        size_t p = static_cast<size_t>(readPos / 8);
        if (p >= data.size()) {
            break;
        }
        lastBit = (data[p] >> (readPos % 8)) & 1u;
        tookAny = true;
        ++readPos;
        if (lastBit) {
            result |= 1u << i;
        }
    }
    // Four bits 1101 read as 13 become 0xFFFFFFFD, which is -3 as a signed number. The test for
    // count < 32 avoids an undefined shift, as there are no bits left to fill.
    if (signExtend && tookAny && lastBit && count < 32) {
        result |= ~0u << count;
    }
    return result;
}

uint8_t Buffer::TakeByte() {
    // Rounding up makes an unaligned read require the next byte too, since the value spans both.
    // At bit 3 of a one-byte buffer this gives 1 >= 1, so the result is 0 and the position stays.
    if (static_cast<size_t>((readPos + 7) / 8) >= data.size()) {
        return 0;
    }
    size_t p = static_cast<size_t>(readPos / 8);
    int shift = readPos % 8;
    uint8_t value =
            shift == 0 ? data[p]
                       : static_cast<uint8_t>((data[p] >> shift) | (data[p + 1] << (8 - shift)));
    readPos += 8;
    return value;
}

bool Buffer::TakeFlag() { return TakeByte() != 0; }

uint16_t Buffer::TakeUInt16() {
    // Two statements fix the order, low byte first; inside one expression the compiler could make
    // the two calls in either order.
    uint16_t low = TakeByte();
    uint16_t high = TakeByte();
    return static_cast<uint16_t>(low | (high << 8));
}

uint32_t Buffer::TakeUInt32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(TakeByte()) << (8 * i);
    }
    return value;
}

std::string Buffer::TakeString() {
    uint16_t length = TakeUInt16();
    // The text keeps the announced length even when the stream ends early; the characters that
    // could not be read are zero.
    std::string text(length, '\0');
    for (uint16_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>(TakeByte());
    }
    return text;
}

void Buffer::TakeByteArray(uint8_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t value = TakeByte();
        // A null target still consumes the bytes, which lets a caller skip over them.
        if (out != nullptr) {
            out[i] = value;
        }
    }
}

void Buffer::Reset() {
    data.clear();
    bitSize = 0;
    readPos = 0;
    writePos = 0;
}

void Buffer::Assign(const uint8_t* bytes, int count) {
    if (bytes == nullptr || count <= 0) {
        data.clear();
        bitSize = 0;
        return;
    }
    data.assign(bytes, bytes + count);
    bitSize = 8 * count;
}

} // namespace Dovra
