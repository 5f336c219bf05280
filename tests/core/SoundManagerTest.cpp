// The sound manager on the headless host: volume and pitch vectors, ids and channels, the release
// sweep, StopAll, silent operation, and what an instance puts into the host's output.

#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/DSoundInstance.h"
#include "framework/core/DSoundManager.h"
#include "platform/win32/Time.h"
#include "tests/core/SoundTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace soundtest;
using Dovra::DSoundInstance;
using Dovra::DSoundManager;
using Dovra::SoundInstance;

namespace {

// Every test starts with a ready manager that holds one sound, beep, at id 3. It is mono at 22050
// Hz with 2205 samples, so it lasts 0.1 s, and its constant level of 4000 lets a test read the
// gain from any single output frame. The assertions in SetUp keep a test body from running without
// the sound.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        folder = std::make_unique<ScratchFolder>("sound-manager");
        WriteBytes("beep.wav", Riff({Chunk("fmt ", FmtBody(1, 22050, 16)),
                                     Chunk("data", Pcm16(std::vector<int16_t>(2205, 4000)))}));
        manager = std::make_unique<DSoundManager>(FakeWindow(), false);
        ASSERT_TRUE(manager->IsReady());
        ASSERT_TRUE(manager->LoadSoundInto(3, "beep"));
    }
    void TearDown() override {
        // The manager is destroyed while its folder and host are still in place.
        manager.reset();
        folder.reset();
        host::Headless()->Reset();
    }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DSoundManager> manager;
};

int Frequency(SoundInstance* instance) {
    dsound::DWORD f = 0;
    // The cast is unchecked, so pass only instances that really are DSoundInstance objects, such
    // as those of a manager with a working device.
    static_cast<DSoundInstance*>(instance)->Buffer()->GetFrequency(&f);
    return static_cast<int>(f);
}

int Volume(SoundInstance* instance) {
    dsound::LONG v = 0;
    // DirectSound gives volume in hundredths of a decibel, from 0 for full level down to -10000
    // for silence.
    static_cast<DSoundInstance*>(instance)->Buffer()->GetVolume(&v);
    return v;
}

} // namespace

// The curve falls to about -2000 and then jumps straight to -10000: 0.05 still gives -1956, while
// 0.04 is already silent.
TEST(SoundVolume, VolumeToDirectSoundVectors) {
    const struct {
        double v;
        int expected;
    } cases[] = {{1.0, 0},      {0.85, -146},   {0.5, -605},  {0.1, -1682},
                 {0.05, -1956}, {0.04, -10000}, {0.0, -10000}};
    for (const auto& c : cases) {
        EXPECT_EQ(Dovra::VolumeToDirectSound(c.v), c.expected) << c.v;
    }
    // -2000 itself stays: the volume whose curve value truncates to exactly -2000.
    double lo = 0.04, hi = 0.05;
    // Bisection for the edge of silence: lo is always a volume that gives -10000 and hi one that
    // does not. Sixty halvings of a range of 0.01 go beyond the precision of a double, so hi ends
    // as the smallest volume still heard.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (Dovra::VolumeToDirectSound(mid) == -10000 ? lo : hi) = mid;
    }
    EXPECT_EQ(Dovra::VolumeToDirectSound(hi), -2000);
}

// The rate is 22050 * 2^(semitones / 12), so 12 doubles it and -12 halves it. At -100 that would
// be about 68 Hz and at 100 over 7 million, and the results are held at 100 and 100000.
TEST_F(SoundManagerTest, PitchShiftsAreSemitonesOnTheSoundsOwnRateWithinLimits) {
    const struct {
        double semitones;
        int expected;
    } cases[] = {{0, 22050}, {12, 44100}, {-12, 11025}, {-100, 100}, {100, 100000}};
    for (const auto& c : cases) {
        SoundInstance* s = manager->NewInstance(3);
        ASSERT_NE(s, nullptr);
        s->ShiftPitch(c.semitones);
        EXPECT_NEAR(Frequency(s), c.expected, 1) << c.semitones;
        s->Release();
    }
}

TEST_F(SoundManagerTest, InstanceVolumeIsScaleTimesVolumeTimesEffectsVolume) {
    SoundInstance* s = manager->NewInstance(3);
    EXPECT_EQ(Volume(s), 0);
    s->SetVolume(0.5);
    EXPECT_EQ(Volume(s), -605);
    s->SetVolume(1.0);
    s->SetVolumeScale(0.5);
    EXPECT_EQ(Volume(s), -605);
    EXPECT_DOUBLE_EQ(s->GetVolumeScale(), 0.5);
    s->SetVolumeScale(1.0);
    manager->SetEffectsVolume(0.85);
    // The instance was made before the volume changed, so the manager has to pass the new value on
    // to existing channels.
    EXPECT_EQ(Volume(s), -146) << "the manager's volume reaches playing instances";
    // Default volume and pan of the id apply to new instances.
    ASSERT_TRUE(manager->SetDefaultVolume(3, 0.5 / 0.85));
    ASSERT_TRUE(manager->SetDefaultPan(3, -300));
    SoundInstance* t = manager->NewInstance(3);
    EXPECT_EQ(Volume(t), -605);
    dsound::LONG pan = 0;
    static_cast<DSoundInstance*>(t)->Buffer()->GetPan(&pan);
    EXPECT_EQ(pan, -300);
    t->SetPanShift(100);
    static_cast<DSoundInstance*>(t)->Buffer()->GetPan(&pan);
    // The shift is added to the pan the instance started with: -300 + 100.
    EXPECT_EQ(pan, -200);
}

// Valid ids run from 0 to 255, so 256 and -1 are the nearest values outside. Id 4 lies inside the
// range but has no sound, which also gives a null instance.
TEST_F(SoundManagerTest, IdsOutsideTheRangeAreRefused) {
    EXPECT_EQ(manager->NewInstance(256), nullptr);
    EXPECT_EQ(manager->NewInstance(-1), nullptr);
    EXPECT_FALSE(manager->SetDefaultVolume(256, 1.0));
    EXPECT_FALSE(manager->SetDefaultPan(-1, 0));
    EXPECT_FALSE(manager->LoadSoundInto(256, "beep"));
    EXPECT_EQ(manager->NewInstance(4), nullptr) << "an id without a sound";
}

TEST_F(SoundManagerTest, IdBookkeeping) {
    EXPECT_EQ(manager->CountLoadedSounds(), 1);
    // The search for a free id starts at the bottom, while named loads below fill from the top,
    // which keeps the two apart for as long as there is room.
    EXPECT_EQ(manager->FindFreeSoundId(), 0);
    EXPECT_EQ(manager->DataSize(3), 2205 * 2);
    EXPECT_EQ(manager->Name(3), "beep");
    // A named load takes the highest free id, and the same name again finds it without loading.
    const int id = manager->LoadNamedSound("beep2");
    // The failed load must not keep an id or the name, or the retry below would not get 255.
    EXPECT_EQ(id, -1) << "no such file";
    WriteBytes("beep2.wav", Riff({Chunk("data", Pcm16({1, 2, 3, 4}))}));
    EXPECT_EQ(manager->LoadNamedSound("beep2"), 255);
    // With the file gone, the next call can succeed only by finding the name among the loaded
    // sounds.
    std::filesystem::remove("beep2.wav");
    EXPECT_EQ(manager->LoadNamedSound("beep2"), 255);
    // A sound loaded into a chosen id is found by name as well.
    EXPECT_EQ(manager->LoadNamedSound("beep"), 3);
    EXPECT_EQ(manager->CountLoadedSounds(), 2);
    manager->UnloadSound(3);
    EXPECT_EQ(manager->Name(3), "");
    EXPECT_EQ(manager->CountLoadedSounds(), 1);
    manager->UnloadAllSounds();
    EXPECT_EQ(manager->CountLoadedSounds(), 0);
    // UnloadSound clears the name of its id, but UnloadAllSounds does not. A name alone therefore
    // does not prove that a sound is loaded.
    EXPECT_EQ(manager->Name(255), "beep2") << "names stay";
}

TEST_F(SoundManagerTest, ThirtyTwoChannelsThenNone) {
    std::vector<SoundInstance*> all;
    for (int i = 0; i < DSoundManager::kChannels; ++i) {
        all.push_back(manager->NewInstance(3));
        ASSERT_NE(all.back(), nullptr) << i;
    }
    // With every channel held, the request gives null and takes none away from its holder.
    EXPECT_EQ(manager->NewInstance(3), nullptr);
    // A released instance gives its channel to the next request at once.
    all[7]->Release();
    SoundInstance* again = manager->NewInstance(3);
    // Channel 7 is the only one that can be reused, and no time has passed that would call for a
    // sweep. The comparison is with the channel's present occupant, not with the old pointer in
    // all[7].
    EXPECT_EQ(again, manager->Channel(7));
}

// Release only marks an instance; its slot is emptied by a later sweep or taken over by a later
// request. Since the last sweep, 500 ms have passed at the second request time and 1100 ms at the
// third, so only the third one sweeps.
TEST_F(SoundManagerTest, ReleasedInstancesAreSweptAtMostOnceASecond) {
    host::Headless()->AdvanceMs(2000);
    SoundInstance* a = manager->NewInstance(3); // sweeps now
    SoundInstance* b = manager->NewInstance(3);
    ASSERT_EQ(manager->Channel(0), a);
    ASSERT_EQ(manager->Channel(1), b);
    b->Release();
    host::Headless()->AdvanceMs(500);
    manager->NewInstance(3); // takes channel 1 (released) without a sweep
    EXPECT_NE(manager->Channel(1), nullptr);
    a->Release();
    EXPECT_NE(manager->Channel(0), nullptr) << "kept until the next sweep or request";
    host::Headless()->AdvanceMs(600);
    // More than a second since the last sweep: the sweep frees channel 0 before the search.
    manager->Channel(1)->Release();
    SoundInstance* c = manager->NewInstance(3);
    // Both released channels are emptied first, and then the lowest free one is taken. Without a
    // sweep, channel 1 would still hold its released instance.
    EXPECT_EQ(manager->Channel(0), c);
    EXPECT_EQ(manager->Channel(1), nullptr) << "swept";
}

TEST_F(SoundManagerTest, AutoReleaseInstancesFreeTheirChannelOnceTheyEnd) {
    SoundInstance* s = manager->NewInstance(3);
    ASSERT_TRUE(s->Play(false, true));
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FALSE(s->IsReleased());
    // At the 44100 Hz output the sound lasts 4410 frames, so pulling 4420 goes just past its end.
    // Playback moves on as audio is pulled, so the test needs no waiting.
    host::Headless()->PullAudio(44100 / 10 + 10); // 2205 frames at 22050 Hz: 0.1 s
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(s->IsReleased());
}

TEST_F(SoundManagerTest, StopAllKeepsAutoReleaseSoOnlyThoseAreFreed) {
    // Both instances loop, so they would still be playing after 100 frames, and only StopAll can
    // have ended them.
    SoundInstance* once = manager->NewInstance(3);
    SoundInstance* kept = manager->NewInstance(3);
    once->Play(true, true);
    kept->Play(true, false);
    host::Headless()->PullAudio(100);
    manager->StopAll();
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_TRUE(once->IsReleased());
    EXPECT_FALSE(kept->IsReleased());
    // A plain Stop clears autoRelease: the instance stays.
    SoundInstance* stopped = manager->NewInstance(3);
    stopped->Play(true, true);
    stopped->Stop();
    // Compare with once above: StopAll leaves the auto-release flag set, so stopping frees the
    // channel, while Stop hands the instance back to its holder, who must release it.
    EXPECT_FALSE(stopped->IsReleased());
}

TEST_F(SoundManagerTest, APlayedInstanceIsHeardWithItsLengthLevelAndPan) {
    manager->SetEffectsVolume(1.0);
    SoundInstance* s = manager->NewInstance(3);
    s->SetPan(-2000);  // right side 20 dB down
    s->SetVolume(0.5); // -605: 10^(-605/2000)
    ASSERT_TRUE(s->Play(false, true));
    std::vector<int16_t> out = host::Headless()->PullAudio(6000);
    // Starting at -1 makes a silent output count as 0 frames, so the length check fails.
    int last = -1;
    for (size_t i = 0; i < out.size(); ++i) {
        // The output interleaves left and right, so index i belongs to frame i / 2.
        if (out[i] != 0) last = static_cast<int>(i / 2);
    }
    EXPECT_EQ(last + 1, 4410) << "2205 frames at 22050 Hz last 4410 frames at 44100 Hz";
    const double gain = std::pow(10.0, -605 / 2000.0);
    // Frame 100 lies well inside the sound. The left side should be about 1993 and the right about
    // 199, since a pan of -2000 is a factor of 0.1; the tolerance of 1 covers rounding.
    EXPECT_NEAR(out[2 * 100], 4000 * gain, 1);
    EXPECT_NEAR(out[2 * 100 + 1], 4000 * gain * 0.1, 1);
}

// Three ways to end up without a device: no window, a failing DirectSoundCreate, and a
// DirectSoundCreate that cannot be looked up. The caller's code must run the same way in all of
// them.
TEST(SoundManagerSilent, WithoutAWindowOrDeviceEverythingWorksSilently) {
    host::Headless()->Reset();
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        if (variant == 1) host::Headless()->FailOperation("DirectSoundCreate", 1);
        if (variant == 2) host::Headless()->FailOperation("GetProcAddress DirectSoundCreate", 1);
        DSoundManager manager(variant == 0 ? nullptr : FakeWindow(), false);
        EXPECT_FALSE(manager.IsReady());
        // Without a device a load reports success even for a file that does not exist, and no
        // sound is counted.
        EXPECT_TRUE(manager.LoadSoundInto(5, "no-such-sound"));
        EXPECT_EQ(manager.CountLoadedSounds(), 0);
        SoundInstance* s = manager.NewInstance(5);
        // A silent manager still hands out an instance, so callers can use it without a special
        // case.
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->Play(false, true));
        EXPECT_FALSE(s->IsPlaying());
        EXPECT_TRUE(s->IsReleased()) << "a silent auto-release instance frees its channel";
        manager.StopAll();
    }
}

TEST(SoundManagerSetup, PriorityRefusedFallsBackToNormalWithoutPrimary) {
    host::Headless()->Reset();
    {
        DSoundManager manager(FakeWindow(), false);
        EXPECT_EQ(manager.Device()->CooperativeLevel(), dsound::DSSCL_PRIORITY);
    }
    host::Headless()->FailOperation("SetCooperativeLevel Priority", 1);
    {
        DSoundManager manager(FakeWindow(), false);
        EXPECT_EQ(manager.Device()->CooperativeLevel(), dsound::DSSCL_NORMAL);
        manager.SetOwnerWindow(FakeWindow(), true);
        // Setting the owner window again does not raise the level: a manager that fell back to
        // normal stays there.
        EXPECT_EQ(manager.Device()->CooperativeLevel(), dsound::DSSCL_NORMAL);
    }
    host::Headless()->Reset();
}

TEST(SoundManagerSetup, SystemVolumeIsTheWaveOutVolume) {
    host::Headless()->Reset();
    DSoundManager manager(FakeWindow(), false);
    manager.SetSystemVolume(0.5);
    // The volume is kept in 16 bits: 0.5 * 65535 is 32767.5, cut to 32767, so what comes back is
    // slightly below 0.5.
    EXPECT_NEAR(manager.GetSystemVolume(), 32767 / 65535.0, 1e-9);
    manager.SetSystemVolume(1.0);
    EXPECT_DOUBLE_EQ(manager.GetSystemVolume(), 1.0);
    host::Headless()->FailOperation("mixerOpen", 1);
    // When the mixer cannot be opened, the volume reads as 0.0 instead of the value set last.
    EXPECT_EQ(manager.GetSystemVolume(), 0.0);
    host::Headless()->Reset();
}

// A failed duplication ends the program with exit code 1, after a box naming five of the errors.
TEST(ChildProcess, SoundDuplicationRole) {
    const char* role = std::getenv("TOVINA_DUPLICATE_ROLE");
    // In an ordinary run the variable is unset and the test is skipped. It must not go on there,
    // because it ends the whole process.
    if (!role) {
        GTEST_SKIP() << "runs only as a child process of SoundDuplication tests";
    }
    ScratchFolder folder("sound-duplicate-child");
    WriteBytes("x.wav", Riff({Chunk("data", Pcm16({1, 2, 3, 4}))}));
    DSoundManager manager(FakeWindow(), false);
    manager.LoadSoundInto(0, "x");
    // The failure is set up only after the load, so that it hits the duplication in NewInstance.
    host::Headless()->FailOperation(std::string("DuplicateSoundBuffer ") + role);
    manager.NewInstance(0);
    // This is reached only if NewInstance returns. The code 3 differs from the expected 1, so the
    // parent can tell the two apart, and _Exit leaves without running destructors or exit
    // handlers.
    std::_Exit(3);
}

// Each error runs in a child process, because the failure ends the program. The child's output
// goes to a file of its own per error and is searched for the box's text. DSERR_BADFORMAT is the
// case without a box: it must still exit with 1.
TEST(SoundDuplication, FailureShowsTheErrorAndExitsWithOne) {
    const struct {
        const char* role;
        bool box;
    } cases[] = {{"DSERR_INVALIDPARAM", true}, {"DSERR_OUTOFMEMORY", true},
                 {"DSERR_ALLOCATED", true},    {"DSERR_UNINITIALIZED", true},
                 {"DSERR_INVALIDCALL", true},  {"DSERR_BADFORMAT", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        std::string output = tovina::test::ScratchDir() + "/dup-" + c.role + ".txt";
        pid_t child = tovina::test::StartTestChild("ChildProcess.SoundDuplicationRole",
                                                   {std::string("TOVINA_DUPLICATE_ROLE=") + c.role},
                                                   output);
        ASSERT_GT(child, 0);
        EXPECT_EQ(tovina::test::WaitForChild(child, 60), 1);
        // The box counts as shown only if both its greeting and the error's name appear, so a box
        // naming a different error fails the check.
        const std::string text = tovina::test::ReadFile(output);
        EXPECT_EQ(text.find(std::string("Hey")) != std::string::npos &&
                          text.find(c.role) != std::string::npos,
                  c.box)
                << text;
    }
}
