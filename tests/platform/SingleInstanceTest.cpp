// The named mutex and the notify message between real processes: the test binary starts itself
// again to run one of the SingleInstanceChild cases, which only act when started that way.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
