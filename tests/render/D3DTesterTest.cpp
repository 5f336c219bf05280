// The hardware 3D test on a configurable software adapter: video memory, the driver lists and the
// built-in name rule, the texture formats, a 24-bit target, devices that blend or clip wrongly,
// and the texts and verdict each gives; with the default adapter the test passes and the display
// draws through Direct3D.
#include <unistd.h>

#include <fstream>
#include <functional>

#include "framework/render/D3DTester.h"
#include "tests/render/D3DRenderTestUtil.h"
#include "tests/support/TestEnv.h"

using namespace d3drender;

namespace {

// Runs in a folder of its own, so the list files a case writes are the only ones there.
class ListFolder {
public:
    // Moves the process into a scratch folder, because the cases write their list files under bare
    // relative names. An ifstream or ofstream opened on "vhw.dat" during a case therefore resolves
    // to this folder.
    ListFolder() {
        char here[4096];
        previous_ = getcwd(here, sizeof here) ? here : ".";
        folder_ = tovina::test::ScratchDir() + "/d3dtester";
        std::string command = "mkdir -p '" + folder_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(chdir(folder_.c_str()), 0);
        // The result is ignored because the files normally don't exist. One left by a run that
        // stopped before the destructor would otherwise decide the first case.
        std::remove("vhw.dat");
        std::remove("vhwb.dat");
    }
    // The files go before the change of directory: their names are relative, so after chdir they
    // would point into the previous folder.
    ~ListFolder() {
        std::remove("vhw.dat");
        std::remove("vhwb.dat");
        EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the tester runs.
    void Write(const char* name, const std::string& text) { std::ofstream(name) << text; }

private:
    std::string previous_, folder_;
};

// The two texts are independent: a run can leave both empty, set one, or set both, as the "neither
// alpha format" row does.
struct Verdict {
    std::string failure, warning;
};

// The desktop is set before Run, so a row's size and depth are in force for the whole test. The
// thresholds 6 and 14 fit the memory rows: 8 MB lies between them and gives a warning, 2 MB lies
// below both and gives a failure.
Verdict RunTester(int desktopW, int desktopH, int desktopBits) {
    host::DesktopMode mode;
    mode.width = desktopW;
    mode.height = desktopH;
    mode.bitsPerPixel = desktopBits;
    host::Headless()->SetDesktop(mode, false);
    D3DTester tester;
    tester.SetVideoMemoryThresholds(6, 14);
    tester.Run(FakeWindow(), nullptr);
    // Every object it made is released at the end of the run.
    EXPECT_EQ(tester.testDevice, nullptr);
    EXPECT_EQ(tester.testDirectDraw, nullptr);
    return {tester.failureReason, tester.warning};
}

class D3DTesterTest : public Display3D {};

} // namespace

TEST_F(D3DTesterTest, EachAdapterGetsItsVerdict) {
    // setUp runs after the adapter reset and inside the new list folder, so it may change the
    // adapter, arm host failures or write list files. An empty expected text means that nothing
    // was reported.
    struct Case {
        const char* what;
        std::function<void(ListFolder&)> setUp;
        int desktopW, desktopH, desktopBits;
        const char* failure;
        const char* warning;
    };
    // The 2 MB row uses a smaller desktop than the rest: 1024 × 768 at 32 bits takes 3 MB for one
    // screen, while 640 × 480 at 16 bits takes 614400 bytes and fits.
    const Case cases[] = {
            {"the default adapter", [](ListFolder&) {}, 1024, 768, 32, "", ""},
            {"low video memory", [](ListFolder&) { Adapter().videoMemoryBytes = 8u << 20; }, 1024,
             768, 32, "", "Low video memory."},
            {"not enough video memory", [](ListFolder&) { Adapter().videoMemoryBytes = 2u << 20; },
             640, 480, 16, "Not enough video memory.", ""},
            {"video memory unknown",
             [](ListFolder&) { host::Headless()->FailOperation("GetAvailableVidMem", 1); }, 1024,
             768, 32, "", "GetAvailableVidMem failed: DDERR_UNSUPPORTED"},
            {"known bad before known good",
             [](ListFolder& lists) {
                 // The card's name contains the entries of both files, and the expected warning
                 // shows that vhwb.dat wins. The spaces around GeForce2 don't prevent the match.
                 Adapter().description = "NVIDIA GeForce2 MX";
                 lists.Write("vhwb.dat", "  GeForce2  \n");
                 lists.Write("vhw.dat", "nvidia\n");
             },
             1024, 768, 32, "", "Unsupported video card: NVIDIA GeForce2 MX"},
            {"known good list",
             [](ListFolder& lists) {
                 // A driver year of 1999 is older than the 2001 that earns the Matrox G400 a
                 // warning below, yet a match in vhw.dat gives no warning. The entry is lower case
                 // and only part of "Tovina Software Display Adapter".
                 Adapter().driverYear = 1999;
                 lists.Write("vhw.dat", "\n\nsoftware display\n");
             },
             1024, 768, 32, "", ""},
            {"not on the known good list",
             [](ListFolder& lists) { lists.Write("vhw.dat", "radeon\n"); }, 1024, 768, 32, "",
             "Unsupported video card: Tovina Software Display Adapter"},
            {"name rule: ati",
             [](ListFolder&) {
                 // With no list files the name and driver year decide. This name passes with a
                 // 1999 driver, although the Matrox G400 needs a newer one.
                 Adapter().description = "ATI Rage 128";
                 Adapter().driverYear = 1999;
             },
             1024, 768, 32, "", ""},
            {"name rule: an old driver",
             [](ListFolder&) {
                 Adapter().description = "Matrox G400";
                 // The last year that still warns; the row with 2002 holds the other side of the
                 // limit.
                 Adapter().driverYear = 2001;
             },
             1024, 768, 32, "", "Unsupported video card: Matrox G400"},
            {"name rule: no driver file",
             [](ListFolder&) {
                 Adapter().description = "Matrox G400";
                 // Year 0 stands for a missing driver file and gets the same warning as an old
                 // driver.
                 Adapter().driverYear = 0;
             },
             1024, 768, 32, "", "Unsupported video card: Matrox G400"},
            {"name rule: a driver from 2002",
             [](ListFolder&) {
                 Adapter().description = "Matrox G400";
                 Adapter().driverYear = 2002;
             },
             1024, 768, 32, "", ""},
            {"no A8R8G8B8",
             [](ListFolder&) {
                 // A4R4G4B4 stays available, so losing A8R8G8B8 costs only a warning. The next row
                 // removes both alpha formats, which adds a failure and keeps the warning.
                 Adapter().textureFormats = {PixelFormatARGB4444(), PixelFormatRGB565()};
             },
             1024, 768, 32, "", "A8R8G8B8 texture format not supported."},
            {"neither alpha format",
             [](ListFolder&) { Adapter().textureFormats = {PixelFormatRGB565()}; }, 1024, 768, 32,
             "A4R4G4B4 and A8R8G8B8 texture formats not supported.",
             "A8R8G8B8 texture format not supported."},
            {"a 24-bit target", [](ListFolder&) { Adapter().desktopBits = 24; }, 1024, 768, 32,
             "Can't test 24-bit mode.", ""},
            {"a device that does not blend", [](ListFolder&) { Adapter().blendIgnored = true; },
             1024, 768, 32, "Alpha blend Not Supported", ""},
            {"a device that misplaces clipped primitives",
             [](ListFolder&) { Adapter().edgeShift = true; }, 1024, 768, 32, "",
             "Clip problem detected."},
            {"the later warning is the one kept",
             [](ListFolder&) {
                 // Both the 8 MB of memory and the old driver would warn on their own. There is
                 // one warning text, and the card check overwrites the memory one.
                 Adapter().videoMemoryBytes = 8u << 20;
                 Adapter().description = "Matrox G400";
                 Adapter().driverYear = 2001;
             },
             1024, 768, 32, "", "Unsupported video card: Matrox G400"},
            {"no device", [](ListFolder&) { host::Headless()->FailOperation("CreateDevice", 1); },
             1024, 768, 32, "DXError - CreateDevice: D3DERR_INITFAILED", ""},
            {"no DirectDrawCreateEx",
             [](ListFolder&) {
                 host::Headless()->FailOperation("GetProcAddress DirectDrawCreateEx");
             },
             1024, 768, 32, "No DirectDrawCreateEx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAdapter();
        // Drops failures armed by the previous row, which could otherwise strike in this one.
        h->ClearFailures();
        // Built inside the loop, so its destructor deletes the row's list files before the next
        // row starts.
        ListFolder lists;
        c.setUp(lists);
        const Verdict v = RunTester(c.desktopW, c.desktopH, c.desktopBits);
        EXPECT_EQ(v.failure, c.failure);
        EXPECT_EQ(v.warning, c.warning);
    }
    h->ClearFailures();
}

TEST_F(D3DTesterTest, TheRenderTestsReadAndCompareWhatTheDeviceDrew) {
    D3DTestImage image(4, 3);
    image.FillRectangle(0, 0, 4, 3, 0xFF807F00);
    // Starts at -1, a count that can't occur, so a call that leaves it unwritten is noticed.
    int mismatches = -1;
    EXPECT_TRUE(image.CountMismatches(0x007F007F, mismatches, 10, 10));
    EXPECT_EQ(mismatches, 12); // (128, 127, 0) is far from (127, 0, 127) in green and blue
    // Alpha takes no part: 0xFF against 0x00 adds nothing, and red 128 against 127 gives 1.
    EXPECT_EQ(D3DTestImage::ColorDistance(0xFF80007F, 0x007F007F), 1);
    // The distance is a sum of squares without a root: red 140 - 127 = 13 and blue 100 - 127 =
    // -27, giving 169 + 729 = 898.
    EXPECT_EQ(D3DTestImage::ColorDistance(0xFF8C0064, 0x007F007F), 13 * 13 + 27 * 27);
    image.FillRectangle(1, 1, 1, 1, 0xFF7F007F);
    // Part of the image now has the expected colour, and the same call that returned true for the
    // uniform image returns false.
    EXPECT_FALSE(image.CountMismatches(0x007F007F, mismatches, 10, 10));
    image.DrawStripes();
    EXPECT_EQ(image.CountStripeMismatches(4, 3, 0, 0), 0);
    // Shifted by one column, all 9 pixels of the 3 × 3 area disagree; a width of 3 keeps the
    // shifted area inside the 4-pixel image.
    EXPECT_EQ(image.CountStripeMismatches(3, 3, 1, 0), 9);
}

TEST_F(D3DTesterTest, WithTheDefaultAdapterTheDisplayDrawsThroughDirect3D) {
    Start(64, 48);
    // A failed ASSERT inside Start returns only from Start, so this check is what stops the test
    // before the reads below.
    ASSERT_NE(display->tester, nullptr);
    EXPECT_EQ(display->tester->failureReason, "");
    EXPECT_EQ(display->tester->warning, "");
    EXPECT_FALSE(display->tester->freshResult);
    EXPECT_TRUE(display->is3D);
    EXPECT_NE(display->d3d->device, nullptr);
}

TEST_F(D3DTesterTest, DuringDemoPlaybackTheDemoGivesTheVerdict) {
    D3DTester tester;
    int made = 0;
    tester.environment.playingDemo = [] { return true; };
    // The order of requests matters: the first string becomes the failure reason and the second
    // the warning.
    tester.environment.demoSyncString = [&](std::string& text) {
        text = made++ == 0 ? "from the demo" : "";
    };
    tester.environment.demoSyncBool = [](bool& fresh) { fresh = true; };
    // Acts as a tripwire: an attempt to create DirectDraw would use this failure, and the count
    // checked after Run would no longer be 0.
    h->FailOperation("DirectDrawCreateEx");
    tester.Run(FakeWindow(), nullptr);
    EXPECT_EQ(h->FailureCount("DirectDrawCreateEx"), 0); // nothing was created
    EXPECT_EQ(tester.failureReason, "from the demo");
    EXPECT_EQ(tester.warning, "");
    EXPECT_TRUE(tester.freshResult);
    h->ClearFailures();
}

TEST_F(D3DTesterTest, TheRegistryCacheKeepsAVerdictForTheSameAdapter) {
    D3DTester first;
    first.useRegistryCache = true;
    first.environment.registryKey = app.registryKey;
    first.SetVideoMemoryThresholds(6, 14);
    first.Run(FakeWindow(), nullptr);
    EXPECT_TRUE(first.freshResult); // nothing was cached yet
    // The first tester is still alive here, so the verdict must have been stored during its Run
    // and not on destruction. Key, thresholds and adapter are the same for both runs.
    D3DTester second;
    second.useRegistryCache = true;
    second.environment.registryKey = app.registryKey;
    second.SetVideoMemoryThresholds(6, 14);
    second.Run(FakeWindow(), nullptr);
    EXPECT_FALSE(second.freshResult);
    EXPECT_EQ(second.failureReason, "");
}
