// The software mixer and our DirectSound on the headless host: what a played buffer puts into the
// host's output (length, level, pan, rate), the kernels against each other, streams, and the
// wave-out volume.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dsound/DirectSound.h"
#include "platform/dsound/Mixer.h"
#include "platform/dsound/WaveMixer.h"
#include "platform/host/HeadlessHost.h"

namespace {

using namespace dsound;

// Buffers are reference counted, so the owner gives up its reference instead of deleting. A
// duplicate holding the same data plays on after the original is released.
struct BufferDeleter {
    void operator()(DirectSoundBuffer* b) const { b->Release(); }
};
using Buffer = std::unique_ptr<DirectSoundBuffer, BufferDeleter>;

// Creating DirectSound opens the headless host's output, so the host is reset first. Nothing then
// plays by itself: a test starts buffers, pulls frames from the host and looks at the samples.
class DSoundMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
        ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        // The mixer is one shared instance that outlives a test, and the wave-out volume scales
        // its output. Full gain here makes the expected sample values exact.
        Mixer::Instance().SetMasterGain(1.0f);
    }
    void TearDown() override {
        ds_->Release();
        host::Headless()->Reset();
    }

    // A 16-bit buffer of the given frames, interleaved when stereo.
    Buffer Make16(const std::vector<int16_t>& samples, int channels, int rate) {
        WAVEFORMATEX f;
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = static_cast<WORD>(channels);
        f.nSamplesPerSec = static_cast<DWORD>(rate);
        f.wBitsPerSample = 16;
        // One frame in bytes: 2 for mono, 4 for stereo.
        f.nBlockAlign = static_cast<WORD>(2 * channels);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        DSBUFFERDESC d;
        d.dwSize = kBufferDescSize;
        // The control flags let the tests call SetFrequency, SetPan and SetVolume on the buffer.
        d.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
        d.dwBufferBytes = static_cast<DWORD>(samples.size() * 2);
        d.lpwfxFormat = &f;
        DirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        void* p = nullptr;
        DWORD n = 0;
        // The lock starts at 0 and covers the whole buffer, so it cannot wrap round the end and
        // the second region is left out.
        EXPECT_EQ(b->Lock(0, d.dwBufferBytes, &p, &n, nullptr, nullptr, 0), DS_OK);
        std::memcpy(p, samples.data(), n);
        EXPECT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
        return Buffer(b);
    }

    // Starts at phase zero. The amplitude must stay within 16 bits, since the rounded value is
    // narrowed without clamping.
    static std::vector<int16_t> Sine(double hz, int rate, int frames, double amplitude) {
        std::vector<int16_t> s(frames);
        for (int i = 0; i < frames; ++i) {
            s[i] = static_cast<int16_t>(
                    std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
        }
        return s;
    }

    // Mixes the next frames on the calling thread and returns them as left and right samples in
    // turn, so frame i is at 2 * i and 2 * i + 1. Each pull moves the playing buffers on.
    static std::vector<int16_t> Pull(int frames) { return host::Headless()->PullAudio(frames); }

    DirectSound* ds_ = nullptr;
};

// Frames from the start until the last non-zero sample on either side.
int AudibleFrames(const std::vector<int16_t>& out) {
    // Starting at -1 makes complete silence come out as 0 frames. Silence between sounds still
    // counts towards the length.
    int last = -1;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0) last = static_cast<int>(i / 2);
    }
    return last + 1;
}

// Root mean square of one side, 0 for left and 1 for right, over frames from up to but not
// including to. The range must not be empty, because its length is the divisor.
double Rms(const std::vector<int16_t>& out, int channel, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) {
        const double v = out[2 * i + channel];
        sum += v * v;
    }
    return std::sqrt(sum / (to - from));
}

} // namespace

TEST_F(DSoundMixerTest, CreatingDirectSoundOpensTheHostOutputAtTheDeviceRate) {
    EXPECT_TRUE(host::Headless()->AudioOpen());
    EXPECT_EQ(host::Headless()->AudioRate(), Mixer::kDeviceRate);
}

TEST_F(DSoundMixerTest, APlayedSampleReachesTheOutputWithItsLengthAndLevel) {
    // The source already has the device rate, so the samples pass through unchanged and can be
    // compared exactly. Being mono, they appear on both sides.
    Buffer b = Make16(std::vector<int16_t>(1000, 1000), 1, 44100);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Pull(2048);
    EXPECT_EQ(AudibleFrames(out), 1000);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 1000);
    EXPECT_EQ(out[2 * 999], 1000);
    // Starts as DSBSTATUS_PLAYING, which is 1, so a GetStatus that wrote nothing would fail the
    // check.
    DWORD status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u) << "a one-shot buffer stops at its end";
}

TEST_F(DSoundMixerTest, VolumeAndPanSetTheLevelOfEachSide) {
    struct Case {
        // Both are in hundredths of a decibel, so a level is 10^(value / 2000): -600 gives about
        // 0.501. Pan lowers only the side it points away from and adds to the volume. In the last
        // case the left side loses 10 dB twice and ends at 1000, while the right loses it once and
        // ends near 3162.
        LONG volume, pan;
        double left, right; // expected RMS of a 10000 square
    } cases[] = {
            {0, 0, 10000, 10000},
            {-600, 0, 10000 * std::pow(10.0, -0.3), 10000 * std::pow(10.0, -0.3)},
            {0, -2000, 10000, 1000}, // left: the right side drops by 20 dB
            {0, 2000, 1000, 10000},  // right
            {0, -10000, 10000, 0},   // hard left
            {-10000, 0, 0, 0},       // silent
            {-1000, 1000, 10000 * std::pow(10.0, -0.5) * std::pow(10.0, -0.5),
             10000 * std::pow(10.0, -0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        std::vector<int16_t> square(4410);
        // Every sample of the square is 10000 or -10000, so its RMS is simply 10000, and a gain
        // can be read straight from the result.
        for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 10) % 2 ? 10000 : -10000;
        Buffer b = Make16(square, 1, 44100);
        ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), DS_OK);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        std::vector<int16_t> out = Pull(4410);
        // The extra 1 allows for rounding and keeps a usable tolerance where the expected level is
        // 0.
        EXPECT_NEAR(Rms(out, 0, 0, 4410), c.left, c.left * 0.002 + 1);
        EXPECT_NEAR(Rms(out, 1, 0, 4410), c.right, c.right * 0.002 + 1);
    }
}

TEST_F(DSoundMixerTest, SourceRatesAreResampledToTheDeviceRate) {
    // A 441 Hz sine at each source rate keeps its pitch: 441 cycles in a second of output, and
    // the sample lasts as long in time as at its own rate.
    for (int rate : {11025, 22050, 44100}) {
        SCOPED_TRACE(rate);
        // As many frames as the rate, so the sample lasts one second at each of them.
        Buffer b = Make16(Sine(441.0, rate, rate, 8000.0), 1, rate);
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        std::vector<int16_t> out = Pull(44100 + 1000);
        // At 11025 Hz one source frame covers four output frames, so the end may fall that far
        // from the exact length.
        EXPECT_NEAR(AudibleFrames(out), 44100, 4);
        // Rising zero crossings over one second.
        int crossings = 0;
        for (int i = 1; i < 44100; ++i) {
            if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++crossings;
        }
        EXPECT_NEAR(crossings, 441, 1);
        // The RMS of a sine is its amplitude over the square root of 2, here about 5657.
        EXPECT_NEAR(Rms(out, 0, 0, 44100), 8000 / std::sqrt(2.0), 8000 * 0.01);
    }
}

TEST_F(DSoundMixerTest, FrequencyChangesPitchAndLength) {
    Buffer b = Make16(Sine(441.0, 22050, 22050, 8000.0), 1, 22050);
    // Data made for 22050 Hz is read at twice the speed, so one second of sound ends after 22050
    // output frames.
    ASSERT_EQ(b->SetFrequency(44100), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Pull(44100);
    EXPECT_NEAR(AudibleFrames(out), 22050, 2);
    // The accepted range is 100 to 100000, and both values lie just outside it.
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
}

TEST_F(DSoundMixerTest, LoopingPlaysOnUntilStoppedAndStopKeepsThePosition) {
    Buffer b = Make16(std::vector<int16_t>(100, 500), 1, 44100);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 1050 frames are ten rounds of the 100-frame buffer and half of another.
    std::vector<int16_t> out = Pull(1050);
    EXPECT_EQ(AudibleFrames(out), 1050);
    DWORD status = 0, play = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    b->GetCurrentPosition(&play, nullptr);
    // Positions are in bytes, and a mono 16-bit frame takes two.
    EXPECT_EQ(play, 50u * 2);
    b->Stop();
    // Pulling while stopped gives silence and must not move the position, which is read again
    // below.
    EXPECT_EQ(AudibleFrames(Pull(100)), 0);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 50u * 2);
    b->SetCurrentPosition(0);
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
}

TEST_F(DSoundMixerTest, DuplicatesShareDataButPlayOnTheirOwn) {
    Buffer original = Make16(std::vector<int16_t>(200, 300), 1, 44100);
    DirectSoundBuffer* raw = nullptr;
    ASSERT_EQ(ds_->DuplicateSoundBuffer(original.get(), &raw), DS_OK);
    Buffer copy(raw);
    ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Pull(300);
    // Both voices play in step, so the shared 300 is added to itself.
    EXPECT_EQ(out[0], 600);
    EXPECT_EQ(AudibleFrames(out), 200);
    // New data written through the original is heard from the duplicate too.
    void* p = nullptr;
    DWORD n = 0;
    // DSBLOCK_ENTIREBUFFER makes the byte count of 0 irrelevant; n comes back as the full 400
    // bytes.
    ASSERT_EQ(original->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::vector<int16_t> loud(200, 2000);
    std::memcpy(p, loud.data(), n);
    ASSERT_EQ(original->Unlock(p, n, nullptr, 0), DS_OK);
    original.reset(); // the duplicate keeps the data alive
    // The copy had reached its end, so Play starts it from the beginning again, now with the new
    // samples.
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Pull(10)[0], 2000);
}

TEST_F(DSoundMixerTest, TheSumIsClampedAndEightBitSamplesAreCentred) {
    Buffer a = Make16(std::vector<int16_t>(10, 30000), 1, 44100);
    Buffer b = Make16(std::vector<int16_t>(10, 30000), 1, 44100);
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    // The sum of 60000 is held at the 16-bit maximum; wrapping round would turn it negative.
    EXPECT_EQ(Pull(10)[0], 32767);

    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 8;
    f.nBlockAlign = 1;
    DSBUFFERDESC d;
    d.dwSize = kBufferDescSize;
    d.dwFlags = DSBCAPS_CTRLVOLUME;
    d.dwBufferBytes = 4;
    d.lpwfxFormat = &f;
    DirectSoundBuffer* raw = nullptr;
    ASSERT_EQ(ds_->CreateSoundBuffer(&d, &raw, nullptr), DS_OK);
    Buffer eight(raw);
    void* p = nullptr;
    DWORD n = 0;
    eight->Lock(0, 4, &p, &n, nullptr, nullptr, 0);
    // Eight-bit samples are unsigned with 128 as silence, and become (value - 128) * 256: 255
    // gives 32512, 0 gives -32768 and 129 gives 256.
    const uint8_t bytes[4] = {128, 255, 0, 129};
    std::memcpy(p, bytes, 4);
    eight->Unlock(p, n, nullptr, 0);
    eight->Play(0, 0, 0);
    std::vector<int16_t> out = Pull(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 127 * 256);
    EXPECT_EQ(out[4], -128 * 256);
    EXPECT_EQ(out[6], 256);
}

TEST_F(DSoundMixerTest, BadFormatsAndRangesAreRefused) {
    struct Case {
        // Each case breaks one rule: no channels, three channels, 12 bits, a rate below and a rate
        // above the range, and no data. The three-channel case has 120 bytes, a whole number of
        // its 6-byte frames, so its size is not what is refused.
        WORD channels, bits;
        DWORD rate, bytes;
    } cases[] = {{0, 16, 22050, 100}, {3, 16, 22050, 120},  {1, 12, 22050, 100},
                 {1, 16, 99, 100},    {1, 16, 100001, 100}, {1, 16, 22050, 0}};
    for (const Case& c : cases) {
        WAVEFORMATEX f;
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = c.channels;
        f.nSamplesPerSec = c.rate;
        f.wBitsPerSample = c.bits;
        f.nBlockAlign = static_cast<WORD>(c.channels * c.bits / 8);
        DSBUFFERDESC d;
        d.dwSize = kBufferDescSize;
        d.dwBufferBytes = c.bytes;
        d.lpwfxFormat = &f;
        DirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
        EXPECT_EQ(b, nullptr);
    }
    Buffer b = Make16(std::vector<int16_t>(10, 1), 1, 44100);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
    // Ten mono frames are 20 bytes, so 20 is the first position past the end.
    EXPECT_EQ(b->SetCurrentPosition(20), DSERR_INVALIDPARAM);
}

TEST_F(DSoundMixerTest, KernelSetsAgree) {
    // The same voices mixed with the SSE2 and the AVX2 kernels give the same output.
    const MixKernels* avx2 = Avx2MixKernels();
    if (avx2 == nullptr) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    std::vector<std::vector<int16_t>> results;
    for (const MixKernels* k : {&Sse2MixKernels(), avx2}) {
        // Each kernel set gets a mixer of its own, so both runs start from the same state.
        Mixer mixer;
        std::vector<std::unique_ptr<VoiceSource>> sources;
        // Rates below, at and above the device rate, so the kernels have to stretch, copy and
        // shrink.
        const int rates[] = {11025, 22050, 32000, 44100, 48000, 96000};
        for (int i = 0; i < 6; ++i) {
            auto source = std::make_unique<VoiceSource>();
            std::vector<int16_t> s = Sine(300.0 + 50 * i, rates[i], 3000, 3000);
            // Odd voices are stereo with the right side negated, so swapped or merged channels
            // change the result.
            if (i % 2) {
                std::vector<int16_t> st;
                for (int16_t v : s) {
                    st.push_back(v);
                    st.push_back(static_cast<int16_t>(-v));
                }
                source->Replace(PcmBlock::FromPcm(reinterpret_cast<uint8_t*>(st.data()),
                                                  st.size() * 2, 2, 16));
            } else {
                source->Replace(PcmBlock::FromPcm(reinterpret_cast<uint8_t*>(s.data()),
                                                  s.size() * 2, 1, 16));
            }
            const int v = mixer.AcquireVoice();
            mixer.SetSource(v, source.get());
            mixer.SetRate(v, rates[i]);
            mixer.SetGains(v, 0.5f + 0.05f * i, 0.9f - 0.1f * i);
            // Voice 3 loops: its 3000 frames at 44100 Hz are shorter than the 5000 mixed, so the
            // wrap falls inside the output. Some of the others end within it, and the slowest
            // plays past it.
            mixer.Play(v, i == 3);
            sources.push_back(std::move(source));
        }
        std::vector<int16_t> out(2 * 5000);
        mixer.MixWith(*k, out.data(), 5000);
        results.push_back(out);
        // Voices point at the sources, so they are released before the sources are freed. The loop
        // counts on a fresh mixer handing out voices 0 to 5.
        for (int v = 0; v < 6; ++v) mixer.ReleaseVoice(v);
    }
    // The comparison is exact, so the two kernel sets must round alike.
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(DSoundMixerTest, AStreamPlaysWhatIsPushedAndWaitsOnUnderrun) {
    Mixer& mixer = Mixer::Instance();
    StreamRing ring(2, 1024);
    const int v = mixer.AcquireVoice();
    mixer.SetStream(v, &ring);
    mixer.Play(v, false);
    std::vector<int16_t> frames;
    for (int i = 0; i < 300; ++i) {
        frames.push_back(700);
        frames.push_back(-700);
    }
    // Write counts frames, not samples: 300 frames are 600 values.
    EXPECT_EQ(ring.Write(frames.data(), 300), 300u);
    std::vector<int16_t> out = Pull(400);
    EXPECT_EQ(out[0], 700);
    EXPECT_EQ(out[1], -700);
    // The last frame waits for its successor; the rest of the pull is silence.
    EXPECT_EQ(AudibleFrames(out), 299);
    EXPECT_EQ(ring.QueuedFrames(), 1u);
    // An empty stream leaves its voice playing, where a one-shot buffer would stop, so later data
    // is heard without another Play.
    EXPECT_TRUE(mixer.IsPlaying(v));
    ring.Write(frames.data(), 100);
    // The held frame and the 100 new ones make 101, of which the last waits again.
    EXPECT_EQ(AudibleFrames(Pull(200)), 100);
    // The voice must let go of the ring before the ring goes out of scope, because the shared
    // mixer lives on.
    mixer.ReleaseVoice(v);
}

TEST_F(DSoundMixerTest, TheWaveOutVolumeScalesTheWholeOutput) {
    HMIXER m = nullptr;
    ASSERT_EQ(mixerOpen(&m, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIXERLINEA line;
    // The lookup goes in steps: the component type gives the line, the line's ID gives its volume
    // control, and the control's ID addresses the value.
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    ASSERT_EQ(mixerGetLineInfoA(m, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLA control;
    MIXERLINECONTROLSA controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.pamxctrl = &control;
    ASSERT_EQ(mixerGetLineControlsA(m, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE),
              MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS_UNSIGNED value;
    value.dwValue = 32768;
    MIXERCONTROLDETAILS details;
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    ASSERT_EQ(mixerSetControlDetails(m, &details, 0), MMSYSERR_NOERROR);
    // Cleared so that the 32768 checked below can only come from the mixer.
    value.dwValue = 0;
    ASSERT_EQ(mixerGetControlDetailsA(m, &details, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(value.dwValue, 32768u);
    Buffer b = Make16(std::vector<int16_t>(10, 10000), 1, 44100);
    b->Play(0, 0, 0);
    // 32768 of 65535 is about half, so 10000 comes out as 5000.
    EXPECT_EQ(Pull(1)[0], 5000);
    // The volume belongs to the shared output, so it is put back to full before the test ends.
    value.dwValue = 65535;
    mixerSetControlDetails(m, &details, 0);
    EXPECT_EQ(mixerClose(m), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerGetDevCapsA(nullptr, nullptr, 0), MMSYSERR_INVALHANDLE);
}

TEST_F(DSoundMixerTest, NoOutputDeviceRunsSilentAndSaysSoOnce) {
    host::Headless()->Reset();
    // Set after the reset and before the creations below, each of which must succeed without an
    // output; ClearFailures lifts it at the end.
    host::Headless()->FailOperation("OpenAudio");
    auto count = [] {
        int n = 0;
        for (const std::string& line : host::LogLines()) {
            n += line.find("sound runs silent") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    const int before = count();
    for (int i = 0; i < 3; ++i) {
        DirectSound* other = nullptr;
        ASSERT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DS_OK);
        other->Release();
    }
    // An earlier creation may already have logged the message, so no new line is accepted as well
    // as one. The next check asks for at least one in all.
    EXPECT_LE(count() - before, 1);
    EXPECT_GE(count(), 1);
    host::Headless()->ClearFailures();
}

TEST_F(DSoundMixerTest, TheAudioThreadNeverWaitsForTheMainThread) {
    // A mixing thread pulls while the main thread makes, plays, changes and frees buffers; under
    // ThreadSanitizer this shows any unsynchronised access, and the pulls must all come back.
    std::atomic<bool> stop{false};
    std::atomic<int> pulls{0};
    std::thread audio([&] {
        while (!stop.load()) {
            // Pulls run without a pause, so they fall at arbitrary points of the main thread's
            // work on the buffers.
            Pull(256);
            pulls.fetch_add(1);
        }
    });
    std::vector<int16_t> s(500, 100);
    for (int i = 0; i < 200; ++i) {
        // Mono and stereo alternate, with rates from 11025 to 40025. The buffer is freed at the
        // end of each pass, often while it is still playing, and every third one is looping.
        Buffer b = Make16(s, 1 + i % 2, 11025 + 1000 * (i % 30));
        b->SetVolume(-(i % 50) * 10);
        b->SetPan((i % 21 - 10) * 100);
        b->Play(0, 0, i % 3 == 0 ? DSBPLAY_LOOPING : 0);
        b->SetFrequency(22050);
        b->SetCurrentPosition(0);
        void* p = nullptr;
        DWORD n = 0;
        // Locks and unlocks the data of a buffer the mixing thread may be reading.
        b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        b->Unlock(p, n, nullptr, 0);
    }
    // Waits until the mixing thread has finished at least 20 pulls, so the test cannot pass
    // without real overlap; if pulls stopped coming back, it would hang here.
    while (pulls.load() < 20) {
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    // Every buffer has been freed by now, so a voice still in use would mean that freeing a
    // playing buffer had not returned it.
    EXPECT_EQ(Mixer::Instance().VoicesInUse(), 0);
}
