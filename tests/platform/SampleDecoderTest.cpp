// Sound files decoded whole for the sound library: the WAV layouts it takes, and damaged or
// unplayable files refused with a reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/squall/SampleDecoder.h"
#include "platform/win32/Types.h"
#include "tests/core/SoundTestSupport.h"

namespace {

using namespace soundtest;
using squall::SampleDecoder;

// Builds the body of an extensible WAV format chunk: the plain fields from FmtBody under tag
// 0xFFFE, then the extension. The real sample format sits in subFormat (1 for PCM, 3 for float in
// the cases below), so a decoder has to look past the outer tag to accept or refuse the file.
Bytes ExtensibleFmt(int channels, int rate, int bits, int subFormat) {
    Bytes b = FmtBody(channels, rate, bits, 0xFFFE);
    // Size of the extension that follows: 2 bytes of valid bits, 4 of speaker mask and 16 of
    // sub-format make 22. A field added or dropped below must change this number too.
    Put16(b, 22);
    Put16(b, bits);
    // Speaker mask: front left and right (1 + 2) for stereo, front centre (4) for one channel.
    Put32(b, channels == 2 ? 3 : 4);
    Put16(b, subFormat);
    // Fills the 16-byte sub-format identifier after its two leading bytes. The tail stays zero, so
    // the cases rest on the leading format code alone.
    Append(b, Bytes(14, 0));
    return b;
}

TEST(SampleDecoderTest, WaveLayoutsDecodeToTheirFrames) {
    const Bytes pcm = Pcm16({100, -100, 200, -200});
    struct Case {
        const char* name;
        Bytes file;
        int channels, rate;
        // Expected output, interleaved by channel and 16-bit whatever the file's own depth.
        std::vector<int16_t> samples;
    };
    // Unsigned 8-bit samples are centred on 128 and scaled by 256: 0 gives -32768, 128 gives 0 and
    // 255 gives 127 * 256 = 32512. The 3-byte LIST chunk needs the extra zero byte, as RIFF chunks
    // start at even offsets. Three stereo samples hold one whole frame, so the third is dropped.
    const std::vector<Case> cases = {
            {"mono 16",
             Riff({Chunk("fmt ", FmtBody(1, 22050, 16)), Chunk("data", pcm)}),
             1,
             22050,
             {100, -100, 200, -200}},
            {"stereo 16",
             Riff({Chunk("fmt ", FmtBody(2, 44100, 16)), Chunk("data", pcm)}),
             2,
             44100,
             {100, -100, 200, -200}},
            {"8 bit",
             Riff({Chunk("fmt ", FmtBody(1, 8000, 8)), Chunk("data", Bytes{0, 128, 255})}),
             1,
             8000,
             {-32768, 0, 32512}},
            {"odd chunk padded",
             Riff({Chunk("LIST", Bytes(3, 'x')), Bytes{0}, Chunk("fmt ", FmtBody(1, 11025, 16)),
                   Chunk("data", pcm)}),
             1,
             11025,
             {100, -100, 200, -200}},
            {"extensible",
             Riff({Chunk("fmt ", ExtensibleFmt(1, 48000, 16, 1)), Chunk("data", pcm)}),
             1,
             48000,
             {100, -100, 200, -200}},
            {"trailing part frame",
             Riff({Chunk("fmt ", FmtBody(2, 44100, 16)), Chunk("data", Pcm16({1, 2, 3}))}),
             2,
             44100,
             {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleDecoder decoder;
        ASSERT_TRUE(decoder.Decode(c.file.data(), c.file.size())) << decoder.ErrorText();
        EXPECT_EQ(decoder.Rate(), c.rate);
        auto block = decoder.TakeBlock();
        ASSERT_TRUE(block);
        EXPECT_EQ(block->Channels(), c.channels);
        // Frames count once per channel set, so stereo doubles them. This must stop the test on a
        // mismatch, because the next check reads samples.size() values straight from the block.
        ASSERT_EQ(block->Frames() * c.channels, c.samples.size());
        EXPECT_EQ(std::vector<int16_t>(block->Samples(), block->Samples() + c.samples.size()),
                  c.samples);
    }
}

TEST(SampleDecoderTest, DamagedOrUnplayableFilesAreRefusedWithAReason) {
    const Bytes pcm = Pcm16({1, 2, 3, 4});
    const Bytes fmt = Chunk("fmt ", FmtBody(1, 22050, 16));
    Bytes cut = Riff({fmt, Chunk("data", pcm)});
    // Leaves 5 of the 8 sample bytes while the data chunk still declares 8.
    cut.resize(cut.size() - 3);
    // Bytes 4 to 7 hold the RIFF size. This file is kept out of the table because it must decode;
    // the same overstatement in a data chunk is refused.
    Bytes bigRiff = Riff({fmt, Chunk("data", pcm)});
    bigRiff[4] = 0xFF;
    bigRiff[5] = 0xFF;
    bigRiff[6] = 0xFF;
    bigRiff[7] = 0xFF;
    Bytes zeroRiff = Riff({fmt, Chunk("data", pcm)});
    // A size of 0 leaves no room for chunks, so the intact ones behind the header must not be
    // found.
    zeroRiff[4] = zeroRiff[5] = zeroRiff[6] = zeroRiff[7] = 0;
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    // The huge chunk size also guards the bounds arithmetic: the data starts at byte 44, and 44 +
    // 0xFFFFFFF0 wraps to 28 in 32 bits, which would look like it fits.
    const std::vector<Case> cases = {
            {"empty", {}, "too short"},
            {"not a sound", Bytes(64, 'z'), "neither"},
            {"data before fmt", Riff({Chunk("data", pcm), fmt}), "before the format"},
            {"data cut short", cut, "past the end"},
            {"RIFF size 0", zeroRiff, "no data chunk"},
            {"chunk size huge", Riff({fmt, Chunk("data", pcm, 0xFFFFFFF0)}), "past the end"},
            {"no data", Riff({fmt}), "no data chunk"},
            {"no frames", Riff({fmt, Chunk("data", Bytes{})}), "no frames"},
            {"short fmt", Riff({Chunk("fmt ", Bytes(10, 1)), Chunk("data", pcm)}), "too short"},
            {"24 bit", Riff({Chunk("fmt ", FmtBody(1, 22050, 24)), Chunk("data", pcm)}),
             "8- and 16"},
            {"three channels", Riff({Chunk("fmt ", FmtBody(3, 22050, 16)), Chunk("data", pcm)}),
             "channels"},
            {"rate 0", Riff({Chunk("fmt ", FmtBody(1, 0, 16)), Chunk("data", pcm)}), "frame rate"},
            {"float", Riff({Chunk("fmt ", FmtBody(1, 22050, 32, 3)), Chunk("data", pcm)}), "PCM"},
            {"extensible float",
             Riff({Chunk("fmt ", ExtensibleFmt(1, 22050, 16, 3)), Chunk("data", pcm)}), "PCM"},
            {"Ogg head only", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
             "Ogg Vorbis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleDecoder decoder;
        EXPECT_FALSE(decoder.Decode(c.file.data(), c.file.size()));
        // Matches only a fragment, so the message may be reworded around it, yet a refusal for
        // another cause still fails.
        EXPECT_NE(decoder.ErrorText().find(c.reason), std::string::npos) << decoder.ErrorText();
        EXPECT_FALSE(decoder.TakeBlock());
    }
    // A RIFF size larger than the file is taken as the file's end.
    SampleDecoder decoder;
    EXPECT_TRUE(decoder.Decode(bigRiff.data(), bigRiff.size())) << decoder.ErrorText();
}

} // namespace
