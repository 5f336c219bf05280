// The named mutex and the notify message between real processes: the test binary starts itself
// again to run one of the SingleInstanceChild cases, which only act when started that way.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/Notify.h"
#include "platform/win32/Sync.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

using namespace win32;

extern char** environ;

namespace {

const char16_t* const kMutexName = u"TovinaTestMutex";
const char16_t* const kNotifyName = u"NotifyTovinaTest";

// Starts this test binary for one child case with the parent's runtime folder; returns its exit code.
int RunChild(const std::string& testName, const std::string& extraEnv = "") {
    std::vector<std::string> env = {std::string("TOVINA_CHILD_RUNTIME=") + RuntimeFolder()};
    if (!extraEnv.empty()) {
        env.push_back(extraEnv);
    }
    return tovina::test::WaitForChild(
            tovina::test::StartTestChild("SingleInstanceChild." + testName, env), 60);
}

// In a child, adopt the parent's runtime folder; false (and the case skips) when not a child.
bool AdoptParentRuntime() {
    const char* runtime = std::getenv("TOVINA_CHILD_RUNTIME");
    if (runtime == nullptr) {
        return false;
    }
    setenv("XDG_RUNTIME_DIR", runtime, 1);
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

    EXPECT_EQ(RunChild("SecondInstance"), 0);
    NotifyMessage message;
    ASSERT_TRUE(WaitForNotify(message));
    EXPECT_EQ(message.message, id);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_FALSE(TakeNotifyMessage(message)) << "delivered once";

    // Once the first closes its mutex, a new start is the first again.
    CloseHandle(mutex);
    EXPECT_EQ(RunChild("FreshInstance"), 0);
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

// ---- Where the lock lives: one lock per display, in a folder only this user owns ----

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

// What a start in env meets: 0 the lock of a copy that runs, 1 the lock free (it runs as the
// first), 2 no lock to be had (the reason on its standard error).
int MeetInChild(const Env& env, const std::string& output) {
    std::vector<std::string> add;
    for (const auto& [name, value] : env) {
        add.push_back("TOVINA_SET_" + name + "=" + value);
    }
    return tovina::test::WaitForChild(
            tovina::test::StartTestChild("SingleInstanceChild.MeetTheLock", add, output), 60);
}

std::string Fresh(const std::string& name) {
    const fs::path folder = fs::path(tovina::test::ScratchDir()) / "lock-places" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

constexpr uid_t kOtherUid = 65534;

} // namespace

TEST(SingleInstanceChild, MeetTheLock) {
    Env env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (entry.rfind("TOVINA_SET_", 0) == 0 && eq != std::string::npos) {
            env.push_back({entry.substr(11, eq - 11), entry.substr(eq + 1)});
        }
    }
    if (env.empty()) {
        GTEST_SKIP() << "runs only as a child of SingleInstance tests";
    }
    ScopedEnv applied(env);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (mutex == nullptr) {
        std::fprintf(stderr, "refused: %s\n", NamedMutexFailure().c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    std::_Exit(GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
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

TEST(SingleInstance, NoTwoCopiesRunWhereverTheLockEndsUp) {
    const std::string home = Fresh("home");
    const std::string shared = Fresh("shared-tmp");
    ::chmod(shared.c_str(), 01777); // a temporary folder every user may write, as /tmp
    const std::string uid = std::to_string(::geteuid());
    const std::string theirs = shared + "/tovina-" + uid;
    const bool otherUser = ::mkdir(theirs.c_str(), 0700) == 0 &&
                           ::chown(theirs.c_str(), kOtherUid, kOtherUid) == 0;
    struct Case {
        const char* what;
        Env first;
        Env second;
    };
    const Env base = {{"HOME", home}, {"TMPDIR", shared}};
    auto with = [&](Env extra) {
        Env env = base;
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    };
    std::vector<Case> cases = {
            {"the display spelled \":45\" and \":45.0\"",
             with({{"DISPLAY", ":45"}, {"XDG_RUNTIME_DIR", RuntimeFolder()}}),
             with({{"DISPLAY", ":45.0"}, {"XDG_RUNTIME_DIR", RuntimeFolder()}})},
            {"one start with the session's folder, one without",
             with({{"DISPLAY", ":50"}, {"XDG_RUNTIME_DIR", RuntimeFolder()}}),
             with({{"DISPLAY", ":50"}, {"XDG_RUNTIME_DIR", home + "/no-such-folder"}})},
            {"XDG_RUNTIME_DIR naming a folder that does not exist",
             with({{"DISPLAY", ":46"}, {"XDG_RUNTIME_DIR", home + "/no-such-folder"}}),
             with({{"DISPLAY", ":46"}, {"XDG_RUNTIME_DIR", home + "/no-such-folder"}})},
    };
    if (otherUser) {
        // Another user made the fallback folder first, planted a link for the lock file and
        // holds a lock there: none of it may keep the game from its own lock or be used.
        Env inTheirs = with({{"DISPLAY", ":47"}, {"XDG_RUNTIME_DIR", ""}});
        cases.push_back({"the fallback folder owned by another user", inTheirs, inTheirs});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = Fresh("out") + "/child.txt";
        int planted = -1;
        if (std::string(c.what).find("another user") != std::string::npos) {
            ScopedEnv first(c.first);
            const std::string lockName = NamedMutexFile(kMutexName);
            ::symlink((home + "/victim").c_str(), (theirs + "/" + lockName).c_str());
            planted = ::open((theirs + "/held.lock").c_str(), O_RDWR | O_CREAT, 0600);
            ::flock(planted, LOCK_EX);
        }
        {
            ScopedEnv first(c.first);
            HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
            ASSERT_NE(mutex, nullptr) << NamedMutexFailure();
            ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
            EXPECT_EQ(NamedMutexPath(kMutexName).rfind(theirs, 0), std::string::npos)
                    << "the lock went into another user's folder";
            // The second start meets the first's lock ...
            EXPECT_EQ(MeetInChild(c.second, output), 0) << tovina::test::ReadFile(output);
            CloseHandle(mutex);
        }
        // ... and the very same lock: with the first gone it is free for the second.
        EXPECT_EQ(MeetInChild(c.second, output), 1) << tovina::test::ReadFile(output);
        if (planted >= 0) {
            ::close(planted);
            EXPECT_FALSE(fs::exists(home + "/victim")) << "the planted link was followed";
        }
    }
    if (!otherUser) {
        GTEST_SKIP() << "cannot give a folder to another user here (not root): that case skipped";
    }
}

TEST(SingleInstance, WithoutAFolderOfItsOwnTheLockIsRefusedAndSaysWhy) {
    // Every place is spoiled: the session folder missing, the temporary one open to all users,
    // the home folder's cache a file.
    const std::string home = Fresh("spoiled-home");
    const std::string tmp = Fresh("spoiled-tmp");
    const std::string fallback = tmp + "/tovina-" + std::to_string(::geteuid());
    ASSERT_EQ(::mkdir(fallback.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(fallback.c_str(), 0777), 0);
    std::ofstream(home + "/.cache") << "a file";
    const Env env = {{"HOME", home},
                     {"TMPDIR", tmp},
                     {"XDG_RUNTIME_DIR", home + "/gone"},
                     {"DISPLAY", ":48"}};
    {
        ScopedEnv spoiled(env);
        EXPECT_EQ(CreateMutexW(nullptr, TRUE, kMutexName), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        const std::string why = NamedMutexFailure();
        EXPECT_NE(why.find("XDG_RUNTIME_DIR"), std::string::npos) << why;
        EXPECT_NE(why.find(fallback + " is open to other users"), std::string::npos) << why;
        EXPECT_NE(why.find(home + "/.cache"), std::string::npos) << why;
        EXPECT_EQ(NotifySocketPath(kNotifyName), "") << "no socket in a shared place either";
    }
    const std::string output = Fresh("spoiled-out") + "/child.txt";
    EXPECT_EQ(MeetInChild(env, output), 2);
    EXPECT_NE(tovina::test::ReadFile(output).find("refused: no folder of this user's own"),
              std::string::npos);
}
