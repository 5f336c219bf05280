// The single-instance rule across two real processes: the second start announces itself to the
// first and exits with code 0 before any window exists; the first receives the notify message.
// Both processes are this test program again, started with a role in the environment.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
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
const char* const ProbeSettingsKey = "Tests\\SingleInstanceProbe";

// The first instance: runs its loop until the notify message arrives (or a safety limit passes,
// far beyond what the test waits, so that only a lost message ends it and never a slow start of the
// second instance on a busy machine).
class FirstInstance : public DovraAppBase {
public:
    explicit FirstInstance(std::string dir) : dir_(std::move(dir)) {
        productName = ProbeProduct;
        registryKey = ProbeSettingsKey;
        windowedMode = true;
    }
    void OnInstanceNotify(uint32_t wparam, int32_t lparam) override {
        DovraAppBase::OnInstanceNotify(wparam, lparam);
        WriteFile(dir_ + "/notified", std::to_string(wparam));
        if (!std::getenv("TOVINA_CHILD_STAYS")) {
            Quit();
        }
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

// Starts one instance; every instance of a test shares the test's lock folders' root and its
// session folder (runtime), unless extraEnv gives it others ("TOVINA_SET_NAME=value").
pid_t Spawn(const std::string& role, const std::string& dir, const std::string& runtime,
            const std::vector<std::string>& extraEnv = {}, const std::string& output = "") {
    fs::create_directories(dir + "/locks");
    std::vector<std::string> env = {"TOVINA_CHILD_ROLE=" + role, "TOVINA_CHILD_DIR=" + dir,
                                    "TOVINA_CHILD_RUNTIME=" + runtime,
                                    "TOVINA_CHILD_LOCK_ROOT=" + dir + "/locks"};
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
    // Both instances see the same lock folders, where the mutex and the notify socket live, and
    // the same session folder unless the test gives them others.
    setenv("TOVINA_TEST_LOCK_ROOT", std::getenv("TOVINA_CHILD_LOCK_ROOT"), 1);
    setenv("XDG_RUNTIME_DIR", std::getenv("TOVINA_CHILD_RUNTIME"), 1);
    // The display and the folders a test gives the start ("TOVINA_SET_HOME=..."); an empty value
    // unsets.
    for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR", "DISPLAY", "XDG_CONFIG_HOME",
                             "TOVINA_TEST_LOCK_ROOT"}) {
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
static pid_t StartFirst(const std::string& dir, const std::string& runtime,
                        const std::vector<std::string>& extraEnv = {}) {
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    pid_t first = Spawn("first", dir, runtime, extraEnv);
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
    // The second start may come from another shell: without the session's folder and with
    // another TMPDIR (a login beside the desktop), or with another session folder. It meets the
    // first and its message reaches the first, which quits on it (wparam 0).
    const std::string base = tovina::test::ScratchDir() + "/single-instance-notify";
    struct Case {
        const char* what;
        std::vector<std::string> second;
    };
    const std::vector<Case> cases = {
            {"the same shell", {}},
            {"no session folder and another TMPDIR",
             {"TOVINA_SET_XDG_RUNTIME_DIR=", "TOVINA_SET_TMPDIR=" + base + "/other-tmp"}},
            {"another session folder", {"TOVINA_SET_XDG_RUNTIME_DIR=" + base + "/other-runtime"}},
    };
    fs::create_directories(base + "/other-tmp");
    fs::create_directories(base + "/other-runtime");
    fs::permissions(base + "/other-runtime", fs::perms::owner_all, fs::perm_options::replace);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = base + "/" + std::to_string(n++);
        pid_t first = StartFirst(dir, dir + "/runtime");
        ASSERT_GT(first, 0) << "the first instance did not start its loop";
        pid_t second = Spawn("second", dir, dir + "/runtime", c.second);
        ASSERT_GT(second, 0);
        EXPECT_EQ(WaitForChild(second, 60), 0);
        EXPECT_FALSE(fs::exists(dir + "/second-continued"));
        EXPECT_EQ(WaitForChild(first, 60), 0) << "the first was not asked to the front";
        EXPECT_EQ(ReadFile(dir + "/notified"), "0");
    }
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
    // No folder for the lock that is the player's own: the one in the temporary folder is open to
    // every user and the home folder's cache is a file.
    std::string dir = tovina::test::ScratchDir() + "/single-instance-nowhere";
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/tmp/tovina-" + std::to_string(::geteuid()));
    fs::permissions(dir + "/tmp/tovina-" + std::to_string(::geteuid()), fs::perms::all,
                    fs::perm_options::replace);
    WriteFile(dir + "/home/.cache", "a file");
    const std::string output = dir + "/output.txt";
    pid_t start = Spawn("second", dir, dir + "/gone",
                        {"TOVINA_SET_DISPLAY=:49", "TOVINA_SET_HOME=" + dir + "/home",
                         "TOVINA_SET_TOVINA_TEST_LOCK_ROOT=" + dir + "/tmp",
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

namespace {

// The probe's settings file below a settings folder, as a plain snapshot: its file and its bytes.
struct SettingsSnapshot {
    ino_t inode = 0;
    std::string text;
    bool operator==(const SettingsSnapshot& other) const {
        return inode == other.inode && text == other.text;
    }
};

SettingsSnapshot Snapshot(const std::string& config) {
    const std::string path =
            config +
            "/tovina-registry/HKEY_CURRENT_USER/SOFTWARE/Tests/SingleInstanceProbe/@values";
    SettingsSnapshot snapshot;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        snapshot.inode = info.st_ino;
    }
    snapshot.text = ReadFile(path);
    return snapshot;
}

} // namespace

TEST(SingleInstance, ACopyThatDoesNotRunLeavesTheSettingsUntouched) {
    // The first copy runs and has marked its run in progress. A second start that meets it, and
    // one that finds no folder of its own for the lock, end without writing the settings.
    const std::string base = tovina::test::ScratchDir() + "/single-instance-settings";
    const std::string config = base + "/config";
    fs::create_directories(config);
    const std::string spoiled = base + "/spoiled-locks";
    fs::create_directories(spoiled + "/tovina-" + std::to_string(::geteuid()));
    fs::permissions(spoiled + "/tovina-" + std::to_string(::geteuid()), fs::perms::all,
                    fs::perm_options::replace);
    fs::create_directories(base + "/spoiled-home");
    WriteFile(base + "/spoiled-home/.cache", "a file");
    struct Case {
        const char* what;
        std::vector<std::string> env;
        int exitCode;
    };
    const std::vector<Case> cases = {
            {"a second copy", {}, 0},
            {"a copy without a folder for the lock",
             {"TOVINA_SET_TOVINA_TEST_LOCK_ROOT=" + spoiled,
              "TOVINA_SET_HOME=" + base + "/spoiled-home"},
             1},
    };
    const std::string dir = base + "/run";
    pid_t first = StartFirst(dir, dir + "/runtime",
                             {"TOVINA_SET_XDG_CONFIG_HOME=" + config, "TOVINA_CHILD_STAYS=1"});
    ASSERT_GT(first, 0) << "the first instance did not start its loop";
    const SettingsSnapshot running = Snapshot(config);
    EXPECT_NE(running.text.find("InProgress\t4\t01000000"), std::string::npos)
            << "the running copy marks its run: " << running.text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = c.env;
        env.push_back("TOVINA_SET_XDG_CONFIG_HOME=" + config);
        pid_t second = Spawn("second", dir, dir + "/runtime", env);
        EXPECT_EQ(WaitForChild(second, 60), c.exitCode);
        EXPECT_FALSE(fs::exists(dir + "/second-continued"));
        EXPECT_TRUE(Snapshot(config) == running) << Snapshot(config).text;
    }
    tovina::test::KillChild(first);
}
