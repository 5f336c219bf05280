// The main window on the headless host: placement, the screen-mode fallbacks with their flags and
// exit codes, the 3D retry, mode requests before and after the windows exist, and the cursor choice.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/DDInterface.h"
#include "framework/render/MemoryImage.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/Window.h"
#include "tests/support/WaitUntil.h"

using namespace Dovra;

namespace {

host::DesktopMode Desktop(int w, int h, int bits) {
    host::DesktopMode mode;
    mode.width = w;
    mode.height = h;
    mode.bitsPerPixel = bits;
    return mode;
}

// The test's windows have the default procedure: the classes are registered before the
// application object is made (its own registration then finds them) and unregistered after each
// test. A class stays registered for the process and the first registration wins, so left
// behind they would give every later application of the process windows whose messages never
// reach it (input tests of a later suite would wait for their clicks forever).
constexpr const char16_t* kClassNames[] = {u"MainWindow", u"InvisWindow"};

void RegisterClasses() {
    for (const char16_t* name : kClassNames) {
        win32::WNDCLASSW wc;
        wc.lpfnWndProc = win32::DefWindowProcW;
        wc.hInstance = win32::GetModuleInstance();
        wc.lpszClassName = name;
        win32::RegisterClassW(&wc);
    }
}

void UnregisterClasses() {
    for (const char16_t* name : kClassNames) {
        win32::UnregisterClassW(name, win32::GetModuleInstance());
    }
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        h = host::Headless();
        h->Reset();
        h->SetDesktop(Desktop(1024, 778, 32), false); // a work area of 1024 × 738
        app = std::make_unique<DovraAppBase>();
        app->adopt3DWhenAdvised = true;
        // What Initialize has done by the time windows are made: the helper window exists.
        app->invisibleWindow = win32::CreateWindowExW(0, u"InvisWindow", u"", 0, 0, 0, 0, 0,
                                                      nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        if (app->mainWindow) win32::DestroyWindow(app->mainWindow);
        if (app->invisibleWindow) win32::DestroyWindow(app->invisibleWindow);
        delete app->display;
        app->display = nullptr;
        app.reset();
        UnregisterClasses();
        h->Reset();
    }

    // Makes the window in the wanted mode, as Initialize does.
    void Start(bool windowed) {
        app->windowedMode = windowed;
        app->CreateMainWindow();
    }

    win32::RECT WindowRect() {
        win32::RECT r;
        win32::GetWindowRect(app->mainWindow, &r);
        return r;
    }

    host::HeadlessHost* h = nullptr;
    std::unique_ptr<DovraAppBase> app;
};

TEST_F(MainWindowTest, WindowedPlacement) {
    struct Case {
        int preferredX, preferredY;
        int x, y;
    } cases[] = {
            {-1, -1, 109, 40},    // centred across, 0.382 of the room down (40.49 truncated)
            {-500, -500, 4, 4},   // kept 4 pixels inside the work area
            {900, 500, 214, 102}, // would pass the right and bottom edges: ends 4 pixels inside
            {100, 50, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.preferredX << "," << c.preferredY);
        app->preferredX = c.preferredX;
        app->preferredY = c.preferredY;
        Start(true);
        win32::RECT r = WindowRect();
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        EXPECT_EQ(r.right - r.left, 806);
        EXPECT_EQ(r.bottom - r.top, 632);
        EXPECT_TRUE(app->windowedNow);
    }
}

TEST_F(MainWindowTest, FullScreenWindowCoversTheScreenSize) {
    Start(false);
    EXPECT_FALSE(app->windowedNow);
    ASSERT_TRUE(app->display->initialised);
    EXPECT_FALSE(app->display->windowed);
    win32::RECT r = WindowRect();
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
}

TEST_F(MainWindowTest, FullScreenOnAWideDesktopTheWindowCoversTheMode) {
    // The 3D display runs a 1280 × 720 mode with the picture letterboxed in it: the window covers
    // the whole mode, so the pointer over any pixel of the screen is over the window and maps
    // onto the picture.
    h->SetDesktop(Desktop(1280, 720, 32), false);
    Start(false);
    ASSERT_TRUE(app->display->initialised);
    ASSERT_TRUE(app->display->is3D);
    EXPECT_EQ(app->display->displayWidth, 1280);
    EXPECT_EQ(app->display->presentationRect.x, 160);
    EXPECT_EQ(app->display->presentationRect.width, 960);
    win32::RECT client;
    win32::GetClientRect(app->mainWindow, &client);
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 720);
    win32::ShowWindow(app->mainWindow, win32::SW_SHOWNORMAL);
    for (win32::POINT p : {win32::POINT{1000, 300}, win32::POINT{1279, 719}, win32::POINT{0, 0}}) {
        EXPECT_EQ(win32::WindowFromPoint(p), app->mainWindow) << p.x << "," << p.y;
    }
    // The middle of the picture's right half, in the application's 800 × 600.
    int x = 160 + 720, y = 360;
    app->widgetManager->MapWindowToApp(x, y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 300);
}

TEST_F(MainWindowTest, ScriptedDisplayResults) {
    struct Case {
        const char* name;
        bool windowed;
        int desktopBits;
        const char* fail; // failing every time it is asked
        bool run3D;       // Direct3D wanted without the test (it starts with Direct3D on)
        bool windowedNow, fullScreenForced, fellBack, is3D, changed3D;
    } cases[] = {
            // The hardware test passes on the default adapter, so Direct3D is on.
            {"full screen works", false, 32, nullptr, false, false, false, false, true, false},
            {"windowed works", true, 32, nullptr, false, true, false, false, true, false},
            {"exclusive refused", false, 32, "SetCooperativeLevel FullScreen", false, true, false,
             true, true, false},
            {"mode refused", false, 32, "SetDisplayMode", false, true, false, true, true, false},
            // An 8-bit desktop fails the hardware test (no device on palettised targets).
            {"colour depth", true, 8, nullptr, false, false, true, false, false, false},
            {"3D cannot start", true, 32, "CreateDevice", true, true, false, false, false, true},
            {"3D surface fails", true, 32, "CreateSurface Offscreen", true, true, false, false,
             false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        h->SetDesktop(Desktop(1024, 778, c.desktopBits), false);
        if (c.run3D) {
            app->adopt3DWhenAdvised = false; // no test verdict: the display starts with Direct3D on
            app->run3DTest = false;
        }
        if (c.fail) h->FailOperation(c.fail, c.run3D ? 1 : -1);
        Start(c.windowed);
        ASSERT_NE(app->display, nullptr);
        EXPECT_TRUE(app->display->initialised);
        EXPECT_EQ(app->windowedNow, c.windowedNow);
        EXPECT_EQ(app->windowedMode, c.windowedNow);
        EXPECT_EQ(app->fullScreenForced, c.fullScreenForced);
        EXPECT_EQ(app->fellBackToWindowed, c.fellBack);
        EXPECT_EQ(app->display->is3D, c.is3D);
        EXPECT_EQ(app->hardware3DChanged, c.changed3D);
        EXPECT_EQ(app->widgetManager->screenImage,
                  reinterpret_cast<Image*>(app->display->ScreenImage()));
        // A forced full screen stays forced: a later windowed request gives full screen again.
        if (c.fullScreenForced) {
            h->SetDesktop(Desktop(1024, 778, 32), false);
            app->ApplyScreenMode(true);
            EXPECT_FALSE(app->windowedNow);
        }
    }
}

// The display is built from the application's fields and reports back what the loop needs.
TEST_F(MainWindowTest, DisplayTakesTheApplicationsSettingsAndReportsBack) {
    host::DesktopMode desktop = Desktop(1024, 778, 32);
    desktop.refreshRate = 50; // below 60 Hz: frame timing cannot follow the refresh
    h->SetDesktop(desktop, false);
    app->screenWidth = 640;
    app->screenHeight = 480;
    app->flipInFullScreen = false;
    app->vsyncUnusable = false;
    Start(true);
    ASSERT_TRUE(app->display->initialised);
    EXPECT_EQ(app->display->drawWidth, 640);
    EXPECT_EQ(app->display->drawHeight, 480);
    EXPECT_EQ(app->display->settings.colorDepth, app->colorDepth);
    EXPECT_FALSE(app->display->settings.present.flipInFullScreen);
    EXPECT_TRUE(app->vsyncUnusable);
    EXPECT_EQ(app->refreshRate, 60);
    EXPECT_EQ(app->presentationRect, IntRect(0, 0, 640, 480));
    // How frames are presented follows the application between frames.
    app->inPopup = true;
    app->PresentFrame(nullptr);
    EXPECT_TRUE(app->display->settings.present.popupShown);
}

using MainWindowDeathTest = MainWindowTest;

TEST_F(MainWindowDeathTest, FatalResultsExitWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Full screen fails, windowed then meets an unusable colour depth.
    EXPECT_EXIT(
            {
                h->SetDesktop(Desktop(1024, 778, 8), false);
                h->FailOperation("SetCooperativeLevel FullScreen");
                Start(false);
            },
            ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit\\.");
    // Anything else without Direct3D is fatal, with the result name and the failing step.
    EXPECT_EXIT(
            {
                h->FailOperation("CreateClipper");
                Start(true);
            },
            ::testing::ExitedWithCode(1),
            "Failed to initialize DirectDraw: RESULT_FAIL CreateClipper Windowed: E_OUTOFMEMORY");
}

TEST_F(MainWindowTest, ModeRequests) {
    // Before Initialize has made its windows only the wish is kept.
    win32::DestroyWindow(app->invisibleWindow);
    app->invisibleWindow = nullptr;
    app->ApplyScreenMode(true);
    EXPECT_TRUE(app->windowedMode);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->display, nullptr);
    app->invisibleWindow = win32::CreateWindowExW(0, u"InvisWindow", u"", 0, 0, 0, 0, 0, nullptr,
                                                  nullptr, nullptr, nullptr);

    Start(true);
    win32::HWND first = app->mainWindow;
    app->ApplyScreenMode(true); // the mode in force: no new window
    EXPECT_EQ(app->mainWindow, first);
    app->ApplyScreenMode(); // always rebuilds
    EXPECT_NE(app->mainWindow, first);
    EXPECT_FALSE(win32::IsWindow(first));
    app->ApplyScreenMode(false);
    EXPECT_FALSE(app->windowedNow);
    EXPECT_TRUE(app->display->initialised);
}

// The cursor thread keeps drawing the pointer while the window and the display are rebuilt for
// every switch; it must never work on a window or display being replaced (ThreadSanitizer checks
// this in the checked build).
TEST_F(MainWindowTest, ScreenModeSwitchesWhileTheCursorThreadRuns) {
    Start(true);
    app->StartCursorThread();
    for (int i = 0; i < 12; ++i) {
        app->ApplyScreenMode(i % 2 == 1);
        app->SetHardware3D(i % 3 == 0, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    app->quitting = true;
    // The cursor thread sees the quit at its next step; on a busy machine that may take a while.
    EXPECT_TRUE(tovina::test::WaitUntil([&] { return !app->cursorThreadRunning; }, 60));
    EXPECT_TRUE(win32::IsWindow(app->mainWindow));
    EXPECT_TRUE(app->display->initialised);
}

TEST_F(MainWindowTest, CursorChoice) {
    Start(true);
    app->mouseInside = true;
    MemoryImage image;
    image.CreateEmpty(4, 4);
    const win32::HCURSOR arrow = win32::LoadCursorA(nullptr, win32::IDC_ARROW);
    struct Case {
        int id;
        win32::LPCSTR system;
    } table[] = {
            {0, win32::IDC_ARROW},    {3, win32::IDC_IBEAM},    {4, win32::IDC_NO},
            {5, win32::IDC_SIZEALL},  {6, win32::IDC_SIZENESW}, {7, win32::IDC_SIZENS},
            {8, win32::IDC_SIZENWSE}, {9, win32::IDC_SIZEWE},   {10, win32::IDC_WAIT},
            {13, win32::IDC_ARROW},   {-1, win32::IDC_ARROW},
    };
    for (const auto& c : table) {
        app->SelectCursor(c.id);
        EXPECT_EQ(win32::GetCursor(), win32::LoadCursorA(nullptr, c.system)) << c.id;
        EXPECT_EQ(app->display->cursorImage, nullptr);
    }
    app->SelectCursor(1);
    EXPECT_EQ(win32::GetCursor(), app->handCursor);
    app->SelectCursor(2);
    EXPECT_EQ(win32::GetCursor(), app->dragCursor);
    for (int hidden : {11, 12}) {
        app->SelectCursor(hidden);
        EXPECT_EQ(win32::GetCursor(), nullptr) << hidden;
    }

    // Images: custom cursors off shows only id 12's image.
    app->AssignCursorImage(0, &image);
    app->AssignCursorImage(12, &image);
    app->AssignCursorImage(13, &image); // ignored
    app->SelectCursor(0);
    EXPECT_EQ(app->display->cursorImage, nullptr);
    EXPECT_EQ(win32::GetCursor(), arrow);
    app->forceDraw = false;
    app->SelectCursor(12);
    EXPECT_EQ(app->display->cursorImage, &image);
    EXPECT_EQ(win32::GetCursor(), nullptr);
    EXPECT_TRUE(app->forceDraw);
    app->UseCustomCursors(true);
    app->SelectCursor(0);
    EXPECT_EQ(app->display->cursorImage, &image);
    app->SelectCursor(13);
    EXPECT_EQ(app->display->cursorImage, nullptr);

    // Outside the window, or after a crash: the arrow and no software cursor.
    app->SelectCursor(0);
    app->mouseInside = false;
    app->ApplyCursor();
    EXPECT_EQ(app->display->cursorImage, nullptr);
    EXPECT_EQ(win32::GetCursor(), arrow);
    app->mouseInside = true;
    app->crashed = true;
    app->ApplyCursor();
    EXPECT_EQ(app->display->cursorImage, nullptr);
    EXPECT_EQ(win32::GetCursor(), arrow);
}

} // namespace
