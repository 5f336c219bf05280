// The playback dialogs and the crash report windows in real windows on a private X server, with
// real X input: a time typed into Jump To Time, a marker picked from Marker List by a double
// click, and the crash windows' buttons and text box. The program's half runs in a child process
// on SDL2; this half finds each window on the screen, takes its picture (kept as PNG files in the
// scratch folder, and in TOVINA_SCREENSHOT_DIR when that is set) and acts as the user.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/CrashReportWindows.h"
#include "framework/diag/DemoPlaybackTools.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/Messages.h"
#include "tests/platform/XScreenProbe.h"
#include "tests/platform/XTestInput.h"
#include "tests/platform/XvfbServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace Dovra;
using Place = tovina::test::XScreenProbe::Place;

const char* const ChildVariable = "TOVINA_DIALOG_XVFB_OUT";

} // namespace

// The program's half: the two playback dialogs, then the crash windows, each result written out.
TEST(ChildProcess, DialogsOnTheRealWindow) {
    const char* outPath = std::getenv(ChildVariable);
    if (!outPath) GTEST_SKIP() << "runs only as a child process of the Xvfb dialog test";
    ASSERT_FALSE(host::TheHost().IsHeadless()) << "the child must run on SDL2";
    std::string out;
    auto app = std::make_unique<DovraAppBase>();
    app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
    app->registryKey = "TovinaTests\\DialogXvfb";
    app->playingDemo = true;
    app->updateIntervalMs = 10;
    app->demoLastUpdate = 6000;
    app->demoMarkers = {{"Boss", 3000}, {"Kitchen rush", 4500}, {"End", 5990}};
    app->updatesRun = 2000;

    ShowDemoJumpToTime(*app);
    out += "jump " + std::to_string(app->fastForwardTarget) + "\n";
    tovina::test::WriteFile(outPath, out);
    app->fastForwardTarget = 0;
    ShowDemoMarkerList(*app);
    out += "marker " + std::to_string(app->fastForwardTarget) + "\n";
    tovina::test::WriteFile(outPath, out);
    // Marker List again, left by Escape (ignored) and then Alt+F4: no jump.
    app->fastForwardTarget = 0;
    ShowDemoMarkerList(*app);
    out += "marker left " + std::to_string(app->fastForwardTarget) + "\n";
    tovina::test::WriteFile(outPath, out);

    // The crash windows with an upload that stays pending for three seconds, then is done.
    CrashCatcher::reportServer = "reports.invalid:8080";
    CrashCatcher::allowReportUpload = true;
    auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    CrashUpload().start = [started] { *started = std::chrono::steady_clock::now(); };
    CrashUpload().result = [started] {
        return std::chrono::steady_clock::now() - *started < std::chrono::seconds(3) ? 2 : 0;
    };
    CrashUpload().reset = [] {};
    CrashUpload().abort = [] {};
    ShowErrorWindow("Exception at 0010:00001000",
                    "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread "
                    "1A\r\nModule: tovina-cafe\r\nLogical Address: 0010:00001000\r\n",
                    true);
    out += "usertext " + CrashCatcher::userText + "\n";
    tovina::test::WriteFile(outPath, out);

    // A second report whose upload fails: the "Connection Failed" box, left by Escape (Cancel).
    auto starts = std::make_shared<int>(0);
    CrashUpload().start = [starts] { ++*starts; };
    CrashUpload().result = [] { return 3; };
    ShowErrorWindow("Exception at 0010:00001000", "Exception: Access Violation\r\n", true);
    out += "failed upload started " + std::to_string(*starts) + "\n";
    tovina::test::WriteFile(outPath, out);
    app->playingDemo = false;
    app.reset();
    std::_Exit(0);
}

namespace {

class DialogXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv(ChildVariable)) GTEST_SKIP() << "the parent's half";
        if (!xvfb.Start(1024, 768)) GTEST_SKIP() << "real-window test skipped: " << xvfb.Why();
        if (!probe.Open(xvfb.Display()) || !input.Open(xvfb.Display())) {
            GTEST_SKIP() << "the X libraries are missing";
        }
        dir = tovina::test::ScratchDir() + "/xvfb-dialogs";
        std::filesystem::create_directories(dir);
        outPath = dir + "/out.txt";
        std::filesystem::remove(outPath);
    }

    // Waits for the window, lets it draw, and keeps its picture.
    Place Find(const std::string& title, const std::string& picture) {
        Place place;
        const bool found =
                tovina::test::WaitUntil([&] { return probe.FindWindow(title, place); }, 60);
        EXPECT_TRUE(found) << title << " never showed";
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        probe.FindWindow(title, place);
        Keep(place, picture);
        return place;
    }

    void Keep(const Place& place, const std::string& picture) {
        host::Frame frame;
        frame.width = place.width;
        frame.height = place.height;
        frame.pixels = probe.Capture(place);
        if (frame.pixels.size() != static_cast<size_t>(place.width) * place.height) return;
        pictures.push_back(frame);
        host::HeadlessHost::WritePng(frame, dir + "/" + picture + ".png");
        if (const char* keep = std::getenv("TOVINA_SCREENSHOT_DIR")) {
            host::HeadlessHost::WritePng(frame, std::string(keep) + "/" + picture + ".png");
        }
    }

    void Click(int x, int y, int times = 1) {
        input.MovePointer(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int i = 0; i < times; ++i) {
            input.Button(1, true);
            input.Button(1, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }

    void Press(unsigned long keysym, bool shift = false) {
        if (shift) input.Key(XK_Shift_L, true);
        input.Key(keysym, true);
        input.Key(keysym, false);
        if (shift) input.Key(XK_Shift_L, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }

    bool OutHas(const std::string& line) {
        return tovina::test::WaitUntil(
                [&] { return tovina::test::ReadFile(outPath).find(line) != std::string::npos; },
                60);
    }

    tovina::test::XvfbServer xvfb;
    tovina::test::XScreenProbe probe;
    tovina::test::XTestInput input;
    std::string dir;
    std::string outPath;
    std::vector<host::Frame> pictures;
};

// A picture that is not one colour all over: the window drew something.
bool Drawn(const host::Frame& frame) {
    for (uint32_t p : frame.pixels) {
        if (p != frame.pixels.front()) return true;
    }
    return false;
}

} // namespace

TEST_F(DialogXvfb, ATypedTimeAPickedMarkerAndTheCrashWindows) {
    tovina::test::ChildProgram child;
    child.args = {"--gtest_filter=ChildProcess.DialogsOnTheRealWindow"};
    child.dropEnv = {"TOVINA_HOST", "DISPLAY"};
    child.addEnv = {"DISPLAY=" + xvfb.Display(), "TOVINA_HOST_KEEP=1",
                    std::string(ChildVariable) + "=" + outPath, "SDL_VIDEODRIVER=x11",
                    "SDL_AUDIODRIVER=dummy"};
    child.outputPath = dir + "/child.log";
    const pid_t pid = tovina::test::StartChild(child);
    ASSERT_GT(pid, 0);

    // Jump To Time: the keyboard goes to the window under the pointer (no window manager).
    Place jump = Find("Jump To Time", "xvfb-jump-to-time");
    EXPECT_EQ(jump.width, 300);
    EXPECT_EQ(jump.height, 81);
    Click(jump.x + 150, jump.y + 18);
    Press(XK_0);
    Press(XK_colon, true);
    Press(XK_1);
    Press(XK_0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keep(jump, "xvfb-jump-to-time-typed");
    Press(XK_Return);
    EXPECT_TRUE(OutHas("jump 4900\n"))
            << tovina::test::ReadFile(outPath) << tovina::test::ReadFile(dir + "/child.log");

    // Marker List: a double click on the second entry (Kitchen rush, update 4500).
    Place markers = Find("Marker List", "xvfb-marker-list");
    EXPECT_EQ(markers.width, 300);
    EXPECT_EQ(markers.height, 325);
    Click(markers.x + 60, markers.y + 12 + 13 + 5, 2);
    EXPECT_TRUE(OutHas("marker 4500\n"))
            << tovina::test::ReadFile(outPath) << tovina::test::ReadFile(dir + "/child.log");

    // Marker List has no Cancel: Escape leaves it open, Alt+F4 closes it without a window
    // manager, and nothing is jumped to.
    markers = Find("Marker List", "xvfb-marker-list-again");
    input.MovePointer(markers.x + markers.width / 2, markers.y + 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Press(XK_Escape);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tovina::test::ReadFile(outPath).find("marker left"), std::string::npos);
    Keep(markers, "xvfb-marker-list-after-escape");
    input.Key(XK_Alt_L, true);
    Press(XK_F4);
    input.Key(XK_Alt_L, false);
    EXPECT_TRUE(OutHas("marker left 0\n"))
            << tovina::test::ReadFile(outPath) << tovina::test::ReadFile(dir + "/child.log");

    // The crash windows: Send Report, words in the text box, Continue, the progress window.
    Place error = Find("Fatal Error!", "xvfb-crash-error");
    EXPECT_EQ(error.width, 400);
    EXPECT_EQ(error.height, 300);
    Click(error.x + 100, error.y + 280);
    Place details = Find("Error Details", "xvfb-crash-details");
    Click(details.x + 200, details.y + 150);
    for (unsigned long k : {XK_s, XK_l, XK_o, XK_w}) Press(k);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keep(details, "xvfb-crash-details-typed");
    Click(details.x + 100, details.y + 280);
    Find("Submitting Report", "xvfb-crash-progress");
    EXPECT_TRUE(OutHas("usertext slow\n"))
            << tovina::test::ReadFile(outPath) << tovina::test::ReadFile(dir + "/child.log");

    // A failed upload asks in a box of its own that answers the keyboard without a window
    // manager: Escape is Cancel, and the upload is not started again.
    error = Find("Fatal Error!", "xvfb-crash-error-again");
    Click(error.x + 100, error.y + 280);
    details = Find("Error Details", "xvfb-crash-details-again");
    Click(details.x + 100, details.y + 280);
    Place failed = Find("Connection Failed", "xvfb-connection-failed");
    input.MovePointer(failed.x + failed.width / 2, failed.y + 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Press(XK_Escape);
    EXPECT_TRUE(OutHas("failed upload started 1\n"))
            << tovina::test::ReadFile(outPath) << tovina::test::ReadFile(dir + "/child.log");
    EXPECT_EQ(tovina::test::WaitForChild(pid, 60), 0) << tovina::test::ReadFile(dir + "/child.log");
    for (const host::Frame& frame : pictures) EXPECT_TRUE(Drawn(frame));
}
