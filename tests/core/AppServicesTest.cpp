// The application's small services: levels and the counted mute, one-shot sounds through the sound
// manager, opening web addresses, the clipboard text and the crash report's lines.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DSoundManager.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/MusicInterface.h"
#include "framework/core/SoundInstance.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"

using namespace Dovra;

namespace {

using Log = std::vector<std::string>;

// Writes its pan and play calls into the same log its manager uses, so one vector holds the order
// of creating, panning and playing a sound. Release only raises a flag and frees nothing, because
// the manager's vector owns the object.
class RecordingInstance : public SoundInstance {
public:
    explicit RecordingInstance(Log* log) : log_(log) {}
    void Release() override { released_ = true; }
    void SetVolume(double) override {}
    void SetPan(int) override {}
    void ShiftPitch(double) override {}
    void SetVolumeScale(double scale) override { scale_ = scale; }
    void Stop() override {}
    bool IsPlaying() override { return false; }
    bool IsReleased() override { return released_; }
    double GetVolumeScale() override { return scale_; }
    void SetPanShift(int pan) override { log_->push_back("Pan(" + std::to_string(pan) + ")"); }
    bool Play(bool looping, bool autoRelease) override {
        log_->push_back(std::string("Play(") + (looping ? "loop" : "once") + "," +
                        (autoRelease ? "auto" : "kept") + ")");
        return true;
    }

private:
    Log* log_;
    bool released_ = false;
    double scale_ = 1.0;
};

// A sound manager that hands out recording instances for ids below 10.
class RecordingManager : public DSoundManager {
public:
    // The null and false arguments go to the real base class; the two overrides below replace
    // creating an instance and setting the effects volume.
    explicit RecordingManager(Log* log) : DSoundManager(nullptr, false), log_(log) {}
    // The request is logged before the id is checked, so a refused id still leaves its "New"
    // entry. The returned pointer is borrowed: unique_ptr keeps each instance at its address while
    // the vector grows.
    SoundInstance* NewInstance(int id) override {
        log_->push_back("New(" + std::to_string(id) + ")");
        if (id >= 10) return nullptr;
        instances.push_back(std::make_unique<RecordingInstance>(log_));
        return instances.back().get();
    }
    void SetEffectsVolume(double v) override { effects.push_back(v); }

    std::vector<double> effects;
    std::vector<std::unique_ptr<RecordingInstance>> instances;

private:
    Log* log_;
};

class RecordingMusic : public MusicInterface {
public:
    // Keeps each applied level in order, so back() is the level now in force.
    void SetMasterVolume(double v) override { master.push_back(v); }
    std::vector<double> master;
};

class ServicesApp : public DovraAppBase {
public:
    ServicesApp() { productName = "ServicesTestApp"; }
    // Logs first and then hands over to the base class, so a Quit that the base calls in response
    // appears after the "Launched" entry.
    void OnUrlLaunched(const std::string& url) override {
        log.push_back("Launched(" + url + ")");
        DovraAppBase::OnUrlLaunched(url);
    }
    void OnUrlLaunchFailed(const std::string& url) override {
        log.push_back("Failed(" + url + ")");
        DovraAppBase::OnUrlLaunchFailed(url);
    }
    // Does not call the base class: the request is only logged and flagged, and the test carries
    // on.
    void Quit() override {
        log.push_back("Quit");
        quitting = true;
    }
    Log log;
};

TEST(AppServices, MutesAreCountedAndTheStoredLevelsComeBack) {
    ServicesApp app;
    Log sounds;
    auto* manager = new RecordingManager(&sounds);
    auto* music = new RecordingMusic;
    app.soundManager = manager;
    app.musicInterface = music;
    app.SetMusicLevel(0.6);
    app.SetEffectsLevel(0.7);

    app.MuteSound(false);   // the user's
    app.MuteSound(true);    // losing the focus
    // GetMusicLevel later gives 0.5, while the music object receives 0.0 for as long as a mute is
    // held.
    app.SetMusicLevel(0.5); // stored while muted, applied as silence
    EXPECT_TRUE(app.IsSoundMuted());
    EXPECT_EQ(music->master.back(), 0.0);
    EXPECT_EQ(manager->effects.back(), 0.0);

    // Two mutes are held here, one of them automatic. Taking back the automatic one lowers both
    // counters, from 2 to 1 and from 1 to 0, and the user's mute keeps the sound off.
    app.UnmuteSound(true);
    EXPECT_TRUE(app.IsSoundMuted()); // one mute is left
    EXPECT_EQ(app.muteCount, 1);
    EXPECT_EQ(app.autoMuteCount, 0);
    EXPECT_EQ(music->master.back(), 0.0);

    // The last unmute applies the stored levels again: music returns at 0.5, which was set during
    // the mute, and not at the earlier 0.6.
    app.UnmuteSound(false);
    EXPECT_FALSE(app.IsSoundMuted());
    EXPECT_EQ(music->master.back(), 0.5);
    EXPECT_EQ(manager->effects.back(), 0.7);
    EXPECT_DOUBLE_EQ(app.GetMusicLevel(), 0.5);
    EXPECT_DOUBLE_EQ(app.GetEffectsLevel(), 0.7);

    // A count that fell to -1 would swallow the next mute, which would only bring it back to 0.
    app.UnmuteSound(false); // at 0 nothing is counted down
    app.UnmuteSound(true);
    EXPECT_EQ(app.muteCount, 0);
    EXPECT_EQ(app.autoMuteCount, 0);

    // Without a manager or music the levels are only stored.
    ServicesApp bare;
    bare.MuteSound(false);
    bare.SetEffectsLevel(0.2);
    bare.PlaySound(1);
    EXPECT_DOUBLE_EQ(bare.GetEffectsLevel(), 0.2);
}

TEST(AppServices, SoundsPlayOnceThroughTheManagerAndReleaseThemselves) {
    ServicesApp app;
    Log sounds;
    app.soundManager = new RecordingManager(&sounds);
    // The pan has to be set before Play, so that the sound starts in its place. The next call
    // gives no pan, and the log shows no Pan entry for it.
    app.PlaySound(3, -2);
    app.PlaySound(4);
    app.PlaySound(12, 5); // the manager has no instance for it: nothing else happens
    EXPECT_EQ(sounds, (Log{"New(3)", "Pan(-2)", "Play(once,auto)", "New(4)", "Play(once,auto)",
                           "New(12)"}));
}

TEST(AppServices, OnlyWebAndMailAddressesOpenAndARepeatWaits) {
    struct Case {
        std::string url;
        bool opens;
    };
    const std::vector<Case> cases = {
            {"http://example.org/", true},
            {"https://example.org/a?b=c", true},
            {"mailto:cafe@example.org", true},
            {"ftp://example.org/", false},
            {"file:///etc/passwd", false},
            {"javascript:alert(1)", false},
            {"/usr/bin/xterm", false},
            {"http://example.org/a b", false},
            {"http://example.org/;reboot\n", false},
            {"-http://example.org/", false},
            {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A fresh app for each case keeps a pending launch from affecting the next address. The
        // list of launched addresses outlives the app, so its size is compared with the one taken
        // just before.
        ServicesApp app;
        const size_t before = win32::LaunchedUrls().size();
        EXPECT_EQ(app.LaunchUrl(c.url, false), c.opens);
        EXPECT_EQ(win32::LaunchedUrls().size(), before + (c.opens ? 1 : 0));
        EXPECT_EQ(app.urlLaunchPending, c.opens); // a refused address ends the launch at once
        // An opened address logs nothing yet, since its launch is still pending; a refused one
        // reports its failure before LaunchUrl returns.
        EXPECT_EQ(app.log, c.opens ? Log{} : Log{"Failed(" + c.url + ")"});
    }

    ServicesApp app;
    const size_t before = win32::LaunchedUrls().size();
    // The second argument asks the app to quit once the address has opened; it takes effect in
    // OnUrlLaunched, not here.
    EXPECT_TRUE(app.LaunchUrl("https://example.org/news", true));
    EXPECT_TRUE(app.LaunchUrl("https://example.org/news", true)); // the same while pending
    EXPECT_EQ(win32::LaunchedUrls().size(), before + 1);          // only one browser
    // The test reports the finished launch itself. This ends the pending state and triggers the
    // requested Quit.
    app.OnUrlLaunched("https://example.org/news");
    EXPECT_EQ(app.log, (Log{"Launched(https://example.org/news)", "Quit"})); // asked to quit
    EXPECT_TRUE(app.LaunchUrl("https://example.org/news", false)); // no longer pending: again
    EXPECT_EQ(win32::LaunchedUrls().size(), before + 2);
    app.quitting = false;
}

TEST(AppServices, ClipboardTextRoundTripsThroughTheSystemCodePage) {
    ServicesApp app;
    host::HeadlessHost* h = host::Headless();
    ASSERT_NE(h, nullptr);
    // Each escape is one byte in the system code page, and E9 and BD become the UTF-16 units 00E9
    // and 00BD.
    app.WriteClipboardText("Caf\xE9 costs \xBD");
    EXPECT_EQ(h->GetClipboardText(), u"Caf\u00e9 costs \u00bd"); // reached the wide format
    EXPECT_EQ(app.ReadClipboardText(), "Caf\xE9 costs \xBD");

    // Both formats are on the clipboard, each ending in a zero.
    ASSERT_TRUE(win32::OpenClipboard(nullptr));
    win32::HANDLE wide = win32::GetClipboardData(win32::CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    // The string is built up to the first zero unit, so this comparison also relies on the
    // terminator being there.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(win32::GlobalLock(wide))),
              u"Caf\u00e9 costs \u00bd");
    // The handle still belongs to the clipboard, so it is unlocked but not freed.
    win32::GlobalUnlock(wide);
    win32::CloseClipboard();

    // Another program's text: what the code page cannot hold reads as '?'; empty stays empty.
    h->SetClipboardText(u"\u20ac 5");
    EXPECT_EQ(app.ReadClipboardText(), "? 5");
    app.WriteClipboardText("");
    EXPECT_EQ(app.ReadClipboardText(), "");
}

TEST(AppServices, ClipboardHeldElsewhereIsLeftAlone) {
    ServicesApp app;
    host::Headless()->SetClipboardText(u"theirs");
    // The first promise tells the test that the other thread has the clipboard open, the second
    // tells that thread to close it. Without the first wait, the write below could run before the
    // clipboard is taken.
    std::promise<void> opened, done;
    std::thread holder([&] {
        EXPECT_TRUE(win32::OpenClipboard(nullptr));
        opened.set_value();
        done.get_future().wait();
        win32::CloseClipboard();
    });
    opened.get_future().wait();
    app.WriteClipboardText("mine");
    EXPECT_EQ(host::Headless()->GetClipboardText(), u"theirs");
    EXPECT_EQ(app.ReadClipboardText(), ""); // could not be opened: empty
    // Must come before join, because the holder waits for it and join would otherwise block
    // forever.
    done.set_value();
    holder.join();

    // During demo playback neither reading nor writing touches the clipboard.
    ServicesApp replay;
    // The holder has closed the clipboard by now, so only this flag can keep the write from
    // replacing the text.
    replay.playingDemo = true;
    replay.WriteClipboardText("mine");
    EXPECT_EQ(host::Headless()->GetClipboardText(), u"theirs");
}

TEST(AppServices, CrashReportLinesAndTheCrashItself) {
    ServicesApp app;
    app.productName = "Tovina Cafe";
    app.productVersion = "1.0";
    app.windowedMode = true;
    app.mainThreadId = 0x1A2B;
    // 3725 seconds are 3600 + 120 + 5, which the report shows as 01:02:05.
    app.startTick = win32::GetTickCount() - 3725 * 1000;
    // The thread id appears as upper-case hex without a prefix, and windowed mode is reported as
    // "Fullscreen: No".
    EXPECT_EQ(app.DescribeForCrashReport(), "Product: Tovina Cafe\r\n"
                                            "Version: 1.0\r\n"
                                            "Time Loaded: 01:02:05\r\n"
                                            "Fullscreen: No\r\n"
                                            "Primary ThreadId: 1A2B\r\n");
    auto* music = new RecordingMusic;
    // The music object is attached just before the crash with an empty list, so the 0.0 checked
    // below comes from OnCrash silencing it.
    app.musicInterface = music;
    app.OnCrash();
    EXPECT_TRUE(app.crashed);
    EXPECT_EQ(music->master.back(), 0.0);
}

} // namespace
