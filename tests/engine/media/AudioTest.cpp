// The engine's audio objects on the sound library over the headless output: the device, the
// sound bank with its groups and channels, the music manager's cross-fades, with the library's
// calls recorded on the mixed-sound clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/media/MusicManager.h"
#include "engine/media/SoundBank.h"
#include "engine/media/SquallDevice.h"
#include "platform/win32/Threads.h"
#include "tests/engine/media/AudioTestKit.h"
#include "tests/engine/media/EngineTestSupport.h"

namespace {

using namespace enginetest;

// Drives the engine's audio objects against a headless output instead of a sound card. Start opens
// the device and hands one parsed document to both the music manager and the sound bank. The tests
// then check two things: the library calls a CallLog records, and the sample values PullAudio
// mixes. Time moves only when a test pulls output, so fades and sound ends fall on exact frames.
// The bank and the music need the library while they live, so they are released before the device.
class Audio : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        host::Headless()->Reset();
        device = std::make_unique<SquallDevice>();
    }
    void TearDown() override {
        // The bank and the music go first because deleting an initialised device frees the library
        // they call into. The document is emptied before CoUninitialize, so no parsed XML outlives
        // the COM apartment it was opened in.
        bank.reset();
        music.reset();
        device.reset();
        doc = Document();
        host::Headless()->Reset();
        win32::CoUninitialize();
    }

    // Opens the library (or, with `noDevice`, finds no device) and loads the configuration.
    void Start(const std::u16string& config, bool noDevice = false) {
        // The failure has to be armed before Init, since Init is where the device is looked for.
        if (noDevice) {
            host::Headless()->FailOperation("OpenAudio");
        }
        device->Init(nullptr);
        ASSERT_EQ(SquallDevice::Ready(), !noDevice);
        doc = OpenDocument("audio/cfg.xml", config);
        ASSERT_TRUE(doc.document);
        ASSERT_TRUE(doc.root);
        bank = std::make_unique<SoundBank>();
        music = std::make_unique<MusicManager>();
        music->Load(doc.root);
        bank->Load(doc.root);
    }

    // Empty groups and false loops are left out of the markup altogether, so a test that passes ""
    // for the group covers a sound element without the attribute.
    static std::u16string Sound(const std::string& name, const std::string& group,
                                const std::string& path, bool loop = false) {
        std::u16string s = u"<sound name=\"" + Wide(name) + u"\"";
        if (!group.empty()) s += u" group=\"" + Wide(group) + u"\"";
        s += u" path=\"" + Wide(path) + u"\"";
        if (loop) s += u" loop=\"true\"";
        return s + u"/>";
    }

    // The sample number as text, ready to be pasted into an expected log line. The name must
    // already be in the bank, because the result of Find is used unchecked.
    std::string Id(const std::string& name) { return std::to_string(bank->Find(name)->sample); }

    std::unique_ptr<SquallDevice> device;
    Document doc;
    std::unique_ptr<SoundBank> bank;
    std::unique_ptr<MusicManager> music;
};

// Groups are numbered from 1 in the order the document first mentions them: ui 1, game 2, the
// empty name 3, late 4. Six elements give five sounds because "click" appears twice, and the later
// element decides its group. A group that was not mentioned answers 0, which is why numbering
// cannot start there.
TEST_F(Audio, SoundsLoadIntoGroupsNumberedByFirstAppearance) {
    const std::string a = FlatWave("audio/a.wav", 100, 1000);
    // The log must exist before Start, as the samples are loaded while the configuration is read.
    CallLog log;
    Start(u"<sounds>" + Sound("click", "ui", a) + Sound("step", "game", a, true) +
          Sound("hover", "ui", a) + Sound("wind", "", a) + Sound("missing", "game", "nothing.wav") +
          Sound("click", "late", a) + u"</sounds>");
    EXPECT_EQ(bank->GroupId("ui"), 1);
    EXPECT_EQ(bank->GroupId("game"), 2);
    EXPECT_EQ(bank->GroupId(""), 3);
    EXPECT_EQ(bank->GroupId("late"), 4);
    EXPECT_EQ(bank->GroupId("other"), 0);
    EXPECT_EQ(bank->Count(), 5u);
    EXPECT_TRUE(bank->Find("step")->loop);
    EXPECT_FALSE(bank->Find("hover")->loop);
    EXPECT_EQ(bank->Find("wind")->group, 3);
    EXPECT_EQ(bank->Find("click")->group, 4);
    // A file that cannot be opened leaves the library's answer as the sample.
    EXPECT_EQ(bank->Find("missing")->sample, squall::SQUALL_ERROR_FILE_OPEN);
    EXPECT_EQ(log.Lines("SQUALL_Sample_LoadFile"),
              (std::vector<std::string>{
                      "SQUALL_Sample_LoadFile(" + a + ", 0, group 1)",
                      "SQUALL_Sample_LoadFile(" + a + ", 0, group 2)",
                      "SQUALL_Sample_LoadFile(" + a + ", 0, group 1)",
                      "SQUALL_Sample_LoadFile(" + a + ", 0, group 3)",
                      "SQUALL_Sample_LoadFile(nothing.wav, 0, group 2)",
                      "SQUALL_Sample_LoadFile(" + a + ", 0, group 4)",
              }));
    // The later "click" took the name over and the sample of the first was unloaded.
    const std::string first = log.Lines("SQUALL_Sample_LoadFile", true)[0];
    // With results kept, a line ends in " = " and the returned number, so the text after the last
    // space is the sample of the first "click". That one, not the replacement, must be unloaded.
    EXPECT_EQ(log.Lines("SQUALL_Sample_Unload"),
              (std::vector<std::string>{"SQUALL_Sample_Unload(" +
                                        first.substr(first.rfind(' ') + 1) + ")"}));
}

// The second argument of SQUALL_Sample_PlayEx is the loop switch. It is 0 here although the sound
// is declared with loop="true"; only a channel made from the sound honours the flag. The empty and
// the unknown name leave no line at all, while a volume of 0 still starts the sound, with 0 in the
// volume place.
TEST_F(Audio, PlayStartsOnceAtTheSoundVolumeWhateverTheLoopFlag) {
    const std::string a = FlatWave("audio/a.wav", 44100, 1000);
    Start(u"<sounds>" + Sound("step", "game", a, true) + u"</sounds>");
    CallLog log;
    bank->Play("step");
    bank->Play("");
    bank->Play("unknown");
    bank->SetVolume(0);
    bank->Play("step");
    const std::string id = Id("step");
    EXPECT_EQ(log.Lines("SQUALL_Sample_PlayEx"),
              (std::vector<std::string>{
                      "SQUALL_Sample_PlayEx(" + id + ", 0, 1, 1, 0, 100, 44100, 50)",
                      "SQUALL_Sample_PlayEx(" + id + ", 0, 1, 1, 0, 0, 44100, 50)"}));
    EXPECT_EQ(SoundBank::Volume(), 0);
}

// The two files differ in length and level so that the sum tells which are playing: 6000 + 3000 =
// 9000 while both sound, then 6000 once the shorter one has ended.
TEST_F(Audio, AMixedSecondOfTwoSoundsReachesTheOutputAtTheirLevels) {
    const std::string a = FlatWave("audio/a.wav", 44100, 6000);
    const std::string b = FlatWave("audio/b.wav", 22050, 3000);
    Start(u"<sounds>" + Sound("long", "game", a) + Sound("short", "", b) + u"</sounds>");
    bank->Play("long");
    bank->Play("short");
    const std::vector<int16_t> out = host::Headless()->PullAudio(44100);
    // Output is interleaved stereo, so 44100 frames come back as 88200 values, with the left one
    // at 2 * frame and the right one after it. The frames checked sit on both sides of the short
    // sound's end: 22049 is its last frame, 22050 the first without it.
    ASSERT_EQ(out.size(), 88200u);
    for (size_t frame : {size_t{0}, size_t{11025}, size_t{22049}}) {
        EXPECT_EQ(out[2 * frame], 9000) << frame;
        EXPECT_EQ(out[2 * frame + 1], 9000) << frame;
    }
    for (size_t frame : {size_t{22050}, size_t{33075}, size_t{44099}}) {
        EXPECT_EQ(out[2 * frame], 6000) << frame;
    }
    // Exactly one second was pulled, so the long sound has ended too and the next frame is silent.
    EXPECT_EQ(host::Headless()->PullAudio(16)[0], 0);

    // The sound volume reaches sounds of every group, the empty name's as well.
    bank->Play("long");
    bank->Play("short");
    // The change is made after both sounds have started, so it must reach playing channels: (6000
    // + 3000) / 2 = 4500.
    bank->SetVolume(50);
    std::vector<int16_t> half = host::Headless()->PullAudio(16);
    EXPECT_EQ(half[0], 4500);
    // Playing a sound again adds a second copy and does not restart the first. At half volume that
    // makes 3000 for the long sound and 1500 for each of the two short ones, 6000 in all.
    bank->Play("short");
    half = host::Headless()->PullAudio(16);
    EXPECT_EQ(half[0], 6000);
}

// Both sounds have level 2000, so 4000 means both are heard and 2000 means one is held. Pauses are
// counted: only the first pause and the resume that brings the count back to zero reach the
// library, which is why four calls on the group leave two lines in the log.
TEST_F(Audio, GroupPausesNestAndAnUnbalancedResumeDoesNotEatTheNextPause) {
    const std::string a = FlatWave("audio/a.wav", 44100, 2000);
    Start(u"<sounds>" + Sound("serve", "game", a) + Sound("click", "ui", a) + u"</sounds>");
    CallLog log;
    bank->Play("serve");
    bank->Play("click");
    bank->PauseGroup("game");
    bank->PauseGroup("game");
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 2000);
    bank->ResumeGroup("game");
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 2000);
    bank->ResumeGroup("game");
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 4000);
    const std::string serve = Id("serve");
    EXPECT_EQ(log.Lines("SQUALL_Sample_Pause"),
              (std::vector<std::string>{"SQUALL_Sample_Pause(" + serve + ", 1)",
                                        "SQUALL_Sample_Pause(" + serve + ", 0)"}));
    // A resume with no pause open does nothing, so the next pause still holds the group.
    bank->ResumeGroup("game");
    bank->PauseGroup("game");
    // Had the extra resume taken the count to -1, this pause would only bring it back to 0 and the
    // group would play on.
    EXPECT_EQ(bank->Find("serve")->pauseCount, 1);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 2000);
    // A group name the bank does not know is accepted and changes nothing. After StopGroup a
    // resume does not bring the sound back, so only "click" remains at 2000.
    bank->PauseGroup("never seen");
    bank->StopGroup("game");
    bank->ResumeGroup("game");
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 2000);
}

// A channel is an object the caller owns, bound to one sound and keeping one library channel
// between calls. Its channel number stays 0 until the first Play. Here the loop flag does count:
// the second argument of SQUALL_Sample_PlayEx is 1.
TEST_F(Audio, ChannelsRestartWhileTheyExistAndTheirPausesNest) {
    const std::string a = FlatWave("audio/a.wav", 441, 1500);
    Start(u"<sounds>" + Sound("steps", "game", a, true) + Sound("once", "game", a) + u"</sounds>");
    EXPECT_EQ(bank->CreateChannel("unknown"), nullptr);
    CallLog log;
    // The channel objects are locals of the test body, so they are destroyed before TearDown
    // releases the bank and closes the library.
    std::unique_ptr<SoundChannel> steps = bank->CreateChannel("steps");
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->channel, 0);
    steps->Play();
    const int first = steps->channel;
    ASSERT_GT(first, 0);
    // While the library channel still exists, Play rewinds it through SQUALL_Channel_Start and
    // keeps the number. That is why the log holds one PlayEx line for two Play calls.
    steps->Play();
    EXPECT_EQ(steps->channel, first);
    const std::string id = Id("steps");
    const std::string ch = std::to_string(first);
    EXPECT_EQ(log.Lines("SQUALL_Sample_PlayEx"),
              (std::vector<std::string>{"SQUALL_Sample_PlayEx(" + id +
                                        ", 1, 1, 1, 0, 100, 44100, 50)"}));
    EXPECT_EQ(log.Lines("SQUALL_Channel_Start"),
              (std::vector<std::string>{"SQUALL_Channel_Start(" + ch + ")"}));

    steps->Pause();
    steps->Pause();
    // Two pauses need two resumes, so the output is still silent after this one.
    steps->Resume();
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    steps->Resume();
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 1500);
    steps->Resume(); // unbalanced: nothing
    steps->Pause();
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    steps->Resume();

    // A sound that played out is started anew; deleting the channel stops it.
    std::unique_ptr<SoundChannel> once = bank->CreateChannel("once");
    once->Play();
    const int played = once->channel;
    // The file has 441 frames, 10 ms at 44100 Hz, so pulling 20 ms runs past the end of the
    // unlooped sound. Its library channel is then gone, and the next Play has to take a new one.
    log.Pull(20);
    once->Play();
    EXPECT_NE(once->channel, played);
    log.Clear();
    steps.reset();
    EXPECT_EQ(log.Lines("SQUALL_Channel_Stop"),
              (std::vector<std::string>{"SQUALL_Channel_Stop(" + ch + ")"}));
}

// Without a device the engine objects keep their own state, such as the current music name, but
// make no library call. The log is opened before Start and the objects are deleted inside the
// test, so initialisation and destructors are covered by the final check as well.
TEST_F(Audio, WithoutADeviceEverythingRunsSilently) {
    const std::string a = FlatWave("audio/a.wav", 441, 1500);
    CallLog log;
    Start(u"<music><stream name=\"m\" path=\"" + Wide(a) + u"\"/></music><sounds>" +
                  Sound("click", "ui", a) + u"</sounds>",
          true);
    EXPECT_EQ(bank->Find("click")->sample, 0);
    bank->Play("click");
    EXPECT_EQ(bank->CreateChannel("click"), nullptr);
    bank->PauseGroup("ui");
    bank->SetVolume(20);
    music->Play("m");
    EXPECT_EQ(music->Current(), "m");
    music->SetVolume(30);
    device->SetPaused(true);
    log.Pull(100);
    bank.reset();
    music.reset();
    device.reset();
    EXPECT_TRUE(log.calls.empty());
}

// Two devices are deleted here without ever being initialised, one of them while the other exists.
// Neither may free the library or leave a state that makes the next Init skip opening it.
TEST_F(Audio, ADeviceDeletedWithoutInitLeavesTheNextOneToOpenTheLibrary) {
    std::make_unique<SquallDevice>().reset();
    device.reset();
    device = std::make_unique<SquallDevice>();
    CallLog log;
    device->Init(nullptr);
    EXPECT_TRUE(SquallDevice::Ready());
    EXPECT_EQ(log.Lines("SQUALL_Init"), (std::vector<std::string>{"SQUALL_Init(32)"}));
    device.reset();
    EXPECT_EQ(log.Lines("SQUALL_Free"), (std::vector<std::string>{"SQUALL_Free()"}));
    EXPECT_FALSE(SquallDevice::Ready());
}

// ---- music ----

class Music : public Audio {
protected:
    // Both files last 100 ms (4410 frames) and are looped, so a stream never runs out during a
    // test. Their levels, 8000 and 4000, tell in the output which one is heard.
    void StartMusic() {
        menu = FlatWave("audio/menu.wav", 4410, 8000);
        level = FlatWave("audio/level.wav", 4410, 4000);
        Start(u"<music><stream name=\"main_menu\" path=\"" + Wide(menu) +
              u"\"/><stream name=\"level1\" path=\"" + Wide(level) + u"\"/></music>");
    }
    // (ms, volume) of the SQUALL_Channel_SetVolume calls for the channel.
    std::vector<std::pair<int, int>> Volumes(const CallLog& log, int channel) {
        // The comma after the number closes it, so channel 1 does not also match the lines of
        // channel 12.
        const std::string prefix = "SQUALL_Channel_SetVolume(" + std::to_string(channel) + ", ";
        std::vector<std::pair<int, int>> out;
        for (const auto& c : log.calls) {
            if (c.line.compare(0, prefix.size(), prefix) == 0) {
                // std::stoi stops at the closing bracket, so the rest of the line, result
                // included, needs no trimming.
                out.emplace_back(c.ms, std::stoi(c.line.substr(prefix.size())));
            }
        }
        return out;
    }
    std::string menu, level;
};

// Streams before the faulty one stay loaded and those after it are not read, so "b" is missing in
// the failing cases. For a repeated name the first path stands. The library is not open and the
// paths name no real files, as Load only stores them; the file is loaded when the stream is
// played.
TEST_F(Music, LoadingStopsAtTheFirstStreamWithoutNameOrPathOrNamedTwice) {
    const struct {
        const char16_t* streams;
        bool result;
        size_t count;
    } cases[] = {
            {u"<stream name=\"a\" path=\"a\"/><stream name=\"b\" path=\"b\"/>", true, 2},
            {u"<stream name=\"a\" path=\"a\"/><stream path=\"x\"/><stream name=\"b\" path=\"b\"/>",
             false, 1},
            {u"<stream name=\"a\"/><stream name=\"b\" path=\"b\"/>", false, 0},
            {u"<stream name=\"a\" path=\"a\"/><stream name=\"a\" path=\"c\"/>"
             u"<stream name=\"b\" path=\"b\"/>",
             false, 1},
    };
    for (const auto& c : cases) {
        Document d = OpenDocument("audio/music.xml",
                                  u"<music>" + std::u16string(c.streams) + u"</music>");
        MusicManager m;
        EXPECT_EQ(m.Load(d.root), c.result);
        EXPECT_EQ(m.Count(), c.count);
        EXPECT_EQ(m.Find("a") != nullptr ? m.Find("a")->path : "", c.count > 0 ? "a" : "");
    }
}

// A stream starts at volume 0 with a worker called every 50 ms, so 20 steps fade it in over 1000
// ms. The stream being left gets a 100 ms worker and fades out over 2000 ms. Playing the current
// stream again, or an unknown name, adds no call and keeps the current one.
TEST_F(Music, CrossFadeTakesTwentyStepsInAndTwentyOut) {
    StartMusic();
    CallLog log;
    music->Play("main_menu");
    music->Play("main_menu");
    music->Play("not in the configuration");
    EXPECT_EQ(music->Current(), "main_menu");
    const int menuChannel = music->Find("main_menu")->channel;
    const std::string menuSample = std::to_string(music->Find("main_menu")->sample);
    const std::string m = std::to_string(menuChannel);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"SQUALL_Sample_LoadFile(" + menu + ", 0, none)",
                                        "SQUALL_Sample_PlayEx(" + menuSample +
                                                ", 1, -1, 1, 0, 0, 44100, 50)",
                                        "SQUALL_Channel_SetWorker(" + m + ", 1, 50)"}));
    log.Pull(1000);
    std::vector<std::pair<int, int>> in;
    float fade = 0.0f;
    for (int step = 1; step <= 20; ++step) {
        // The expected volumes are built by the same repeated float addition and truncation as the
        // fade. Plain multiples of 5 could differ by one where the sum lands just under a whole
        // percent.
        fade += 0.05f;
        in.emplace_back(50 * step, std::min(100, static_cast<int>(fade * 100.0f)));
    }
    EXPECT_EQ(Volumes(log, menuChannel), in);
    EXPECT_EQ(log.Lines().back(), "SQUALL_Channel_SetWorker(" + m + ", 0, 100)");
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 8000);

    log.Clear();
    // Times restart at 0 so that the second fade can be compared with the same list of steps as
    // the first.
    log.now = 0;
    music->Play("level1");
    const int levelChannel = music->Find("level1")->channel;
    const std::string l = std::to_string(levelChannel);
    EXPECT_EQ(log.Lines("SQUALL_Channel_SetWorker"),
              (std::vector<std::string>{"SQUALL_Channel_SetWorker(" + l + ", 1, 50)",
                                        "SQUALL_Channel_SetWorker(" + m + ", 1, 100)"}));
    log.Pull(2000);
    EXPECT_EQ(Volumes(log, levelChannel), in);
    std::vector<std::pair<int, int>> out;
    for (int step = 1; step <= 20; ++step) {
        // fade is not reset: the way down starts from the sum the way up ended on, carrying its
        // rounding along.
        fade -= 0.05f;
        out.emplace_back(100 * step, std::max(0, static_cast<int>(fade * 100.0f)));
    }
    EXPECT_EQ(Volumes(log, menuChannel), out);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 3u);
    // The order matters: the worker is removed before its channel is stopped, and the sample is
    // unloaded only once no channel plays it.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"SQUALL_Channel_SetWorker(" + m + ", 0, 100)",
                                        "SQUALL_Channel_Stop(" + m + ")",
                                        "SQUALL_Sample_Unload(" + menuSample + ")"}));
    EXPECT_EQ(music->Find("main_menu")->channel, 0);
    EXPECT_EQ(music->Find("main_menu")->sample, 0);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 4000);
}

// After 500 ms the menu has done 5 of its 20 steps out. Choosing it again starts a fresh channel
// while the old one goes on fading. When that old fade ends it must stop only its own channel and
// leave the stream's new channel and sample alone, so the single unload belongs to the level.
TEST_F(Music, ChoosingAStreamAgainWhileItFadesOutKeepsTheNewPlayback) {
    StartMusic();
    music->Play("main_menu");
    CallLog log;
    log.Pull(1000);
    music->Play("level1");
    log.Pull(500);
    const int fadingChannel = music->Find("main_menu")->channel;
    music->Play("main_menu");
    log.Pull(4000);
    // The menu plays on at full volume, the level's stream has faded out and is unloaded.
    const MusicStream* m = music->Find("main_menu");
    EXPECT_NE(m->channel, 0);
    EXPECT_NE(m->channel, fadingChannel);
    EXPECT_EQ(squall::SQUALL_Channel_Status(m->channel), squall::SQUALL_CHANNEL_PLAYING);
    EXPECT_EQ(squall::SQUALL_Channel_Status(fadingChannel), squall::SQUALL_CHANNEL_NONE);
    EXPECT_EQ(music->Find("level1")->sample, 0);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 8000);
    EXPECT_EQ(log.Lines("SQUALL_Sample_Unload").size(), 1u);
}

// Both streams have a running worker when the manager is deleted, and both must be gone with it.
// The log is cleared after the deletion and 3000 ms are pulled, longer than either fade, so the
// two lines at the end also show that nothing at all was called in between.
TEST_F(Music, DeletingTheManagerDuringAFadeLeavesNoWorkerBehind) {
    StartMusic();
    music->Play("main_menu");
    CallLog log;
    log.Pull(300);
    music->Play("level1");
    log.Pull(300);
    music.reset();
    log.Clear();
    log.Pull(3000);
    EXPECT_TRUE(log.Lines("SQUALL_Channel_SetVolume").empty());
    device.reset();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SQUALL_Stop()", "SQUALL_Free()"}));
}

// The fade climbs to the music volume, not to 100: 8000 * 40 / 100 = 3200, then 800 at volume 10.
// Music plays in group -1, apart from the sound groups, which count from 1. The first SetVolume
// comes before the log, so only the second is listed.
TEST_F(Music, MusicVolumeReachesTheMusicGroupAndTheFades) {
    StartMusic();
    music->SetVolume(40);
    EXPECT_EQ(MusicManager::GetVolume(), 40);
    CallLog log;
    music->Play("main_menu");
    log.Pull(1000);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 3200);
    music->SetVolume(10);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 800);
    music->PauseCurrent();
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    music->ResumeCurrent();
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 800);
    EXPECT_EQ(log.Lines("SQUALL_ChannelGroup_SetVolume"),
              (std::vector<std::string>{"SQUALL_ChannelGroup_SetVolume(-1, 10)"}));
}

// The sound lasts a full second, so the silence comes from the pause and not from its end, and it
// is heard again at its level once the pause is lifted.
TEST_F(Audio, LosingTheFocusPausesAllOutput) {
    const std::string a = FlatWave("audio/a.wav", 44100, 1000);
    Start(u"<sounds>" + Sound("click", "ui", a) + u"</sounds>");
    bank->Play("click");
    device->SetPaused(true);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 0);
    device->SetPaused(false);
    EXPECT_EQ(host::Headless()->PullAudio(8)[0], 1000);
}

} // namespace
