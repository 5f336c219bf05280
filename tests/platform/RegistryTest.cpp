#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/HeadlessHost.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskLock.h"
#include "platform/win32/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

using namespace win32;
namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(RegistryFolder());
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Qeldar\\Tovina", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
    }
    void TearDown() override {
        RegCloseKey(key);
        host::Headless()->ClearFailures();
    }

    std::vector<uint8_t> Read(HKEY from, const char* name, DWORD& type, LONG& result) {
        DWORD size = 0;
        result = RegQueryValueExA(from, name, nullptr, &type, nullptr, &size);
        std::vector<uint8_t> data(size);
        if (result == 0) {
            result = RegQueryValueExA(from, name, nullptr, &type, data.data(), &size);
        }
        return data;
    }

    HKEY key = nullptr;
};

TEST_F(Registry, TypedValuesRoundTripExactly) {
    struct Case {
        const char* name;
        DWORD type;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
            {"MusicVolume", REG_DWORD, {85, 0, 0, 0}},
            {"PreferredX", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}}, // -1 as a signed DWORD
            {"Test3D-like", REG_SZ, {'a', 'b', 'c'}},            // no terminating zero
            {"Terminated", REG_SZ, {'x', 0}},
            {"Blob",
             REG_BINARY,
             {0, 1, 0x0A, 0x0D, '\t', 0xFF, '%', 0}}, // line breaks and NULs inside
            {"Empty", REG_BINARY, {}},
            {"", REG_SZ, {'d', 'e', 'f'}}, // the key's default value
            {"we ird\\na/me..", REG_DWORD, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.data.data(),
                                 static_cast<DWORD>(c.data.size())),
                  0)
                << c.name;
    }
    // Read back through a fresh handle: everything comes from the files.
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\QELDAR\\tovina", 0, KEY_READ, &again), 0);
    for (const Case& c : cases) {
        DWORD type = 0;
        LONG result = -1;
        std::vector<uint8_t> data = Read(again, c.name, type, result);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    RegCloseKey(again);
}

TEST_F(Registry, OverwriteAndDeleteAndCaseInsensitiveNames) {
    DWORD one = 1;
    DWORD two = 2;
    ASSERT_EQ(RegSetValueExA(key, "Muted", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0);
    ASSERT_EQ(RegSetValueExA(key, "MUTED", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), 0);
    DWORD type = 0;
    LONG result = -1;
    EXPECT_EQ(Read(key, "muted", type, result), (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(RegDeleteValueA(key, "Muted"), 0);
    Read(key, "Muted", type, result);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteValueA(key, "Muted"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, SmallBufferReportsTheSizeNeeded) {
    const BYTE text[] = "hello";
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, text, 5), 0);
    BYTE small[3] = {};
    DWORD size = sizeof(small);
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, small, &size),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 5u);
}

TEST_F(Registry, SubKeysAreKeptApart) {
    HKEY sub = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(key, "Test3D", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                              &disposition),
              0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const BYTE error[] = "device lost";
    ASSERT_EQ(RegSetValueExA(sub, "RuntimeError", 0, REG_SZ, error, 11), 0);
    DWORD type = 0;
    LONG result = -1;
    Read(key, "RuntimeError", type, result);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_FILE_NOT_FOUND))
            << "the parent does not see the sub-key's value";
    EXPECT_EQ(Read(sub, "RuntimeError", type, result).size(), 11u);
    RegCloseKey(sub);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExA(key, "NoSuchKey", 0, KEY_READ, &missing),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Qeldar"),
              static_cast<LONG>(ERROR_ACCESS_DENIED))
            << "a key with sub-keys stays";
    EXPECT_EQ(RegDeleteKeyA(key, "test3d"), 0);
    EXPECT_EQ(RegOpenKeyExA(key, "Test3D", 0, KEY_READ, &missing),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Registry, NamesNeverLeaveTheRegistryFolder) {
    HKEY sneaky = nullptr;
    ASSERT_EQ(RegCreateKeyExA(key, "..\\..\\..\\escape", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &sneaky, nullptr),
              0);
    DWORD v = 7;
    ASSERT_EQ(RegSetValueExA(sneaky, "../../x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0);
    RegCloseKey(sneaky);
    EXPECT_FALSE(fs::exists(RegistryFolder() + "/escape"));
    EXPECT_FALSE(fs::exists(RegistryFolder() + "/HKEY_CURRENT_USER/escape"));
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(RegistryFolder()).parent_path())) {
        EXPECT_EQ(entry.path().string().rfind(RegistryFolder(), 0), 0u) << entry.path();
    }
}

TEST_F(Registry, FailedWriteIsReportedAndKeepsTheOldValue) {
    DWORD before = 40;
    ASSERT_EQ(RegSetValueExA(key, "SfxVolume", 0, REG_DWORD, reinterpret_cast<BYTE*>(&before), 4),
              0);
    host::Headless()->FailOperation("RegSetValueExA", 1);
    DWORD after = 90;
    EXPECT_NE(RegSetValueExA(key, "SfxVolume", 0, REG_DWORD, reinterpret_cast<BYTE*>(&after), 4),
              0);
    DWORD type = 0;
    LONG result = -1;
    EXPECT_EQ(Read(key, "SfxVolume", type, result), (std::vector<uint8_t>{40, 0, 0, 0}));

    // A key folder that cannot be written: the write fails instead of claiming success.
    if (::geteuid() != 0) {
        std::string folder = RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Qeldar/Tovina";
        ::chmod(folder.c_str(), 0500);
        EXPECT_NE(
                RegSetValueExA(key, "SfxVolume", 0, REG_DWORD, reinterpret_cast<BYTE*>(&after), 4),
                0);
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(Read(key, "SfxVolume", type, result), (std::vector<uint8_t>{40, 0, 0, 0}));
    }
    // No temporary file is left behind.
    for (const auto& entry :
         fs::directory_iterator(RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Qeldar/Tovina")) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    }
}

TEST_F(Registry, DamagedValuesFileKeepsWhatItCanRead) {
    DWORD good = 5;
    ASSERT_EQ(RegSetValueExA(key, "Good", 0, REG_DWORD, reinterpret_cast<BYTE*>(&good), 4), 0);
    std::string file = RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Qeldar/Tovina/@values";
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        out << "garbage without tabs\n"
            << "Bad\tx\tZZ\n"
            << "Odd\t4\tABC\n"
            << "Trunc%4\t4\t00\n";
    }
    DWORD type = 0;
    LONG result = -1;
    EXPECT_EQ(Read(key, "Good", type, result), (std::vector<uint8_t>{5, 0, 0, 0}));
    Read(key, "Bad", type, result);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // Rewriting keeps the unreadable lines as they were (nothing is thrown away).
    ASSERT_EQ(RegSetValueExA(key, "Good", 0, REG_DWORD, reinterpret_cast<BYTE*>(&good), 4), 0);
    std::ifstream in(file);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("garbage without tabs"), std::string::npos);
    EXPECT_NE(content.find("Odd\t4\tABC"), std::string::npos);
}

// How often the log holds the text.
int TimesLogged(const std::string& text) {
    const std::string log = DebugOutputLog();
    int times = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++times;
    }
    return times;
}

// What a change gave and how long it stood waiting for locks another process keeps, in
// milliseconds as the waits are set.
struct Outcome {
    LONG result;
    long long waitedMs;
};

Outcome Timed(const std::function<LONG()>& change) {
    const long long before = DiskLock::WaitedInVainMs();
    const LONG result = change();
    return {result, DiskLock::WaitedInVainMs() - before};
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
}

// A values file that is there but cannot be read (another user's mode, a FIFO or a folder in its
// place) gives no values, and nothing is written over it: the settings kept there stay. The first
// look tells it once, with the file and why, and the values read stay the defaults.
TEST_F(Registry, AValuesFileThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        // Puts the thing that cannot be read at the values file's place.
        std::function<void(const std::string& file)> make;
        // Why, after the file's path.
        const char* why;
    };
    const std::vector<Case> cases = {
            // Root reads any mode: a player who is not root meets it (a whole game plays it as
            // such a player where the test is root, tests/whole/UnkeptSettingsTest.cpp).
            {"ModeNone", [](const std::string& file) { ::chmod(file.c_str(), 0); },
             " cannot be read (access denied)"},
            {"Fifo",
             [](const std::string& file) {
                 fs::remove(file);
                 ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
             },
             " is a FIFO (a named pipe), not a file"},
            {"Folder",
             [](const std::string& file) {
                 fs::remove(file);
                 fs::create_directory(file);
             },
             " is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "ModeNone" && ::geteuid() == 0) {
            continue;
        }
        // A key of the case's own, so that each reason is new to the log.
        const std::string subKey = std::string("SOFTWARE\\Qeldar\\Unread") + c.name;
        HKEY kept = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &kept, nullptr),
                  0);
        ASSERT_EQ(SetDword(kept, "MusicVolume", 40), 0);
        const std::string file = RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Qeldar/Unread" +
                                 c.name + "/@values";
        const std::string had = tovina::test::ReadFile(file);
        c.make(file);
        struct stat before {};
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        ClearDebugOutputLog();
        TakeSettingsRefusal();

        DWORD type = 0;
        LONG result = -1;
        Read(kept, "MusicVolume", type, result);
        EXPECT_EQ(result, static_cast<LONG>(ERROR_ACCESS_DENIED)) << "no value is read";
        EXPECT_EQ(SetDword(kept, "SfxVolume", 90), static_cast<LONG>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(RegDeleteValueA(kept, "MusicVolume"), static_cast<LONG>(ERROR_ACCESS_DENIED));
        RegCloseKey(kept);

        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "nothing was written in its place";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(TakeSettingsRefusal(), file + c.why);
        EXPECT_EQ(TimesLogged("the settings cannot be kept"), 1) << DebugOutputLog();
        EXPECT_EQ(TimesLogged("warning: the settings cannot be kept (" + file + c.why +
                              "); the game runs with the default settings\n"),
                  1)
                << DebugOutputLog();
        if (S_ISREG(after.st_mode)) {
            ::chmod(file.c_str(), 0600);
            EXPECT_EQ(tovina::test::ReadFile(file), had) << "the settings kept there stay";
        }
    }
}

// A file where a key's folder belongs (a root key's or a sub-key's) is named in the reason, and
// stays as it is.
TEST_F(Registry, AFileWhereAKeysFolderBelongsIsNamed) {
    struct Case {
        HKEY root;
        const char* subKey;
        // The file in the way, below the registry's folder.
        const char* file;
    };
    const std::vector<Case> cases = {
            {HKEY_LOCAL_MACHINE, "SOFTWARE\\Qeldar\\Tovina", "HKEY_LOCAL_MACHINE"},
            {HKEY_CURRENT_USER, "SOFTWARE\\Qeldar\\InTheWay\\Test3D",
             "HKEY_CURRENT_USER/SOFTWARE/Qeldar/InTheWay"},
            {HKEY_CURRENT_USER, "SOFTWARE\\Qeldar\\AFile",
             "HKEY_CURRENT_USER/SOFTWARE/Qeldar/AFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = RegistryFolder() + "/" + c.file;
        tovina::test::WriteFile(file, "a file of the player's\n");
        TakeSettingsRefusal();
        HKEY made = nullptr;
        EXPECT_EQ(RegCreateKeyExA(c.root, c.subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                                  nullptr),
                  static_cast<LONG>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(TakeSettingsRefusal(), file + " is not a folder");
        EXPECT_EQ(tovina::test::ReadFile(file), "a file of the player's\n");
    }
}

TEST_F(Registry, BadHandlesAndArguments) {
    DWORD v = 1;
    int notAKey = 0;
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(&notAKey), "x", 0, REG_DWORD,
                             reinterpret_cast<BYTE*>(&v), 4),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&notAKey)),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_BINARY, nullptr, 4),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(Registry, AFileSystemWithoutLocksKeepsTheSettingsAndSaysSoOnce) {
    // NFS without its lock service refuses every lock (ENOLCK): the settings are saved without
    // the lock, and the log says so once a run.
    host::Headless()->FailOperation("DiskLock:nolocks");
    ASSERT_EQ(SetDword(key, "Windowed", 1), 0);
    ASSERT_EQ(SetDword(key, "MusicVolume", 35), 0);
    ASSERT_EQ(SetDword(key, "Doomed", 7), 0);
    ASSERT_EQ(RegDeleteValueA(key, "Doomed"), 0);
    HKEY place = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Qeldar\\Tovina\\Window", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &place, nullptr),
              0);
    EXPECT_EQ(SetDword(place, "PreferredX", 120), 0);
    RegCloseKey(place);
    EXPECT_GE(host::Headless()->FailureCount("DiskLock:nolocks"), 5) << "every lock was refused";
    host::Headless()->ClearFailures();

    // A new run reads what this one saved.
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Qeldar\\Tovina", 0, KEY_READ, &again), 0);
    DWORD type = 0;
    LONG result = -1;
    EXPECT_EQ(Read(again, "Windowed", type, result), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(Read(again, "MusicVolume", type, result), (std::vector<uint8_t>{35, 0, 0, 0}));
    Read(again, "Doomed", type, result);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(again);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Qeldar\\Tovina\\Window", 0, KEY_READ,
                            &again),
              0);
    EXPECT_EQ(Read(again, "PreferredX", type, result), (std::vector<uint8_t>{120, 0, 0, 0}));
    RegCloseKey(again);
    EXPECT_EQ(TimesLogged("warning: the file system of " + RegistryFolder() +
                          " offers no locks: the settings are saved without their lock"),
              1)
            << DebugOutputLog();
}

TEST_F(Registry, AStoppedHolderOfTheLockCostsOneWaitARun) {
    // Another copy stopped in the middle of a settings write (Ctrl+Z, a debugger) keeps the key's
    // lock until it ends. The first write waits for it about a second and fails; until the lock
    // is had again, later changes only look and fail at once, so no settings write freezes the
    // game again. The log says it once; the value stays as it was.
    const std::string lockFile =
            RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Qeldar/Tovina/@lock";
    DWORD kept = 40;
    ASSERT_EQ(SetDword(key, "SfxVolume", kept), 0);
    struct Holder {
        pid_t pid = -1;
        ~Holder() { tovina::test::KillChild(pid); }
    } holder;
    for (const char* round : {"first hold", "held again after the lock was had"}) {
        SCOPED_TRACE(round);
        holder.pid = tovina::test::StartStoppedLockHolder(lockFile);
        ASSERT_GT(holder.pid, 0);
        const Outcome first = Timed([&] { return SetDword(key, "SfxVolume", 90); });
        EXPECT_NE(first.result, 0);
        EXPECT_EQ(first.waitedMs, DiskLock::DEFAULT_WAIT_MS) << "waited for once";
        const std::vector<std::pair<const char*, std::function<LONG()>>> later = {
                {"the same setting", [&] { return SetDword(key, "SfxVolume", 91); }},
                {"another setting", [&] { return SetDword(key, "MusicVolume", 92); }},
                {"a delete", [&] { return RegDeleteValueA(key, "SfxVolume"); }},
        };
        for (const auto& change : later) {
            SCOPED_TRACE(change.first);
            const Outcome outcome = Timed(change.second);
            EXPECT_NE(outcome.result, 0);
            EXPECT_EQ(outcome.waitedMs, 0) << "later changes only look";
        }
        DWORD type = 0;
        LONG result = -1;
        const std::vector<uint8_t> keptBytes = {static_cast<uint8_t>(kept), 0, 0, 0};
        EXPECT_EQ(Read(key, "SfxVolume", type, result), keptBytes);
        // The stopped copy ends: the next write goes through at once.
        tovina::test::KillChild(holder.pid);
        holder.pid = -1;
        kept += 20;
        const Outcome freed = Timed([&] { return SetDword(key, "SfxVolume", kept); });
        EXPECT_EQ(freed.result, 0);
        EXPECT_EQ(freed.waitedMs, 0);
        EXPECT_EQ(Read(key, "SfxVolume", type, result),
                  (std::vector<uint8_t>{static_cast<uint8_t>(kept), 0, 0, 0}));
    }
    EXPECT_EQ(TimesLogged("warning: the settings' lock in " + RegistryFolder() +
                          " is held by another process"),
              1)
            << DebugOutputLog();
}

TEST_F(Registry, AKeyLockOthersMayOpenIsReplacedSoTheirHoldKeepsNoSettingOut) {
    // Settings restored from a backup as 0755 folders and 0644 files: another user opens a key's
    // lock file and holds its lock. The lock file gives way to one of the player's alone and the
    // setting is saved at once; where it cannot be replaced, the log names the real reason, not a
    // copy that holds the lock.
    constexpr int kOtherUid = 4243;
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "not root, or no setpriv: no other user can hold the lock file";
    }
    ClearDebugOutputLog();
    const std::string keyFolder = RegistryFolder() + "/HKEY_CURRENT_USER/SOFTWARE/Qeldar/Tovina";
    const std::string lockFile = keyFolder + "/@lock";
    ASSERT_EQ(SetDword(key, "SfxVolume", 40), 0);
    ASSERT_TRUE(fs::is_regular_file(lockFile));
    // The other user may pass through to the key's folder, as restored.
    const fs::path scratch = tovina::test::ScratchDir();
    for (fs::path at = keyFolder; at != scratch && at.has_relative_path(); at = at.parent_path()) {
        ::chmod(at.c_str(), 0755);
    }
    ::chmod(scratch.c_str(), 0711);
    struct Holder {
        pid_t pid = -1;
        ~Holder() { tovina::test::KillChild(pid); }
    } holder;
    struct stat before {};
    ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
    ASSERT_EQ(::stat(lockFile.c_str(), &before), 0);
    holder.pid = tovina::test::StartStoppedLockHolderAs(lockFile, kOtherUid);
    ASSERT_GT(holder.pid, 0) << "the other user did not take the lock";

    const Outcome saved = Timed([&] { return SetDword(key, "SfxVolume", 90); });
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.waitedMs, 0) << "the other user's hold is not waited for";
    DWORD type = 0;
    LONG result = -1;
    EXPECT_EQ(Read(key, "SfxVolume", type, result), (std::vector<uint8_t>{90, 0, 0, 0}));
    struct stat after {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced";
    EXPECT_EQ(after.st_uid, ::geteuid());
    EXPECT_EQ(after.st_mode & 077, 0u) << "open to no one else";
    EXPECT_EQ(TimesLogged("@lock can be read by other users: replaced"), 1) << DebugOutputLog();

    // Where it cannot be replaced (a folder the player may not write), the setting is not saved
    // and the log says why.
    tovina::test::KillChild(holder.pid);
    ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
    holder.pid = tovina::test::StartStoppedLockHolderAs(lockFile, kOtherUid);
    ASSERT_GT(holder.pid, 0);
    host::Headless()->FailOperation("DiskLock:noreplace");
    const Outcome refused = Timed([&] { return SetDword(key, "SfxVolume", 95); });
    EXPECT_NE(refused.result, 0);
    EXPECT_EQ(refused.waitedMs, 0);
    EXPECT_EQ(Read(key, "SfxVolume", type, result), (std::vector<uint8_t>{90, 0, 0, 0}));
    EXPECT_EQ(TimesLogged("warning: the settings' lock in " + keyFolder +
                          " cannot be used (@lock can be read by other users and cannot be "
                          "replaced (access denied))"),
              1)
            << DebugOutputLog();
    EXPECT_EQ(TimesLogged("is held by another process"), 0) << DebugOutputLog();
}

} // namespace
