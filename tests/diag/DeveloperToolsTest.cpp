// The developer tools: profiler and stopwatch arithmetic, the overlays' texts, the leak report,
// and the developer keys on a running application (video statistics, screenshots, the profiler
// box, and which keys the widgets still see).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/diag/DeveloperTools.h"
#include "framework/diag/LeakTracker.h"
#include "framework/diag/Profiler.h"
#include "framework/diag/Stopwatch.h"
#include "framework/render/D3DTextureFormat.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageLib.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Time.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;
namespace fs = std::filesystem;

// Exercises the diagnostics classes in two ways. The plain tests feed the profiler, stopwatch and
// leak tracker by hand and compare exact numbers or text, while the overlay tests call
// DeveloperDiagnostics directly beside an application that is never initialized. The DeveloperKeys
// tests go the whole way: they push key events into the headless host, pump them through the win32
// message loop to the application, and then look at what a focused probe widget received, which
// message boxes the host recorded and which files were written. Time moves by explicit AdvanceMs
// calls on the shared host, so rates and durations come out exact.
TEST(Profiler, NestedAndMixedCaseSectionsShareOneCounter) {
    Profiler p;
    p.Start(true);
    // The last field is true for a begin and false for an end. For A the depth goes 1, 2, 1, 0, so
    // only the end at 400 closes the span that began at 100: 400 - 100 = 300 ticks, with both
    // begins counted as calls. For B the end at 500 finds nothing open, and 650 - 600 leaves 50.
    const ProfileSample samples[] = {{"A", 100, true},  {"a", 150, true},  {"A", 170, false},
                                     {"a", 400, false}, {"B", 500, false}, {"b", 600, true},
                                     {"B", 650, false}};
    for (const ProfileSample& s : samples) p.ProcessSample(s);
    ASSERT_EQ(p.counters.size(), 2u);
    const ProfileCounter& a = p.counters.at("A");
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(a.totalTicks, 300u); // first begin to last end
    EXPECT_EQ(a.depth, 0);
    // The counter was fed as both "B" and "b"; the lookup must ignore case as well, or at() would
    // throw here.
    const ProfileCounter& b = p.counters.at("b");
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.totalTicks, 50u); // the end before any begin was ignored
}

TEST(Profiler, TheReportPrintsEachCounter) {
    Profiler p;
    p.totalTimeMs = 100.0;
    ProfileCounter c;
    c.calls = 3;
    c.totalMs = 25.0;
    c.longest = 10.0;
    p.counters["Draw"] = c;
    // The share is 25 of 100 ms, and the average is 25 / 3 calls = 8.33. The percent sign stands
    // before its number, so the text has to match that way round.
    EXPECT_EQ(p.ReportText(),
              "Total Time: 100.00\nDraw (3 calls, %25.00 time): 25.00 (8.33 avg, 10.00 longest)\n");
    Profiler empty;
    empty.cpuSpeed = 1000000;
    empty.Start(false);
    empty.Stop();
    const std::string report = empty.ReportText();
    EXPECT_EQ(report.compare(0, 12, "Total Time: "), 0);
    // The first line break is also the last character: with no counters the report is the total
    // line alone.
    EXPECT_EQ(report.find('\n'), report.size() - 1);
}

TEST(Stopwatch, AStoppedStopwatchKeepsItsTime) {
    host::HeadlessHost* h = host::Headless();
    Stopwatch w;
    w.Start();
    h->AdvanceMs(250);
    w.Stop();
    h->AdvanceMs(100);
    // A second Stop must not measure again from the start, which would give 250 + 100 = 350 ms.
    w.Stop();
    EXPECT_DOUBLE_EQ(w.ElapsedMs(), 250.0);
}

// The diagnostics object is built on the application and is declared after it, so it is destroyed
// first and its application outlives it.
struct OverlayFixture : ::testing::Test {
    void SetUp() override {
        app = std::make_unique<DovraAppBase>();
        diag = std::make_unique<DeveloperDiagnostics>(*app);
    }
    std::unique_ptr<DovraAppBase> app;
    std::unique_ptr<DeveloperDiagnostics> diag;
};

TEST_F(OverlayFixture, FrameRateShowsZeroAtOnceAndTheRateASecondLater) {
    host::HeadlessHost* h = host::Headless();
    diag->RestartFpsOverlay();
    diag->UpdateFpsOverlay();
    EXPECT_EQ(diag->overlayText, "FPS: 0");
    // 58 steps of 17 ms make 986 ms, just short of a second, so the text may not change yet.
    for (int i = 0; i < 58; ++i) {
        h->AdvanceMs(17);
        diag->UpdateFpsOverlay();
    }
    EXPECT_EQ(diag->overlayText, "FPS: 0");
    // The remaining 24 ms bring the clock to 1010 ms. 59 frames * 1000 / 1010 = 58.4, shown
    // without the fraction.
    h->AdvanceMs(1010 - 58 * 17);
    diag->UpdateFpsOverlay(); // 59 frames in 1010 ms
    EXPECT_EQ(diag->overlayText, "FPS: 58");
    // The mouse position goes into the same overlayText as the frame rate and replaces it.
    diag->UpdateMouseOverlay(-3, 640);
    EXPECT_EQ(diag->overlayText, "-3,640");
}

TEST_F(OverlayFixture, DemoTimeShowsWhatIsLeft) {
    // The 10 updates already run cancel out, leaving 1234. At 100 updates a second that is 12.34
    // s, shown as 12 whole seconds.
    app->demoLastUpdate = 1234 + 10;
    app->updatesRun = 10;
    // Backdating the last refresh by two seconds makes the next call due at once.
    diag->lastDemoTimeUpdate = win32::GetTickCount() - 2000;
    diag->UpdateDemoTimeOverlay();
    EXPECT_EQ(diag->demoTimeText, "00:00:12");
    // This leaves 100 hours of updates (100 * 3600 s * 100 per second). The hours must grow to
    // three digits and not wrap at a day.
    app->demoLastUpdate = 100 * 3600 * 100 + 10;
    diag->UpdateDemoTimeOverlay(); // less than a second later: unchanged
    EXPECT_EQ(diag->demoTimeText, "00:00:12");
    // Moves the stamp back instead of the clock forward, so the same text becomes due for a
    // refresh.
    diag->lastDemoTimeUpdate -= 1000;
    diag->UpdateDemoTimeOverlay();
    EXPECT_EQ(diag->demoTimeText, "100:00:00");
}

TEST(LeakTracker, TheReportListsRecordsAndTotals) {
    LeakTracker tracker;
    // The addresses are made up and serve only as keys. They are added out of order, and the
    // report is expected in ascending address order. The "%d" in the file name must come out
    // literally, so the name may not be used as a format string.
    tracker.Add(reinterpret_cast<void*>(0x20), 2046, "b%d.cpp", 7);
    tracker.Add(reinterpret_cast<void*>(0x10), 1, "a.cpp", 3);
    tracker.Add(reinterpret_cast<void*>(0x30), 5, "gone.cpp", 1);
    // A removed record must vanish from the list and from the total: 2046 + 1 = 2047 bytes, which
    // whole-number division turns into 1KB.
    tracker.Remove(reinterpret_cast<void*>(0x30));
    const std::string path = tovina::test::ScratchDir() + "/mem_leaks.txt";
    tracker.WriteReport(path);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(text.compare(0, 23, "Memory Leak Report for "), 0) << text;
    // The heading carries the time of writing, which differs from run to run, so the exact
    // comparison starts after the first blank line.
    const size_t afterTime = text.find("\n\n") + 2;
    EXPECT_EQ(text.substr(afterTime), "a.cpp(3) : Leak 1 byte\nb%d.cpp(7) : Leak 2046 bytes\n" +
                                              std::string(59, '-') +
                                              "\nTotal Unfreed: 2047 bytes (1KB)\n\n");
}

// A widget that notes the keys that reach it.
class KeyProbe : public Widget {
public:
    KeyProbe() {
        width = 800;
        height = 600;
    }
    void OnKeyDown(int key) override { keys.push_back(key); }
    void Draw(Graphics* g) override {
        // Alpha 128 makes this a blended fill, yet the screenshot test still expects every saved
        // pixel to be fully opaque.
        g->SetColor(RgbaColor(30, 120, 200, 128));
        g->FillRectangle(0, 0, 800, 600);
    }
    std::vector<int> keys;
};

class DeveloperKeys : public ::testing::Test {
protected:
    // The host is reset before the application exists, so no events or message boxes from an
    // earlier test leak in. The diagnostics are installed before Initialize, and the probe takes
    // the focus because key presses go to the focused widget.
    void SetUp() override {
        host = host::Headless();
        host->Reset();
        app = std::make_unique<DovraAppBase>();
        app->windowedMode = true;
        app->productName = "DevKeysProbe";
        app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
        app->Initialize();
        app->widgetManager->AddChild(&probe);
        app->widgetManager->MoveFocusTo(&probe);
        host->PushSimple(host::EventType::Activate);
        Settle();
    }
    // The probe is a member of the fixture and not owned by the widget tree, so it has to leave
    // the tree before the application is destroyed.
    void TearDown() override {
        app->widgetManager->RemoveChild(&probe);
        app.reset();
        host->Reset();
    }
    // Handling deferred messages can post new window messages and the other way round, so the two
    // queues are drained in turn. Four rounds keep this bounded where waiting for silence might
    // not end.
    void Settle() {
        win32::MSG m;
        for (int round = 0; round < 4; ++round) {
            while (win32::PeekMessageW(&m, nullptr, 0, 0, win32::PM_REMOVE)) {
                win32::TranslateMessage(&m);
                win32::DispatchMessageW(&m);
            }
            app->ProcessDeferredMessages(false);
        }
    }
    // Shift is sent as a real key around the press, so the widgets may see it too. Ctrl and Alt
    // are only flags on the events here.
    void Press(uint32_t vk, bool shift = false, bool ctrl = false, bool alt = false) {
        if (shift) host->PushKeyDown(win32::VK_SHIFT, true, ctrl, alt);
        host->PushKeyDown(vk, shift, ctrl, alt);
        host->PushKeyUp(vk, shift, ctrl, alt);
        if (shift) host->PushKeyUp(win32::VK_SHIFT, false, ctrl, alt);
        Settle();
    }
    // Plays Ctrl+Alt+D as a user would, with the modifier flags of each event matching the keys
    // held at that moment. The chord's own keys can reach the probe, so tests clear its list
    // afterwards.
    void SwitchOn() {
        host->PushKeyDown(win32::VK_CONTROL, false, true, false);
        host->PushKeyDown(win32::VK_MENU, false, true, true);
        host->PushKeyDown('D', false, true, true);
        host->PushKeyUp('D', false, true, true);
        host->PushKeyUp(win32::VK_MENU, false, true, false);
        host->PushKeyUp(win32::VK_CONTROL);
        Settle();
    }
    std::vector<std::string> BoxCaptions() const {
        std::vector<std::string> captions;
        for (const auto& box : host->MessageBoxes()) captions.push_back(Narrow(box.caption));
        return captions;
    }

    host::HeadlessHost* host = nullptr;
    std::unique_ptr<DovraAppBase> app;
    KeyProbe probe;
};

TEST_F(DeveloperKeys, ConsumedKeysStayAwayFromTheWidgetsOnlyWhileSwitchedOn) {
    Press(win32::VK_F8);
    EXPECT_EQ(probe.keys, std::vector<int>{win32::VK_F8});
    SwitchOn();
    EXPECT_TRUE(app->developerKeysEnabled);
    probe.keys.clear();
    Press(win32::VK_F8);
    Press(win32::VK_F3);
    Press(win32::VK_F10);
    // F8 and F10 are consumed, while F3 still reaches the widget with the developer keys on.
    EXPECT_EQ(probe.keys, std::vector<int>{win32::VK_F3});
    EXPECT_TRUE(app->showFpsOverlay);
    const auto boxes = host->MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(Narrow(boxes.back().caption), "Video Stats");
    EXPECT_EQ(Narrow(boxes.back().text), VideoStatsText(*app));
    const std::string stats = VideoStatsText(*app);
    EXPECT_NE(stats.find("Num Images: " + std::to_string(app->liveImages.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(stats.find("A8R8G8B8: 0 - 0 KB\r\nA4R4G4B4: 0 - 0 KB\r\nR5G6B5: 0 - 0 KB\r\n"
                         "Palette8: 0 - 0 KB\r\n"),
              std::string::npos)
            << stats;
}

TEST_F(DeveloperKeys, TheProfilerBoxComesWithTheSecondPress) {
    SwitchOn();
    Press(win32::VK_F2);
    // The first press must show nothing; the results appear only when F2 is pressed again.
    EXPECT_TRUE(BoxCaptions().empty());
    Press(win32::VK_F2);
    ASSERT_EQ(BoxCaptions(), std::vector<std::string>{"Perf Results"});
    EXPECT_EQ(Narrow(host->MessageBoxes()[0].text).compare(0, 12, "Total Time: "), 0);
}

TEST_F(DeveloperKeys, ScreenshotsAreNumberedAndHoldThePresentedFrame) {
    const std::string folder = GetDataFolder() + "_screenshots/";
    // The next number depends on what the folder holds, so files left by an earlier run must go
    // first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only "image" followed directly by digits counts, and text after the digits is ignored. The
    // highest number is therefore 12 from image12_old.png, and the next is 13; image-4 and
    // picture99 do not take part.
    for (const char* name : {"image7.png", "image12_old.png", "image-4.png", "picture99.png"}) {
        std::ofstream(folder + name) << "x";
    }
    EXPECT_EQ(NextScreenshotNumber(folder), 13);
    // Now 7 is the highest, so the two F11 presses below must write image8.png and image9.png.
    fs::remove(folder + "image12_old.png");
    EXPECT_EQ(NextScreenshotNumber(folder), 8);

    // A frame has to be presented before F11, since the screenshot is compared with the last frame
    // the host received.
    app->widgetManager->InvalidateTree();
    app->forceDraw = true;
    app->DrawFrame();
    SwitchOn();
    Press(win32::VK_F11);
    Press(win32::VK_F11);
    ASSERT_TRUE(fs::exists(folder + "image8.png"));
    ASSERT_TRUE(fs::exists(folder + "image9.png"));
    ImageLib::ImagePtr shot = ImageLib::LoadPng(folder + "image8.png");
    ASSERT_TRUE(shot);
    const host::Frame frame = host->LastFrame();
    ASSERT_EQ(shot->width, frame.width);
    ASSERT_EQ(shot->height, frame.height);
    int differing = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        EXPECT_EQ(shot->pixels[i] >> 24, 0xFFu);
        // Alpha is masked off on both sides: the file's alpha is checked above, and only the
        // colours must equal the frame's.
        differing += (shot->pixels[i] & 0xFFFFFF) != (frame.pixels[i] & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(DeveloperKeys, VideoStatsCountTexturesByFormat) {
    MemoryImage textured;
    textured.CreateEmpty(16, 16);
    ImageTextureTiles a8r8g8b8(nullptr);
    a8r8g8b8.format = kTextureA8R8G8B8;
    // 1572864 / 1024 = 1,536 KB. The record without a format adds 4096 bytes, or 4 KB, to the
    // total of 1,540 KB but appears in no format row.
    a8r8g8b8.textureBytes = 1572864;
    textured.textureRecord = &a8r8g8b8;
    MemoryImage failed;
    failed.CreateEmpty(16, 16);
    ImageTextureTiles none(nullptr);
    none.format = kTextureNone;
    none.textureBytes = 4096;
    failed.textureRecord = &none;
    const std::string stats = VideoStatsText(*app);
    // The records are locals declared after their images and so are destroyed before them. The
    // pointers are cleared first, so that no image is left pointing at a dead record.
    textured.textureRecord = nullptr;
    failed.textureRecord = nullptr;
    EXPECT_NE(stats.find("Texture Memory: 1,540 KB\r\nA8R8G8B8: 1 - 1,536 KB\r\n"
                         "A4R4G4B4: 0 - 0 KB\r\nR5G6B5: 0 - 0 KB\r\nPalette8: 0 - 0 KB\r\n"),
              std::string::npos)
            << stats;
}

TEST_F(DeveloperKeys, ShiftF11DumpsEveryLiveImageIntoAFreshFolder) {
    const std::string folder = GetDataFolder() + "_dump/";
    fs::create_directories(folder);
    std::ofstream(folder + "stale.txt") << "from an earlier dump";
    MemoryImage extra;
    // 100 * 50 pixels of 4 bytes give the 20,000 bytes expected in the page below.
    std::vector<uint32_t> pixels(100 * 50, 0xFF336699u);
    extra.SetPixels(pixels.data(), 100, 50, true);
    // Counted before the dump, because the dump makes copies of its own that must neither be
    // listed nor stay alive afterwards.
    const size_t live = app->liveImages.size();

    SwitchOn();
    probe.keys.clear();
    Press(win32::VK_F11, true);
    // Only F11 is counted, since the Shift press may have reached the probe as a key of its own.
    EXPECT_EQ(std::count(probe.keys.begin(), probe.keys.end(), win32::VK_F11), 0); // consumed
    EXPECT_FALSE(fs::exists(folder + "stale.txt"));
    std::ifstream in(folder + "imagelist.html", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t rows = 0;
    for (size_t at = page.find("<TR>"); at != std::string::npos; at = page.find("<TR>", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, live + 1); // one per live image and the totals; the copies are not listed
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>"), std::string::npos);
    EXPECT_EQ(app->liveImages.size(), live);
    for (size_t i = 0; i < live; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "thumb%04zu.jpg", i);
        EXPECT_TRUE(fs::exists(folder + name)) << name;
    }
    ImageLib::ImagePtr png = ImageLib::LoadPng(folder + "img0000.png");
    ASSERT_TRUE(png);
    // The extra image guarantees one of 5,000 pixels, so the first file can't be smaller if the
    // order is by size.
    EXPECT_GE(static_cast<int64_t>(png->width) * png->height, 100 * 50); // the largest first
}

} // namespace
