// The single-instance rule across two real processes: the second start announces itself to the
// first and exits with code 0 before any window exists; the first receives the notify message.
// Both processes are this test program again, started with a role in the environment.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/core/DovraAppBase.h"
#include "platform/host/HeadlessHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using Dovra::DovraAppBase;
using tovina::test::ReadFile;
using tovina::test::WaitForChild;
using tovina::test::WaitForFile;
using tovina::test::WriteFile;

const char* const ProbeProduct = "SingleInstanceProbe";

// The first instance: runs its loop until the notify message arrives (or a safety limit passes,
// far beyond what the test waits, so that only a lost message ends it and never a slow start of the
// second instance on a busy machine).
class FirstInstance : public DovraAppBase {
public:
    explicit FirstInstance(std::string dir) : dir_(std::move(dir)) {
        productName = ProbeProduct;
        windowedMode = true;
    }
    void OnInstanceNotify(uint32_t wparam, int32_t lparam) override {
        DovraAppBase::OnInstanceNotify(wparam, lparam);
        WriteFile(dir_ + "/notified", std::to_string(wparam));
        Quit();
    }
    void RunUpdate() override {
        DovraAppBase::RunUpdate();
        if (!readyWritten_ && loadingHandled) {
            readyWritten_ = true;
            WriteFile(dir_ + "/ready", "1");
        }
        if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(200)) {
            Quit();
        }
    }

private:
    std::string dir_;
    bool readyWritten_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string ChildDir;

void NoteWindowAtExit() {
    bool window = Dovra::AppInstance && Dovra::AppInstance->mainWindow != nullptr;
    host::HeadlessHost* h = host::Headless();
    window = window || (h && h->IsWindowOpen());
    WriteFile(ChildDir + "/second-window", window ? "1" : "0");
}

pid_t Spawn(const std::string& role, const std::string& dir, const std::string& runtime,
            const std::vector<std::string>& extraEnv = {}, const std::string& output = "") {
    std::vector<std::string> env = {"TOVINA_CHILD_ROLE=" + role, "TOVINA_CHILD_DIR=" + dir,
                                    "TOVINA_CHILD_RUNTIME=" + runtime};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return tovina::test::StartTestChild("ChildProcess.SingleInstanceRole", env, output);
}

} // namespace

// Runs only as a child of the test below (the role comes in the environment).
TEST(ChildProcess, SingleInstanceRole) {
    const char* role = std::getenv("TOVINA_CHILD_ROLE");
    if (!role) {
        GTEST_SKIP() << "runs only as a child process of SingleInstance tests";
    }
    ChildDir = std::getenv("TOVINA_CHILD_DIR");
    // Both instances must see the same runtime folder, where the mutex and the notify socket live.
    setenv("XDG_RUNTIME_DIR", std::getenv("TOVINA_CHILD_RUNTIME"), 1);
    // The display and the folders a test gives the start ("TOVINA_SET_HOME=..."); an empty value
    // unsets.
    for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "DISPLAY"}) {
        if (const char* value = std::getenv((std::string("TOVINA_SET_") + name).c_str())) {
            value[0] != '\0' ? setenv(name, value, 1) : unsetenv(name);
        }
    }
    if (std::string(role) == "first") {
        auto* app = new FirstInstance(ChildDir);
        app->Initialize();
        app->Run();
        delete app;
        return;
    }
    host::Headless(); // made before the exit handler, so it is still there when that runs
    std::atexit(NoteWindowAtExit);
    auto* app = new FirstInstance(ChildDir);
    app->Initialize();
    // Reaching this line means the rule did not stop the second instance.
    WriteFile(ChildDir + "/second-continued", "1");
    std::_Exit(3);
}

// Starts the first instance and waits until its loop runs.
static pid_t StartFirst(const std::string& dir, const std::string& runtime) {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    pid_t first = Spawn("first", dir, runtime);
    if (first > 0 && !WaitForFile(dir + "/ready", 60)) {
        tovina::test::KillChild(first);
        return -1;
    }
    return first;
}

TEST(SingleInstance, SecondStartExitsWithZeroBeforeAnyWindow) {
    std::string dir = tovina::test::ScratchDir() + "/single-instance";
    pid_t first = StartFirst(dir, dir + "/runtime");
    ASSERT_GT(first, 0) << "the first instance did not start its loop";

    pid_t second = Spawn("second", dir, dir + "/runtime");
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForChild(second, 60), 0);
    EXPECT_FALSE(fs::exists(dir + "/second-continued"));
    EXPECT_EQ(ReadFile(dir + "/second-window"), "0");

    tovina::test::KillChild(first);
}

TEST(SingleInstance, FirstInstanceReceivesTheNotifyMessage) {
    std::string dir = tovina::test::ScratchDir() + "/single-instance-notify";
    pid_t first = StartFirst(dir, dir + "/runtime");
    ASSERT_GT(first, 0) << "the first instance did not start its loop";

    pid_t second = Spawn("second", dir, dir + "/runtime");
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForChild(second, 60), 0);
    // The first instance quits when the notify message arrives (wparam 0).
    EXPECT_EQ(WaitForChild(first, 60), 0);
    EXPECT_EQ(ReadFile(dir + "/notified"), "0");
}

TEST(SingleInstance, AStartAfterTheFirstEndedRunsNormally) {
    // The lock goes with the first process, so a later start is a first instance again.
    std::string dir = tovina::test::ScratchDir() + "/single-instance-later";
    pid_t first = StartFirst(dir, dir + "/runtime");
    ASSERT_GT(first, 0);
    tovina::test::KillChild(first);

    fs::remove(dir + "/ready");
    pid_t again = StartFirst(dir, dir + "/runtime");
    EXPECT_GT(again, 0) << "a stale lock kept the new start from running";
    if (again > 0) {
        tovina::test::KillChild(again);
    }
}

TEST(SingleInstance, TwoSpellingsOfOneDisplayRunOneCopy) {
    std::string dir = tovina::test::ScratchDir() + "/single-instance-spelling";
    fs::create_directories(dir + "/runtime");
    fs::permissions(dir + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    pid_t first = Spawn("first", dir, dir + "/runtime", {"TOVINA_SET_DISPLAY=:45"});
    ASSERT_GT(first, 0);
    if (!WaitForFile(dir + "/ready", 60)) {
        tovina::test::KillChild(first);
        FAIL() << "the first instance did not start its loop";
    }
    const std::string output = dir + "/second-output.txt";
    pid_t second = Spawn("second", dir, dir + "/runtime", {"TOVINA_SET_DISPLAY=:45.0"}, output);
    EXPECT_EQ(WaitForChild(second, 60), 0);
    EXPECT_FALSE(fs::exists(dir + "/second-continued"));
    EXPECT_NE(ReadFile(output).find("is already running on this display"), std::string::npos)
            << ReadFile(output);
    tovina::test::KillChild(first);
}

TEST(SingleInstance, AStartWithoutASafePlaceForTheLockRefusesAndSaysWhy) {
    // No folder for the lock that is the player's own: the session folder is missing, the
    // temporary one is open to every user and the home folder's cache is a file.
    std::string dir = tovina::test::ScratchDir() + "/single-instance-nowhere";
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/tmp/tovina-" + std::to_string(::geteuid()));
    fs::permissions(dir + "/tmp/tovina-" + std::to_string(::geteuid()), fs::perms::all,
                    fs::perm_options::replace);
    WriteFile(dir + "/home/.cache", "a file");
    const std::string output = dir + "/output.txt";
    pid_t start = Spawn("second", dir, dir + "/gone",
                        {"TOVINA_SET_DISPLAY=:49", "TOVINA_SET_HOME=" + dir + "/home",
                         "TOVINA_SET_TMPDIR=" + dir + "/tmp",
                         "TOVINA_SET_XDG_RUNTIME_DIR=" + dir + "/gone"},
                        output);
    EXPECT_EQ(WaitForChild(start, 60), 1);
    EXPECT_FALSE(fs::exists(dir + "/second-continued")) << "it ran without a lock";
    EXPECT_EQ(ReadFile(dir + "/second-window"), "0");
    const std::string said = ReadFile(output);
    EXPECT_NE(said.find("SingleInstanceProbe cannot start: it cannot make sure only one copy "
                        "runs: no folder of this user's own for the lock"),
              std::string::npos)
            << said;
    EXPECT_NE(said.find("is open to other users"), std::string::npos) << said;
}
