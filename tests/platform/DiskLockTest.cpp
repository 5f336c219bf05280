// The lock file's rule at its edges, each met by a child process that takes the lock while this
// process plays the other copy: a mount that fixes file modes (the lock file is locked and waited
// for as it is, never replaced for its modes), another copy replacing the lock file at the very
// moment of an exchange (its lock file is never removed while it may hold it), a third copy's
// exchange between the child's exchange and its exchange back (the child's fresh file stays locked
// until the other copies are done), and the fresh files of replacements whose makers died. The
// children run with tests/support/fsshim preloaded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSystemShim.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// What a child's attempts ended with (its exit code).
enum Took { Held = 0, KeptByAnother = 1, Refused = 2, OtherError = 3 };

// The child: takes the lock of TOVINA_LOCK_PATH TOVINA_LOCK_TIMES times (letting go in between),
// waiting TOVINA_LOCK_WAIT_MS each time; ends with what the last attempt gave.
TEST(DiskLockChild, Take) {
    const char* path = std::getenv("TOVINA_LOCK_PATH");
    if (path == nullptr) {
        GTEST_SKIP() << "runs only as a child of DiskLock tests";
    }
    const int times = std::atoi(std::getenv("TOVINA_LOCK_TIMES"));
    const int waitMs = std::atoi(std::getenv("TOVINA_LOCK_WAIT_MS"));
    win32::DWORD result = win32::ERROR_SUCCESS;
    for (int i = 0; i < times; ++i) {
        win32::DiskLock lock;
        result = lock.Acquire(path, waitMs);
    }
    std::_Exit(result == win32::ERROR_SUCCESS          ? Held
               : result == win32::ERROR_LOCK_VIOLATION ? KeptByAnother
               : result == win32::ERROR_ACCESS_DENIED  ? Refused
                                                       : OtherError);
}

class LockFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(tovina::test::ScratchDir()) / "disklock" / info->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "meet");
        lockFile = (folder / "pref.dat.lock").string();
        output = (folder / "meet" / "child.out").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Starts the child with the shim and its knobs.
    pid_t StartTaker(int times, int waitMs, std::vector<std::string> knobs) {
        knobs.push_back("TOVINA_LOCK_PATH=" + lockFile);
        knobs.push_back("TOVINA_LOCK_TIMES=" + std::to_string(times));
        knobs.push_back("TOVINA_LOCK_WAIT_MS=" + std::to_string(waitMs));
        return tovina::test::StartTestChildWithShim("DiskLockChild.Take", knobs, output);
    }

    // The names beside the lock file that replacements make ("pref.dat.lock.new.…").
    std::vector<std::string> FreshNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("pref.dat.lock.new.", 0) == 0) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }

    static ino_t Inode(const std::string& path) {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    // Makes an empty file of mode `mode` (whatever the umask).
    static void MakeFile(const std::string& path, mode_t mode) {
        tovina::test::WriteFile(path, "");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    fs::path folder;
    std::string lockFile;
    std::string output;
};

TEST_F(LockFile, WhereTheMountFixesFileModesTheLockFileIsWaitedForAsItIsAndSaidOnce) {
    // Every file reads 0644 there, the fresh file the rule would put in the lock file's place
    // included: replacing it would keep no one out, and would take the lock from under the
    // player's other copy. The lock file is locked and waited for as it is; only a file that is
    // no lock file for what it is (here one with a second name) is still replaced.
    TOVINA_NEEDS_THE_SHIM();
    struct Case {
        const char* what;
        bool heldByAStoppedCopy; // else free
        bool secondName;         // the lock file has a hard link
        Took took;
        bool replaced;
    };
    const Case cases[] = {
            {"free", false, false, Held, false},
            {"held by a stopped copy of the player's", true, false, KeptByAnother, false},
            {"with a second name", false, true, Held, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(lockFile);
        fs::remove(folder / "other-name");
        MakeFile(lockFile, 0600);
        if (c.secondName) {
            ASSERT_EQ(::link(lockFile.c_str(), (folder / "other-name").c_str()), 0);
        }
        const ino_t before = Inode(lockFile);
        const pid_t holder =
                c.heldByAStoppedCopy ? tovina::test::StartStoppedLockHolder(lockFile) : 0;
        ASSERT_GE(holder, 0);
        // Two attempts in one run: the log says it once.
        const pid_t child = StartTaker(2, 200, {"TOVINA_SHIM_MODES_FIXED=1"});
        EXPECT_EQ(tovina::test::WaitForChild(child, 60), c.took);
        tovina::test::KillChild(holder);
        const std::string said = tovina::test::ReadFile(output);
        EXPECT_EQ(Inode(lockFile) != before, c.replaced) << said;
        EXPECT_EQ(FreshNames(), std::vector<std::string>());
        const std::string line = "warning: the file system of " + folder.string() +
                                 " does not keep the modes files are made with: a file made there "
                                 "for this user alone (mode 0600) shows as mode 0644 of user " +
                                 std::to_string(::geteuid()) +
                                 " (it can be read by other users), so the owner and modes of "
                                 "pref.dat.lock say nothing there: it is locked and waited for as "
                                 "it is, never replaced for them";
        EXPECT_NE(said.find(line), std::string::npos) << said;
        EXPECT_EQ(said.find(line), said.rfind(line)) << "said once: " << said;
        EXPECT_EQ(said.find("can be read by other users: replaced"), std::string::npos) << said;
        if (c.secondName) {
            EXPECT_NE(said.find("pref.dat.lock has another name (a hard link): replaced"),
                      std::string::npos)
                    << said;
        }
    }
}

TEST_F(LockFile, AnotherCopysLockFileTakenAwayByAnExchangeIsNeverRemovedWhileItMayHoldIt) {
    // The child judges the lock file (0644: open to others) and exchanges a fresh one of its own
    // into its place; at that very moment this process, as another copy, has replaced the judged
    // file first and holds its own fresh lock file. The exchange takes that one away instead.
    // It is given its name back; when that fails, the child keeps its fresh file under the name,
    // locked (so no third copy takes a lock there meanwhile), and never removes the other copy's
    // file while that copy may hold it.
    TOVINA_NEEDS_THE_SHIM();
    struct Case {
        const char* what;
        bool givenBack;    // the exchange back works
        bool holderLetsGo; // this process lets go of its lock file while the child waits
        int waitMs;        // the child's wait
        Took took;
    };
    const Case cases[] = {
            {"given its name back", true, true, 30000, Held},
            {"not given back, its holder lets go", false, true, 30000, Held},
            {"not given back, its holder keeps it", false, false, 300, KeptByAnother},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(lockFile);
        fs::remove(folder / "meet" / "exchanging");
        fs::remove(folder / "meet" / "exchange-go");
        MakeFile(lockFile, 0644);
        std::vector<std::string> knobs = {"TOVINA_SHIM_EXCHANGE_MEET=" +
                                          (folder / "meet").string()};
        if (!c.givenBack) {
            knobs.push_back("TOVINA_SHIM_EXCHANGES=1");
        }
        const pid_t child = StartTaker(1, c.waitMs, knobs);
        ASSERT_TRUE(tovina::test::WaitForFile((folder / "meet" / "exchanging").string(), 60));
        // This process replaces the judged file first and holds its own fresh lock file.
        const std::string mine = (folder / "mine").string();
        MakeFile(mine, 0600);
        const int held = ::open(mine.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::rename(mine.c_str(), lockFile.c_str()), 0);
        const ino_t other = Inode(lockFile);
        tovina::test::WriteFile((folder / "meet" / "exchange-go").string(), "1");

        if (c.givenBack) {
            // The child's fresh file goes; it waits for this process's lock file, at its name.
            EXPECT_TRUE(tovina::test::WaitUntil(
                    [&] { return Inode(lockFile) == other && FreshNames().empty(); }, 30));
        } else if (c.holderLetsGo) {
            // The other copy's file stays under the temporary name while it is held, and the
            // child's fresh file, locked, keeps the name: no third copy takes a lock there.
            std::vector<std::string> fresh;
            EXPECT_TRUE(tovina::test::WaitUntil(
                    [&] {
                        fresh = FreshNames();
                        return fresh.size() == 1 && Inode(fresh[0]) == other &&
                               Inode(lockFile) != other;
                    },
                    30));
            const int third = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_NE(::flock(third, LOCK_EX | LOCK_NB), 0) << "a third copy took the lock";
            ::close(third);
        }
        if (c.holderLetsGo) {
            ::close(held); // this copy's read-change-write ends
        }
        EXPECT_EQ(tovina::test::WaitForChild(child, 60), c.took);
        if (!c.holderLetsGo) {
            ::close(held);
        }
        const std::string said = tovina::test::ReadFile(output);
        if (c.holderLetsGo) {
            EXPECT_EQ(FreshNames(), std::vector<std::string>()) << said;
            EXPECT_EQ(Inode(lockFile) == other, c.givenBack);
            continue;
        }
        // The holder kept it for the whole wait: it stays under the temporary name, and the
        // child says so.
        const std::vector<std::string> left = FreshNames();
        ASSERT_EQ(left.size(), 1u) << said;
        EXPECT_EQ(Inode(left[0]), other);
        EXPECT_NE(said.find("warning: pref.dat.lock: the lock file another copy put in its place "
                            "meanwhile could not be given its name back (write fault), and its "
                            "holder did not let go of it within the wait: it stays as " +
                            left[0] + " until this program ends"),
                  std::string::npos)
                << said;
        // Once the child is gone, the next lock taken removes it.
        win32::DiskLock next;
        EXPECT_EQ(next.Acquire(lockFile, 1000), win32::ERROR_SUCCESS);
        EXPECT_EQ(FreshNames(), std::vector<std::string>());
    }
}

TEST_F(LockFile, AGiveBackThatBringsAThirdCopysFileKeepsTheFreshFileLockedUntilItsHolderIsDone) {
    // Three copies replace the lock file (0644) at once. The first (this process, "first") puts
    // its fresh file in its place and holds it for its read-change-write. The child's exchange
    // then takes that file away, and before the child gives it its name back, a third copy (this
    // process again, "third") exchanges its own fresh file into the name, taking the child's
    // away. The child's exchange back then brings the third copy's file, and the third copy's own
    // exchange back later puts the child's fresh file under the name and takes the first copy's
    // file away while it is still held. The child's fresh file must then still be locked: had the
    // child let go of it, a fourth copy would take its lock beside the first copy's.
    TOVINA_NEEDS_THE_SHIM();
    MakeFile(lockFile, 0644);
    const fs::path meet = folder / "meet";
    const pid_t child = StartTaker(
            1, 30000,
            {"TOVINA_SHIM_EXCHANGE_MEET=" + meet.string(), "TOVINA_SHIM_EXCHANGE_MEETS=2"});
    ASSERT_GT(child, 0);
    // A fresh lock file of this process's, locked, as a copy makes it.
    auto freshLocked = [&](const std::string& name) {
        MakeFile(name, 0600);
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    ASSERT_TRUE(tovina::test::WaitForFile((meet / "exchanging").string(), 60));
    const std::string firstName = (folder / "first").string();
    const int first = freshLocked(firstName);
    ASSERT_EQ(::rename(firstName.c_str(), lockFile.c_str()), 0);
    const ino_t firstFile = Inode(lockFile);
    tovina::test::WriteFile((meet / "exchange-go").string(), "1");

    // The child took the first copy's file away and is about to give it back.
    ASSERT_TRUE(tovina::test::WaitForFile((meet / "exchanging-2").string(), 60));
    const ino_t childsFile = Inode(lockFile);
    const std::string thirdName = (folder / "third").string();
    const int third = freshLocked(thirdName);
    ASSERT_EQ(::renameat2(AT_FDCWD, thirdName.c_str(), AT_FDCWD, lockFile.c_str(), RENAME_EXCHANGE),
              0);
    EXPECT_EQ(Inode(thirdName), childsFile);
    tovina::test::WriteFile((meet / "exchange-go-2").string(), "1");
    // The child's exchange back brings the third copy's file and gives the first copy's its name.
    EXPECT_TRUE(tovina::test::WaitUntil([&] { return Inode(lockFile) == firstFile; }, 30));
    // The third copy gives the child's fresh file its name back, taking the first copy's away.
    ASSERT_EQ(::renameat2(AT_FDCWD, thirdName.c_str(), AT_FDCWD, lockFile.c_str(), RENAME_EXCHANGE),
              0);
    ASSERT_EQ(Inode(lockFile), childsFile);
    ASSERT_EQ(Inode(thirdName), firstFile);
    const int fourth = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(fourth, LOCK_EX | LOCK_NB), 0)
            << "a fourth copy took the lock while the first still holds its own";
    ::close(fourth);
    ::unlink(thirdName.c_str()); // the third copy has the first's file's lock once it is done
    ::close(first);              // the first copy's read-change-write ends
    ::close(third);              // the third copy finds the name changed and lets go
    // The child, once the third copy's file is free, removes it and holds its own fresh file.
    EXPECT_EQ(tovina::test::WaitForChild(child, 60), Held) << tovina::test::ReadFile(output);
    EXPECT_EQ(FreshNames(), std::vector<std::string>()) << tovina::test::ReadFile(output);
    EXPECT_EQ(Inode(lockFile), childsFile);
}

TEST_F(LockFile, FreshLockFilesOfMakersThatAreGoneAreRemovedWhenTheLockIsTaken) {
    // A process that dies between making its fresh lock file and exchanging it leaves
    // "pref.dat.lock.new.<place>.<pid>.<n>": removed by the next lock taken once its maker is
    // gone. One of a living maker stays, and one without the place (of another machine, another
    // PID namespace or an older name form) goes only once it is an hour old.
    const pid_t gone = tovina::test::StartChild({"/bin/true", {}, {}, {}, "", {}});
    ASSERT_GT(gone, 0);
    ASSERT_EQ(tovina::test::WaitForChild(gone, 60), 0);
    struct Case {
        std::string name;
        bool old; // untouched for two hours
        bool removed;
    };
    const std::string here = lockFile;
    const Case cases[] = {
            {win32::TemporaryPrefix(here, ".new.", gone) + "0", false, true},
            {win32::TemporaryPrefix(here, ".new.", ::getpid()) + "9999", false, false},
            {here + ".new." + std::to_string(gone) + ".0", false, false},
            {here + ".new." + std::to_string(gone) + ".1", true, true},
    };
    for (const Case& c : cases) {
        MakeFile(c.name, 0600);
        if (c.old) {
            const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
            fs::last_write_time(c.name, twoHoursAgo);
        }
    }
    win32::DiskLock lock;
    ASSERT_EQ(lock.Acquire(lockFile), win32::ERROR_SUCCESS);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(c.name), !c.removed) << c.name;
    }
}

} // namespace
