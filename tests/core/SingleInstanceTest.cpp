// The single-instance rule across two real processes: the second start announces itself to the
// first and exits with code 0 before any window exists; the first receives the notify message.
// Both processes are this test program again, started with a role in the environment.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/DovraAppBase.h"
#include "platform/host/HeadlessHost.h"
#include "tests/support/TestEnv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Dovra::DovraAppBase;

const char* const ProbeProduct = "SingleInstanceProbe";

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first instance: runs its loop until the notify message arrives (or a safety limit passes).
class FirstInstance : public DovraAppBase {
public:
    explicit FirstInstance(std::string dir) : dir_(std::move(dir))
    {
        productName = ProbeProduct;
        windowedMode = true;
    }
    void OnInstanceNotify(uint32_t wparam, int32_t lparam) override
    {
        DovraAppBase::OnInstanceNotify(wparam, lparam);
        WriteFile(dir_ + "/notified", std::to_string(wparam));
        Quit();
    }
    void RunUpdate() override
    {
        DovraAppBase::RunUpdate();
        if (!readyWritten_ && loadingHandled) {
            readyWritten_ = true;
            WriteFile(dir_ + "/ready", "1");
        }
        if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(20)) {
            Quit();
        }
    }

private:
    std::string dir_;
    bool readyWritten_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

std::string ChildDir;

void NoteWindowAtExit()
{
    bool window = Dovra::AppInstance && Dovra::AppInstance->mainWindow != nullptr;
    host::HeadlessHost* h = host::Headless();
    window = window || (h && h->IsWindowOpen());
    WriteFile(ChildDir + "/second-window", window ? "1" : "0");
}

pid_t Spawn(const std::string& role, const std::string& dir, const std::string& runtime)
{
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {exe, "--gtest_filter=ChildProcess.SingleInstanceRole"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.push_back("TOVINA_CHILD_ROLE=" + role);
    env.push_back("TOVINA_CHILD_DIR=" + dir);
    env.push_back("TOVINA_CHILD_RUNTIME=" + runtime);
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// Waits up to `seconds` for the child; returns its exit code, or -1 when it did not end normally.
int WaitFor(pid_t pid, int seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool WaitForFile(const std::string& path, int seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

// Runs only as a child of the test below (the role comes in the environment).
TEST(ChildProcess, SingleInstanceRole)
{
    const char* role = std::getenv("TOVINA_CHILD_ROLE");
    if (!role) {
        GTEST_SKIP() << "runs only as a child process of SingleInstance tests";
    }
    ChildDir = std::getenv("TOVINA_CHILD_DIR");
    // Both instances must see the same runtime folder, where the mutex and the notify socket live.
    setenv("XDG_RUNTIME_DIR", std::getenv("TOVINA_CHILD_RUNTIME"), 1);
    if (std::string(role) == "first") {
        auto* app = new FirstInstance(ChildDir);
        app->Initialize();
        app->Run();
        delete app;
        return;
    }
    host::Headless();   // made before the exit handler, so it is still there when that runs
    std::atexit(NoteWindowAtExit);
    auto* app = new FirstInstance(ChildDir);
    app->Initialize();
    // Reaching this line means the rule did not stop the second instance.
    WriteFile(ChildDir + "/second-continued", "1");
    std::_Exit(3);
}

TEST(SingleInstance, SecondStartNotifiesTheFirstAndExitsWithoutAWindow)
{
    std::string dir = tovina::test::ScratchDir() + "/single-instance";
    std::string runtime = dir + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    pid_t first = Spawn("first", dir, runtime);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForFile(dir + "/ready", 15)) << "the first instance did not start its loop";

    pid_t second = Spawn("second", dir, runtime);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitFor(second, 15), 0);
    EXPECT_FALSE(fs::exists(dir + "/second-continued"));
    EXPECT_EQ(ReadFile(dir + "/second-window"), "0");

    EXPECT_EQ(WaitFor(first, 20), 0);
    EXPECT_EQ(ReadFile(dir + "/notified"), "0");
}

TEST(SingleInstance, AStartAfterTheFirstEndedRunsNormally)
{
    // The lock goes with the first process, so a later start is a first instance again.
    std::string dir = tovina::test::ScratchDir() + "/single-instance-later";
    std::string runtime = dir + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    pid_t first = Spawn("first", dir, runtime);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForFile(dir + "/ready", 15));
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);

    fs::remove(dir + "/ready");
    pid_t again = Spawn("first", dir, runtime);
    ASSERT_GT(again, 0);
    EXPECT_TRUE(WaitForFile(dir + "/ready", 15)) << "a stale lock kept the new start from running";
    kill(again, SIGKILL);
    waitpid(again, &status, 0);
}
