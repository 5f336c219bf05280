// The music interfaces: the plain and the default one, and the fmod one driven through a fake
// library registered under the fmod library's name (the real one is never present here).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/DSoundManager.h"
#include "framework/core/FModMusicInterface.h"
#include "framework/core/FmodLibrary.h"
#include "platform/win32/Library.h"
#include "tests/core/SoundTestSupport.h"
#include "tests/support/ChildProcess.h"

using namespace Dovra;

namespace {

// The fake library: records calls as text and keeps samples in memory.
struct FakeSample {
    // 16-bit samples, two bytes each; lengths that the library functions exchange in samples are
    // half or double this size.
    std::vector<uint8_t> bytes;
    unsigned mode = FSOUND_MONO;
    int frequency = 22050;
    // Stays at -1 until SetLoopPoints is called, so a sample without a loop can be told apart.
    int loopStart = -1, loopEnd = -1;
};

// Everything the fake functions remember during one test. Tests fill files to decide what can be
// loaded and read calls to see what the interface asked for and in which order.
struct FakeFmod {
    std::vector<std::string> calls;
    std::map<std::string, std::vector<uint8_t>> files; // names FSOUND_Sample_Load finds
    // Handles given to the interface are the raw addresses of these objects. Holding them by
    // unique_ptr keeps the addresses valid when the vector grows.
    std::vector<std::unique_ptr<FakeSample>> samples;
    std::map<int, bool> channelPlaying;
    bool modulePlaying = false;
    int freed = 0;
};
// The library's functions are plain function pointers with no context argument, so their state has
// to be global. It must be set before any of them runs, since they use it without a check.
FakeFmod* fake = nullptr;

void Call(const std::string& c) { fake->calls.push_back(c); }
// Undoes the cast made when a sample was handed out, so it may be given only handles that came
// from SampleLoad or SampleAlloc.
FakeSample* S(FSOUND_SAMPLE* s) { return reinterpret_cast<FakeSample*>(s); }
// A non-null marker that stands for each loaded module. The fake functions do not dereference it,
// so the value itself has no meaning.
FMUSIC_MODULE* kModule = reinterpret_cast<FMUSIC_MODULE*>(uintptr_t{0x77});

signed char SetBufferSize(int ms) {
    Call("SetBufferSize " + std::to_string(ms));
    return 1;
}
signed char SetHWND(void*) {
    Call("SetHWND");
    return 1;
}
signed char Init(int rate, int ch, unsigned flags) {
    Call("Init " + std::to_string(rate) + " " + std::to_string(ch) + " " + std::to_string(flags));
    return 1;
}
void Close() { Call("Close"); }
// A path containing "/cached/" is looked up and logged by file name alone, so the scratch folder's
// path stays out of the expected calls: ".../data/cached/intro.wav" becomes "cache:intro.wav". The
// files map is asked first, then the disk. A failed load returns null and logs nothing, so names
// the interface tries in vain leave no trace.
FSOUND_SAMPLE* SampleLoad(int, const char* name, unsigned, int) {
    std::string n = name;
    std::string key =
            n.find("/cached/") != std::string::npos ? "cache:" + n.substr(n.rfind('/') + 1) : n;
    auto it = fake->files.find(key);
    if (it == fake->files.end()) {
        // A cache file written by the interface loads like any other.
        std::vector<uint8_t> disk = soundtest::ReadBytesOf(n);
        // The first 44 bytes are the WAV header and are skipped. A file with nothing after them
        // counts as not found.
        if (disk.size() <= 44) return nullptr;
        auto s = std::make_unique<FakeSample>();
        s->bytes.assign(disk.begin() + 44, disk.end());
        fake->samples.push_back(std::move(s));
        Call("Load " + key);
        return reinterpret_cast<FSOUND_SAMPLE*>(fake->samples.back().get());
    }
    auto s = std::make_unique<FakeSample>();
    s->bytes = it->second;
    fake->samples.push_back(std::move(s));
    Call("Load " + key);
    return reinterpret_cast<FSOUND_SAMPLE*>(fake->samples.back().get());
}
FSOUND_SAMPLE* SampleAlloc(int, int length, unsigned mode, int freq, int, int, int) {
    auto s = std::make_unique<FakeSample>();
    s->mode = mode;
    s->frequency = freq;
    // The length counts samples, so 5 samples give a zeroed buffer of 10 bytes.
    s->bytes.assign(static_cast<size_t>(length) * 2, 0);
    fake->samples.push_back(std::move(s));
    return reinterpret_cast<FSOUND_SAMPLE*>(fake->samples.back().get());
}
// Only counts. The object stays in samples, so a handle the test still holds remains readable
// after the free.
void SampleFree(FSOUND_SAMPLE*) { ++fake->freed; }
// Gives direct access to the sample's bytes as a single region, cut at the end of the buffer. The
// second region, which a ring buffer would need for the wrapped part, is empty. Offset and length
// are in bytes, and the offset must lie within the buffer.
signed char SampleLock(FSOUND_SAMPLE* s, int offset, int length, void** p1, void** p2, unsigned* n1,
                       unsigned* n2) {
    *p1 = S(s)->bytes.data() + offset;
    *n1 = static_cast<unsigned>(std::min<size_t>(length, S(s)->bytes.size() - offset));
    *p2 = nullptr;
    *n2 = 0;
    return 1;
}
// Nothing to copy back, because the caller wrote straight into the sample's bytes.
signed char SampleUnlock(FSOUND_SAMPLE*, void*, void*, unsigned, unsigned) { return 1; }
signed char SetLoopPoints(FSOUND_SAMPLE* s, int a, int b) {
    S(s)->loopStart = a;
    S(s)->loopEnd = b;
    return 1;
}
// Length in samples: 6 bytes are reported as 3.
unsigned GetLength(FSOUND_SAMPLE* s) { return static_cast<unsigned>(S(s)->bytes.size() / 2); }
signed char GetDefaults(FSOUND_SAMPLE* s, int* f, int* v, int* p, int* pri) {
    *f = S(s)->frequency;
    *v = 255;
    *p = 128;
    *pri = 0;
    return 1;
}
unsigned GetMode(FSOUND_SAMPLE* s) { return S(s)->mode; }
// The requested channel is also the one returned, which lets tests name the channel in the
// expected calls.
int PlaySound(int ch, FSOUND_SAMPLE*) {
    Call("PlaySound " + std::to_string(ch));
    fake->channelPlaying[ch] = true;
    return ch;
}
signed char StopSound(int ch) {
    Call("StopSound " + std::to_string(ch));
    fake->channelPlaying[ch] = false;
    return 1;
}
signed char SetVolume(int ch, int v) {
    Call("SetVolume " + std::to_string(ch) + " " + std::to_string(v));
    return 1;
}
signed char SetPaused(int ch, signed char p) {
    Call("SetPaused " + std::to_string(ch) + " " + std::to_string(p));
    return 1;
}
signed char SetLoopMode(int ch, unsigned m) {
    Call("SetLoopMode " + std::to_string(ch) + " " + std::to_string(m));
    return 1;
}
// Asking about a channel that was never played adds it to the map as false, so the answer is 0.
signed char IsPlayingCh(int ch) { return fake->channelPlaying[ch] ? 1 : 0; }
// Opening a stream fails every time, so no valid stream exists for the two functions below.
FSOUND_STREAM* StreamOpen(const char*, unsigned, int) { return nullptr; }
signed char StreamClose(FSOUND_STREAM*) { return 1; }
int StreamPlay(int, FSOUND_STREAM*) { return 0; }
FMUSIC_MODULE* LoadSong(const char* name) {
    Call(std::string("LoadSong ") + name);
    // The name decides the failure, and the attempt is logged in either case.
    return std::string(name) == "missing.mod" ? nullptr : kModule;
}
signed char PlaySong(FMUSIC_MODULE*) {
    Call("PlaySong");
    fake->modulePlaying = true;
    return 1;
}
signed char StopSong(FMUSIC_MODULE*) {
    Call("StopSong");
    fake->modulePlaying = false;
    return 1;
}
signed char SetLooping(FMUSIC_MODULE*, signed char l) {
    Call("SetLooping " + std::to_string(l));
    return 1;
}
signed char SetOrder(FMUSIC_MODULE*, int o) {
    Call("SetOrder " + std::to_string(o));
    return 1;
}
signed char SetModulePaused(FMUSIC_MODULE*, signed char p) {
    Call("ModulePaused " + std::to_string(p));
    return 1;
}
signed char SetMasterVolume(FMUSIC_MODULE*, int v) {
    Call("MasterVolume " + std::to_string(v));
    return 1;
}
signed char ModuleIsPlaying(FMUSIC_MODULE*) { return fake->modulePlaying ? 1 : 0; }

// Brings functions of different signatures into one table type. Such a pointer must be cast back
// to its true signature before it is called.
template <typename F>
win32::FARPROC P(F f) {
    return reinterpret_cast<win32::FARPROC>(f);
}

// Registers the fake under the real entry point names. The table pairs with kFmodEntryPoints by
// index, so both must keep the same order: a swapped pair would be called with the wrong
// signature. With the default empty skip every entry is registered; naming one leaves just that
// one out, which is how the missing-function test is made.
void RegisterFake(const std::string& skip = "") {
    const win32::FARPROC procs[30] = {
            P(&SetBufferSize),   P(&SetHWND),        P(&Init),        P(&Close),
            P(&SampleLoad),      P(&SampleAlloc),    P(&SampleFree),  P(&SampleLock),
            P(&SampleUnlock),    P(&SetLoopPoints),  P(&GetLength),   P(&GetDefaults),
            P(&GetMode),         P(&PlaySound),      P(&StopSound),   P(&SetVolume),
            P(&SetPaused),       P(&SetLoopMode),    P(&IsPlayingCh), P(&StreamOpen),
            P(&StreamClose),     P(&StreamPlay),     P(&LoadSong),    P(&PlaySong),
            P(&StopSong),        P(&SetLooping),     P(&SetOrder),    P(&SetModulePaused),
            P(&SetMasterVolume), P(&ModuleIsPlaying)};
    for (int i = 0; i < 30; ++i) {
        if (skip != kFmodEntryPoints[i]) {
            win32::RegisterLibraryProc("fmod.dll", kFmodEntryPoints[i], procs[i]);
        }
    }
}

// Gives each test its own scratch folder, fake state and interface. The fake must be set and
// registered before the interface is built, because its constructor looks the library up and ends
// the program when it is missing.
class FmodMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Headless()->Reset();
        folder = std::make_unique<soundtest::ScratchFolder>(
                std::string("fmod-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        state = std::make_unique<FakeFmod>();
        fake = state.get();
        RegisterFake();
        music = std::make_unique<FModMusicInterface>(nullptr);
    }
    void TearDown() override {
        // The interface goes first, while the library and the fake state are still there for calls
        // made by its destructor.
        music.reset();
        win32::UnregisterLibrary("fmod.dll");
        fake = nullptr;
        folder.reset();
    }
    // Hands over the calls logged since the last Take, so each expectation covers only the steps
    // in between. The explicit clear is needed because a moved-from vector has no guaranteed
    // content.
    std::vector<std::string> Take() {
        std::vector<std::string> c = std::move(fake->calls);
        fake->calls.clear();
        return c;
    }

    std::unique_ptr<soundtest::ScratchFolder> folder;
    std::unique_ptr<FakeFmod> state;
    std::unique_ptr<FModMusicInterface> music;
};

using Calls = std::vector<std::string>;

} // namespace

// The two differ only in loading: the plain interface refuses and the default one claims success.
// Everything after that must be harmless in both, even for an id whose load failed.
TEST(MusicInterfaces, PlainAndDefaultDoNothing) {
    MusicInterface plain;
    DefaultMusicInterface def;
    EXPECT_FALSE(plain.LoadMusic(1, "x"));
    EXPECT_TRUE(def.LoadMusic(1, "x"));
    for (MusicInterface* m :
         {static_cast<MusicInterface*>(&plain), static_cast<MusicInterface*>(&def)}) {
        m->PlayMusic(1, 0, false);
        m->FadeIn(1, 0, 0.5, false);
        m->Update();
        EXPECT_FALSE(m->IsPlaying(1));
        m->StopAllMusic();
    }
}

TEST(MusicInterfaces, TheFmodLibraryIsThereOnlyWhileAFakeIsRegistered) {
    // The tests below rely on it: the real library is never found, the fake stands in for it
    // while registered (under any case of its name) and is gone again afterwards.
    EXPECT_EQ(win32::LoadLibraryA("fmod.dll"), nullptr);
    // A lambda without captures converts to a plain function pointer, which is all that
    // registration needs.
    const win32::FARPROC call = [] {};
    win32::RegisterLibraryProc("fmod.dll", kFmodEntryPoints[0], call);
    win32::HMODULE module = win32::LoadLibraryA("FMOD.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(win32::GetProcAddress(module, kFmodEntryPoints[0]), nullptr);
    EXPECT_EQ(win32::GetProcAddress(module, "FSOUND_NoSuchCall"), nullptr);
    win32::FreeLibrary(module);
    win32::UnregisterLibrary("fmod.dll");
    EXPECT_EQ(win32::LoadLibraryA("fmod.dll"), nullptr);
}

TEST_F(FmodMusicTest, FadeInRisesByTheStepPerUpdateToFullVolume) {
    ASSERT_TRUE(music->LoadMusic(2, "song.mod"));
    // Drops the logged LoadSong, so that the next check starts with the fade.
    Take();
    music->FadeIn(2, 0, 0.25, false);
    // Volume 0 is sent before PlaySong, so the music does not start with a burst at the old level.
    // A last argument of false arrives as SetLooping 2, and true as 1.
    EXPECT_EQ(Take(), (Calls{"MasterVolume 0", "SetLooping 2", "PlaySong", "SetOrder 0"}));
    std::vector<double> volumes;
    for (int i = 0; i < 5; ++i) {
        music->Update();
        volumes.push_back(music->Song(2)->volume);
    }
    // Comparing doubles exactly is sound here because multiples of 0.25 have exact binary values.
    // A step such as 0.1 would need a tolerance.
    EXPECT_EQ(volumes, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.0}));
    EXPECT_EQ(music->Song(2)->fadeStep, 0.0);
    EXPECT_EQ(Take(), (Calls{"MasterVolume 25", "MasterVolume 50", "MasterVolume 75",
                             "MasterVolume 100", "MasterVolume 100"}));
    // Fading in a playing module does not restart it; offset -1 keeps its order.
    music->FadeIn(2, -1, 0.25, true);
    EXPECT_EQ(Take(), (Calls{"MasterVolume 100", "SetLooping 1"}));
}

TEST_F(FmodMusicTest, FadeOutStopsBelowZeroWhenAskedAndPlayResetsAFade) {
    ASSERT_TRUE(music->LoadMusic(2, "song.mod"));
    music->PlayMusic(2, 3, true);
    EXPECT_EQ(Take(), (Calls{"LoadSong song.mod", "MasterVolume 100", "SetLooping 1", "PlaySong",
                             "SetOrder 3"}));
    // From 1.0 the volume goes to 0.5 and then to exactly 0, which does not stop the song yet. The
    // third update would pass below zero, so it stops the module and sends 0 once more.
    music->FadeOut(2, true, 0.5);
    music->Update();
    music->Update();
    EXPECT_EQ(Take(), (Calls{"MasterVolume 50", "MasterVolume 0"}));
    music->Update();
    EXPECT_EQ(Take(), (Calls{"StopSong", "MasterVolume 0"}));
    // Play during a fade: full volume at once and the fade ends.
    music->PlayMusic(2, 0, false);
    music->FadeOut(2, false, 0.3);
    music->Update();
    music->PlayMusic(2, 0, false);
    EXPECT_EQ(music->Song(2)->volume, 1.0);
    EXPECT_EQ(music->Song(2)->fadeStep, 0.0);
}

// The sent level is song volume times master volume times 100. Master 0.5 alone gives 50, and with
// a song volume of 0.3 it gives 0.3 * 0.5 * 100 = 15.
TEST_F(FmodMusicTest, MasterVolumeAndScalesGiveTheSentLevel) {
    ASSERT_TRUE(music->LoadMusic(1, "a.mod"));
    music->PlayMusic(1, 0, false);
    Take();
    music->SetMasterVolume(0.5);
    EXPECT_EQ(Take(), (Calls{"MasterVolume 50"}));
    music->SetSongVolume(1, 0.3);
    EXPECT_EQ(Take(), (Calls{"MasterVolume 15"}));
    EXPECT_FALSE(music->LoadMusic(3, "missing.mod"));
    music->PlayMusic(3, 0, false); // no song: nothing
    music->StopMusic(3);
    // Discards the LoadSong logged for the failed attempt; what matters is that id 3 counts as
    // silent.
    Take();
    EXPECT_FALSE(music->IsPlaying(3));
}

TEST_F(FmodMusicTest, SamplesPlayOnTheChannelOfTheirIdAndAreCached) {
    fake->files["intro.ogg"] = std::vector<uint8_t>(8, 1);
    // The name comes without an extension; the interface finds "intro.ogg" by itself and writes a
    // WAV copy into the cache folder.
    ASSERT_TRUE(music->LoadSample(5, "intro", true));
    EXPECT_TRUE(std::filesystem::exists(folder->Root() + "/data/cached/intro.wav"));
    music->PlayMusic(5, 0, false);
    EXPECT_TRUE(music->IsPlaying(5)) << "a sample song asks its channel";
    Calls calls = Take();
    // Only the last three calls count, since the loading logged before them is not the subject
    // here.
    EXPECT_EQ(Calls(calls.end() - 3, calls.end()),
              (Calls{"PlaySound 5", "SetLoopMode 5 2", "SetVolume 5 100"}));
    music->PauseMusic(5);
    music->ResumeMusic(5);
    music->StopAllMusic();
    EXPECT_EQ(Take(), (Calls{"SetPaused 5 1", "SetPaused 5 0", "StopSound 5"}));
    // The next load finds the cached copy first.
    FModMusicInterface other(nullptr);
    // A second interface knows nothing of the first one's songs, so it has to load again. The
    // cached name is not in the files map, so the fake reads the WAV from disk.
    ASSERT_TRUE(other.LoadSample(1, "intro", false));
    EXPECT_EQ(Take().back(), "Load cache:intro.wav");
    // Loading under a taken id keeps the old song (the new sample is freed).
    const FModSong* before = music->Song(5);
    const int freed = fake->freed;
    ASSERT_TRUE(music->LoadSample(5, "intro", false));
    // Comparing the address shows that the song was not replaced, and its loop flag still comes
    // from the first load although this one passed false.
    EXPECT_EQ(music->Song(5), before);
    EXPECT_TRUE(music->Song(5)->loop);
    EXPECT_EQ(fake->freed, freed + 1);
}

// The intro is 4 bytes, or 2 samples, and the loop part 6 bytes, or 3 samples. Joined they make
// samples 0 to 4, so the loop starts at 2, right after the intro, and ends at 4, the last sample,
// inclusive.
TEST_F(FmodMusicTest, IntroAndLoopAreJoinedWithTheLoopOverTheSecondPart) {
    fake->files["in.ogg"] = {1, 0, 2, 0};
    fake->files["lp.ogg"] = {3, 0, 4, 0, 5, 0};
    ASSERT_TRUE(music->LoadIntroAndLoop(4, "in", "lp", true));
    const FakeSample* joined = S(music->Song(4)->sample);
    EXPECT_EQ(joined->bytes, (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0}));
    EXPECT_EQ(joined->loopStart, 2);
    EXPECT_EQ(joined->loopEnd, 4);
    EXPECT_EQ(joined->mode & FSOUND_LOOP_NORMAL, FSOUND_LOOP_NORMAL);
    // One missing part fails the whole load, even though the intro exists.
    EXPECT_FALSE(music->LoadIntroAndLoop(6, "in", "nothing", true));
}

// The library is reference counted: the fixture's interface holds one reference and the manager
// takes a second. The inner scope destroys the manager, so the count must fall back to 1 and not
// to 0.
TEST_F(FmodMusicTest, TheSoundManagerSharesTheLibraryAndUsesItForMp3) {
    EXPECT_EQ(FmodReferenceCount(), 1);
    {
        soundtest::ScratchFolder inner("fmod-manager");
        fake->files["tune.mp3"] = {10, 0, 20, 0, 30, 0};
        DSoundManager manager(soundtest::FakeWindow(), true);
        EXPECT_EQ(FmodReferenceCount(), 2);
        ASSERT_TRUE(manager.LoadSoundInto(0, "tune"));
        // Three 16-bit samples, taken over from the decoded MP3 unchanged, make 6 bytes.
        EXPECT_EQ(manager.DataSize(0), 6);
        EXPECT_TRUE(std::filesystem::exists(inner.Root() + "/data/cached/tune.wav"));
    }
    EXPECT_EQ(FmodReferenceCount(), 1);
    Calls calls = Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Init 44100 64 2"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetBufferSize 200"), calls.end());
    EXPECT_EQ(calls.back(), "Close");
}

// Works only as the child's side of the test below. In a normal run the variable is not set, so it
// skips. The role "library" registers nothing; any other role is the name of the entry point to
// leave out.
TEST(ChildProcess, FmodMissingRole) {
    const char* role = std::getenv("TOVINA_FMOD_ROLE");
    if (!role) {
        GTEST_SKIP() << "runs only as a child process of FmodMissing tests";
    }
    FakeFmod local;
    fake = &local;
    if (std::string(role) != "library") {
        RegisterFake(role);
    }
    FModMusicInterface music(nullptr);
    // Reached only if the constructor returned. Status 3 differs from the expected 1, so the
    // parent notices that the program was not ended.
    std::_Exit(3);
}

// The constructor ends the whole process on failure, so each case runs in a child and is judged by
// its exit status and by the message in its captured output.
TEST(FmodMissing, AMissingLibraryOrEntryPointEndsTheProgram) {
    const struct {
        const char* role;
        const char* text;
    } cases[] = {{"library", "Can't find fmod.dll."},
                 {"_FMUSIC_IsPlaying@4", "\"_FMUSIC_IsPlaying@4\" function not found in fmod.dll"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        std::string output = tovina::test::ScratchDir() + "/fmod-missing.txt";
        pid_t child =
                tovina::test::StartTestChild("ChildProcess.FmodMissingRole",
                                             {std::string("TOVINA_FMOD_ROLE=") + c.role}, output);
        ASSERT_GT(child, 0);
        EXPECT_EQ(tovina::test::WaitForChild(child, 60), 1);
        const std::string text = tovina::test::ReadFile(output);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}
