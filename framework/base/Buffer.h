#pragma once
// A growable bit stream: the writer appends bits, bytes, little-endian integers and length-prefixed
// strings; the reader takes them back from its own position. Bit p of the stream is bit (p mod 8) of
// byte p / 8, so values go in least significant bit first. Reading past the stored bytes gives zeros
// and leaves the position where it is; callers that care ask Exhausted().

#include <cstdint>
#include <string>
#include <vector>

namespace Dovra {

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    void PutBits(uint32_t value, int count);
    void PutByte(uint8_t value);
    void PutFlag(bool value);
    void PutUInt16(uint16_t value);
    void PutUInt32(uint32_t value);
    // The length as a 16-bit number, then the bytes. A text longer than 65535 bytes is cut to 65535
    // so that the length always matches what follows.
    void PutString(const std::string& text);
    void PutByteArray(const uint8_t* bytes, int count);

    // count is 0..32; with signExtend and the last bit taken set, the bits above count are set too.
    uint32_t TakeBits(int count, bool signExtend);
    uint8_t TakeByte();
    bool TakeFlag();
    uint16_t TakeUInt16();
    uint32_t TakeUInt32();
    // The length is read as an unsigned 16-bit number, so strings up to 65535 bytes come back whole.
    std::string TakeString();
    void TakeByteArray(uint8_t* out, int count);

    // Null when there are no bytes.
    const uint8_t* Bytes() const { return data.empty() ? nullptr : data.data(); }
    int ByteCount() const { return (bitSize + 7) / 8; }
    bool Exhausted() const { return readPos >= bitSize; }
    void Rewind() { readPos = 0; }
    void Reset();
    // The bytes become a copy of these; the positions stay.
    void Assign(const uint8_t* bytes, int count);

    std::vector<uint8_t> data;
    int bitSize = 0;
    int readPos = 0;
    int writePos = 0;

private:
    void GrowTo(size_t bytes);
};

} // namespace Dovra
