// The single-instance rule across two real processes: the second start announces itself to the
// first and exits with code 0 before any window exists; the first receives the notify message.
// Both processes are this test program again, started with a role in the environment.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

TEST(SingleInstance, AStartWithoutALockOfItsOwnStillRunsAndSaysWhy) {
    // No other user can keep the player from playing: not by taking the lock folder's name in the
    // temporary folder first (while ~/.cache is 775, as a umask of 002 leaves it), nor when there
    // is no place of the player's own for the lock at all. The start runs and says why in the log.
    const std::string uid = std::to_string(::geteuid());
    struct Case {
        const char* what;
        bool squatted;    // the temporary folder's name taken by another user, else open to all
        bool cacheIsFile; // ~/.cache a file, else a folder of mode 775
        std::vector<const char*> said;
    };
    const std::vector<Case> cases = {
            {"another user took the name in the temporary folder first",
             true,
             false,
             {"/tovina-", " belongs to another user"}},
            {"no safe place at all",
             false,
             true,
             {" is open to other users", "a second copy cannot be refused"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir =
                tovina::test::ScratchDir() + "/single-instance-nowhere-" + std::to_string(n++);
        const std::string fixed = dir + "/tmp/tovina-" + uid;
        fs::create_directories(dir + "/home");
        fs::create_directories(fixed);
        if (c.squatted) {
            if (::geteuid() != 0 || ::chown(fixed.c_str(), 65534, 65534) != 0) {
                std::printf("skipped: no second user here (not root) to take the name first\n");
                continue;
            }
            fs::permissions(fixed, fs::perms::owner_all, fs::perm_options::replace);
        } else {
            fs::permissions(fixed, fs::perms::all, fs::perm_options::replace);
        }
        if (c.cacheIsFile) {
            WriteFile(dir + "/home/.cache", "a file");
        } else {
            fs::create_directories(dir + "/home/.cache");
            ::chmod((dir + "/home/.cache").c_str(), 0775);
        }
        const std::string output = dir + "/output.txt";
        pid_t start = Spawn("first", dir, dir + "/gone",
                            {"TOVINA_SET_DISPLAY=:49", "TOVINA_SET_HOME=" + dir + "/home",
                             "TOVINA_SET_TOVINA_TEST_LOCK_ROOT=" + dir + "/tmp",
                             "TOVINA_SET_XDG_RUNTIME_DIR=" + dir + "/gone"},
                            output);
        ASSERT_GT(start, 0);
        const bool runs = WaitForFile(dir + "/ready", 60);
        tovina::test::KillChild(start);
        const std::string said = ReadFile(output);
        EXPECT_TRUE(runs) << "the start did not reach its loop: " << said;
        EXPECT_NE(said.find(fixed), std::string::npos) << said;
        for (const char* text : c.said) {
            EXPECT_NE(said.find(text), std::string::npos) << text << " in: " << said;
        }
        EXPECT_EQ(said.find("cannot start"), std::string::npos) << said;
    }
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
    // The first copy runs and has marked its run in progress. A second start that meets it ends
    // without writing the settings.
    const std::string base = tovina::test::ScratchDir() + "/single-instance-settings";
    const std::string config = base + "/config";
    fs::create_directories(config);
    const std::string dir = base + "/run";
    pid_t first = StartFirst(dir, dir + "/runtime",
                             {"TOVINA_SET_XDG_CONFIG_HOME=" + config, "TOVINA_CHILD_STAYS=1"});
    ASSERT_GT(first, 0) << "the first instance did not start its loop";
    const SettingsSnapshot running = Snapshot(config);
    EXPECT_NE(running.text.find("InProgress\t4\t01000000"), std::string::npos)
            << "the running copy marks its run: " << running.text;
    pid_t second = Spawn("second", dir, dir + "/runtime", {"TOVINA_SET_XDG_CONFIG_HOME=" + config});
    EXPECT_EQ(WaitForChild(second, 60), 0);
    EXPECT_FALSE(fs::exists(dir + "/second-continued"));
    EXPECT_TRUE(Snapshot(config) == running) << Snapshot(config).text;
    tovina::test::KillChild(first);
}
