// A recorded headless run played back in a fresh process: the same input reaches the widgets at
// the same updates, the random generator repeats, the clipboard and registry values come from the
// stream, and the last frame is the same picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/MersenneTwister.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/diag/DeveloperDiagnostics.h"
#include "framework/render/D3DTester.h"
#include "framework/render/DDInterface.h"
#include "framework/render/Graphics.h"
#include "platform/host/HeadlessHost.h"
#include "platform/win32/Registry.h"
#include "platform/win32/VirtualKeys.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace Dovra;

// Records a scripted run of a small probe application into a demo file, plays that file back in a
// child process and compares the text summaries of the two runs. The widget logs the input it
// receives, the application adds a trace of random numbers, clipboard and registry readings, and a
// hash of the last frame closes the summary. The child is this same test binary, started with
// environment variables that select its role, its output file and the playback options. It first
// sets up a different clipboard and registry, so matching summaries show that the values came from
// the demo.
const char* const RoleVariable = "TOVINA_DEMO_TEST_ROLE";
// Relative to SOFTWARE, which the two registry helpers below put in front when they go around the
// application.
const char* const RegistryKey = "Tovina Tests\\DemoProbe";

// A widget that notes every input with the update it arrived at, and paints what it saw.
class InputProbe : public Widget {
public:
    explicit InputProbe(DovraAppBase& app) : app(app) {
        x = 0;
        y = 0;
        width = 800;
        height = 600;
    }
    // The update number is part of the entry, so an input replayed one update early or late
    // changes the summary even if its content is right. The repaint is needed because Draw depends
    // on the length of the log.
    void Note(const std::string& what) {
        log.push_back(std::to_string(app.updatesRun) + " " + what);
        Invalidate();
    }
    void OnMouseMove(int mx, int my) override {
        Note("move " + std::to_string(mx) + "," + std::to_string(my));
        lastX = mx;
        lastY = my;
    }
    void OnMouseDown(int mx, int my, int code) override {
        Note("down " + std::to_string(mx) + "," + std::to_string(my) + " " + std::to_string(code));
    }
    void OnMouseUp(int mx, int my, int code) override {
        Note("up " + std::to_string(mx) + "," + std::to_string(my) + " " + std::to_string(code));
    }
    void OnKeyDown(int key) override { Note("key " + std::to_string(key)); }
    void OnKeyUp(int key) override { Note("keyup " + std::to_string(key)); }
    void OnChar(char16_t c) override { Note("char " + std::to_string(int(c))); }
    // The value arrives in notches: the -240 pushed while recording is expected here as -2.
    void OnMouseWheel(int delta) override { Note("wheel " + std::to_string(delta)); }
    void Draw(Graphics* g) override {
        // The picture encodes the input, so the frame hash depends on it too. Red follows the
        // number of entries (9 entries give 63), green and blue the last mouse position: 700,20
        // gives 188 and 20.
        g->SetColor(
                RgbaColor(static_cast<int>(log.size() * 7 % 256), lastX % 256, lastY % 256, 255));
        g->FillRectangle(0, 0, 800, 600);
        g->SetColor(RgbaColor(255, 255, 255, 255));
        g->FillRectangle(lastX, lastY, 5, 5);
    }

    // The probe keeps a reference, so the application has to outlive it; ProbeApp deletes the
    // probe in its own destructor.
    DovraAppBase& app;
    std::vector<std::string> log;
    int lastX = 0;
    int lastY = 0;
};

class ProbeApp : public DovraAppBase {
public:
    explicit ProbeApp(bool record) : record(record) {
        productName = "DemoProbe";
        productVersion = "1.0";
        registryKey = RegistryKey;
        windowedMode = true;
        // Installed during construction, so the diagnostics are in place before RunProbe calls
        // Initialize.
        InstallDiagnostics(std::make_unique<DeveloperDiagnostics>(*this));
    }
    ~ProbeApp() override {
        if (probe) {
            delete probe;
        }
    }
    void OnInitDone() override {
        // The application owns the probe; the manager only has it as a child between here and
        // OnMainLoopEnd.
        probe = new InputProbe(*this);
        widgetManager->AddChild(probe);
        // Without the focus the key and character events would have no reason to reach the probe.
        widgetManager->MoveFocusTo(probe);
    }
    // Takes the probe out of the widget tree but does not delete it, because Summary still reads
    // its log after Run has returned.
    void OnMainLoopEnd() override { widgetManager->RemoveChild(probe); }
    void RunUpdate() override {
        DovraAppBase::RunUpdate();
        // Updates spent loading are not counted, so the script below starts from the first update
        // after loading whatever number that update has.
        if (!loadingHandled) {
            return;
        }
        ++seen;
        // One number is drawn per counted update. A different seed, or one extra draw elsewhere,
        // would change this line and the ones after it.
        trace.push_back(std::to_string(updatesRun) + " rnd " +
                        std::to_string(gMersenneTwister.Next()));
        host::HeadlessHost* h = host::Headless();
        // Only the recording pushes input. In playback whatever the probe logs, and the end of the
        // run as well, has to come from the demo.
        if (record) {
            // The input a person would give, spread over the run.
            switch (seen) {
            case 5:
                h->PushMouseMove(100, 120);
                break;
            case 6:
                h->PushMouseMove(110, 115);
                break;
            case 8:
                h->PushMouseDown(110, 115);
                break;
            case 9:
                h->PushMouseUp(110, 115);
                break;
            case 12:
                // Three events in one update, so their order within an update is compared as well.
                h->PushKeyDown('A');
                h->PushChar(u'a');
                h->PushKeyUp('A');
                break;
            case 15:
                h->PushWheel(110, 115, -240);
                break;
            case 18:
                h->PushMouseMove(700, 20);
                break;
            // Ends the recorded run; the update count in the summary then shows whether the
            // playback stopped at the same point.
            case 60:
                h->PushSimple(host::EventType::Close);
                break;
            default:
                break;
            }
        }
        // Both roles run this step. The recording reads its real surroundings, while the playback
        // has to get the same answers although its own clipboard and registry differ.
        if (seen == 20) {
            trace.push_back("clipboard " + ReadClipboardText());
            int value = 0;
            trace.push_back(std::string("registry ") + (RegistryReadInteger("ProbeValue", value)
                                                                ? std::to_string(value)
                                                                : "missing"));
            // The recording carries this write out; in playback it must not reach the registry,
            // which the child checks by looking for ProbeWritten afterwards.
            RegistryWriteInteger("ProbeWritten", 5);
        }
    }

    // Call it after Run and before the application is deleted, since it reads the probe and the
    // display. The order of the parts is fixed because the two texts are compared as a whole.
    std::string Summary() const {
        std::ostringstream out;
        for (const std::string& line : trace) out << line << "\n";
        // The probe is null if initialization never got as far as OnInitDone.
        if (probe) {
            for (const std::string& line : probe->log) out << line << "\n";
        }
        out << "updates " << updatesRun << "\n";
        // The hardware 3D test's verdict and what the display made of it.
        if (display && display->tester) {
            out << "3d test '" << display->tester->failureReason << "' '"
                << display->tester->warning << "' 3d " << display->is3D << "\n";
        }
        return out.str();
    }

    bool record;
    int seen = 0;
    InputProbe* probe = nullptr;
    std::vector<std::string> trace;
};

// Folds the pixels in order with an exclusive or and a multiplication, so the position of a pixel
// counts as well as its value.
uint64_t FrameHash() {
    const host::Frame frame = host::Headless()->LastFrame();
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t p : frame.pixels) {
        hash = (hash ^ p) * 1099511628211ull;
    }
    // The shift binds tighter than the exclusive or: the width goes into the upper 32 bits and the
    // height into the lower ones.
    return hash ^ static_cast<uint64_t>(frame.width) << 32 ^ static_cast<uint64_t>(frame.height);
}

// Runs the probe application to its end; the summary and the last frame's hash.
std::string RunProbe(bool record) {
    auto* app = new ProbeApp(record);
    app->Initialize();
    app->Run();
    // Taken before the delete below, which destroys the probe and its log.
    std::string summary = app->Summary();
    const host::Frame frame = host::Headless()->LastFrame();
    summary += "frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " " +
               std::to_string(FrameHash()) + "\n";
    delete app;
    return summary;
}

// Reads past the application, straight from the registry. Only the first byte is returned, which
// is enough for the small numbers used here: a stored 5 has the bytes 5, 0, 0, 0 and gives "5". An
// absent key and an absent value give different texts.
std::string RegistryString(const char* name) {
    win32::HKEY key = nullptr;
    if (win32::RegOpenKeyExA(win32::HKEY_CURRENT_USER,
                             (std::string("SOFTWARE\\") + RegistryKey).c_str(), 0, win32::KEY_READ,
                             &key) != win32::ERROR_SUCCESS) {
        return "no key";
    }
    uint32_t type = 0;
    uint8_t data[16] = {};
    uint32_t size = sizeof data;
    std::string result =
            win32::RegQueryValueExA(key, name, nullptr, &type, data, &size) == win32::ERROR_SUCCESS
                    ? std::to_string(data[0])
                    : "missing";
    win32::RegCloseKey(key);
    return result;
}

// Creates the key if needed and stores a little-endian 32-bit number, so 9 becomes the bytes 9, 0,
// 0, 0.
void SetRegistryValue(const char* name, uint8_t value) {
    win32::HKEY key = nullptr;
    char keyClass[] = "Key";
    win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER,
                           (std::string("SOFTWARE\\") + RegistryKey).c_str(), 0, keyClass,
                           win32::REG_OPTION_NON_VOLATILE, win32::KEY_ALL_ACCESS, nullptr, &key,
                           nullptr);
    const uint8_t data[4] = {value, 0, 0, 0};
    win32::RegSetValueExA(key, name, 0, win32::REG_DWORD, data, 4);
    win32::RegCloseKey(key);
}

} // namespace

TEST(ChildProcess, DemoPlaybackRole) {
    // An ordinary run of the test binary does not set the variable, so this test is skipped there.
    const char* role = std::getenv(RoleVariable);
    if (!role) {
        GTEST_SKIP() << "runs only as a child process of the demo playback tests";
    }
    const std::string out = std::getenv("TOVINA_DEMO_TEST_OUT");
    host::HeadlessHost* h = host::Headless();
    h->Reset();
    // Another world than the recording's: another clipboard, a value the recording lacked.
    h->SetClipboardText(u"the player's own clipboard");
    // The recording found no such value. The playback must still report "missing", and the 9 must
    // still be there afterwards.
    SetRegistryValue("ProbeValue", 9);
    // The player's last run ended cleanly: a playback is no run of the player's and must not
    // leave it marked as one in progress.
    SetRegistryValue("InProgress", 0);
    std::string summary = RunProbe(false);
    // RunProbe has already deleted the application, so these readings also cover anything written
    // during shutdown.
    summary += "after ProbeValue " + RegistryString("ProbeValue") + " ProbeWritten " +
               RegistryString("ProbeWritten") + " InProgress " + RegistryString("InProgress") +
               "\n";
    tovina::test::WriteFile(out, summary);
    // Leaves at once, without static destructors or the test framework's closing work; the parent
    // needs only the file and the zero exit code.
    std::_Exit(0);
}

namespace {

// Records the probe run in this process and plays it back in a fresh one; the two summaries.
// failDuringRecording names a platform operation that fails while recording only.
std::pair<std::string, std::string> RecordAndPlay(const std::string& name,
                                                  const std::string& failDuringRecording) {
    const std::string dir = tovina::test::ScratchDir() + "/" + name;
    std::filesystem::create_directories(dir);
    const std::string demo = dir + "/probe.dmo";
    host::HeadlessHost* h = host::Headless();
    h->Reset();
    h->SetClipboardText(u"recorded clipboard");
    if (!failDuringRecording.empty()) h->FailOperation(failDuringRecording);
    // Set only around the recording, so later tests in this process do not start recording too.
    // The child gets its own value.
    setenv(DeveloperDiagnostics::OptionsVariable, ("-record -demofile " + demo).c_str(), 1);
    const std::string recorded = RunProbe(true);
    unsetenv(DeveloperDiagnostics::OptionsVariable);
    h->Reset();
    // Not an ASSERT, because those can only be used in functions that return void.
    EXPECT_TRUE(std::filesystem::exists(demo));

    const std::string out = dir + "/played.txt";
    pid_t child = tovina::test::StartTestChild(
            "ChildProcess.DemoPlaybackRole",
            {std::string(RoleVariable) + "=play", "TOVINA_DEMO_TEST_OUT=" + out,
             std::string(DeveloperDiagnostics::OptionsVariable) + "=-play -demofile " + demo},
            dir + "/child.log");
    EXPECT_GT(child, 0);
    // There is no process to wait for; the empty second text makes the caller's comparison fail.
    if (child <= 0) return {recorded, ""};
    EXPECT_EQ(tovina::test::WaitForChild(child, 60), 0)
            << tovina::test::ReadFile(dir + "/child.log");
    return {recorded, tovina::test::ReadFile(out)};
}

} // namespace

TEST(DemoPlayback, AFreshProcessReplaysTheRecordedRunToTheSameStateAndFrame) {
    const std::string dir = tovina::test::ScratchDir() + "/demo-playback";
    std::filesystem::create_directories(dir);
    const std::string demo = dir + "/probe.dmo";
    host::HeadlessHost* h = host::Headless();
    h->Reset();
    h->SetClipboardText(u"recorded clipboard");
    setenv(DeveloperDiagnostics::OptionsVariable, ("-record -demofile " + demo).c_str(), 1);
    const std::string recorded = RunProbe(true);
    unsetenv(DeveloperDiagnostics::OptionsVariable);
    h->Reset();
    // Without the demo file there is nothing to play, so the test stops here.
    ASSERT_TRUE(std::filesystem::exists(demo));
    // The recording saw its input and its world.
    EXPECT_NE(recorded.find("clipboard recorded clipboard"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("registry missing"), std::string::npos) << recorded;
    // These checks come before the comparison because two runs that both saw nothing would also
    // match.
    EXPECT_NE(recorded.find("down 110,115 1"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("char 97"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("wheel -2"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("frame 800x600 "), std::string::npos) << recorded;

    const std::string out = dir + "/played.txt";
    pid_t child = tovina::test::StartTestChild(
            "ChildProcess.DemoPlaybackRole",
            {std::string(RoleVariable) + "=play", "TOVINA_DEMO_TEST_OUT=" + out,
             std::string(DeveloperDiagnostics::OptionsVariable) + "=-play -demofile " + demo},
            dir + "/child.log");
    ASSERT_GT(child, 0);
    // The output file is read only after a clean exit, and the child's log explains any other
    // result.
    ASSERT_EQ(tovina::test::WaitForChild(child, 60), 0)
            << tovina::test::ReadFile(dir + "/child.log");
    // The child's text is the recorded summary plus one line about its registry, hence the suffix
    // in the comparison.
    const std::string played = tovina::test::ReadFile(out);
    // The same run, and a registry the playback left alone.
    EXPECT_EQ(played, recorded + "after ProbeValue 9 ProbeWritten missing InProgress 0\n");
}

TEST(DemoPlayback, TheHardware3DVerdictComesFromTheRecording) {
    // The recording's test sees no video memory figure and warns; the playback runs no test and
    // takes the recorded verdict, so it draws the same way to the same frame.
    const auto [recorded, played] = RecordAndPlay("demo-3d-verdict", "GetAvailableVidMem");
    // The first pair of quotes is empty: the failed query leaves a warning and no failure reason.
    EXPECT_NE(recorded.find("3d test '' 'GetAvailableVidMem failed: "), std::string::npos)
            << recorded;
    EXPECT_EQ(played, recorded + "after ProbeValue 9 ProbeWritten missing InProgress 0\n");
}
