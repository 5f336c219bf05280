// The display on the headless host: result codes and error texts of Init, the pixel layout, the
// refresh clamp, the aspect rule, presentation (plain, area, split around the scan line, flip) and
// the software cursor, checked on the frames the host shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "framework/render/D3DTester.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "framework/render/MemoryImage.h"
#include "platform/host/HeadlessHost.h"

using namespace Dovra;
using namespace ddraw;

namespace {

// The address of a static gives a non-null handle that is the same on each call. It does not stand
// for a real window.
win32::HWND FakeWindow() {
    static int window;
    return reinterpret_cast<win32::HWND>(&window);
}

host::DesktopMode Desktop(int w, int h, int bits, int hz = 60) {
    host::DesktopMode mode;
    mode.width = w;
    mode.height = h;
    mode.bitsPerPixel = bits;
    mode.refreshRate = hz;
    return mode;
}

// Within one row of an 800-pixel picture each x gives a different value, so a sideways shift shows
// up. Pattern(1, 2) is 4 ^ 0xE00 = 0xE04. The mask clears the top byte, matching the 24-bit
// colours the frames are compared with.
uint32_t Pattern(int x, int y) {
    return static_cast<uint32_t>((x * 3 + 1) ^ (y * 7 << 8)) & 0xFFFFFF;
}

class DDInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = host::Headless();
        h->Reset();
        // Set before a display exists, because a windowed Init takes its pixel layout from the
        // desktop.
        h->SetDesktop(Desktop(1024, 768, 32), false);
        h->SetWindowPosition(0, 0);
    }
    void TearDown() override {
        // The display goes first, while the host it was set up on is still in its test state.
        display.reset();
        h->Reset();
    }
    // Constructs without initialising, which leaves room to change is3D or arm a failure before
    // Init. The new display is built before an old one is destroyed, so loops reset the old one
    // themselves.
    void Make() { display = std::make_unique<DDInterface>(&app); }

    // Fills the draw buffer with the pattern (32-bit desktops only).
    void PaintDrawBuffer() {
        DDSURFACEDESC2 d;
        ASSERT_EQ(display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            auto* row =
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch);
            for (DWORD x = 0; x < d.dwWidth; ++x) row[x] = Pattern(int(x), int(y));
        }
        display->drawSurface->Unlock(nullptr);
    }

    host::HeadlessHost* h = nullptr;
    DovraAppBase app;
    std::unique_ptr<DDInterface> display;
};

// ---- Init results ------------------------------------------------------------------------

TEST_F(DDInterfaceTest, InitResultsAndErrorTexts) {
    // A windowed display depends on the desktop depth and a full-screen one on colorDepth: a
    // 16-bit desktop works with colorDepth 32, while colorDepth 24 fails on a 32-bit desktop. The
    // same DirectDraw error can give different results, as DDERR_INVALIDPIXELFORMAT is a bad
    // colour depth in a window and a surface failure in full screen.
    struct Case {
        const char* name;
        bool windowed;
        int desktopBits;
        int colorDepth;
        const char* fail; // operation made to fail, or null
        int result;
        const char* lastError;
    } cases[] = {
            {"windowed 32", true, 32, 32, nullptr, RESULT_OK, ""},
            {"windowed 16", true, 16, 32, nullptr, RESULT_OK, ""},
            {"full screen", false, 32, 32, nullptr, RESULT_OK, ""},
            {"windowed 8", true, 8, 32, nullptr, RESULT_INVALID_COLORDEPTH,
             "CreateSurface Windowed Primary: DDERR_INVALIDPIXELFORMAT"},
            {"full screen 24", false, 32, 24, nullptr, RESULT_SURFACE_FAIL,
             "CreateSurface FullScreen Primary: DDERR_INVALIDPIXELFORMAT"},
            {"exclusive", false, 32, 32, "SetCooperativeLevel FullScreen", RESULT_EXCLUSIVE_FAIL,
             "SetCooperativeLevel FullScreen: DDERR_EXCLUSIVEMODEALREADYSET"},
            {"mode", false, 32, 32, "SetDisplayMode", RESULT_DISPCHANGE_FAIL,
             "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
            {"clipper windowed", true, 32, 32, "CreateClipper", RESULT_FAIL,
             "CreateClipper Windowed: E_OUTOFMEMORY"},
            {"clipper full", false, 32, 32, "CreateClipper", RESULT_FAIL,
             "CreateClipper FullScreen: E_OUTOFMEMORY"},
            {"create", true, 32, 32, "DirectDrawCreateEx", RESULT_DD_CREATE_FAIL,
             "DirectDrawCreateEx: DDERR_NODIRECTDRAWHW"},
            {"primary", true, 32, 32, "CreateSurface Primary", RESULT_SURFACE_FAIL,
             "CreateSurface Windowed Primary: DDERR_OUTOFVIDEOMEMORY"},
            {"draw surface", true, 32, 32, "CreateSurface Offscreen", RESULT_SURFACE_FAIL,
             "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
            {"back buffer", false, 32, 32, "GetAttachedSurface", RESULT_SURFACE_FAIL,
             "GetAttachedSurface: DDERR_NOTFOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure armed without a count stays armed, so the previous row's must be cleared or it
        // would break this one.
        h->ClearFailures();
        h->SetDesktop(Desktop(1024, 768, c.desktopBits), false);
        app.colorDepth = c.colorDepth;
        Make();
        // Armed after Make, so that it strikes during Init and not during construction.
        if (c.fail) h->FailOperation(c.fail);
        EXPECT_EQ(display->Init(FakeWindow(), c.windowed, app.CurrentDisplaySettings()), c.result);
        EXPECT_EQ(display->lastError, c.lastError);
        EXPECT_EQ(display->initialised, c.result == RESULT_OK);
        uint64_t frames = h->FrameCount();
        if (c.result != RESULT_OK) {
            // A display whose Init failed must refuse to present and must not show a frame.
            EXPECT_FALSE(display->Present(nullptr));
            EXPECT_EQ(h->FrameCount(), frames);
        } else {
            EXPECT_NE(display->ScreenImage(), nullptr);
            // The screen image wraps the draw surface itself, so drawing into the image is drawing
            // into what Present copies.
            EXPECT_EQ(display->ScreenImage()->surface, display->drawSurface);
        }
        display.reset();
    }
}

TEST_F(DDInterfaceTest, WithoutTheNewEntryPointTheFirstInterfaceIsUsed) {
    // Armed before Make because the entry point is looked up in the constructor: the pointer is
    // already null when Make returns.
    h->FailOperation("GetProcAddress DirectDrawCreateEx", 1);
    Make();
    EXPECT_EQ(display->directDrawCreateEx, nullptr);
    // Direct3D needs the version-7 interface: the renderer cannot start without it.
    EXPECT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_3D_INIT_FAIL);
    EXPECT_EQ(display->lastError,
              "3D init error: QueryInterface IID_IDirect3D7: DSERR_NOINTERFACE");
    // The same display can be initialised again after a failure; with 3D off, the older interface
    // is enough.
    display->is3D = false;
    EXPECT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    EXPECT_EQ(display->directDraw7, nullptr);
    // Its creation failing is reported after the set-up steps, under its own name.
    h->FailOperation("DirectDrawCreate", 1);
    EXPECT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()),
              RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(display->lastError, "DirectDrawCreate: DDERR_NODIRECTDRAWHW");
}

TEST_F(DDInterfaceTest, Direct3DThatCannotStartGivesResultSeven) {
    // With both options off RunHardwareTest returns false, as checked below, so no verdict changes
    // is3D and Init goes on to create the device.
    app.adopt3DWhenAdvised = false;
    app.run3DTest = false;
    Make();
    ASSERT_TRUE(display->is3D);
    h->FailOperation("CreateDevice", 1);
    EXPECT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_3D_INIT_FAIL);
    EXPECT_EQ(display->lastError,
              "3D init error: CreateDevice IID_IDirect3DHALDevice: D3DERR_INITFAILED");
    EXPECT_FALSE(display->RunHardwareTest(FakeWindow())); // neither option set
    // The failure was armed for one call, and turning 3D off lets the same display start without a
    // renderer.
    display->is3D = false;
    EXPECT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
}

TEST_F(DDInterfaceTest, HardwareTestRunsOncePerDisplay) {
    Make();
    // A copy of the settings, passed to both Init calls, so a second run of the test would raise
    // the count again.
    DisplaySettings settings = app.CurrentDisplaySettings();
    int verdicts = 0;
    settings.onFreshHardwareVerdict = [&] {
        EXPECT_FALSE(display->initialised); // told during Init, before the surfaces are made
        ++verdicts;
    };
    EXPECT_EQ(display->Init(FakeWindow(), true, settings), RESULT_OK);
    ASSERT_NE(display->tester, nullptr);
    // Whether the verdict counts as fresh is read from the tester, not assumed, so the callback is
    // expected once or not at all.
    const int fresh = display->tester->freshResult ? 1 : 0;
    EXPECT_EQ(verdicts, fresh);
    EXPECT_EQ(display->Init(FakeWindow(), true, settings), RESULT_OK);
    EXPECT_EQ(verdicts, fresh); // the test does not run again
    EXPECT_TRUE(display->is3D); // the default adapter passes the test
    // With 3D switched off by hand, another request must report false and must not switch it back
    // on.
    display->is3D = false;
    EXPECT_FALSE(display->RunHardwareTest(FakeWindow()));
    EXPECT_FALSE(display->is3D);
}

// The player's stored 3D choice against the hardware test's verdict. The verdict is handed in
// the way a demo being played back supplies it (failure text, warning text, fresh flag).
TEST_F(DDInterfaceTest, AStoredChoiceOutlivesAnAdvisingVerdict) {
    // The values index storedNames in the loop below, so both have to keep the same order.
    enum Stored { NONE, OFF, ON };
    struct Verdict {
        const char* name;
        const char* failure;
        const char* warning;
        bool fresh;
    };
    // Both texts empty means the verdict advises 3D. A failure text rules it out, and a warning
    // text withholds the advice.
    const Verdict advised{"advised", "", "", false};
    const Verdict warned{"warning", "", "Low video memory.", false};
    const Verdict failed{"failed", "Not enough video memory.", "", false};
    const Verdict fresh{"fresh and advised", "", "", true};
    const Verdict freshWarned{"fresh with a warning", "", "Low video memory.", true};
    // The expected flag after Init for each stored choice and verdict. Stored off with a fresh,
    // advising verdict ends on, while stored on with a fresh warning ends off.
    struct Case {
        Stored stored;
        Verdict verdict;
        bool is3D;
    } cases[] = {
            // Nothing stored: an advising verdict is taken, a warning keeps the start value.
            {NONE, advised, true},
            {NONE, warned, true},
            {NONE, failed, false},
            {NONE, fresh, true},
            {NONE, freshWarned, false},
            // Stored off: only a fresh verdict (which replaces the choice) turns 3D on.
            {OFF, advised, false},
            {OFF, warned, false},
            {OFF, failed, false},
            {OFF, fresh, true},
            {OFF, freshWarned, false},
            // Stored on: kept unless the verdict fails or is fresh and not advising.
            {ON, advised, true},
            {ON, warned, true},
            {ON, failed, false},
            {ON, fresh, true},
            {ON, freshWarned, false},
    };
    for (const Case& c : cases) {
        const char* storedNames[] = {"nothing stored", "stored off", "stored on"};
        SCOPED_TRACE(std::string(storedNames[c.stored]) + ", " + c.verdict.name);
        Make();
        DisplaySettings settings = app.CurrentDisplaySettings();
        settings.adopt3DWhenAdvised = true;
        // A stored choice switches the test on by run3DTest; with nothing stored,
        // adopt3DWhenAdvised alone has to bring it about.
        settings.run3DTest = c.stored != NONE;
        settings.stored3DChoice = c.stored != NONE;
        // Plays the part of the stored choice and must be set before Init. With nothing stored,
        // the constructor's value remains as the start value.
        if (c.stored != NONE) display->is3D = c.stored == ON;
        int texts = 0;
        settings.playingDemo = [] { return true; };
        settings.demoSyncString = [&](std::string& text) {
            // The first text asked for is taken as the failure and later ones as the warning, so
            // this relies on the order in which the display asks.
            text = texts++ == 0 ? c.verdict.failure : c.verdict.warning;
        };
        settings.demoSyncBool = [&](bool& flag) { flag = c.verdict.fresh; };
        int freshCalls = 0;
        settings.onFreshHardwareVerdict = [&] { ++freshCalls; };
        // The result is left unchecked because the test is about the 3D flag, which the verdict
        // decides.
        display->Init(FakeWindow(), true, settings);
        ASSERT_NE(display->tester, nullptr);
        EXPECT_EQ(display->is3D, c.is3D);
        // A fresh verdict is announced once even when it turns 3D off, as in the rows with a fresh
        // warning.
        EXPECT_EQ(freshCalls, c.verdict.fresh ? 1 : 0);
        display.reset();
    }
}

TEST_F(DDInterfaceTest, ResultNames) {
    const char* names[] = {"RESULT_OK",
                           "RESULT_FAIL",
                           "RESULT_DD_CREATE_FAIL",
                           "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL",
                           "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH"};
    // Names are defined for 0 to 6; the values on either side of that range share one fallback
    // name.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(DDInterface::ResultName(i), names[i]);
    EXPECT_EQ(DDInterface::ResultName(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::ResultName(-1), "RESULT_UNKNOWN");
}

// ---- Layout, refresh, aspect -------------------------------------------------------------

TEST_F(DDInterfaceTest, PixelLayoutAndSaturationTables) {
    // The three entries of each array are red, green and blue. A table has 2 * max + 1 entries,
    // where max is the channel's largest value: 63 for 5 bits, 127 for 6 and 511 for 8.
    struct Case {
        int bits;
        uint32_t widths[3];
        uint32_t shifts[3];
        size_t tables[3];
        bool rgbOrder;
    } cases[] = {
            {16, {5, 6, 5}, {11, 5, 0}, {63, 127, 63}, true},
            {15, {5, 5, 5}, {10, 5, 0}, {63, 63, 63}, true},
            {32, {8, 8, 8}, {16, 8, 0}, {511, 511, 511}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // The layout of a windowed display follows the desktop, so the depth has to be set before
        // Init.
        h->SetDesktop(Desktop(1024, 768, c.bits), false);
        Make();
        ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
        EXPECT_EQ(display->redBits, c.widths[0]);
        EXPECT_EQ(display->greenBits, c.widths[1]);
        EXPECT_EQ(display->blueBits, c.widths[2]);
        EXPECT_EQ(display->redShift, c.shifts[0]);
        EXPECT_EQ(display->greenShift, c.shifts[1]);
        EXPECT_EQ(display->blueShift, c.shifts[2]);
        EXPECT_EQ(display->redClamp.size(), c.tables[0]);
        EXPECT_EQ(display->greenClamp.size(), c.tables[1]);
        EXPECT_EQ(display->blueClamp.size(), c.tables[2]);
        int max = (1 << c.widths[1]) - 1;
        // Just below the maximum a value passes through unchanged, and the last entry, the sum of
        // two full channels, is held at the maximum. For 6 bits, entry 62 is 62 and entry 126 is
        // 63.
        EXPECT_EQ(display->greenClamp[max - 1], max - 1);
        EXPECT_EQ(display->greenClamp[2 * max], max);
        EXPECT_EQ(ScreenRGBOrder.load(), c.rgbOrder);
        display.reset();
    }
}

TEST_F(DDInterfaceTest, MonitorFrequencyIsClampedAndReported) {
    // The rate is held between 60 and 100, and ms is 1000 / rate rounded down: 60 gives 16 and 75
    // gives 13. A reading outside the range, or a failed query, is marked unusable even though a
    // clamped rate is still set, so 120 gives 100 and 10 ms.
    struct Case {
        int hz;
        bool fail;
        int rate;
        int ms;
        bool unusable;
    } cases[] = {
            {0, false, 60, 16, true},   {50, false, 60, 16, true},    {60, true, 60, 16, true},
            {75, false, 75, 13, false}, {100, false, 100, 10, false}, {120, false, 100, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        h->SetDesktop(Desktop(1024, 768, 32, c.hz), false);
        // Armed for a single call, so the failure does not carry over into the next row.
        if (c.fail) h->FailOperation("GetMonitorFrequency", 1);
        Make();
        ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
        EXPECT_EQ(display->refreshRate, c.rate);
        EXPECT_EQ(display->msPerRefresh.load(), c.ms);
        EXPECT_EQ(display->refreshUnusable, c.unusable);
        display.reset();
    }
}

TEST_F(DDInterfaceTest, FullScreenAspectRule) {
    // A screen wider than 4:3 keeps its own mode with 3D on, and the picture is centred at full
    // height: for 1920 by 1080 the width is 1080 * 4 / 3 = 1440 and the left edge (1920 - 1440) /
    // 2 = 240. In the other rows the mode is 800 by 600.
    struct Case {
        int w, h;
        bool is3D;
        IntRect presentation;
        int displayW, displayH;
    } cases[] = {
            {1920, 1080, true, {240, 0, 1440, 1080}, 1920, 1080},
            {1280,
             1024,
             true,
             {0, 0, 800, 600},
             800,
             600}, // 5:4 is not wider than 4:3 by the integer test
            {1920, 1080, false, {0, 0, 800, 600}, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        h->SetDesktop(Desktop(c.w, c.h, 32), false);
        // Keeps the hardware test from replacing the is3D value the row sets below.
        app.adopt3DWhenAdvised = app.run3DTest = false;
        Make();
        display->is3D = c.is3D;
        // With Direct3D on, the renderer cannot start yet (result 7), but the geometry is set by then.
        display->Init(FakeWindow(), false, app.CurrentDisplaySettings());
        EXPECT_EQ(display->presentationRect, c.presentation);
        EXPECT_EQ(display->displayWidth, c.displayW);
        EXPECT_EQ(display->displayHeight, c.displayH);
        EXPECT_EQ(display->aspectCorrected, c.displayW != 800);
        ASSERT_NE(display->primarySurface, nullptr);
        // The primary surface has the size of the chosen mode, which shows that the geometry
        // reached the display and not just the fields.
        EXPECT_EQ(display->primarySurface->Width(), c.displayW);
        display.reset();
    }
}

// ---- Presentation --------------------------------------------------------------------------

TEST_F(DDInterfaceTest, PresentShowsTheDrawBufferInTheWindow) {
    // Away from the origin, so a copy that ignored the window's position would shift the pattern.
    // Frame coordinates count from the window's own corner.
    h->SetWindowPosition(40, 30);
    Make();
    EXPECT_FALSE(display->Present(nullptr)); // before Init
    ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    PaintDrawBuffer();
    ASSERT_TRUE(display->Present(nullptr));
    host::Frame f = h->LastFrame();
    ASSERT_EQ(f.width, 800);
    ASSERT_EQ(f.height, 600);
    // The four corners and the centre: a wrong size or offset would show at one of the edges.
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {400, 300}, {799, 599}}) {
        EXPECT_EQ(f.At(x, y), Pattern(x, y)) << x << "," << y;
    }
    // An area copies only that part.
    DDSURFACEDESC2 d;
    // Clears the draw buffer while the screen still shows the pattern, so old and new pixels can
    // be told apart.
    display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    for (DWORD y = 0; y < d.dwHeight; ++y)
        std::memset(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch, 0, d.dwWidth * 4);
    display->drawSurface->Unlock(nullptr);
    // Left, top, width and height: it covers 100 to 109 both ways. Pixel 105 must turn to zero,
    // while 99 and 110, just outside, must keep the old pattern.
    IntRect area(100, 100, 10, 10);
    ASSERT_TRUE(display->Present(&area));
    f = h->LastFrame();
    EXPECT_EQ(f.At(105, 105), 0u);
    EXPECT_EQ(f.At(99, 105), Pattern(99, 105));
    EXPECT_EQ(f.At(110, 105), Pattern(110, 105));
}

TEST_F(DDInterfaceTest, FullScreenPresentsByFlipOrByBlit) {
    Make();
    ASSERT_EQ(display->Init(FakeWindow(), false, app.CurrentDisplaySettings()), RESULT_OK);
    PaintDrawBuffer();
    uint64_t frames = h->FrameCount();
    ASSERT_TRUE(display->Present(nullptr));
    // One Present shows exactly one frame.
    EXPECT_EQ(h->FrameCount(), frames + 1);
    host::Frame f = h->LastFrame();
    ASSERT_EQ(f.width, 800);
    EXPECT_EQ(f.At(321, 123), Pattern(321, 123));

    // The error text proves that the plain full-screen path flips. The failure is used up by this
    // one call.
    h->FailOperation("Flip", 1);
    EXPECT_FALSE(display->Present(nullptr));
    EXPECT_EQ(display->lastError, "Redraw FullScreen Flip: DDERR_SURFACELOST");
    app.inPopup = true;
    // Hands the changed option to the display, which then copies with Blt and no longer flips, as
    // the next error text shows.
    display->SetPresentOptions(app.CurrentPresentOptions());
    h->FailOperation("Blt", 1);
    EXPECT_FALSE(display->Present(nullptr));
    EXPECT_EQ(display->lastError, "Redraw FullScreen Blt: DDERR_SURFACELOST");
    // The flag must be cleared on the failing path too, not just after a successful frame.
    EXPECT_FALSE(display->presenting.load());
}

TEST_F(DDInterfaceTest, FailedWindowedCopyIsReported) {
    Make();
    ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    // Presentation reports a lost surface but does not bring it back; that is left to a new Init.
    display->primarySurface->MarkLost();
    EXPECT_FALSE(display->Present(nullptr));
    EXPECT_EQ(display->lastError, "Redraw Windowed: DDERR_SURFACELOST");
    // The caller re-initialises; the new surfaces work.
    ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    EXPECT_TRUE(display->Present(nullptr));
}

TEST_F(DDInterfaceTest, SplitCopyFollowsTheBeamAndGivesUpAfterThreeFailures) {
    app.waitForVSync = true;
    app.sleepForVSync = false;
    Make();
    ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    PaintDrawBuffer();
    ASSERT_TRUE(display->Present(nullptr));
    EXPECT_EQ(display->scanLineFailures, 0);
    // One row near the top and one near the bottom, since a split copy moves the picture in parts
    // and each part has to arrive.
    host::Frame f = h->LastFrame();
    EXPECT_EQ(f.At(10, 10), Pattern(10, 10));
    EXPECT_EQ(f.At(10, 590), Pattern(10, 590));

    // Stays armed for all later calls, so the count can climb to its limit.
    h->FailOperation("GetScanLine");
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(display->Present(nullptr)); // falls back to the vertical-blank wait
        // Losing the scan line costs no frame: Present still succeeds while the failure count
        // rises by one.
        EXPECT_EQ(display->scanLineFailures, i);
    }
    // The number of failed queries so far. If it does not change after the next Present, the
    // display has stopped asking.
    int asked = h->FailureCount("GetScanLine");
    ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
    ASSERT_TRUE(display->Present(nullptr));
    EXPECT_EQ(h->FailureCount("GetScanLine"), asked); // no longer polled, across re-initialisation
    EXPECT_EQ(display->scanLineFailures, 3);
}

// ---- Software cursor -----------------------------------------------------------------------

class SoftwareCursorTest : public DDInterfaceTest {
protected:
    void SetUp() override {
        // The base set-up resets the host and puts the window at the origin, so the new position
        // has to come after it and before the display is made.
        DDInterfaceTest::SetUp();
        h->SetWindowPosition(20, 10);
        Make();
        ASSERT_EQ(display->Init(FakeWindow(), true, app.CurrentDisplaySettings()), RESULT_OK);
        PaintDrawBuffer();
        // Puts the bare pattern on the screen, the background that cursor moves must later
        // restore.
        ASSERT_TRUE(display->Present(nullptr));
        cursor.CreateEmpty(6, 4);
        uint32_t* p = cursor.GetPixels();
        for (int i = 0; i < 24; ++i) p[i] = 0xFFFF0000u; // opaque red
        // The background must show through here, which tells a cursor drawn with transparency from
        // a plain rectangular copy.
        p[0] = 0x00000000u;                              // one transparent corner
    }

    // The frame expected with the cursor centred at (cx, cy) over the pattern.
    static uint32_t Expected(int x, int y, int cx, int cy) {
        // The 6 by 4 image sits in the middle of a 64 by 64 area centred on the pointer, so left
        // is cx - 3 and top is cy - 2. At (100, 200) it covers x 97 to 102 and y 198 to 201, and
        // the corner (97, 198) shows the pattern.
        int left = cx - 32 + (64 - 6) / 2;
        int top = cy - 32 + (64 - 4) / 2;
        bool inside = x >= left && x < left + 6 && y >= top && y < top + 4;
        bool corner = x == left && y == top;
        return inside && !corner ? 0xFF0000u : Pattern(x, y);
    }
    // Compares the whole frame, so traces left at an earlier position are found as well as a badly
    // drawn cursor.
    void ExpectFrame(int cx, int cy) {
        host::Frame f = h->LastFrame();
        ASSERT_EQ(f.width, 800);
        int wrong = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (f.At(x, y) != Expected(x, y, cx, cy) && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " cursor " << cx << "," << cy;
        EXPECT_EQ(wrong, 0);
    }
    void ExpectNoCursor() {
        host::Frame f = h->LastFrame();
        int wrong = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (f.At(x, y) != Pattern(x, y)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }

    // Handed to the display by address. TearDown destroys the display before the fixture's members
    // go, so the image outlives it.
    MemoryImage cursor;
};

TEST_F(SoftwareCursorTest, SettingTheImageDrawsNothingUntilTheCursorMoves) {
    uint64_t frames = h->FrameCount();
    EXPECT_TRUE(display->SetSoftwareCursorImage(&cursor));
    // The return value tells whether the image changed, so setting the same one again gives false.
    EXPECT_FALSE(display->SetSoftwareCursorImage(&cursor));
    EXPECT_EQ(h->FrameCount(), frames);
    // The first move is what draws the cursor; it also saves the background beneath it for the
    // next move.
    display->SetCursorPosition(100, 200);
    ExpectFrame(100, 200);
    EXPECT_TRUE(display->cursorAreaSaved);
}

TEST_F(SoftwareCursorTest, MovesRestoreWhatWasUnder) {
    display->SetSoftwareCursorImage(&cursor);
    // The first two places overlap: x 97 to 102 against 100 to 105. The old background must be put
    // back before the new one is saved, or red pixels would be saved as background. The later
    // steps cover a long jump and a move of one pixel.
    struct Step {
        int x, y;
    } steps[] = {{100, 200}, {103, 201}, {400, 300}, {401, 300}, {50, 60}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.x << "," << s.y);
        display->SetCursorPosition(s.x, s.y);
        ExpectFrame(s.x, s.y);
    }
    // A frame presented later draws the cursor where the pointer is, and leaves the draw buffer clean.
    display->cursorX = 700;
    display->cursorY = 500;
    ASSERT_TRUE(display->Present(nullptr));
    ExpectFrame(700, 500);
    // The background saved by Present has to be the right one, or this move would leave marks
    // around (700, 500).
    display->SetCursorPosition(650, 450);
    ExpectFrame(650, 450);
    DDSURFACEDESC2 d;
    ASSERT_EQ(display->drawSurface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr),
              DD_OK);
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + 500 * d.lPitch);
    // This pixel lies inside the cursor just presented, which covers x 697 to 702 and y 498 to
    // 501. It would be red if the cursor had been left in the draw buffer.
    EXPECT_EQ(row[700], Pattern(700, 500));
    display->drawSurface->Unlock(nullptr);
}

TEST_F(SoftwareCursorTest, HalfOutsideOnlyTheVisiblePartIsSavedDrawnAndRestored) {
    display->SetSoftwareCursorImage(&cursor);
    // At (799, 599) just x 796 to 799 and y 597 to 599 are visible; at (-1, 300) two columns
    // remain. At (400, 598) the image itself fits, but the 64 by 64 area around it runs past the
    // bottom edge. The last step is wholly inside and shows that clipped saves were restored
    // properly.
    struct Step {
        int x, y;
    } steps[] = {{799, 599}, {2, 1}, {-1, 300}, {801, 1}, {400, 598}, {300, 300}};
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.x << "," << s.y);
        display->SetCursorPosition(s.x, s.y);
        ExpectFrame(s.x, s.y);
    }
}

TEST_F(SoftwareCursorTest, RemovingTheImageLeavesThePictureClean) {
    display->SetSoftwareCursorImage(&cursor);
    display->SetCursorPosition(100, 100);
    // Going from an image to none counts as a change, so the call returns true.
    EXPECT_TRUE(display->SetSoftwareCursorImage(nullptr));
    // Moves the pointer while no image is set, so Present must draw nothing at the new place and
    // leave nothing at the old one.
    display->cursorX = 120;
    display->cursorY = 100;
    ASSERT_TRUE(display->Present(nullptr));
    ExpectNoCursor();
    display->SetCursorPosition(130, 100); // no image: nothing drawn
    ExpectNoCursor();
}

TEST_F(SoftwareCursorTest, CursorThreadMovesWhileTheMainThreadPresents) {
    display->SetSoftwareCursorImage(&cursor);
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        int i = 0;
        while (!stop.load()) {
            // Keeps x within 100 to 149 and y within 100 to 129, so successive positions mostly
            // overlap and saving and restoring interleave with the frames.
            display->SetCursorPosition(100 + (i % 50), 100 + (i % 30));
            ++i;
        }
    });
    for (int frame = 0; frame < 30; ++frame) {
        // Pixels are not compared here, because the cursor's place at any moment depends on the
        // other thread.
        ASSERT_TRUE(display->Present(nullptr));
    }
    stop = true;
    // The thread has to be finished before the last move, or it could move the cursor away from
    // (300, 300) again.
    mover.join();
    display->SetCursorPosition(300, 300);
    // With one thread left the expected frame is fixed, and a background saved or restored wrongly
    // during the overlap would still show in it.
    ExpectFrame(300, 300);
}

} // namespace
