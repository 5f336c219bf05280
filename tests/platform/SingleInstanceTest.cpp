// The named mutex and the notify message between real processes: the test binary starts itself
// again to run one of the SingleInstanceChild cases, which only act when started that way.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Sync.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreshMount.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

using namespace win32;

extern char** environ;

namespace {

const char16_t* const kMutexName = u"TovinaTestMutex";
const char16_t* const kNotifyName = u"NotifyTovinaTest";
const char16_t* const kClaimName = u"NotifyClaimTest";

// The lock folders' root of this test process (the machine's temporary folder as the lock sees it).
std::string LockRoot() { return std::getenv("TOVINA_TEST_LOCK_ROOT"); }

// Applies "TOVINA_SET_<NAME>=value" entries of the environment (an empty value unsets NAME).
void ApplySetEnv() {
    std::vector<std::pair<std::string, std::string>> sets;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (entry.rfind("TOVINA_SET_", 0) == 0 && eq != std::string::npos) {
            sets.push_back({entry.substr(11, eq - 11), entry.substr(eq + 1)});
        }
    }
    for (const auto& [name, value] : sets) {
        value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    }
}

// Starts this test binary for one child case with the parent's lock root; returns its exit code.
// setEnv entries ("NAME=value") change the child's environment before the case acts.
int RunChild(const std::string& testName, const std::vector<std::string>& setEnv = {},
             const std::string& output = "") {
    std::vector<std::string> env = {"TOVINA_CHILD_LOCK_ROOT=" + LockRoot()};
    for (const std::string& entry : setEnv) {
        env.push_back("TOVINA_SET_" + entry);
    }
    return tovina::test::WaitForChild(
            tovina::test::StartTestChild("SingleInstanceChild." + testName, env, output), 60);
}

// In a child, adopt the parent's lock root, then the environment the parent gave; false (and the
// case skips) when not a child.
bool AdoptParentRuntime() {
    const char* root = std::getenv("TOVINA_CHILD_LOCK_ROOT");
    if (root == nullptr) {
        return false;
    }
    setenv("TOVINA_TEST_LOCK_ROOT", root, 1);
    ApplySetEnv();
    return true;
}

// The receiving thread takes the message off its socket in its own time: a generous bound for a
// busy machine.
bool WaitForNotify(NotifyMessage& message) {
    return tovina::test::WaitUntil([&] { return TakeNotifyMessage(message); }, 60);
}

TEST(SingleInstanceChild, SecondInstance) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    // What a second start does: register the notify message, meet the mutex, tell the first.
    UINT id = RegisterWindowMessageW(kNotifyName);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(IsNotifyListener(kNotifyName)) << "the first instance already listens";
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    BroadcastNotify(id, 0, 0); // what PostMessage(HWND_BROADCAST, id, 0, 0) hands on
    CloseHandle(mutex);
}

TEST(SingleInstanceChild, FreshInstance) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mutex);
}

TEST(SingleInstanceChild, HoldAndDie) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    (void)mutex;
    std::_Exit(7); // no clean-up at all: the lock must still go with the process
}

TEST(SingleInstance, SecondProcessIsRefusedAndNotifiesTheFirst) {
    UINT id = RegisterWindowMessageW(kNotifyName);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(IsNotifyListener(kNotifyName));
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);

    // The second start may come from a shell with another environment: it still meets the
    // first and its message still reaches the first.
    const std::string other = tovina::test::ScratchDir() + "/second-shell";
    std::filesystem::create_directories(other + "/tmp");
    std::filesystem::create_directories(other + "/runtime");
    ::chmod((other + "/runtime").c_str(), 0700);
    const std::vector<std::pair<const char*, std::vector<std::string>>> shells = {
            {"the same environment", {}},
            {"no session folder and another TMPDIR",
             {"XDG_RUNTIME_DIR=", "TMPDIR=" + other + "/tmp"}},
            {"another session folder and another home",
             {"XDG_RUNTIME_DIR=" + other + "/runtime", "HOME=" + other}},
    };
    for (const auto& [what, env] : shells) {
        SCOPED_TRACE(what);
        EXPECT_EQ(RunChild("SecondInstance", env), 0);
        NotifyMessage message;
        ASSERT_TRUE(WaitForNotify(message));
        EXPECT_EQ(message.message, id);
        EXPECT_EQ(message.wParam, 0u);
        EXPECT_FALSE(TakeNotifyMessage(message)) << "delivered once";
    }

    // Once the first closes its mutex, a new start is the first again.
    CloseHandle(mutex);
    EXPECT_EQ(RunChild("FreshInstance"), 0);
}

TEST(SingleInstanceChild, ListenThenEnd) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    // A start that registered the message first, then lost the lock: it listens until told to
    // end, and ends as a program does (its exit handlers run).
    const std::string dir = std::getenv("TOVINA_CLAIM_DIR");
    RegisterWindowMessageW(kClaimName);
    tovina::test::WriteFile(dir + "/listening", IsNotifyListener(kClaimName) ? "1" : "0");
    tovina::test::WaitForFile(dir + "/end", 60);
    std::exit(0);
}

TEST(SingleInstance, TheLockHolderTakesTheMessageOverFromAStartThatListenedFirst) {
    const std::string dir = tovina::test::ScratchDir() + "/claim";
    std::filesystem::create_directories(dir);
    const pid_t other = tovina::test::StartTestChild(
            "SingleInstanceChild.ListenThenEnd",
            {"TOVINA_CHILD_LOCK_ROOT=" + LockRoot(), "TOVINA_CLAIM_DIR=" + dir});
    ASSERT_TRUE(tovina::test::WaitForFile(dir + "/listening", 60));
    ASSERT_TRUE(tovina::test::WaitUntil(
            [&] { return tovina::test::ReadFile(dir + "/listening") == "1"; }, 60));
    const UINT id = RegisterWindowMessageW(kClaimName);
    EXPECT_FALSE(IsNotifyListener(kClaimName)) << "the other start listens";
    ClaimNotify(kClaimName);
    EXPECT_TRUE(IsNotifyListener(kClaimName));
    // The other start ends; the socket it leaves behind is this process's now and stays.
    tovina::test::WriteFile(dir + "/end", "1");
    EXPECT_EQ(tovina::test::WaitForChild(other, 60), 0);
    EXPECT_TRUE(SendNotify(kClaimName, 6, 0));
    NotifyMessage message;
    ASSERT_TRUE(WaitForNotify(message));
    EXPECT_EQ(message.message, id);
    EXPECT_EQ(message.wParam, 6u);
}

TEST(SingleInstance, LockGoesWithADeadProcess) {
    EXPECT_EQ(RunChild("HoldAndDie"), 7);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(mutex);
}

TEST(SingleInstance, SameProcessSecondCreateSeesTheMutex) {
    HANDLE first = CreateMutexW(nullptr, TRUE, u"TovinaOther Mutex/..");
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, TRUE, u"TovinaOther Mutex/..");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(second, nullptr);
    CloseHandle(second);
    CloseHandle(first);
    HANDLE third = CreateMutexW(nullptr, TRUE, u"TovinaOther Mutex/..");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(third);
    // The lock file stays inside the runtime folder whatever the name holds.
    EXPECT_EQ(NamedMutexPath(u"TovinaOther Mutex/..").rfind(RuntimeFolder() + "/", 0), 0u);
    EXPECT_EQ(NamedMutexPath(u"../x").find('/', RuntimeFolder().size() + 1), std::string::npos);

    EXPECT_EQ(CreateMutexW(nullptr, TRUE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

int SendRaw(const std::string& path, const void* data, size_t size) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    ::send(fd, data, size, MSG_NOSIGNAL);
    ::close(fd);
    return 0;
}

TEST(SingleInstance, MalformedNotifyIsDropped) {
    const char16_t* name = u"NotifyMalformedTest";
    UINT id = RegisterWindowMessageW(name);
    ASSERT_TRUE(IsNotifyListener(name));
    std::string path = NotifySocketPath(name);
    std::vector<char> junk(280, 'x');
    ASSERT_EQ(SendRaw(path, junk.data(), junk.size()), 0); // wrong magic
    ASSERT_EQ(SendRaw(path, "TVN1", 4), 0);                // cut short
    // A well-formed message for another name.
    UINT other = RegisterWindowMessageW(u"NotifyElsewhere");
    (void)other;
    std::vector<char> packet(280, 0);
    std::memcpy(packet.data(), "TVN1", 4);
    uint32_t length = 15;
    std::memcpy(packet.data() + 4, &length, 4);
    std::memcpy(packet.data() + 24, "NotifyElsewhere", 15);
    ASSERT_EQ(SendRaw(path, packet.data(), packet.size()), 0);
    // Then a good one, which must still arrive.
    EXPECT_TRUE(SendNotify(name, 5, -9));
    NotifyMessage message;
    ASSERT_TRUE(WaitForNotify(message));
    EXPECT_EQ(message.message, id);
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_EQ(message.lParam, -9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(TakeNotifyMessage(message));
}

TEST(SingleInstance, RegisteredIdsAreStableAndCaseBlind) {
    UINT a = RegisterWindowMessageW(u"NotifyCaseTest");
    UINT b = RegisterWindowMessageA("NOTIFYcasetest");
    EXPECT_EQ(a, b);
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    EXPECT_EQ(RegisteredMessageName(0x0400), u"") << "not a registered message";
}

TEST(SingleInstance, StaleSocketIsReplaced) {
    const char16_t* name = u"NotifyStaleTest";
    std::string path = NotifySocketPath(name);
    // A socket file nobody listens on, as a crashed process leaves it.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    UINT id = RegisterWindowMessageW(name);
    EXPECT_TRUE(IsNotifyListener(name));
    (void)id;
    EXPECT_TRUE(SendNotify(name, 1, 2));
    NotifyMessage message;
    EXPECT_TRUE(WaitForNotify(message));
}

} // namespace

namespace {

TEST(SingleInstance, ReceiverGetsMessagesAndSelfBroadcastIsSkipped) {
    const char16_t* name = u"NotifyReceiverTest";
    UINT id = RegisterWindowMessageW(name);
    ASSERT_TRUE(IsNotifyListener(name));
    BroadcastNotify(id, 1, 1); // this process's own windows get it from the message layer
    std::atomic<int> calls{0};
    std::atomic<UINT> got{0};
    SetNotifyReceiver([&](UINT message, WPARAM wParam, LPARAM) {
        got = message;
        calls += static_cast<int>(wParam);
    });
    EXPECT_TRUE(SendNotify(name, 3, 0));
    tovina::test::WaitUntil([&] { return calls.load() != 0; }, 60);
    SetNotifyReceiver(nullptr);
    EXPECT_EQ(calls.load(), 3) << "only the sent message, not the skipped broadcast";
    EXPECT_EQ(got.load(), id);
    NotifyMessage message;
    EXPECT_FALSE(TakeNotifyMessage(message));
}

} // namespace

// ---- Where the lock lives: one lock per display, in folders only this user owns ----

namespace {

namespace fs = std::filesystem;

// The environment a lock is taken in; an empty value unsets the variable.
using Env = std::vector<std::pair<std::string, std::string>>;

// Applies env in this process for the life of the object.
class ScopedEnv {
public:
    explicit ScopedEnv(const Env& env) {
        for (const auto& [name, value] : env) {
            const char* old = std::getenv(name.c_str());
            saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            it->had ? setenv(it->name.c_str(), it->value.c_str(), 1) : unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
};

std::vector<std::string> AsEntries(const Env& env) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// What a start in env meets: 0 the lock of a copy that runs, 1 the lock free (it runs as the
// first), 2 no lock to be had (the reason on its standard error).
int MeetInChild(const Env& env, const std::string& output) {
    return RunChild("MeetTheLock", AsEntries(env), output);
}

std::string FreshLockPlace(const std::string& name) {
    const fs::path folder = fs::path(tovina::test::ScratchDir()) / "lock-places" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

std::string HostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// The lock file a start with this home folder keeps beside the one in the temporary folder.
std::string HomeLock(const std::string& home) {
    return home + "/.cache/tovina-" + HostName() + "/" + NamedMutexFile(kMutexName);
}

// Runs a shell command as another user (uid and gid 65534); -1 when this test cannot (it does not
// run as root, or there is no setpriv).
int AsOtherUser(const std::string& command) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        return -1;
    }
    tovina::test::ChildProgram child;
    child.program = "/usr/bin/setpriv";
    child.args = {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", command};
    return tovina::test::WaitForChild(tovina::test::StartChild(child), 60);
}

} // namespace

TEST(SingleInstanceChild, MeetTheLock) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (mutex == nullptr) {
        std::fprintf(stderr, "refused: %s\n", NamedMutexFailure().c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    std::_Exit(GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
}

// Holds the lock until killed, and says so in the file TOVINA_HELD_FILE.
TEST(SingleInstanceChild, HoldUntilKilled) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (mutex == nullptr || GetLastError() != ERROR_SUCCESS) {
        std::fprintf(stderr, "not held: %s\n", NamedMutexFailure().c_str());
        std::_Exit(2);
    }
    tovina::test::WriteFile(std::getenv("TOVINA_HELD_FILE"), "held");
    std::this_thread::sleep_for(std::chrono::seconds(120));
    std::_Exit(0);
}

namespace {

// Starts a copy that holds the lock outside any namespace, then one in a user namespace of its
// own (unshare -U with these options), both as the same user with one home: the second must meet
// the first. The user is a real one without root (uid and gid 4242 where the test is root). The
// home, the lock root and the copies' temporary folder lie in the build tree; wherever that lies
// (below the shared temporary folder, which shows as another user's inside the namespace, or
// below a folder the user cannot pass), the copies see them in a fresh mount of their own
// (tests/support/FreshMount.h).
void ExpectACopyInANamespaceToMeetTheRunningCopy(const std::vector<std::string>& options) {
    const bool root = ::geteuid() == 0;
    const bool mapsRoot = options == std::vector<std::string>{"-r"};
    std::vector<std::string> asUser;
    if (root) {
        asUser = {"setpriv", "--reuid=4242", "--regid=4242", "--clear-groups"};
    }
    std::vector<std::string> unshare = {"unshare", "-U"};
    unshare.insert(unshare.end(), options.begin(), options.end());
    std::string probe;
    for (const std::string& word : asUser) {
        probe += word + " ";
    }
    for (const std::string& word : unshare) {
        probe += word + " ";
    }
    if (std::system((probe + "true >/dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << "no user namespace here (" << probe << ")";
    }
    // A user who is not root gets the fresh mount inside a namespace of its own: the one a
    // rootless container makes, or one that maps the user to itself, below which the copy makes
    // the namespace that maps no one.
    const std::string userMap = root ? "" : mapsRoot ? "--map-root-user" : "--map-current-user";
    std::string why;
    if (!tovina::test::FreshMount::Possible(userMap, why)) {
        GTEST_SKIP() << why;
    }
    const tovina::test::BuildFolder made("single-instance");
    ASSERT_FALSE(made.Path().empty());
    const std::string& top = made.Path();
    const uid_t user = root ? 4242 : ::getuid();
    const gid_t group = root ? 4242 : ::getgid();
    // The user's own folders, and a lock root shared as the machine's temporary folder is.
    const auto folder = [&](const std::string& name, mode_t mode, bool users) {
        const std::string path = top + "/" + name;
        fs::create_directories(path);
        return (!users || ::chown(path.c_str(), user, group) == 0) &&
                               ::chmod(path.c_str(), mode) == 0
                       ? path
                       : std::string();
    };
    const std::string home = folder("home", 0700, true);
    const std::string said = folder("said", 0755, true);
    const std::string tmp = folder("tmp", 0700, true);
    const std::string locks = folder("locks", 01777, false);
    ASSERT_FALSE(home.empty() || said.empty() || tmp.empty() || locks.empty());
    const std::string held = said + "/held";
    const auto start = [&](bool inNamespace, const std::string& role, const std::string& output) {
        tovina::test::FreshMount view;
        view.Show(top);
        tovina::test::ChildProgram child;
        child.program = "/usr/bin/env";
        child.args = asUser;
        // Root makes the copy's namespace itself; a user who is not root has the rootless
        // container's from the fresh mount, or makes the one that maps no one below it.
        if (inNamespace && (root || !mapsRoot)) {
            child.args.insert(child.args.end(), unshare.begin(), unshare.end());
        }
        // Outside a namespace, the user's own build tree needs no fresh mount.
        view.userMap = inNamespace ? userMap : "";
        child.args.push_back(view.ShowThisProgram());
        child.args.push_back("--gtest_filter=SingleInstanceChild." + role);
        child.addEnv = {"TOVINA_CHILD_LOCK_ROOT=" + locks, "TOVINA_SET_HOME=" + home,
                        "TOVINA_SET_DISPLAY=:61",          "TOVINA_SET_XDG_RUNTIME_DIR=",
                        "TOVINA_HELD_FILE=" + held,        "TMPDIR=" + tmp};
        child.outputPath = output;
        return root || inNamespace ? view.Start(child) : tovina::test::StartChild(child);
    };
    const pid_t holder = start(false, "HoldUntilKilled", said + "/holder.txt");
    ASSERT_GT(holder, 0);
    const bool holding = tovina::test::WaitForFile(held, 60);
    const std::string meeting = said + "/meeting.txt";
    const int met =
            holding ? tovina::test::WaitForChild(start(true, "MeetTheLock", meeting), 60) : -1;
    tovina::test::KillChild(holder);
    ASSERT_TRUE(holding) << tovina::test::ReadFile(said + "/holder.txt");
    EXPECT_EQ(met, 0) << "the copy in the namespace ran beside the first: "
                      << tovina::test::ReadFile(meeting);
}

} // namespace

// A rootless container maps the user to root inside: the copy started there is the same user's
// and meets the copy that runs outside.
TEST(SingleInstance, ACopyInANamespaceThatMapsTheUserToRootMeetsTheRunningCopy) {
    ExpectACopyInANamespaceToMeetTheRunningCopy({"-r"});
}

// Plain unshare -U maps no user id: the copy started there cannot learn its id (every user shows
// as the overflow user there), and still meets the copy that runs outside, in the home folder's
// lock, never in one named by the overflow user that every user started so would share.
TEST(SingleInstance, ACopyInANamespaceThatMapsNoUserMeetsTheRunningCopy) {
    ExpectACopyInANamespaceToMeetTheRunningCopy({});
}

TEST(SingleInstance, TheDisplayIsNamedByHostAndNumberNotBySpelling) {
    const std::vector<std::pair<std::string, std::string>> cases = {
            {":45", ":45"},
            {":45.0", ":45"},
            {":45.1", ":45"},
            {"unix:45", ":45"},
            {"localhost:45.0", ":45"},
            {":045", ":45"},
            {"Cafe.Example:3.0", "cafe.example:3"},
            {"other:45", "other:45"},
            {"wayland-0", "wayland-0"},
            {":x", ":x"},
            {"", ""},
    };
    for (const auto& [display, key] : cases) {
        EXPECT_EQ(DisplayKey(display), key) << display;
    }
}

TEST(SingleInstance, EveryStartOfTheUserOnOneDisplayMeetsTheRunningCopyWhateverItsEnvironment) {
    const std::string home = FreshLockPlace("home");
    const std::string otherHome = FreshLockPlace("other-home");
    const std::string tmpA = FreshLockPlace("tmp-a");
    const std::string tmpB = FreshLockPlace("tmp-b");
    const std::string runtime = FreshLockPlace("runtime");
    ::chmod(runtime.c_str(), 0700);
    const std::string gone = home + "/no-such-folder";
    struct Case {
        const char* what;
        Env first;
        Env second;
        int met; // what the second start meets while the first holds the lock
    };
    const std::vector<Case> cases = {
            {"the display spelled \":45\" and \":45.0\"",
             {{"DISPLAY", ":45"}, {"XDG_RUNTIME_DIR", runtime}},
             {{"DISPLAY", ":45.0"}, {"XDG_RUNTIME_DIR", runtime}},
             0},
            {"two shells with different TMPDIR and no session folder",
             {{"DISPLAY", ":50"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmpA}},
             {{"DISPLAY", ":50"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmpB}},
             0},
            {"one start with the session's folder, one without it and with another TMPDIR",
             {{"DISPLAY", ":51"}, {"XDG_RUNTIME_DIR", runtime}, {"TMPDIR", tmpA}},
             {{"DISPLAY", ":51"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmpB}},
             0},
            {"XDG_RUNTIME_DIR naming a folder that does not exist",
             {{"DISPLAY", ":46"}, {"XDG_RUNTIME_DIR", gone}},
             {{"DISPLAY", ":46"}, {"XDG_RUNTIME_DIR", gone}},
             0},
            {"another home folder",
             {{"DISPLAY", ":52"}, {"HOME", home}},
             {{"DISPLAY", ":52"}, {"HOME", otherHome}},
             0},
            {"another display runs a copy of its own",
             {{"DISPLAY", ":53"}, {"XDG_RUNTIME_DIR", runtime}},
             {{"DISPLAY", ":54"}, {"XDG_RUNTIME_DIR", ""}},
             1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = FreshLockPlace("out") + "/child.txt";
        {
            ScopedEnv first(c.first);
            HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
            ASSERT_NE(mutex, nullptr) << NamedMutexFailure();
            ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
            // The second start meets the first's lock ...
            EXPECT_EQ(MeetInChild(c.second, output), c.met) << tovina::test::ReadFile(output);
            CloseHandle(mutex);
        }
        // ... and the very same lock: with the first gone it is free for the second.
        EXPECT_EQ(MeetInChild(c.second, output), 1) << tovina::test::ReadFile(output);
    }
}

TEST(SingleInstance, AStartThatFindsALockHeldTakesNoOtherAndKeepsNone) {
    // Two starts at the same moment: one has taken the first lock and not yet the second. The
    // other must neither take the second (both would then refuse) nor keep the first.
    const std::vector<std::string> folders = UserLockFolders().folders;
    ASSERT_EQ(folders.size(), 2u) << UserLockFolders().reason;
    for (size_t held = 0; held < folders.size(); ++held) {
        SCOPED_TRACE(folders[held]);
        const std::string heldPath = folders[held] + "/" + NamedMutexFile(kMutexName);
        const int holder = ::open(heldPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        for (size_t other = 0; other < folders.size(); ++other) {
            if (other == held) {
                continue;
            }
            // While the start still has its handle, every other lock is free.
            const std::string path = folders[other] + "/" + NamedMutexFile(kMutexName);
            const int probe = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(probe, 0);
            EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << path << " stayed taken";
            ::close(probe);
        }
        CloseHandle(mutex);
        ::close(holder);
    }
}

TEST(SingleInstanceChild, StartAtTheGate) {
    if (!AdoptParentRuntime()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    const std::string dir = std::getenv("TOVINA_GATE_DIR");
    const std::string me = std::getenv("TOVINA_GATE_NAME");
    // Waits at the gate with the other start, tries the lock, and keeps what it got until the
    // parent has both answers.
    const int gate = ::open((dir + "/gate").c_str(), O_RDONLY | O_CLOEXEC);
    const int hold = ::open((dir + "/hold").c_str(), O_RDONLY | O_CLOEXEC);
    tovina::test::WriteFile(dir + "/" + me + ".waiting", "1");
    ::flock(gate, LOCK_SH);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    const char* answer = mutex == nullptr                         ? "refused"
                         : GetLastError() == ERROR_ALREADY_EXISTS ? "met"
                                                                  : "runs";
    // Whole or not at all: the parent reads it as soon as it is there.
    tovina::test::WriteFile(dir + "/" + me + ".partial", answer);
    std::rename((dir + "/" + me + ".partial").c_str(), (dir + "/" + me + ".answer").c_str());
    ::flock(hold, LOCK_SH);
    std::_Exit(0);
}

TEST(SingleInstance, TwoStartsAtTheSameMomentLeaveExactlyOneRunning) {
    const std::string tmpA = FreshLockPlace("gate-tmp-a");
    const std::string tmpB = FreshLockPlace("gate-tmp-b");
    const std::string runtime = FreshLockPlace("gate-runtime");
    ::chmod(runtime.c_str(), 0700);
    // The two starts' environments: the same shell, two shells with different TMPDIR, one with
    // the session's folder and one without.
    const std::vector<std::pair<Env, Env>> pairs = {
            {{{"DISPLAY", ":60"}}, {{"DISPLAY", ":60"}}},
            {{{"DISPLAY", ":60"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmpA}},
             {{"DISPLAY", ":60"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmpB}}},
            {{{"DISPLAY", ":60"}, {"XDG_RUNTIME_DIR", runtime}},
             {{"DISPLAY", ":60"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmpB}}},
    };
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto& [envA, envB] = pairs[round % pairs.size()];
        const std::string dir = FreshLockPlace("gate");
        tovina::test::WriteFile(dir + "/gate", "");
        tovina::test::WriteFile(dir + "/hold", "");
        const int gate = ::open((dir + "/gate").c_str(), O_RDONLY | O_CLOEXEC);
        const int hold = ::open((dir + "/hold").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(gate, LOCK_EX), 0);
        ASSERT_EQ(::flock(hold, LOCK_EX), 0);
        std::vector<pid_t> children;
        for (const auto& [name, env] : {std::pair{"a", envA}, std::pair{"b", envB}}) {
            std::vector<std::string> add = {"TOVINA_CHILD_LOCK_ROOT=" + LockRoot(),
                                            "TOVINA_GATE_DIR=" + dir,
                                            std::string("TOVINA_GATE_NAME=") + name};
            for (const std::string& entry : AsEntries(env)) {
                add.push_back("TOVINA_SET_" + entry);
            }
            children.push_back(tovina::test::StartTestChild("SingleInstanceChild.StartAtTheGate",
                                                            add, dir + "/" + name + ".out"));
        }
        const bool waiting = tovina::test::WaitForFile(dir + "/a.waiting", 60) &&
                             tovina::test::WaitForFile(dir + "/b.waiting", 60);
        ::close(gate); // both go at once
        const bool answered = waiting && tovina::test::WaitForFile(dir + "/a.answer", 60) &&
                              tovina::test::WaitForFile(dir + "/b.answer", 60);
        std::vector<std::string> answers = {tovina::test::ReadFile(dir + "/a.answer"),
                                            tovina::test::ReadFile(dir + "/b.answer")};
        ::close(hold);
        for (pid_t child : children) {
            EXPECT_EQ(tovina::test::WaitForChild(child, 60), 0);
        }
        ASSERT_TRUE(answered) << tovina::test::ReadFile(dir + "/a.out")
                              << tovina::test::ReadFile(dir + "/b.out");
        std::sort(answers.begin(), answers.end());
        EXPECT_EQ(answers, (std::vector<std::string>{"met", "runs"}))
                << "exactly one of two starts at once runs";
    }
}

TEST(SingleInstance, AnotherUsersFolderOrLinkInTheTemporaryFolderGetsNoLock) {
    // The temporary folder is shared: another user may take the lock folder's name first, as a
    // folder of theirs or as a link. The lock then lives in the home folder only, a later start
    // still meets it, and it says so; nothing of the player's goes into their folder.
    const std::string uid = std::to_string(::geteuid());
    if (AsOtherUser("true") != 0) {
        GTEST_SKIP() << "no second user here (not root, or no setpriv): another user's folder or "
                        "link cannot be planted";
    }
    // The other user may pass through the scratch folder (not read it) to a shared folder.
    ::chmod(tovina::test::ScratchDir().c_str(), 0711);
    const std::string shared = FreshLockPlace("shared-tmp");
    ::chmod(shared.c_str(), 01777);
    const std::string home = FreshLockPlace("planted-home");
    const std::string fixed = shared + "/tovina-" + uid;
    const std::string lockName = NamedMutexFile(kMutexName);
    const std::string victim = home + "/victim";
    struct Case {
        const char* what;
        std::string plant; // run as the other user
    };
    const std::vector<Case> cases = {
            {"a folder of theirs, with a link in place of the lock file",
             "mkdir -m 0777 '" + fixed + "' && ln -s '" + victim + "' '" + fixed + "/" + lockName +
                     "'"},
            {"a link of theirs to a folder of theirs", "mkdir -m 0777 '" + shared +
                                                               "/theirs' && ln -s '" + shared +
                                                               "/theirs' '" + fixed + "'"},
    };
    const Env env = {{"TOVINA_TEST_LOCK_ROOT", shared}, {"HOME", home}, {"DISPLAY", ":47"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fixed);
        fs::remove_all(shared + "/theirs");
        fs::remove_all(home + "/.cache");
        ASSERT_EQ(AsOtherUser(c.plant), 0);
        const std::string output = FreshLockPlace("planted-out") + "/child.txt";
        {
            ScopedEnv start(env);
            win32::ClearDebugOutputLog();
            HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
            ASSERT_NE(mutex, nullptr) << NamedMutexFailure();
            ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
            EXPECT_TRUE(fs::exists(HomeLock(home))) << "the lock is kept in the home folder";
            EXPECT_FALSE(fs::exists(shared + "/theirs/" + lockName)) << "a lock in their folder";
            EXPECT_FALSE(fs::exists(victim)) << "the planted link was followed";
            EXPECT_NE(win32::DebugOutputLog().find(fixed), std::string::npos)
                    << "the refused place is told: " << win32::DebugOutputLog();
            // A later start meets it ...
            EXPECT_EQ(MeetInChild(env, output), 0) << tovina::test::ReadFile(output);
            // ... also once the other user has freed the name and the start makes the folder its
            // own: the home folder's lock still joins them.
            ASSERT_EQ(AsOtherUser("rm -rf '" + fixed + "'"), 0);
            EXPECT_EQ(MeetInChild(env, output), 0) << tovina::test::ReadFile(output);
            CloseHandle(mutex);
        }
        EXPECT_EQ(MeetInChild(env, output), 1) << tovina::test::ReadFile(output);
    }
    fs::remove_all(fixed);
    fs::remove_all(shared + "/theirs");
}

TEST(SingleInstance, AHomeOthersMayWriteHoldsNoLockEvenWhenTheUserDatabaseNamesIt) {
    // HOME open to every user (mode 777) is refused, and the user database names that same folder
    // as the player's home: the lock is not made in it (another user could put a ".cache" of
    // theirs there), only in the temporary folder, and the home refused is told. The user
    // database is a file of the test's, mounted over /etc/passwd in a mount namespace of the
    // child's own.
    if (::geteuid() != 0 || AsOtherUser("true") != 0) {
        GTEST_SKIP() << "not root: the user database cannot be replaced for a child";
    }
    tovina::test::ChildProgram probe;
    probe.program = "/usr/bin/unshare";
    probe.args = {"-m", "true"};
    if (tovina::test::WaitForChild(tovina::test::StartChild(probe), 60) != 0) {
        GTEST_SKIP() << "no mount namespace here (unshare -m)";
    }
    const std::string home = FreshLockPlace("open-home");
    ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
    const std::string users = FreshLockPlace("user-database") + "/passwd";
    tovina::test::WriteFile(users, "root:x:0:0:root:" + home + ":/bin/sh\n");
    const std::string output = FreshLockPlace("open-home-out") + "/child.txt";
    tovina::test::ChildProgram start;
    start.program = "/usr/bin/unshare";
    start.args = {"-m",
                  "/bin/sh",
                  "-c",
                  "mount --bind \"$1\" /etc/passwd || exit 9; exec \"$2\" "
                  "--gtest_filter=SingleInstanceChild.MeetTheLock",
                  "sh",
                  users,
                  fs::read_symlink("/proc/self/exe").string()};
    start.addEnv = {"TOVINA_CHILD_LOCK_ROOT=" + LockRoot(), "TOVINA_SET_HOME=" + home,
                    "TOVINA_SET_DISPLAY=:56"};
    start.outputPath = output;
    const int met = tovina::test::WaitForChild(tovina::test::StartChild(start), 60);
    const std::string said = tovina::test::ReadFile(output);
    ASSERT_NE(met, 9) << "the user database could not be replaced: " << said;
    EXPECT_EQ(met, 1) << "the start runs, with the lock in the temporary folder: " << said;
    EXPECT_FALSE(fs::exists(home + "/.cache")) << "a lock folder made in a home others may write";
    EXPECT_NE(said.find(home + " can be written by other users"), std::string::npos) << said;
}

TEST(SingleInstance, WithoutAFolderOfItsOwnTheLockIsRefusedAndSaysWhy) {
    // Every place is spoiled: the temporary one open to all users, the home folder's cache a file.
    const std::string home = FreshLockPlace("spoiled-home");
    const std::string tmp = FreshLockPlace("spoiled-tmp");
    const std::string fixed = tmp + "/tovina-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(fixed.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(fixed.c_str(), 0777), 0);
    std::ofstream(home + "/.cache") << "a file";
    const Env env = {{"HOME", home}, {"TOVINA_TEST_LOCK_ROOT", tmp}, {"DISPLAY", ":48"}};
    {
        ScopedEnv spoiled(env);
        EXPECT_EQ(CreateMutexW(nullptr, TRUE, kMutexName), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        const std::string why = NamedMutexFailure();
        EXPECT_NE(why.find(fixed + " is open to other users"), std::string::npos) << why;
        EXPECT_NE(why.find(home + "/.cache"), std::string::npos) << why;
        EXPECT_EQ(NotifySocketPath(kNotifyName), "") << "no socket in a shared place either";
    }
    const std::string output = FreshLockPlace("spoiled-out") + "/child.txt";
    EXPECT_EQ(MeetInChild(env, output), 2);
    EXPECT_NE(tovina::test::ReadFile(output).find("refused: no folder of this user's own"),
              std::string::npos);
}
