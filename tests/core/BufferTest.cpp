/*
 * Checks a bit-level buffer by writing values, comparing the stored bytes and reading the values
 * back. Writing and reading each keep their own position, so values must be taken in the order and
 * with the widths they were put. The later tests give it empty, truncated and oversized data and
 * expect zeros or a cut string instead of a failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/base/Buffer.h"

using Dovra::Buffer;

namespace {

std::vector<uint8_t> BytesOf(const Buffer& buffer) {
    return std::vector<uint8_t>(buffer.Bytes(), buffer.Bytes() + buffer.ByteCount());
}

TEST(Buffer, BitsGoInLeastSignificantFirst) {
    Buffer b;
    b.PutBits(5, 3);
    // 5 is binary 101 and fills bits 0 to 2; this 1 lands in bit 3, giving 1101, which is 0x0D.
    b.PutBits(1, 1);
    EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{0x0D}));
    EXPECT_EQ(b.bitSize, 4);
    EXPECT_EQ(b.TakeBits(3, false), 5u);
    EXPECT_EQ(b.TakeBits(1, false), 1u);
    EXPECT_TRUE(b.Exhausted());
}

TEST(Buffer, SignExtensionFollowsTheLastBitTaken) {
    Buffer b;
    // 6 is 110 in three bits with the top bit set, so the signed read gives 6 - 8 = -2.
    b.PutBits(6, 3);
    b.PutBits(2, 3);
    EXPECT_EQ(static_cast<int32_t>(b.TakeBits(3, true)), -2);
    EXPECT_EQ(b.TakeBits(3, true), 2u) << "top bit clear: no extension";
}

TEST(Buffer, UnalignedByteCarriesIntoTheNextByte) {
    Buffer b;
    b.PutBits(1, 1);
    // 0xAB moved up one bit is 0x156; with the leading 1 it is 0x157, stored low byte first.
    b.PutByte(0xAB);
    EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{0x57, 0x01}));
    EXPECT_EQ(b.bitSize, 9);
    EXPECT_EQ(b.TakeBits(1, false), 1u);
    EXPECT_EQ(b.TakeByte(), 0xAB);
}

TEST(Buffer, IntegersAndStringsAreLittleEndian) {
    Buffer b;
    // The length goes first as 16 bits, so three characters take five bytes.
    b.PutString("abc");
    EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{0x03, 0x00, 0x61, 0x62, 0x63}));
    b.Reset();
    b.PutUInt16(0x1234);
    b.PutUInt32(0xDEADBEEF);
    b.PutFlag(true);
    EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x01}));
}

// A mixed stream at every bit alignment comes back value for value.
TEST(Buffer, MixedStreamRoundTripsAtEveryAlignment) {
    for (int lead = 0; lead < 8; ++lead) {
        Buffer b;
        // Shifts everything after it by lead bits. With lead 3 the reader gets 0x5A & 7 = 2; with
        // lead 0 nothing is written.
        b.PutBits(0x5A, lead);
        b.PutByte(0xC3);
        b.PutFlag(false);
        b.PutUInt16(0xFFFE);
        b.PutUInt32(0x80000001);
        // The explicit length keeps the embedded zero; the literal alone would end at "x".
        b.PutString(std::string("x\0y", 3));
        const uint8_t raw[] = {1, 2, 255};
        b.PutByteArray(raw, 3);
        b.PutBits(0x3FFFF, 18);

        EXPECT_EQ(b.TakeBits(lead, false), 0x5Au & ((1u << lead) - 1));
        EXPECT_EQ(b.TakeByte(), 0xC3);
        EXPECT_FALSE(b.TakeFlag());
        EXPECT_EQ(b.TakeUInt16(), 0xFFFE);
        EXPECT_EQ(b.TakeUInt32(), 0x80000001u);
        EXPECT_EQ(b.TakeString(), std::string("x\0y", 3));
        uint8_t back[3] = {};
        b.TakeByteArray(back, 3);
        EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(raw, raw + 3));
        EXPECT_EQ(b.TakeBits(18, false), 0x3FFFFu) << "lead " << lead;
        EXPECT_TRUE(b.Exhausted());
    }
}

TEST(Buffer, ReadingPastTheEndGivesZerosAndStays) {
    Buffer b;
    EXPECT_EQ(b.TakeByte(), 0);
    EXPECT_EQ(b.readPos, 0);
    EXPECT_EQ(b.Bytes(), nullptr);
    b.PutBits(1, 1);
    b.TakeBits(1, false);
    EXPECT_EQ(b.TakeByte(), 0) << "only 7 spare bits remain in the stored byte";
    EXPECT_EQ(b.readPos, 1);
    // Bit reads are bounded by the stored byte, not by the single bit written, so the 7 spare zero
    // bits are consumed.
    EXPECT_EQ(b.TakeBits(32, true), 0u);
    EXPECT_EQ(b.readPos, 8) << "the bits of the stored byte are taken, then the reader stops";
    EXPECT_EQ(b.TakeUInt32(), 0u);
    EXPECT_EQ(b.TakeString(), "");
}

// A truncated stream announcing a long string yields zeros for the missing bytes, never a crash.
TEST(Buffer, DamagedStringLengthIsBounded) {
    const uint8_t damaged[] = {0xFF, 0xFF, 'h', 'i'};
    Buffer b;
    b.Assign(damaged, 4);
    std::string text = b.TakeString();
    // Fatal on mismatch, because the checks below index into the text.
    ASSERT_EQ(text.size(), 65535u);
    EXPECT_EQ(text.substr(0, 2), "hi");
    EXPECT_EQ(text[2], '\0');
    EXPECT_TRUE(b.Exhausted());
}

TEST(Buffer, LongStringsStayInStep) {
    Buffer b;
    std::string long40k(40000, 'L'); // read back whole: the length is unsigned
    std::string long70k(70000, 'M'); // cut to 65535 when written
    b.PutString(long40k);
    // A wrapped length would be 70000 - 65536 = 4464 and leave the reader among the remaining
    // letters.
    b.PutString(long70k);
    b.PutUInt16(0xBEEF);
    EXPECT_EQ(b.TakeString(), long40k);
    EXPECT_EQ(b.TakeString(), std::string(65535, 'M'));
    EXPECT_EQ(b.TakeUInt16(), 0xBEEF) << "the stream stays in step after a cut string";
}

TEST(Buffer, AssignRewindAndReset) {
    const uint8_t bytes[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    Buffer b;
    b.Assign(bytes, 10);
    EXPECT_EQ(b.ByteCount(), 10);
    EXPECT_EQ(b.bitSize, 80);
    EXPECT_EQ(b.TakeByte(), 9);
    EXPECT_EQ(b.TakeByte(), 8);
    // Moves only the read position; the data stays and the first byte comes again.
    b.Rewind();
    EXPECT_EQ(b.TakeByte(), 9);
    b.Reset();
    EXPECT_EQ(b.ByteCount(), 0);
    EXPECT_EQ(b.readPos, 0);
    EXPECT_EQ(b.writePos, 0);
    EXPECT_TRUE(b.Exhausted());
    // A null source leaves the buffer empty, whatever count comes with it.
    b.Assign(nullptr, 5);
    EXPECT_EQ(b.ByteCount(), 0);
}

} // namespace
