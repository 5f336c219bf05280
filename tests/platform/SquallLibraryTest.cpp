// The sound library over the software mixer on the headless host: what a channel puts into the
// output (level, group volume, pan), channel life (end, stop, prepared, pauses), workers on the
// mixer's clock, the file and memory callbacks, limits and stale ids, and no device at all.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/dsound/Mixer.h"
#include "platform/host/HeadlessHost.h"
#include "platform/squall/SampleDecoder.h"
#include "platform/squall/Squall.h"
#include "platform/win32/Types.h"
#include "tests/core/SoundTestSupport.h"

namespace {

using namespace squall;
using namespace soundtest;

// Drives the sound library by hand and checks the 16-bit samples that come out. A test writes
// small generated files, loads them for a positive id, starts channels on them and then pulls
// frames from the headless host. Pulling is what moves time, so sounds end and workers run inside
// the pulls. Output is interleaved stereo, with frame i at 2 * i (left) and 2 * i + 1 (right).
// Host, mixer and library are shared by the whole process, so the fixture resets them around a
// test, and loading or playing needs Open first.
constexpr int kRate = 44100;

// A mono 16-bit WAV of `frames` frames all of value `level`.
Bytes FlatWave(int frames, int16_t level, int rate = kRate) {
    return Riff({Chunk("fmt ", FmtBody(1, rate, 16)),
                 Chunk("data", Pcm16(std::vector<int16_t>(static_cast<size_t>(frames), level)))});
}

// Brings the shared host and mixer to a known state and gives the test its own folder. The library
// is left closed here, because one test needs the device to fail before the library first looks
// for it.
class SquallLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        // At a gain of 1 a sample value passes to the output unscaled, which the exact comparisons
        // in the tests rely on.
        dsound::Mixer::Instance().SetMasterGain(1.0f);
        folder = std::make_unique<ScratchFolder>(
                std::string("squall-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        // A trace may hold references to locals of the test body, which are gone by now, so it is
        // taken off before the next library call.
        SetCallTrace(nullptr);
        SQUALL_Free();
        folder.reset();
        host::Headless()->Reset();
    }

    // Looks for the device first and then starts the library with room for `channels` channels. A
    // failed ASSERT leaves this helper alone, not the test that called it.
    void Open(int channels = 32) {
        ASSERT_EQ(SQUALL_GetNumDevice(), 1);
        InitRecord record;
        record.channels = channels;
        ASSERT_EQ(SQUALL_Init(&record), SQUALL_OK);
    }

    // Returns what the load returned: a positive sample id, or an error code, which some tests
    // expect. The file goes through the disk under the same name, so a second Load with that name
    // replaces it.
    int Load(const std::string& name, const Bytes& bytes) {
        WriteBytes(name, bytes);
        return SQUALL_Sample_LoadFile(name.c_str(), 0, nullptr);
    }

    // Pulls `ms` milliseconds of output in 10 ms slices, as a device would.
    std::vector<int16_t> Pull(int ms) {
        // A slice is 441 frames, or 882 values. The division drops a remainder below 10 ms, so
        // Pull(40) gives four slices and Pull(45) would give four as well.
        std::vector<int16_t> all;
        for (int i = 0; i < ms / 10; ++i) {
            std::vector<int16_t> part = host::Headless()->PullAudio(kRate / 100);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    std::unique_ptr<ScratchFolder> folder;
};

TEST_F(SquallLibraryTest, WithNoDeviceThereIsNoDeviceAndEveryCallFails) {
    // Must come before the first device query, so that the library finds none.
    host::Headless()->FailOperation("OpenAudio");
    EXPECT_EQ(SQUALL_GetNumDevice(), 0);
    InitRecord record;
    EXPECT_EQ(SQUALL_Init(&record), SQUALL_ERROR_NO_DEVICE);
    WriteBytes("a.wav", FlatWave(100, 1000));
    EXPECT_EQ(SQUALL_Sample_LoadFile("a.wav", 0, nullptr), SQUALL_ERROR_NOT_READY);
    // Sample 1 and channel 1 do not exist either, but the library not being ready is reported
    // ahead of an unknown id.
    EXPECT_EQ(SQUALL_Sample_PlayEx(1, 0, 1, 1, 0, 100, kRate, 50), SQUALL_ERROR_NOT_READY);
    EXPECT_EQ(SQUALL_ChannelGroup_SetVolume(1, 50), SQUALL_ERROR_NOT_READY);
    EXPECT_EQ(SQUALL_Pause(1), SQUALL_ERROR_NOT_READY);
    EXPECT_EQ(SQUALL_Channel_Status(1), SQUALL_ERROR_NOT_READY);
}

// Volume is a percentage held to 0..100, so 250 plays as 100 and -3 as 0. Pan 50 leaves both sides
// at full level, and moving away from it lowers just the far side: at pan 25 the left stays at
// 8000 and the right gets 25/50 of it, 4000.
TEST_F(SquallLibraryTest, ChannelLevelFollowsVolumeAndPan) {
    Open();
    const int sample = Load("flat.wav", FlatWave(kRate, 8000));
    ASSERT_GT(sample, 0);
    struct Case {
        int volume, pan;
        int left, right;
    };
    const Case cases[] = {
            {100, 50, 8000, 8000}, {50, 50, 4000, 4000},  {25, 50, 2000, 2000},
            {100, 0, 8000, 0},     {100, 100, 0, 8000},   {100, 25, 8000, 4000},
            {0, 50, 0, 0},         {250, 50, 8000, 8000}, {-3, 50, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
        // After the sample come loop, group, start at once, a value these tests leave at 0,
        // volume, frequency and pan.
        const int channel = SQUALL_Sample_PlayEx(sample, 0, 7, 1, 0, c.volume, kRate, c.pan);
        ASSERT_GT(channel, 0);
        const std::vector<int16_t> out = host::Headless()->PullAudio(64);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        // Index 126 is the left value of the last of the 64 frames, so the level is shown to hold
        // to the end of the pull.
        EXPECT_EQ(out[126], c.left);
        // Without the stop, the one-second sound would be mixed into the next case's output.
        EXPECT_EQ(SQUALL_Channel_Stop(channel), SQUALL_OK);
    }
}

TEST_F(SquallLibraryTest, GroupVolumeSetsTheVolumeOfTheGroupsChannelsThereAre) {
    Open();
    const int sample = Load("flat.wav", FlatWave(kRate, 4000));
    // The two channels are panned hard apart, so the left output shows group 1 and the right
    // output group -1.
    const int a = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 0);
    const int b = SQUALL_Sample_PlayEx(sample, 1, -1, 1, 0, 100, kRate, 100);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // A negative group number is an ordinary group here. Its channel drops to 25% of 4000, which
    // is 1000, and group 1 keeps its level.
    ASSERT_EQ(SQUALL_ChannelGroup_SetVolume(-1, 25), SQUALL_OK);
    std::vector<int16_t> out = host::Headless()->PullAudio(16);
    EXPECT_EQ(out[0], 4000);
    EXPECT_EQ(out[1], 1000);
    // A channel's own volume after that replaces it; a later start brings its own.
    ASSERT_EQ(SQUALL_Channel_SetVolume(b, 50), SQUALL_OK);
    ASSERT_GT(SQUALL_Sample_PlayEx(sample, 1, -1, 1, 0, 100, kRate, 100), 0);
    out = host::Headless()->PullAudio(16);
    // The right side now sums b at 50%, 2000, and the new channel at 100%, 4000. Had the group's
    // 25 stayed on as a factor, the sum would be 1500.
    EXPECT_EQ(out[1], 6000);
}

TEST_F(SquallLibraryTest, ChannelLivesUntilItsSoundEndsOrItIsStopped) {
    Open();
    const int sample = Load("short.wav", FlatWave(441, 1000)); // 10 ms
    const int once = SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50);
    const int looping = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    EXPECT_EQ(SQUALL_Channel_Status(once), SQUALL_CHANNEL_PLAYING);
    // Twice the length of the sound: the single play runs out, while the looping one has gone
    // round.
    Pull(20);
    EXPECT_EQ(SQUALL_Channel_Status(once), SQUALL_CHANNEL_NONE);
    EXPECT_EQ(SQUALL_Channel_Status(looping), SQUALL_CHANNEL_PLAYING);
    // A channel that ended by itself is gone, so stopping it is an error and not a quiet success.
    EXPECT_EQ(SQUALL_Channel_Stop(once), SQUALL_ERROR_NO_CHANNEL);
    EXPECT_EQ(SQUALL_Channel_Stop(looping), SQUALL_OK);
    EXPECT_EQ(SQUALL_Channel_Status(looping), SQUALL_CHANNEL_NONE);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    // The ids of ended channels name nothing afterwards, even for a new channel.
    const int next = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    EXPECT_NE(next, once);
    EXPECT_NE(next, looping);
}

TEST_F(SquallLibraryTest, PausesHoldTheChannelAndNoneUndoesAnother) {
    Open();
    const int sample = Load("flat.wav", FlatWave(kRate, 3000));
    // The fourth argument is 0, so the channel is made but waits for SQUALL_Channel_Start, silent
    // and without moving on.
    const int channel = SQUALL_Sample_PlayEx(sample, 0, 1, 0, 0, 100, kRate, 50);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_PREPARED);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    ASSERT_EQ(SQUALL_Channel_Start(channel), SQUALL_OK);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 3000);

    // Channel, whole library and sample have separate pauses, and the channel sounds when none of
    // the three is set. Lifting the channel's pause here leaves the library's in force.
    SQUALL_Channel_Pause(channel, 1);
    SQUALL_Pause(1);
    SQUALL_Channel_Pause(channel, 0);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_PAUSED);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    // The sample's pause is set before the library's is lifted, so the channel stays held from one
    // to the other.
    SQUALL_Sample_Pause(sample, 1);
    SQUALL_Pause(0);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    // Starting again does not take back a pause.
    SQUALL_Channel_Start(channel);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_PAUSED);
    SQUALL_Sample_Pause(sample, 0);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_PLAYING);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 3000);
    // The one-second sound moved on only while it played (16 frames): 20 frames are left.
    host::Headless()->PullAudio(kRate - 36);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_PLAYING);
    // Crosses the end, 4 frames beyond the 20 that are left.
    host::Headless()->PullAudio(24);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_NONE);
}

TEST_F(SquallLibraryTest, WorkersRunAtTheirPeriodOfMixedSound) {
    Open();
    const int sample = Load("flat.wav", FlatWave(kRate, 1000));
    const int fast = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    const int slow = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    // The worker captures nothing and reaches the map as a static. A static keeps its contents
    // when the test is repeated in one process, hence the clear.
    static std::map<int, int> calls;
    calls.clear();
    ChannelWorker count = [](int channel, void* user) {
        ++calls[channel];
        EXPECT_EQ(user, &calls);
    };
    ASSERT_EQ(SQUALL_Channel_SetWorker(fast, count, &calls, 50), SQUALL_OK);
    ASSERT_EQ(SQUALL_Channel_SetWorker(slow, count, &calls, 100), SQUALL_OK);
    // 40 ms is short of the 50 ms period, so a worker does not run at the moment it is set. The
    // next pull brings the total to 1000 ms: 1000 / 50 = 20 calls and 1000 / 100 = 10.
    Pull(40);
    EXPECT_EQ(calls[fast], 0);
    Pull(960);
    EXPECT_EQ(calls[fast], 20);
    EXPECT_EQ(calls[slow], 10);
    // One long pull calls a worker for every period it covers.
    host::Headless()->PullAudio(kRate / 2);
    EXPECT_EQ(calls[fast], 30);
    // A period of 0 is refused, while a null worker with a valid period takes the present one off.
    EXPECT_EQ(SQUALL_Channel_SetWorker(slow, count, &calls, 0), SQUALL_ERROR_BAD_ARGUMENT);
    ASSERT_EQ(SQUALL_Channel_SetWorker(slow, nullptr, nullptr, 100), SQUALL_OK);
    Pull(500);
    // The slow worker got from 10 to 15 in the half-second pull. Still in place, it would have
    // reached 20 by now.
    EXPECT_EQ(calls[slow], 15);
}

// Workers run from within the mixing, so the library has to cope with its workers, channels and
// samples changing while it is calling one of them.
TEST_F(SquallLibraryTest, WorkerMayRemoveItselfOrEndItsChannelFromInside) {
    Open();
    static int sample = 0;
    sample = Load("flat.wav", FlatWave(kRate, 1000));
    const int remover = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    static int removerCalls = 0;
    removerCalls = 0;
    SQUALL_Channel_SetWorker(
            remover,
            [](int channel, void*) {
                // The third call comes at 30 ms and removes the worker. The 100 ms pull would
                // otherwise make ten calls.
                if (++removerCalls == 3) {
                    SQUALL_Channel_SetWorker(channel, nullptr, nullptr, 100);
                }
            },
            nullptr, 10);
    Pull(100);
    EXPECT_EQ(removerCalls, 3);

    // A worker that unloads its own sample ends its channel; nothing plays on, nothing is called.
    const int unloader = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    static int unloaderCalls = 0;
    unloaderCalls = 0;
    SQUALL_Channel_SetWorker(
            unloader,
            [](int channel, void*) {
                ++unloaderCalls;
                // The channel is stopped first, so the unload that follows finds the calling
                // channel already ended while its worker is still running.
                SQUALL_Channel_Stop(channel);
                EXPECT_EQ(SQUALL_Sample_Unload(sample), SQUALL_OK);
            },
            nullptr, 20);
    Pull(100);
    // At a 20 ms period the pull had time for five calls, but the worker goes with its channel
    // after the first.
    EXPECT_EQ(unloaderCalls, 1);
    EXPECT_EQ(SQUALL_Channel_Status(unloader), SQUALL_CHANNEL_NONE);
    // This channel lost its worker earlier but went on looping. It ends here because it plays the
    // sample that was unloaded.
    EXPECT_EQ(SQUALL_Channel_Status(remover), SQUALL_CHANNEL_NONE);
    EXPECT_EQ(SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50), SQUALL_ERROR_NO_SAMPLE);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
}

TEST_F(SquallLibraryTest, ChannelCountOfTheRecordLimitsPlayingChannels) {
    Open(2);
    const int sample = Load("short.wav", FlatWave(441, 1000));
    EXPECT_GT(SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50), 0);
    EXPECT_GT(SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50), 0);
    EXPECT_EQ(SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50), SQUALL_ERROR_CHANNELS_BUSY);
    // Both 10 ms sounds end within the pull, which frees their places without a stop.
    Pull(20);
    EXPECT_GT(SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50), 0);
}

TEST_F(SquallLibraryTest, FrequencyIsRelativeToTheSamplesOwnRate) {
    Open();
    // 441 frames at 22050 per second make 882 output frames at frequency 44100, 441 at 88200.
    const int sample = Load("half.wav", FlatWave(441, 1000, 22050));
    const int normal = SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50);
    const int doubled = SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, 2 * kRate, 50);
    // 600 frames lie between the two ends, 441 and 882. The later 300 make 900 and pass the second
    // one.
    host::Headless()->PullAudio(600);
    EXPECT_EQ(SQUALL_Channel_Status(doubled), SQUALL_CHANNEL_NONE);
    EXPECT_EQ(SQUALL_Channel_Status(normal), SQUALL_CHANNEL_PLAYING);
    host::Headless()->PullAudio(300);
    EXPECT_EQ(SQUALL_Channel_Status(normal), SQUALL_CHANNEL_NONE);
}

// Callbacks over plain files that log each call.
std::vector<std::string> fileCalls;
int allocated = 0;

// The handle is the FILE pointer as an integer. Failure is -1, not the null pointer's value.
intptr_t LoggedOpen(const char* name) {
    fileCalls.push_back(std::string("open ") + name);
    FILE* f = std::fopen(name, "rb");
    return f ? reinterpret_cast<intptr_t>(f) : -1;
}
// Returns the new position and not fseek's 0, so a seek to the end tells the caller the file's
// size.
long LoggedSeek(intptr_t h, long offset, int origin) {
    fileCalls.push_back("seek " + std::to_string(offset) + " " + std::to_string(origin));
    FILE* f = reinterpret_cast<FILE*>(h);
    return std::fseek(f, offset, origin) == 0 ? std::ftell(f) : -1;
}
long LoggedRead(intptr_t h, void* to, long size) {
    fileCalls.push_back("read " + std::to_string(size));
    // The element size is 1, so the count fread returns is a number of bytes, and a short read
    // shows as a smaller number.
    return static_cast<long>(
            std::fread(to, 1, static_cast<size_t>(size), reinterpret_cast<FILE*>(h)));
}
void LoggedClose(intptr_t h) {
    fileCalls.push_back("close");
    std::fclose(reinterpret_cast<FILE*>(h));
}
// Together with CountedFree this keeps a balance of blocks still held; 0 means that what was taken
// has been given back.
void* CountedAlloc(size_t size) {
    ++allocated;
    return std::malloc(size);
}
void CountedFree(void* block) {
    --allocated;
    std::free(block);
}

TEST_F(SquallLibraryTest, FilesAreReadThroughTheCallbacksAndAlwaysClosed) {
    Open();
    ASSERT_EQ(SQUALL_SetFileCallbacks(&LoggedOpen, &LoggedSeek, &LoggedRead, &LoggedClose),
              SQUALL_OK);
    ASSERT_EQ(SQUALL_SetMemoryCallbacks(&CountedAlloc, &CountedFree), SQUALL_OK);
    fileCalls.clear();
    allocated = 0;
    const Bytes wave = FlatWave(10, 5);
    WriteBytes("good.wav", wave);
    EXPECT_GT(SQUALL_Sample_LoadFile("good.wav", 0, nullptr), 0);
    const std::string size = std::to_string(wave.size());
    // Seeking to the end (origin 2) gives the size, seeking to 0 goes back to the start, and a
    // single read then takes the whole file.
    EXPECT_EQ(fileCalls, (std::vector<std::string>{"open good.wav", "seek 0 2", "seek 0 0",
                                                   "read " + size, "close"}));
    // The balance is back to 0 while the sample is still loaded, so memory from these callbacks
    // serves the load and is not kept for the sample.
    EXPECT_EQ(allocated, 0);

    fileCalls.clear();
    WriteBytes("bad.wav", Bytes(40, 'x'));
    EXPECT_EQ(SQUALL_Sample_LoadFile("bad.wav", 0, nullptr), SQUALL_ERROR_FILE_FORMAT);
    // The refusal comes after the file was opened, so the close has to happen on the error path
    // too, and the memory must be given back.
    EXPECT_EQ(fileCalls.back(), "close");
    EXPECT_EQ(allocated, 0);
    fileCalls.clear();
    EXPECT_EQ(SQUALL_Sample_LoadFile("missing.wav", 0, nullptr), SQUALL_ERROR_FILE_OPEN);
    // A failed open yields no handle, so no seek, read or close may follow it.
    EXPECT_EQ(fileCalls, (std::vector<std::string>{"open missing.wav"}));
}

TEST_F(SquallLibraryTest, OggVorbisPlaysLikeTheWaveItWasMadeFrom) {
    Open();
    std::vector<int16_t> tone(kRate / 2);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate));
    }
    WriteBytes("tone.wav",
               Riff({Chunk("fmt ", FmtBody(1, kRate, 16)), Chunk("data", Pcm16(tone))}));
    ASSERT_EQ(std::system("oggenc -Q -q 6 -o tone.ogg tone.wav 2>/dev/null"), 0)
            << "oggenc (vorbis-tools) is needed";
    const int sample = SQUALL_Sample_LoadFile("tone.ogg", 0, nullptr);
    ASSERT_GT(sample, 0);
    ASSERT_GT(SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50), 0);
    const std::vector<int16_t> out = Pull(400);
    double energy = 0;
    double error = 0;
    // Skips the first 100 ms and compares the left side alone. The 400 ms pulled stay inside the
    // half-second tone, so tone[i] is in range.
    for (size_t i = 4410; i < out.size() / 2; ++i) {
        energy += static_cast<double>(tone[i]) * tone[i];
        error += std::pow(static_cast<double>(out[2 * i]) - tone[i], 2);
    }
    // Vorbis is lossy, so the difference is measured by energy and not by equal samples. The 1%
    // limit also catches wrong timing: a shift of two frames at 440 Hz would by itself give about
    // 1.6%.
    EXPECT_LT(error, energy * 0.01);
}

// Twelve seconds of a mono tone whose pitch and level wander, as Ogg Vorbis; and its frames as the
// whole-file decoder gives them, which is what a channel played before streaming.
struct LongTrack {
    Bytes ogg;
    std::vector<int16_t> frames;
};

// Needs the oggenc program. If encoding or decoding fails, `frames` stays empty, and callers must
// check that before they use the track.
LongTrack MakeLongTrack() {
    LongTrack t;
    std::vector<int16_t> tone(static_cast<size_t>(kRate) * 12);
    for (size_t i = 0; i < tone.size(); ++i) {
        const double s = static_cast<double>(i) / kRate;
        // The level swings between 3000 and 9000, and the pitch climbs from 220 Hz to about 1180
        // Hz at twelve seconds. The sound keeps changing, so a stretch played from the wrong place
        // shows up as wrong frames.
        tone[i] = static_cast<int16_t>((6000 + 3000 * std::sin(s)) *
                                       std::sin(2 * M_PI * (220 + 40 * s) * s));
    }
    WriteBytes("long.wav",
               Riff({Chunk("fmt ", FmtBody(1, kRate, 16)), Chunk("data", Pcm16(tone))}));
    if (std::system("oggenc -Q -q 2 -o long.ogg long.wav 2>/dev/null") != 0) return t;
    t.ogg = ReadBytesOf("long.ogg");
    SampleDecoder whole;
    if (whole.Decode(t.ogg.data(), t.ogg.size())) {
        const std::unique_ptr<dsound::PcmBlock> block = whole.TakeBlock();
        // The track is mono, so its frame count is also its number of samples.
        t.frames.assign(block->Samples(), block->Samples() + block->Frames());
    }
    return t;
}

// Compares the channel's output frame by frame with the whole decode. Volume 100, centre pan and
// the file's own rate leave the samples unchanged, so they must match exactly on both sides.
TEST_F(SquallLibraryTest, ALongOggStreamsAndPlaysLoopsAndStopsAsItsWholeDecodeDid) {
    Open();
    const LongTrack track = MakeLongTrack();
    ASSERT_FALSE(track.frames.empty()) << "oggenc (vorbis-tools) is needed";
    const size_t n = track.frames.size();
    const int sample = Load("long.ogg", track.ogg);
    ASSERT_GT(sample, 0);
    struct Case {
        const char* what;
        int loop;
        int playMs;  // pulled before the stop (0: no stop)
        int afterMs; // pulled after it, or in all without a stop
    };
    const int lengthMs = static_cast<int>(n * 1000 / kRate);
    const Case cases[] = {
            {"played through", 0, 0, lengthMs + 500},
            {"looping past its end twice", 1, 0, 2 * lengthMs + 700},
            {"stopped after three seconds", 1, 3000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int channel = SQUALL_Sample_PlayEx(sample, c.loop, 1, 1, 0, 100, kRate, 50);
        ASSERT_GT(channel, 0);
        std::vector<int16_t> out = Pull(c.playMs > 0 ? c.playMs : c.afterMs);
        const size_t heard = out.size() / 2;
        if (c.playMs > 0) {
            EXPECT_EQ(SQUALL_Channel_Stop(channel), SQUALL_OK);
            const std::vector<int16_t> rest = Pull(c.afterMs);
            for (size_t i = 0; i < rest.size(); ++i) ASSERT_EQ(rest[i], 0) << "after the stop";
        }
        size_t wrong = 0;
        for (size_t i = 0; i < heard; ++i) {
            // A loop goes back to frame 0 right after frame n - 1, with no gap or repeat at the
            // join; a single play is silent from frame n on.
            const int16_t want = (c.loop != 0 || i < n) ? track.frames[i % n] : 0;
            // Wrong frames are counted and reported once, since a slip of one frame would
            // otherwise print a failure for nearly all that follow.
            wrong += (out[2 * i] != want || out[2 * i + 1] != want) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "of " << heard << " frames";
        const int status = SQUALL_Channel_Status(channel);
        EXPECT_EQ(status,
                  c.loop != 0 && c.playMs == 0 ? SQUALL_CHANNEL_PLAYING : SQUALL_CHANNEL_NONE);
        // Ends the channel that is still looping, so the next case is heard alone. For the other
        // cases it has already ended and the error is ignored.
        SQUALL_Channel_Stop(channel);
    }
}

TEST_F(SquallLibraryTest, ADamagedLongOggFailsCleanly) {
    Open();
    const LongTrack track = MakeLongTrack();
    ASSERT_FALSE(track.frames.empty()) << "oggenc (vorbis-tools) is needed";
    // A damaged head: the file is refused at load.
    Bytes head = track.ogg;
    // The first Vorbis packet begins at byte 28 of an Ogg file, so this spoils the header without
    // which nothing can be decoded.
    for (size_t i = 28; i < 60; ++i) head[i] ^= 0x5A;
    EXPECT_EQ(Load("head.ogg", head), SQUALL_ERROR_FILE_FORMAT);
    // Damage in the middle: what lies before it plays as it was, then the channel ends and the
    // output is silent; looping does not go round the damage.
    Bytes middle = track.ogg;
    const size_t at = middle.size() / 2;
    for (size_t i = at; i < at + 4096; ++i) middle[i] = 0;
    const int sample = Load("middle.ogg", middle);
    // The load succeeds in spite of the damage further on, which comes to light when a channel
    // gets there.
    ASSERT_GT(sample, 0);
    const int channel = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    ASSERT_GT(channel, 0);
    const std::vector<int16_t> out = Pull(static_cast<int>(track.frames.size() * 1000 / kRate));
    // The file's middle in bytes is only roughly its middle in time, so the check stops at two of
    // the twelve seconds, well ahead of the damage.
    for (size_t i = 0; i < static_cast<size_t>(kRate) * 2; ++i)
        ASSERT_EQ(out[2 * i], track.frames[i]) << "frame " << i;
    // The channel was started looping and would otherwise still be playing, so this shows that the
    // damage ended it.
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_NONE);
    const std::vector<int16_t> rest = Pull(200);
    for (int16_t v : rest) ASSERT_EQ(v, 0);
    // The library goes on: the sample plays again from its start.
    const int again = SQUALL_Sample_PlayEx(sample, 0, 1, 1, 0, 100, kRate, 50);
    ASSERT_GT(again, 0);
    const std::vector<int16_t> replay = Pull(100);
    // Frame 1000 lies about 23 ms in. Its match shows that the failed channel left the sample
    // usable and that the new one began at frame 0.
    EXPECT_EQ(replay[2 * 1000], track.frames[1000]);
}

TEST_F(SquallLibraryTest, UnloadEndsTheChannelsAndTheIdNamesNothing) {
    Open();
    const int sample = Load("flat.wav", FlatWave(kRate, 1000));
    const int channel = SQUALL_Sample_PlayEx(sample, 1, 1, 1, 0, 100, kRate, 50);
    ASSERT_EQ(SQUALL_Sample_Unload(sample), SQUALL_OK);
    EXPECT_EQ(SQUALL_Channel_Status(channel), SQUALL_CHANNEL_NONE);
    EXPECT_EQ(SQUALL_Sample_Unload(sample), SQUALL_ERROR_NO_SAMPLE);
    EXPECT_EQ(SQUALL_Sample_Stop(sample), SQUALL_ERROR_NO_SAMPLE);
    // A negative id is refused in the same way as one that has been unloaded.
    EXPECT_EQ(SQUALL_Sample_PlayEx(-6, 0, 1, 1, 0, 100, kRate, 50), SQUALL_ERROR_NO_SAMPLE);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    const int again = Load("flat.wav", FlatWave(kRate, 1000));
    // Loading the same file again gives a new id, so an old id that was kept cannot reach the new
    // sample.
    EXPECT_NE(again, sample);
}

TEST_F(SquallLibraryTest, TraceHearsEveryCallWithItsResult) {
    Open();
    std::vector<std::string> lines;
    // Set after Open, so the start of the library is not among the lines. The lambda refers to the
    // local `lines`, and TearDown takes it off again.
    SetCallTrace([&](const std::string& line) { lines.push_back(line); });
    WriteBytes("flat.wav", FlatWave(100, 1));
    SampleDefaults defaults;
    defaults.channelGroup = 3;
    const int sample = SQUALL_Sample_LoadFile("flat.wav", 0, &defaults);
    const int channel = SQUALL_Sample_PlayEx(sample, 1, 3, 1, 0, 80, kRate, 50);
    // The failing call is there to show that errors are traced too, with the code as the result.
    SQUALL_Channel_Stop(-5);
    const std::string s = std::to_string(sample);
    EXPECT_EQ(lines, (std::vector<std::string>{
                             "SQUALL_Sample_LoadFile(flat.wav, 0, group 3) = " + s,
                             "SQUALL_Sample_PlayEx(" + s +
                                     ", 1, 3, 1, 0, 80, 44100, 50) = " + std::to_string(channel),
                             "SQUALL_Channel_Stop(-5) = -9"}));
}

} // namespace
