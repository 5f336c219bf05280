// Sound files and the decoded-sound cache: WAV chunk handling, AU decoding, Ogg Vorbis through the
// archive helpers, the cache file's bytes, reload, staleness, damaged files.

#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "framework/base/PakArchiveWriter.h"
#include "framework/base/PakInterface.h"
#include "framework/core/DSoundManager.h"
#include "framework/core/MuLaw.h"
#include "tests/core/SoundTestSupport.h"

using namespace soundtest;
using Dovra::DSoundManager;

namespace {

// Each test gets a reset headless host, a scratch folder named after the test, and a manager built
// on a fake window. The usual path is to write bytes as a sound file, load it into an id with
// LoadSoundInto, then compare what Samples reads back from the buffer and, where caching matters,
// the file at CacheFile. Tests that ask what reached the disk also build a second manager, which
// starts with nothing loaded.
class SoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        folder = std::make_unique<ScratchFolder>(
                std::string("sound-files-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        manager = std::make_unique<DSoundManager>(FakeWindow(), false);
    }
    void TearDown() override {
        // The manager goes first, so that it is gone before its folder is removed and the host is
        // reset under it.
        manager.reset();
        folder.reset();
        host::Headless()->Reset();
    }

    // The bytes in an id's buffer and its format.
    Bytes Samples(int id, dsound::WAVEFORMATEX* format = nullptr) {
        dsound::IDirectSoundBuffer* b = manager->Buffer(id);
        // An id without a sound gives no bytes and leaves the caller's format unset, so read the
        // format only after a load that succeeded.
        if (b == nullptr) return {};
        if (format) b->GetFormat(format, sizeof *format, nullptr);
        void* p = nullptr;
        dsound::DWORD n = 0;
        // DSBLOCK_ENTIREBUFFER makes Lock ignore the byte count, so 0 will do and n comes back as
        // the full size. A lock of the whole buffer from offset 0 does not wrap, so the second
        // region can be left out.
        b->Lock(0, 0, &p, &n, nullptr, nullptr, dsound::DSBLOCK_ENTIREBUFFER);
        // The bytes are copied out before Unlock, because p may not be read after it.
        Bytes out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
        b->Unlock(p, n, nullptr, 0);
        return out;
    }

    // The name takes forward slashes and no extension: the sound loaded as sfx\tone is looked up
    // here as sfx/tone.
    std::string CacheFile(const std::string& name) {
        return folder->Root() + "/data/cached/" + name + ".wav";
    }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DSoundManager> manager;
};

// A 16-bit mono sine of `frames` frames, written as a plain WAV.
std::vector<int16_t> Tone(int frames, double hz, int rate) {
    std::vector<int16_t> s(frames);
    // The peak of 9000 stays well inside int16_t, and the cast drops the fraction. At 440 Hz and
    // 22050 frames a second, one period takes about 50 frames.
    for (int i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * hz * i / rate));
    return s;
}

// Encodes a WAV into Ogg Vorbis with the encoder scripts/setup installs.
bool EncodeOgg(const std::string& wav, const std::string& ogg) {
    // The single quotes let the paths hold spaces, but not a single quote. With the encoder's own
    // messages discarded, the exit status is the one sign of failure, and a shell that cannot find
    // oggenc also gives a nonzero one.
    const std::string command = "oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The samples libvorbisidec gives for a file, read directly.
Bytes DecodeDirectly(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    OggVorbis_File vf;
    // The null check has to come before ov_open, which would otherwise read from a null file.
    if (!f || ov_open(f, &vf, nullptr, 0) != 0) return {};
    Bytes out;
    char block[4096];
    int section = 0;
    long n;
    // Tremor's ov_read delivers interleaved 16-bit samples, up to one block at a time, 0 at the
    // end and a negative value on an error. Both end the loop, so an error midway gives the
    // samples decoded up to there.
    while ((n = ov_read(&vf, block, sizeof block, &section)) > 0)
        out.insert(out.end(), block, block + n);
    // A successful ov_open hands the FILE over to vf, so ov_clear closes it too and no fclose may
    // follow.
    ov_clear(&vf);
    return out;
}

// The chunk with RIFF's zero pad byte behind it when its size is odd.
Bytes Padded(Bytes chunk) {
    // The pad byte is added after the chunk is built, so the size field in its header still holds
    // the odd length, as RIFF requires. A body of 17 bytes behind the 8-byte header makes 25
    // bytes, stored as 26.
    if (chunk.size() % 2 != 0) chunk.push_back(0);
    return chunk;
}

// A PCM format of 0xFFFF channels of 0xFFFF bits at 22050 Hz.
Bytes WideFormat() {
    // The fields add up to the 16 bytes of a plain PCM format, so its length gives no reason to
    // refuse it. The product 65535 * 65535 is 4294836225, while an int ends at 2147483647.
    Bytes b;
    Put16(b, 1);
    Put16(b, 0xFFFF);
    Put32(b, 22050);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0xFFFF);
    return b;
}

} // namespace

// The same 12 bytes of samples must come out of every layout. Some odd chunks are left unpadded
// and others are padded, so the chunk walk has to find the next chunk in both cases.
TEST_F(SoundFileTest, WaveChunksInAnyOrderWithOthersBetween) {
    const Bytes data = Pcm16({100, -100, 200, -200, 300, -300});
    const std::vector<std::vector<Bytes>> layouts = {
            {Chunk("fmt ", FmtBody(2, 11025, 16)), Chunk("data", data)},
            {Chunk("LIST", Bytes(7, 'x')), Chunk("fmt ", FmtBody(2, 11025, 16)),
             Chunk("fact", Bytes(4, 0)), Chunk("data", data), Chunk("junk", Bytes(3, 1))},
            {Chunk("cue ", Bytes(0)), Chunk("fmt ", FmtBody(2, 11025, 16)), Chunk("data", data)},
            // Odd chunks padded to even lengths, as RIFF writers store them.
            {Padded(Chunk("LIST", Bytes(17, 'x'))), Chunk("fmt ", FmtBody(2, 11025, 16)),
             Padded(Chunk("junk", Bytes(3, 1))), Chunk("data", data)},
            {Chunk("fmt ", FmtBody(2, 11025, 16)), Padded(Chunk("bext", Bytes(1, 0))),
             Chunk("data", data)},
    };
    for (size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        // Every round overwrites the same file and loads into the same id. This works because a
        // plain WAV is read afresh on each load; a cached copy could bring back an earlier layout.
        WriteBytes("plainwave.wav", Riff(layouts[i]));
        ASSERT_TRUE(manager->LoadSoundInto(1, "plainwave")) << manager->ErrorText();
        dsound::WAVEFORMATEX f;
        EXPECT_EQ(Samples(1, &f), data);
        EXPECT_EQ(f.nChannels, 2);
        EXPECT_EQ(f.nSamplesPerSec, 11025u);
        // Six samples of two bytes each, which is three stereo frames.
        EXPECT_EQ(manager->DataSize(1), 12);
    }
    // The data chunk before the format chunk is read with the defaults so far: mono 22050 Hz.
    WriteBytes("plainwave.wav", Riff({Chunk("data", data), Chunk("fmt ", FmtBody(2, 11025, 16))}));
    // The format chunk that follows says stereo at 11025 Hz, so the values checked below show that
    // it no longer changes a sound whose data has been read.
    ASSERT_TRUE(manager->LoadSoundInto(1, "plainwave"));
    dsound::WAVEFORMATEX f;
    Samples(1, &f);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    // Plain WAV files are never cached.
    EXPECT_FALSE(std::filesystem::exists(CacheFile("plainwave")));
}

// A refused file must give false, no buffer and an error text. Most cases spoil one thing and keep
// the rest plausible: the 20 bytes for five channels are two whole 16-bit frames, and the 6 bytes
// at 24 bits are two whole samples, so the data length is not what gives them away.
TEST_F(SoundFileTest, DamagedWaveFilesFailCleanly) {
    const Bytes data = Pcm16({1, 2, 3, 4});
    // The third argument of Chunk is a size to declare in place of the real one. A declared
    // 0xFFFFFFFE plus the 8-byte chunk header wraps to 6 in 32 bits, so a chunk walk that added in
    // 32 bits would land inside the file instead of past its end.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
            {"no data chunk", Riff({Chunk("fmt ", FmtBody(1, 22050, 16))})},
            {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
            {"empty", Bytes{}},
            {"truncated header", Bytes{'R', 'I', 'F', 'F', 0}},
            {"not PCM", Riff({Chunk("fmt ", FmtBody(1, 22050, 16, 3)), Chunk("data", data)})},
            {"zero channels", Riff({Chunk("fmt ", FmtBody(0, 22050, 16)), Chunk("data", data)})},
            {"five channels",
             Riff({Chunk("fmt ", FmtBody(5, 22050, 16)), Chunk("data", Bytes(20, 0))})},
            {"absurd rate", Riff({Chunk("fmt ", FmtBody(1, 4000000, 16)), Chunk("data", data)})},
            {"zero rate", Riff({Chunk("fmt ", FmtBody(1, 0, 16)), Chunk("data", data)})},
            {"24 bits", Riff({Chunk("fmt ", FmtBody(1, 22050, 24)), Chunk("data", Bytes(6, 0))})},
            {"huge data size",
             Riff({Chunk("fmt ", FmtBody(1, 22050, 16)), Chunk("data", data, 0xFFFFFFF0u)})},
            {"truncated data",
             Riff({Chunk("fmt ", FmtBody(1, 22050, 16)), Chunk("data", data, 100)})},
            {"huge chunk before data",
             Riff({Chunk("junk", Bytes(4, 0), 0xFFFFFFFEu), Chunk("data", data)})},
            {"short format chunk", Riff({Chunk("fmt ", Bytes{1, 0, 1})})},
            // 44 bytes whose channels and bits multiply beyond an int.
            {"channels and bits 0xFFFF", Riff({Chunk("fmt ", WideFormat()), Chunk("data", {})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("bad.wav", c.bytes);
        EXPECT_FALSE(manager->LoadSoundInto(2, "bad"));
        EXPECT_EQ(manager->Buffer(2), nullptr);
        EXPECT_FALSE(manager->ErrorText().empty());
    }
}

// Apart from 0x80 and 0x00, the vectors follow one rule: invert the byte, take three exponent bits
// and four mantissa bits, and compute ((mantissa * 8 + 128) << exponent) - 128. For 0x81 the
// inverted 0x7E has exponent 7 and mantissa 14, so (112 + 128) * 128 - 128 = 30592. A set top bit
// in the stored byte means positive. 0x80 and 0x00 give 1020 and -1020 instead, so that rule alone
// cannot replace the table.
TEST(MuLaw, DecodesTheTableVectors) {
    const struct {
        uint8_t b;
        int16_t v;
    } cases[] = {{0xFF, 0},      {0x7F, 0},    {0x80, 1020},  {0x00, -1020}, {0x81, 30592},
                 {0x01, -30592}, {0xF0, 120},  {0xE0, 368},   {0xD0, 864},   {0xC0, 1856},
                 {0xB0, 3840},   {0xA0, 7808}, {0x90, 15744}, {0x8F, 16256}};
    for (const auto& c : cases) {
        // Without the cast to int, the byte would be printed as a character.
        EXPECT_EQ(Dovra::MuLawToLinear(c.b), c.v) << std::hex << int(c.b);
    }
}

TEST_F(SoundFileTest, AuFilesDecodeAndAreCached) {
    // The last argument puts the samples at offset 32 instead of directly behind the 24-byte
    // header, so the decoder has to follow the offset field. The five mu-law bytes become ten
    // bytes of 16-bit samples.
    WriteBytes("mulaw.au", Au(1, 8000, 1, Bytes{0xFF, 0x7F, 0x80, 0x00, 0x81}, 32));
    ASSERT_TRUE(manager->LoadSoundInto(4, "mulaw")) << manager->ErrorText();
    dsound::WAVEFORMATEX f;
    EXPECT_EQ(Samples(4, &f), Pcm16({0, 0, 1020, -1020, 30592}));
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_TRUE(std::filesystem::exists(CacheFile("mulaw")));
    // 8-bit linear samples are signed; the buffer holds them unsigned.
    WriteBytes("lin.au", Au(2, 8000, 1, Bytes{0x00, 0x7F, 0x80, 0xFF}));
    ASSERT_TRUE(manager->LoadSoundInto(5, "lin"));
    // Going from signed to unsigned adds 128 modulo 256, which flips the top bit: 0x00 becomes
    // 0x80, 0x7F becomes 0xFF and 0x80 becomes 0x00.
    EXPECT_EQ(Samples(5, &f), (Bytes{0x80, 0xFF, 0x00, 0x7F}));
    EXPECT_EQ(f.wBitsPerSample, 8);
}

// As with the WAV cases, each file must be refused without leaving a buffer. The last two
// arguments of Au are the data offset and the declared data size, so a size of 400 or 0xFFFFFFFE
// stands over four real bytes.
TEST_F(SoundFileTest, DamagedAuFilesFailCleanly) {
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
            {"bad magic", Bytes{'.', 's', 'n', 'x'}},
            {"short header", Bytes{'.', 's', 'n', 'd', 0, 0}},
            {"unknown encoding", Au(3, 8000, 1, Bytes(4, 0))},
            {"zero channels", Au(1, 8000, 0, Bytes(4, 0))},
            {"absurd rate", Au(1, 0xFFFFFFFF, 1, Bytes(4, 0))},
            {"huge size", Au(1, 8000, 1, Bytes(4, 0), 24, 0xFFFFFFFE)},
            {"offset past the end", Au(1, 8000, 1, Bytes(4, 0), 24 + 0, 4)},
            {"truncated data", Au(1, 8000, 1, Bytes(4, 0), 24, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        if (std::string(c.what) == "offset past the end") {
            // AU header fields are big-endian, and the offset fills bytes 4 to 7. The value 24
            // sits wholly in byte 7, so changing that byte alone makes it 200.
            bytes[7] = 200; // data offset 200 in a 28-byte file
        }
        WriteBytes("bad.au", bytes);
        EXPECT_FALSE(manager->LoadSoundInto(6, "bad"));
        EXPECT_EQ(manager->Buffer(6), nullptr);
    }
}

// Pins the cache format byte by byte, so a change to the writer or the reader that breaks existing
// entries shows up here. With the 9-character source name, the name starts at 46, the time at 55,
// the xor chunk at 63, the data chunk at 72 and the samples at 80.
TEST_F(SoundFileTest, TheCacheFileHasItsLayoutAndReloadsTheSameSamples) {
    WriteBytes("cache1.au", Au(1, 11025, 1, Bytes{0x81, 0x80, 0x00, 0xF0}));
    ASSERT_TRUE(manager->LoadSoundInto(7, "cache1"));
    const Bytes samples = Samples(7);
    const Bytes file = ReadBytesOf(CacheFile("cache1"));
    const std::string source = "cache1.au";
    const size_t n = source.size();
    // The 71 fixed bytes are 12 for RIFF and WAVE, 24 for the format chunk, 18 for the dep chunk
    // without its name, 9 for the xor chunk and 8 for the data header. Four mu-law bytes decode to
    // 8, so this file has 71 + 9 + 8 = 88 bytes.
    ASSERT_EQ(file.size(), 71 + n + samples.size());
    auto u32 = [&](size_t at) {
        // The top byte is widened to uint32_t first, because as a promoted int a shift by 24 could
        // reach the sign bit.
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return file[at] | file[at + 1] << 8; };
    auto tag = [&](size_t at) { return std::string(file.begin() + at, file.begin() + at + 4); };
    EXPECT_EQ(tag(0), "RIFF");
    // This field counts the samples plus 36, as for a WAV with just format and data chunks. The
    // dep and xor chunks are not in it: here it says 44 while 80 bytes follow, so it cannot serve
    // as the file's length.
    EXPECT_EQ(u32(4), samples.size() + 36);
    EXPECT_EQ(tag(8), "WAVE");
    EXPECT_EQ(tag(12), "fmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), 11025u);
    EXPECT_EQ(u32(28), 22050u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(tag(36), "dep ");
    // Two bytes of name length, the name itself and eight bytes of file time: 19 for this name.
    EXPECT_EQ(u32(40), n + 10);
    EXPECT_EQ(u16(44), n);
    EXPECT_EQ(std::string(file.begin() + 46, file.begin() + 46 + n), source);
    win32::FILETIME t;
    ASSERT_TRUE(DSoundManager::SourceFileTime(source, t));
    // The time is stored low half first and must equal what SourceFileTime reports, because that
    // is how a later load tells a fresh entry from a stale one.
    EXPECT_EQ(u32(46 + n), t.dwLowDateTime);
    EXPECT_EQ(u32(50 + n), t.dwHighDateTime);
    EXPECT_EQ(tag(54 + n), "xor ");
    // The xor chunk holds a single byte and gets no pad byte: the data tag follows directly at 63
    // + n. A reader that skipped padding after odd chunks would miss it.
    EXPECT_EQ(u32(58 + n), 1u);
    const uint8_t scramble = file[62 + n];
    // A scramble byte of 0 would leave the samples stored as they are.
    EXPECT_NE(scramble, 0);
    EXPECT_EQ(tag(63 + n), "data");
    EXPECT_EQ(u32(67 + n), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // One byte scrambles the whole data, and applying XOR with it a second time restores each
        // sample byte.
        EXPECT_EQ(file[71 + n + i] ^ scramble, samples[i]) << i;
    }
    // The next load takes the cache and gets the same samples.
    DSoundManager second(FakeWindow(), false);
    ASSERT_TRUE(second.LoadSoundInto(7, "cache1"));
    void* p = nullptr;
    dsound::DWORD bytes = 0;
    second.Buffer(7)->Lock(0, 0, &p, &bytes, nullptr, nullptr, dsound::DSBLOCK_ENTIREBUFFER);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + bytes), samples);
    second.Buffer(7)->Unlock(p, bytes, nullptr, 0);
    EXPECT_EQ(ReadBytesOf(CacheFile("cache1")), file) << "a hit does not write the cache again";
}

TEST_F(SoundFileTest, ACacheHitNeedsNoSourceDecoding) {
    WriteBytes("hit1.au", Au(1, 8000, 1, Bytes{0x81, 0x82}));
    ASSERT_TRUE(manager->LoadSoundInto(1, "hit1"));
    // Damage the source's data but keep its time: the cached copy is used.
    const auto time = std::filesystem::last_write_time("hit1.au");
    WriteBytes("hit1.au", Bytes{'j', 'u', 'n', 'k'});
    std::filesystem::last_write_time("hit1.au", time);
    ASSERT_TRUE(manager->LoadSoundInto(1, "hit1"));
    // The source now lacks the AU magic, so decoding it would fail. These samples can only have
    // come from the cache, which also shows that an entry is matched without looking at the
    // source's contents.
    EXPECT_EQ(Samples(1), Pcm16({30592, Dovra::MuLawToLinear(0x82)}));
}

TEST_F(SoundFileTest, AChangedSourceMakesTheCacheStaleAndItIsRewritten) {
    WriteBytes("stale1.au", Au(1, 8000, 1, Bytes{0x81, 0x81}));
    ASSERT_TRUE(manager->LoadSoundInto(1, "stale1"));
    WriteBytes("stale1.au", Au(1, 8000, 1, Bytes{0x80, 0x80, 0x80}));
    // Both writes may fall within one tick of the file system's clock, so the time is pushed
    // forward by five seconds to make it differ for certain.
    std::filesystem::last_write_time("stale1.au", std::filesystem::last_write_time("stale1.au") +
                                                          std::chrono::seconds(5));
    ASSERT_TRUE(manager->LoadSoundInto(1, "stale1"));
    EXPECT_EQ(Samples(1), Pcm16({1020, 1020, 1020}));
    DSoundManager second(FakeWindow(), false);
    ASSERT_TRUE(second.LoadSoundInto(1, "stale1"));
    // Three samples of two bytes; the entry made from the first version would give 4.
    EXPECT_EQ(second.DataSize(1), 6) << "the rewritten cache holds the new samples";
}

TEST_F(SoundFileTest, ADamagedCacheFileIsRebuiltNeverTrusted) {
    WriteBytes("damaged1.au", Au(1, 8000, 1, Bytes{0x81, 0x90, 0xA0}));
    ASSERT_TRUE(manager->LoadSoundInto(1, "damaged1"));
    const Bytes good = ReadBytesOf(CacheFile("damaged1"));
    const Bytes expected = Samples(1);
    // The whole entry has 71 + 11 + 6 = 88 bytes. Without the last two, the data chunk declares 6
    // bytes but 4 remain; the first 40 bytes end right behind the dep tag.
    std::vector<Bytes> damaged = {
            Bytes(good.begin(), good.end() - 2),    // cut short in the data
            Bytes(good.begin(), good.begin() + 40), // cut in the header
            Bytes{},                                // empty
    };
    Bytes wrongTime = good;
    // The source name starts at offset 46, so offset 50 is its fifth character: the g of
    // damaged1.au turns into f. The entry then names a different source and must not be used.
    wrongTime[46 + 4] ^= 0x01; // the "dep " time's low byte
    damaged.push_back(wrongTime);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        WriteBytes(CacheFile("damaged1"), damaged[i]);
        ASSERT_TRUE(manager->LoadSoundInto(1, "damaged1"));
        EXPECT_EQ(Samples(1), expected);
        // Comparing whole files also requires the scramble byte to come out the same each time
        // this sound is cached.
        EXPECT_EQ(ReadBytesOf(CacheFile("damaged1")), good) << "rewritten whole";
    }
}

TEST_F(SoundFileTest, ALongSourceNameIsComparedOnItsFirst255Characters) {
    // The truncated name names no file, so such an entry never matches and the sound is decoded
    // again each time, with the same result.
    const std::string folderName(200, 'f');
    const std::string name = folderName + "\\" + std::string(80, 'n');
    WriteBytes(folderName + "/" + std::string(80, 'n') + ".au", Au(1, 8000, 1, Bytes{0x81, 0x90}));
    ASSERT_TRUE(manager->LoadSoundInto(2, name)) << manager->ErrorText();
    const std::string cache =
            folder->Root() + "/data/cached/" + folderName + "/" + std::string(80, 'n') + ".wav";
    const Bytes file = ReadBytesOf(cache);
    ASSERT_GT(file.size(), 46u + name.size());
    // The length field holds the full 284, which is 0x1C in byte 44 and 0x01 in byte 45, so it is
    // not cut to one byte or to 255.
    EXPECT_EQ(file[44] | file[45] << 8, static_cast<int>(name.size() + 3));
    DSoundManager second(FakeWindow(), false);
    ASSERT_TRUE(second.LoadSoundInto(2, name));
    EXPECT_EQ(second.DataSize(2), 4);
}

// A sound loaded while the data folder is spoiled by `spoil` still plays, and nothing is cached
// there nor in the other user's folder; then, with the data folder the player's own again, the
// cache is made for the player alone.
class SoundCacheSpoiledTest : public SoundFileTest {
protected:
    std::string Theirs() const { return folder->Root() + "/theirs"; }
    std::string Data() const { return folder->Root() + "/data"; }

    // Call this once the data folder is spoiled. It loads the same source twice, into two ids:
    // first to see that nothing is written, then, after repairing the folder, to see that caching
    // resumes.
    void ExpectNothingCachedWhileSpoiled() {
        const Bytes au = Au(1, 8000, 1, Bytes{0x81, 0x90});
        WriteBytes("spoiled.au", au);
        ASSERT_TRUE(manager->LoadSoundInto(1, "spoiled")) << "the sound still plays";
        EXPECT_FALSE(std::filesystem::exists(Data() + "/cached/spoiled.wav"));
        // Not every test makes the other user's folder, so a missing one counts as empty.
        EXPECT_TRUE(!std::filesystem::exists(Theirs()) || std::filesystem::is_empty(Theirs()));
        // A data folder of the player's own caches, in a folder made for the player alone.
        ::chmod(Data().c_str(), 0700);
        // remove takes away a symbolic link itself and not the folder it points to, and does
        // nothing when there is no such entry. The next load then has to make the folder anew.
        std::filesystem::remove(Data() + "/cached");
        ASSERT_TRUE(manager->LoadSoundInto(2, "spoiled"));
        EXPECT_TRUE(std::filesystem::exists(CacheFile("spoiled")));
        struct stat info {};
        ASSERT_EQ(::stat((Data() + "/cached").c_str(), &info), 0);
        // The mask keeps the nine permission bits and drops the file type that st_mode also
        // carries.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
};

TEST_F(SoundCacheSpoiledTest, NothingIsCachedInADataFolderEveryoneMayWrite) {
    std::filesystem::remove_all(Data());
    std::filesystem::create_directories(Data());
    // The mode is set explicitly because the umask would take write permission away from a folder
    // made by create_directories.
    ASSERT_EQ(::chmod(Data().c_str(), 0777), 0);
    ExpectNothingCachedWhileSpoiled();
}

TEST_F(SoundCacheSpoiledTest, NothingIsCachedThroughALinkAnotherUserMadeToAFolderOfTheirs) {
    std::filesystem::remove_all(Data());
    std::filesystem::create_directories(Data());
    std::filesystem::create_directories(Theirs());
    ::chmod(Theirs().c_str(), 0777);
    ASSERT_EQ(::symlink(Theirs().c_str(), (Data() + "/cached").c_str()), 0);
    // lchown changes the owner of the link and leaves its target alone, so the link's owner is
    // what sets this case apart. Without the needed privilege the test is skipped, since a link of
    // one's own would check something else.
    if (::lchown((Data() + "/cached").c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "giving a link to another user needs root";
    }
    ExpectNothingCachedWhileSpoiled();
}

TEST_F(SoundFileTest, AbsoluteNamesNeverTouchTheCache) {
    const std::string name = folder->Root() + "/abs";
    WriteBytes(name + ".au", Au(1, 8000, 1, Bytes{0x81, 0x82}));
    ASSERT_TRUE(manager->LoadSoundInto(1, name));
    // Even the folder must not appear, so an absolute name may not get as far as creating it. An
    // empty CachePath is the sign that a name has no cache entry.
    EXPECT_FALSE(std::filesystem::exists(folder->Root() + "/data/cached"));
    EXPECT_TRUE(DSoundManager::CachePath(name).empty());
    EXPECT_TRUE(DSoundManager::CachePath("c:\\x").empty());
    // The result mixes separators: the root keeps its slashes, while the parts below the cache
    // folder are joined with backslashes. Compare it as a string only with that in mind.
    EXPECT_EQ(DSoundManager::CachePath("snd\\a"), folder->Root() + "/data/cached\\snd\\a.wav");
}

TEST_F(SoundFileTest, OggVorbisDecodesThroughTheArchiveAndIsCached) {
    const std::vector<int16_t> tone = Tone(22050, 440.0, 22050);
    WriteBytes("src.wav", Riff({Chunk("fmt ", FmtBody(1, 22050, 16)), Chunk("data", Pcm16(tone))}));
    ASSERT_TRUE(EncodeOgg("src.wav", "tone.ogg")) << "oggenc (vorbis-tools) is needed";
    // The reference has to be decoded now, because the loose file is removed before the manager
    // loads the sound.
    const Bytes direct = DecodeDirectly("tone.ogg");
    ASSERT_FALSE(direct.empty());

    // Packed into an archive and read from there only.
    {
        Dovra::PakArchiveWriter writer;
        ASSERT_TRUE(writer.AddData("sfx\\tone.ogg", ReadBytesOf("tone.ogg")));
        ASSERT_TRUE(writer.Write("sound.pak"));
    }
    // With the loose file gone, a successful load can only have read the archive.
    std::filesystem::remove("tone.ogg");
    Dovra::PakInterface pak;
    ASSERT_TRUE(pak.MountArchive("sound.pak"));
    ASSERT_TRUE(manager->LoadSoundInto(9, "sfx\\tone")) << manager->ErrorText();
    dsound::WAVEFORMATEX f;
    EXPECT_EQ(Samples(9, &f), direct);
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    EXPECT_EQ(f.nChannels, 1);
    // One second of tone, 22050 samples or 44100 bytes. Vorbis works in blocks, but the stream
    // records its true length, so the decoder trims the end and the count matches exactly.
    EXPECT_EQ(direct.size(), tone.size() * 2);
    // Lossy, but close to the tone it was made from.
    double err = 0, sig = 0;
    for (size_t i = 0; i < tone.size(); ++i) {
        // The sample is put together low byte first, as it lies in the buffer.
        const int16_t v = static_cast<int16_t>(direct[2 * i] | direct[2 * i + 1] << 8);
        err += double(v - tone[i]) * (v - tone[i]);
        sig += double(tone[i]) * tone[i];
    }
    // The ratio compares energies, so 0.01 means that the coding error lies at least 20 dB below
    // the tone.
    EXPECT_LT(err / sig, 0.01);

    // The cache entry records the archive's time: valid while the archive stays, stale when it
    // changes.
    ASSERT_TRUE(std::filesystem::exists(CacheFile("sfx/tone")));
    win32::FILETIME t;
    ASSERT_TRUE(DSoundManager::SourceFileTime("sfx\\tone.ogg", t));
    // A FILETIME counts steps of 100 ns from 1601, and its low half overflows after about 429
    // seconds, so any real modern time has a nonzero high half.
    EXPECT_NE(t.dwHighDateTime, 0u);
    DSoundManager second(FakeWindow(), false);
    ASSERT_TRUE(second.LoadSoundInto(9, "sfx\\tone"));
    EXPECT_EQ(second.DataSize(9), static_cast<int>(direct.size()));
}

TEST_F(SoundFileTest, DamagedOggFilesFailCleanly) {
    const std::vector<int16_t> tone = Tone(4000, 300.0, 8000);
    WriteBytes("src.wav", Riff({Chunk("fmt ", FmtBody(1, 8000, 16)), Chunk("data", Pcm16(tone))}));
    ASSERT_TRUE(EncodeOgg("src.wav", "good.ogg"));
    const Bytes good = ReadBytesOf("good.ogg");
    std::vector<Bytes> bad = {Bytes(good.begin(), good.begin() + good.size() / 2),
                              Bytes(good.begin(), good.begin() + 30), Bytes{'O', 'g', 'g', 'S'}};
    Bytes flipped = good;
    // XOR with a nonzero value changes every byte it touches, and the step of 37 spreads the
    // damage over the rest of the file while the first 200 bytes stay intact.
    for (size_t i = 200; i < flipped.size(); i += 37) flipped[i] ^= 0x5A;
    bad.push_back(flipped);
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        WriteBytes("bad.ogg", bad[i]);
        // A file cut short or damaged gives no sound (or a complete one when the damage spares
        // the length), never a crash or a half-filled buffer.
        const bool ok = manager->LoadSoundInto(3, "bad");
        if (ok) {
            // Samples are 16 bits wide, so an odd length would mean that half a sample had been
            // kept.
            EXPECT_EQ(manager->DataSize(3) % 2, 0);
        } else {
            // The same id is used in every round, so a failed load must leave it empty even if an
            // earlier round had filled it.
            EXPECT_EQ(manager->Buffer(3), nullptr);
        }
    }
    EXPECT_FALSE(manager->LoadSoundInto(3, "missing"));
}
