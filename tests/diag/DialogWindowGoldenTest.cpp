// The platform layer's dialog windows on the headless host: Jump To Time and Marker List taking
// scripted keys and clicks as a user gives them, the crash report windows with their text box,
// progress window and disabled buttons, and each window's picture against its golden PNG (faces
// pinned to font files). Set TOVINA_UPDATE_GOLDEN=1 to write the pictures again after a
// deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "framework/core/DovraAppBase.h"
#include "framework/diag/CrashCatcher.h"
#include "framework/diag/CrashReportWindows.h"
#include "framework/diag/DemoPlaybackTools.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/render/ImageLib.h"
#include "platform/gdi/FaceFinder.h"
#include "platform/host/DialogSurface.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;

const std::string kFonts = "/usr/share/fonts/truetype/liberation2/";

void PinDialogFaces() {
    ASSERT_TRUE(gdi::PinFace("Tahoma", kFonts + "LiberationSans-Regular.ttf"));
    ASSERT_TRUE(gdi::PinFace("Arial", kFonts + "LiberationSans-Regular.ttf"));
    ASSERT_TRUE(gdi::PinFace("Courier New", kFonts + "LiberationMono-Regular.ttf"));
}

// Compares the picture with its golden PNG (or writes it when asked to).
void ExpectGolden(const host::Frame& frame, const std::string& name) {
    ASSERT_GT(frame.width, 0) << name << ": no picture";
    const std::string path = tovina::test::SourcePath("tests/data/diag/" + name + ".png");
    if (const char* update = std::getenv("TOVINA_UPDATE_GOLDEN");
        update && std::string(update) == "1") {
        ImageLib::Image picture;
        ASSERT_TRUE(picture.Allocate(frame.width, frame.height));
        for (size_t i = 0; i < frame.pixels.size(); ++i) {
            picture.pixels.get()[i] = frame.pixels[i] | 0xFF000000u;
        }
        ASSERT_TRUE(ImageLib::SavePng(path, picture)) << ImageLib::ErrorText();
        return;
    }
    ImageLib::ImagePtr golden = ImageLib::LoadPng(path);
    ASSERT_TRUE(golden) << name << ": " << ImageLib::ErrorText();
    ASSERT_EQ(golden->width, frame.width) << name;
    ASSERT_EQ(golden->height, frame.height) << name;
    int differing = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        differing += (frame.pixels[i] | 0xFF000000u) != golden->pixels[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << name << ": pixels differ from the golden";
}

std::vector<host::Event> Then(std::vector<host::Event> a, const std::vector<host::Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override {
        PinDialogFaces();
        host::Headless()->Reset();
        host::ResetDialogSurfaces();
        app = std::make_unique<DovraAppBase>();
        app->InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*app));
        app->registryKey = "TovinaTests\\DialogWindows";
        win32::HKEY key = nullptr;
        ASSERT_EQ(win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER,
                                         "SOFTWARE\\TovinaTests\\DialogWindows", 0, nullptr, 0,
                                         win32::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        win32::RegDeleteValueA(key, "DemoJumpTime");
        win32::RegCloseKey(key);
        app->playingDemo = true;
        app->updateIntervalMs = 10;
        app->demoLastUpdate = 6000;
    }
    void TearDown() override {
        host::ResetDialogSurfaces();
        app->playingDemo = false;
        app.reset();
        gdi::UnpinFaces();
    }
    void Type(char16_t c) { app->HandleWindowMessage(nullptr, win32::WM_CHAR, c, 0); }
    std::unique_ptr<DovraAppBase> app;
};

TEST_F(DialogWindows, JumpToTimeTakesATypedTimeAndEnter) {
    // The user types 0:10 into the box that has the focus and presses Enter (the Ok button).
    host::QueueDialogInput(u"Jump To Time",
                           Then(host::TypeText(u"0:10"), {host::KeyEvent(win32::VK_RETURN)}));
    Type(u'J');
    EXPECT_EQ(app->fastForwardTarget, 6000 - 1100);
    ExpectGolden(host::LastDialogPicture(u"Jump To Time"), "dialog-jump-to-time");

    // The next time the text is offered selected; Backspace clears it, Tab Tab reaches Cancel,
    // and Enter there cancels: no jump.
    app->fastForwardTarget = 0;
    host::QueueDialogInput(u"Jump To Time",
                           Then(Then({host::CharEvent(0x08)}, host::TypeText(u"1:00:00")),
                                {host::KeyEvent(win32::VK_TAB), host::KeyEvent(win32::VK_TAB),
                                 host::KeyEvent(win32::VK_RETURN)}));
    Type(u'J');
    EXPECT_EQ(app->fastForwardTarget, 0);
    // Escape cancels too; a user who does nothing closes the dialog.
    host::QueueDialogInput(u"Jump To Time", {host::KeyEvent(win32::VK_ESCAPE)});
    Type(u'J');
    Type(u'J');
    EXPECT_EQ(app->fastForwardTarget, 0);
}

TEST_F(DialogWindows, MarkerListIsPlacedAsThePartSaysAndADoubleClickJumps) {
    app->demoMarkers = {{"Intro", 1000}, {"Boss", 3000}, {"Kitchen rush", 4500}, {"End", 5990}};
    app->updatesRun = 2000;
    win32::RECT listRect{};
    win32::RECT client{};
    win32::SetDialogDriver([&](win32::HWND dialog) {
        win32::GetDialogItemRect(dialog, 100, &listRect);
        win32::GetDialogClientRect(dialog, &client);
    });
    // Keyboard: Down moves the selection to the second entry; the double click picks the row the
    // pointer is on (the third: "End").
    const int rowHeight = 13;
    host::QueueDialogInput(u"Marker List",
                           Then({host::KeyEvent(win32::VK_DOWN), host::KeyEvent(win32::VK_DOWN)},
                                host::DoubleClick(60, 12 + rowHeight * 2 + 4)));
    Type(u'L');
    win32::SetDialogDriver(nullptr);
    EXPECT_EQ(listRect.left, 10);
    EXPECT_EQ(listRect.top, 10);
    EXPECT_EQ(listRect.right, client.right - 10);
    EXPECT_EQ(listRect.bottom, client.bottom - 10);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 325);
    EXPECT_EQ(app->fastForwardTarget, 5990);
    ExpectGolden(host::LastDialogPicture(u"Marker List"), "dialog-marker-list");
}

TEST_F(DialogWindows, MarkerListIgnoresEscapeAndAltF4LeavesWithoutAJump) {
    app->demoMarkers = {{"Boss", 3000}, {"End", 5990}};
    app->updatesRun = 2000;
    host::Event altF4 = host::KeyEvent(win32::VK_F4);
    altF4.alt = true;
    const std::vector<host::Event> pickEnd = host::DoubleClick(60, 12 + 13 + 4);
    // Escape is Cancel, which the list's procedure ignores: the list stays, and the double click
    // after it still jumps.
    host::QueueDialogInput(u"Marker List", Then({host::KeyEvent(win32::VK_ESCAPE)}, pickEnd));
    Type(u'L');
    EXPECT_EQ(app->fastForwardTarget, 5990);
    // Alt+F4 closes the list as a close of its window: the double click queued after it never
    // reaches the list, and no jump happens.
    app->fastForwardTarget = 0;
    host::QueueDialogInput(u"Marker List",
                           Then({host::KeyEvent(win32::VK_ESCAPE), altF4}, pickEnd));
    Type(u'L');
    EXPECT_EQ(app->fastForwardTarget, 0);
    // F4 without Alt is no close.
    host::ResetDialogSurfaces();
    host::QueueDialogInput(u"Marker List", Then({host::KeyEvent(win32::VK_F4)}, pickEnd));
    Type(u'L');
    EXPECT_EQ(app->fastForwardTarget, 5990);
}

// The crash windows with a fake upload the test steers.
struct CrashWindowsFixture : ::testing::Test {
    void SetUp() override {
        PinDialogFaces();
        host::Headless()->Reset();
        host::ResetDialogSurfaces();
        saved = CrashUpload();
        CrashUpload().start = [this] { ++starts; };
        CrashUpload().result = [this] { return ++polls < 60 ? 2 : 0; }; // Pending, then Done
        CrashUpload().reset = [] {};
        CrashUpload().abort = [] {};
        CrashCatcher::reportServer = "reports.invalid:8080";
        CrashCatcher::allowReportUpload = true;
        CrashCatcher::attachDemo = false;
        CrashCatcher::userText.clear();
    }
    void TearDown() override {
        CrashUpload() = saved;
        CrashCatcher::reportServer.clear();
        host::ResetDialogSurfaces();
        gdi::UnpinFaces();
    }
    CrashUploadHooks saved;
    int starts = 0;
    int polls = 0;
};

const char* const kReport =
        "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1A\r\n"
        "Module: tovina-cafe\r\nLogical Address: 0010:00001000\r\n\r\n"
        "7FFD5C7CB420 564EC35EA6EC QCBoard_Game::Serve()+3C\r\n"
        "Params: 564ED926F330 564ED926B080 000001C2 564EC35E7676\r\n\r\n";

TEST_F(CrashWindowsFixture, TheUsersWordsGoWithTheReportAndTheProgressWindowWaits) {
    std::vector<host::Frame> progress;
    host::SetDialogObserver([&](const std::u16string& caption, const host::Frame& frame) {
        if (caption == u"Submitting Report") progress.push_back(frame);
    });
    // Send Report (left button), then words in the text box and Continue.
    host::QueueDialogInput(u"Fatal Error!", host::Click(100, 280));
    host::QueueDialogInput(u"Error Details",
                           Then(host::TypeText(u"I clicked Serve twice."), host::Click(100, 280)));
    ShowErrorWindow("Exception at 0010:00001000", kReport, true);
    EXPECT_EQ(CrashCatcher::userText, "I clicked Serve twice.");
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(CrashCatcher::closeRequested);
    ExpectGolden(host::LastDialogPicture(u"Fatal Error!"), "crash-error-window");
    ExpectGolden(host::LastDialogPicture(u"Error Details"), "crash-details-window");
    ASSERT_FALSE(progress.empty());
    ExpectGolden(progress.front(), "crash-progress-window");
}

TEST_F(CrashWindowsFixture, WithoutAnApplicationTheForwardButtonIsDrawnDisabled) {
    // A click on the disabled "Send Report" does nothing; the user closes the window.
    host::QueueDialogInput(u"Fatal Error!", host::Click(100, 280));
    ShowErrorWindow("Exception at 0010:00001000", kReport, false);
    EXPECT_EQ(starts, 0);
    ExpectGolden(host::LastDialogPicture(u"Fatal Error!"), "crash-error-window-disabled");
}

} // namespace
