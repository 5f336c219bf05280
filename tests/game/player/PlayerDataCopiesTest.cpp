// Two copies of the game over one player data folder (as on two displays, or one without a
// display): each read-change-write holds the lock beside the file, every write goes through a
// temporary file no other writer takes, and a copy that would write over the other's changes
// writes nothing and is told. Things that are no file in the place of pref.dat or of its lock
// file make the start fail at once, never hang it; a copy stopped while it holds the lock costs
// the player one short wait; a file system without locks still saves. The second copy is a child
// process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/player/PrefFile.h"
#include "platform/win32/DiskLock.h"
#include "tests/game/player/PlayerDataFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSystemShim.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;

// What a child's copy of the game ended with.
enum Outcome {
    Kept = 0,         // every write went through
    RefusedTold = 3,  // a write was refused and the keep-failure hook heard of it
    RefusedSilent = 4 // a write was refused without a word: the fault these tests look for
};

constexpr const char* kChangedReason = "another copy of the game changed it";

// The copy in the child: loads the file named by TOVINA_COPY_PATH, says so, waits for the parent
// when asked, then does TOVINA_COPY_ACTION.
using PlayerDataCopyChild = PlayerData;
TEST_F(PlayerDataCopyChild, Act) {
    const char* file = std::getenv("TOVINA_COPY_PATH");
    const char* action = std::getenv("TOVINA_COPY_ACTION");
    if (file == nullptr || action == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataCopies tests";
    }
    const std::string what = action;
    const std::string meeting = fs::path(file).parent_path().string();
    prefs->SetFilePath(file);
    bool told = false;
    prefs->SetKeepFailureHook([&](const std::string&, const std::string&) { told = true; });
    bool kept = prefs->Load();
    tovina::test::WriteFile(meeting + "/loaded", "1");
    if (std::getenv("TOVINA_COPY_LATE") != nullptr &&
        !tovina::test::WaitForFile(meeting + "/go", 60)) {
        std::_Exit(5);
    }
    if (what == "save") {
        prefs->GetProfile().careerDay = 33;
        kept = prefs->Save() && kept;
    } else if (what == "add") {
        kept = prefs->AddProfile(u"Child") && kept;
    } else if (what == "delete") {
        kept = prefs->DeleteProfile(0) && kept;
    }
    std::_Exit(kept ? Kept : (told ? RefusedTold : RefusedSilent));
}

class PlayerDataCopies : public PlayerData {
protected:
    // Starts the second copy on this test's file and waits for it to end.
    int RunSecondCopy(const std::string& action, bool late = false) {
        std::vector<std::string> env = {"TOVINA_COPY_PATH=" + path, "TOVINA_COPY_ACTION=" + action};
        if (late) {
            env.push_back("TOVINA_COPY_LATE=1");
        }
        fs::remove(folder / "loaded");
        fs::remove(folder / "go");
        const pid_t child = tovina::test::StartTestChild("PlayerDataCopyChild.Act", env);
        if (child < 0) {
            return -1;
        }
        if (late) {
            if (!tovina::test::WaitForFile((folder / "loaded").string(), 60)) {
                tovina::test::KillChild(child);
                return -1;
            }
            lateWork();
            tovina::test::WriteFile((folder / "go").string(), "1");
        }
        return tovina::test::WaitForChild(child, 60);
    }

    std::function<void()> lateWork = [] {};

    // Writers hammering the file at once (below).
    static constexpr int kWriters = 4;
    static constexpr int kRounds = 60;
    void Hammer(bool lockOpenedToOthers, bool modesFixed);
    std::string WriterOutput(int writer) const {
        return (folder / ("writer" + std::to_string(writer) + ".out")).string();
    }
};

TEST_F(PlayerDataCopies, ACopyNeverWritesOverTheOtherCopysChangesAndIsToldWhenItCannotSave) {
    struct Case {
        const char* what;
        const char* action; // what the second copy does after both copies loaded
        bool firstKeepsSaving;
    };
    const Case cases[] = {
            {"the second copy only starts", "start", true},
            {"the second copy saves a day's progress", "save", false},
            {"the second copy adds a profile", "add", false},
            {"the second copy deletes a profile", "delete", false},
    };
    const Bytes original = Fixture("three-profiles.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(original);
        prefs = MakePrefs();
        std::vector<std::string> reasons;
        prefs->SetKeepFailureHook(
                [&](const std::string&, const std::string& reason) { reasons.push_back(reason); });
        ASSERT_TRUE(prefs->Load());
        ASSERT_EQ(RunSecondCopy(c.action), Kept);
        const Bytes second = OnDisk();

        prefs->GetProfile().careerDay = 44;
        if (c.firstKeepsSaving) {
            EXPECT_TRUE(prefs->Save());
            EXPECT_EQ(IntAt(OnDisk(), 5240 + 912 + 292), 44);
            EXPECT_TRUE(reasons.empty());
            continue;
        }
        EXPECT_FALSE(prefs->Save());
        ASSERT_EQ(reasons.size(), 1u) << "told once";
        EXPECT_EQ(reasons[0], kChangedReason);
        EXPECT_NE(prefs->ErrorText().find(kChangedReason), std::string::npos) << prefs->ErrorText();
        EXPECT_TRUE(Logged("pref.dat: " + path + ": " + kChangedReason)) << win32::DebugOutputLog();
        // Nothing else this copy does reaches the disk: the other copy's changes stay.
        EXPECT_FALSE(prefs->WriteProfile());
        EXPECT_FALSE(prefs->AddProfile(u"Eve"));
        EXPECT_FALSE(prefs->DeleteProfile(1));
        EXPECT_FALSE(prefs->SelectProfile(2) && prefs->ErrorText().empty());
        EXPECT_EQ(OnDisk(), second);
        EXPECT_EQ(reasons.size(), 1u) << "later failures are not told again";
    }
}

TEST_F(PlayerDataCopies, TheCopyThatSavesSecondIsToldAndTheFirstCopysSaveStays) {
    PutFile(Fixture("three-profiles.dat"));
    ASSERT_TRUE(prefs->Load());
    Bytes first;
    lateWork = [&] {
        prefs->GetProfile().careerDay = 21;
        EXPECT_TRUE(prefs->Save());
        first = OnDisk();
    };
    EXPECT_EQ(RunSecondCopy("save", true), RefusedTold);
    EXPECT_EQ(OnDisk(), first);
    EXPECT_EQ(IntAt(OnDisk(), 5240 + 912 + 292), 21);
    // This copy goes on saving.
    prefs->GetProfile().careerDay = 22;
    EXPECT_TRUE(prefs->Save());
    EXPECT_EQ(IntAt(OnDisk(), 5240 + 912 + 292), 22);
}

constexpr int kHammerLockWaitMs = 30000;

// One writer of the hammer test: rounds of read-change-write through PrefFile, each adding one to
// the count kept in every record and writing 1 to 3 records, so a lost change shows in the count
// and a file written halfway shows in its length or in records that disagree.
TEST(PlayerDataHammerChild, Write) {
    const char* file = std::getenv("TOVINA_HAMMER_PATH");
    const char* rounds = std::getenv("TOVINA_HAMMER_ROUNDS");
    if (file == nullptr || rounds == nullptr) {
        GTEST_SKIP() << "runs only as a child of PlayerDataCopies.Hammer";
    }
    for (int r = 0; r < std::atoi(rounds); ++r) {
        PrefFile pref;
        // Waits as long as the others take on a busy machine: what counts here is that no change
        // is lost.
        if (pref.Open(file, kHammerLockWaitMs) != PrefFile::OpenResult::Opened ||
            pref.Size() < 5240 + 912) {
            std::_Exit(2);
        }
        uint8_t count[4];
        pref.Read(5240 + 296, count, 4);
        const int32_t next = IntAt(Bytes(count, count + 4), 0) + 1;
        const size_t records = static_cast<size_t>(next % 3) + 1;
        pref.Truncate(5240);
        for (size_t i = 0; i < records; ++i) {
            Bytes record(912, uint8_t(next));
            PutIntAt(record, 296, next);
            pref.Write(5240 + 912 * i, record.data(), record.size());
        }
        if (!pref.Commit()) {
            std::fprintf(stderr, "%s\n", pref.ErrorText().c_str());
            std::_Exit(3);
        }
    }
    std::_Exit(0);
}

// The count a whole file holds, or -1 when the file is not one the writers wrote whole.
int32_t WholeCount(const Bytes& file, const Bytes& header) {
    if (file.size() < 5240 + 912 || (file.size() - 5240) % 912 != 0 ||
        !std::equal(header.begin(), header.end(), file.begin())) {
        return -1;
    }
    const int32_t count = IntAt(file, 5240 + 296);
    if ((file.size() - 5240) / 912 != static_cast<size_t>(count % 3) + 1) {
        return -1;
    }
    for (size_t at = 5240; at < file.size(); at += 912) {
        if (IntAt(file, at + 296) != count || file[at] != uint8_t(count)) {
            return -1;
        }
    }
    return count;
}

// Opens the lock file to others (mode 0644) while no writer holds it, as a restore from a backup
// would: taken under its own lock, so no writer is inside a read-change-write under it then.
void OpenToOthersWhileFree(const std::string& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX) == 0) {
        ::fchmod(fd, 0644);
    }
    ::close(fd);
}

// Four writers hammering one file at once (each a child process), while this process reads it
// and, when asked, opens the lock file to others again and again (as restores from a backup would,
// while no writer holds it), so the writers keep replacing it, often while others wait for it or
// replace it at the same moment. With modesFixed the writers see the file system as a mount that
// fixes file modes shows it (tests/support/fsshim): every empty file, the lock file and each
// fresh one included, reads as open to others. What each writer said goes to
// <folder>/writer<n>.out. The lock file is left as the caller put it.
void PlayerDataCopies::Hammer(bool lockOpenedToOthers, bool modesFixed) {
    Bytes start = Fixture("fresh.dat");
    Bytes record(912, 0);
    start.insert(start.end(), record.begin(), record.end());
    PutFile(start);
    const Bytes header(start.begin(), start.begin() + 5240);

    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const std::vector<std::string> env = {"TOVINA_HAMMER_PATH=" + path,
                                              "TOVINA_HAMMER_ROUNDS=" + std::to_string(kRounds)};
        const std::string output = WriterOutput(w);
        writers.push_back(
                modesFixed
                        ? tovina::test::StartTestChildWithShim(
                                  "PlayerDataHammerChild.Write",
                                  {env[0], env[1], "TOVINA_SHIM_MODES_FIXED=1"}, output)
                        : tovina::test::StartTestChild("PlayerDataHammerChild.Write", env, output));
        ASSERT_GT(writers.back(), 0);
    }
    // Read while they write: every version seen is whole and the count never goes back.
    int reads = 0;
    int32_t last = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto nextOpening = std::chrono::steady_clock::now();
    while (last < kWriters * kRounds && std::chrono::steady_clock::now() < until) {
        if (lockOpenedToOthers && std::chrono::steady_clock::now() >= nextOpening) {
            OpenToOthersWhileFree(path + ".lock");
            nextOpening = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        }
        const int32_t count = WholeCount(OnDisk(), header);
        ASSERT_GE(count, last) << "read " << reads << ": a file written halfway, or a step back";
        last = count;
        ++reads;
    }
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(tovina::test::WaitForChild(writers[w], 60), 0)
                << tovina::test::ReadFile(WriterOutput(w));
    }
    EXPECT_EQ(WholeCount(OnDisk(), header), kWriters * kRounds) << "a change was lost";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("pref.dat.tmp"), std::string::npos) << entry.path();
        EXPECT_EQ(name.find("pref.dat.lock."), std::string::npos) << entry.path();
    }
    std::printf("reads while writing: %d\n", reads);
}

TEST_F(PlayerDataCopies, ConcurrentWritersNeverLoseAChangeNorLeaveAFileWrittenHalfway) {
    struct Case {
        const char* what;
        bool lockOpenedToOthers;
    };
    const Case cases[] = {{"a lock file of the player's", false},
                          {"a lock file opened to others again and again", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path + ".lock");
        Hammer(c.lockOpenedToOthers, false);
    }
}

TEST_F(PlayerDataCopies, WhereTheMountFixesFileModesConcurrentWritersStillLoseNoChange) {
    // A FAT, exFAT or NTFS disk mounted with umask=022, or a network share with file_mode=0644:
    // every file reads 0644, the lock file and every fresh one the writers make alike. The lock
    // file is locked and waited for as it is, never replaced for its modes, so the writers keep
    // excluding each other; each says so once in its log, naming the folder.
    TOVINA_NEEDS_THE_SHIM();
    // The lock file is there before they start, made for the player alone as a writer makes it.
    const std::string lockFile = path + ".lock";
    fs::remove(lockFile);
    tovina::test::WriteFile(lockFile, "");
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &before), 0);
    Hammer(false, true);
    struct stat after {};
    ASSERT_EQ(::lstat(lockFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the lock file was replaced";
    const std::string said = "warning: the file system of " + folder.string() +
                             " does not keep the modes files are made with: a file made there for "
                             "this user alone (mode 0600) shows as mode 0644";
    for (int w = 0; w < kWriters; ++w) {
        const std::string output = tovina::test::ReadFile(WriterOutput(w));
        const size_t at = output.find(said);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(at, output.rfind(said)) << "said once: " << output;
        EXPECT_EQ(output.find("replaced by a new lock file"), std::string::npos) << output;
    }
}

TEST_F(PlayerDataCopies, AFifoInThePlaceOfTheFileFailsAtOnceAndOneInThePlaceOfTheLockGivesWay) {
    // Neither hangs the start. A FIFO in the place of pref.dat is refused and kept; one in the
    // place of the lock file is no lock file of the player's: a fresh one takes its place and the
    // save goes through.
    struct Case {
        const char* what;
        const char* fifo; // the name made a FIFO beside a stored file
        bool saved;       // the save goes through (else refused, told, the FIFO kept)
    };
    const Case cases[] = {
            {"pref.dat a FIFO", "pref.dat", false},
            {"the lock file a FIFO", "pref.dat.lock", true},
    };
    const Bytes original = Fixture("three-profiles.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        fs::remove(path + ".lock");
        PutFile(original);
        const std::string fifo = (folder / c.fifo).string();
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // In a child, so that a hang ends the test instead of the run.
        if (c.saved) {
            EXPECT_EQ(RunSecondCopy("save"), Kept);
            EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::regular) << "replaced";
            const auto reader = MakePrefs();
            ASSERT_TRUE(reader->Load()) << reader->ErrorText();
            EXPECT_EQ(reader->GetProfile().careerDay, 33) << "the child's save is on the disk";
        } else {
            EXPECT_EQ(RunSecondCopy("save"), RefusedTold);
            EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << "never replaced";
        }
    }
}

// What the player stands waiting for locks held elsewhere during `step`, in milliseconds as the
// waits are set.
long long WaitedDuring(const std::function<void()>& step) {
    const long long before = win32::DiskLock::WaitedInVainMs();
    step();
    return win32::DiskLock::WaitedInVainMs() - before;
}

TEST_F(PlayerDataCopies, ACopyStoppedWithTheLockCostsOneShortWaitAndIsToldOnce) {
    // Another copy stopped in the middle of a save (Ctrl+Z, a debugger) keeps the lock until it
    // ends. The copy that plays waits for it once, about a second, then only looks at the lock:
    // no later save freezes the game again. The player is told once; the file stays as the other
    // copy left it, and the saves go through again once that copy is gone.
    struct Case {
        const char* what;
        bool heldAtTheStart;
    };
    const Case cases[] = {{"held when the game starts", true},
                          {"held from the middle of the run", false}};
    constexpr long long kAboutASecond = 1100;
    constexpr long long kUnnoticed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path + ".lock");
        PutFile(Fixture("three-profiles.dat"));
        prefs = MakePrefs();
        std::vector<std::string> reasons;
        prefs->SetKeepFailureHook(
                [&](const std::string&, const std::string& reason) { reasons.push_back(reason); });
        pid_t holder = -1;
        if (c.heldAtTheStart) {
            holder = tovina::test::StartStoppedLockHolder(path + ".lock");
            ASSERT_GT(holder, 0);
        }
        bool loaded = false;
        const long long startWait = WaitedDuring([&] { loaded = prefs->Load(); });
        EXPECT_TRUE(prefs->profileLoaded) << "the stored player is read all the same";
        if (c.heldAtTheStart) {
            EXPECT_FALSE(loaded);
            EXPECT_LE(startWait, kAboutASecond);
        } else {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(startWait, 0);
            holder = tovina::test::StartStoppedLockHolder(path + ".lock");
            ASSERT_GT(holder, 0);
            prefs->GetProfile().careerDay = 45;
            EXPECT_LE(WaitedDuring([&] { EXPECT_FALSE(prefs->Save()); }), kAboutASecond);
        }
        const Bytes stored = OnDisk();
        ASSERT_EQ(reasons.size(), 1u) << "told at the first failure";
        EXPECT_EQ(reasons[0], "held by another copy of the program");
        // Every later kind of save only looks.
        const std::vector<std::pair<const char*, std::function<bool()>>> saves = {
                {"save", [&] { return prefs->Save(); }},
                {"profile", [&] { return prefs->WriteProfile(); }},
                {"add", [&] { return prefs->AddProfile(u"Eve"); }},
                {"choose", [&] { return prefs->SelectProfile(1) && prefs->ErrorText().empty(); }},
                {"save again", [&] { return prefs->Save(); }},
        };
        for (const auto& step : saves) {
            SCOPED_TRACE(step.first);
            EXPECT_LE(WaitedDuring([&] { EXPECT_FALSE(step.second()); }), kUnnoticed);
        }
        std::vector<ProfileRecord> list;
        EXPECT_LE(WaitedDuring([&] { EXPECT_TRUE(prefs->ListProfiles(list)); }), kUnnoticed);
        EXPECT_EQ(list.size(), 3u) << "the profiles are still listed";
        EXPECT_EQ(reasons.size(), 1u) << "told once";
        EXPECT_EQ(OnDisk(), stored);
        EXPECT_TRUE(Logged("held by another copy of the program")) << win32::DebugOutputLog();

        // The stopped copy ends: this copy's progress reaches the disk at its next save.
        tovina::test::KillChild(holder);
        prefs->GetProfile().careerDay = 47;
        EXPECT_TRUE(prefs->Save()) << prefs->ErrorText();
        EXPECT_EQ(IntAt(OnDisk(), 5240 + 912 * prefs->header.currentProfile + 292), 47);
    }
}

TEST_F(PlayerDataCopies, ALockFileOthersMayOpenIsReplacedSoTheirHoldKeepsNoSaveOut) {
    // Folders restored from a backup as 0755 with files 0644: another user opens pref.dat.lock
    // read-only and holds its lock for ever. The lock file is the player's alone: one that others
    // may open, or another user's, gives way to a fresh one, and the save goes through at once;
    // where it cannot be replaced, the player is told the real reason. A lock file of the
    // player's own that a stopped copy of the player's holds still costs one short wait.
    constexpr int kOtherUid = 4243;
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "not root, or no setpriv: no other user can hold the lock file";
    }
    struct Case {
        const char* what;
        mode_t mode;
        bool othersFile;        // the lock file is the other user's (else the player's)
        bool otherUserHolds;    // else a stopped copy of the player's holds it
        bool folderWritable;    // else the lock file cannot be replaced
        const char* toldReason; // null: the save goes through
        const char* logged;     // the log's word on the replaced file
    };
    const Case cases[] = {
            {"the player's, 0644, held by another user", 0644, false, true, true, nullptr,
             "pref.dat.lock can be read by other users: replaced"},
            {"the player's, 0666, held by another user", 0666, false, true, true, nullptr,
             "pref.dat.lock can be read by other users: replaced"},
            {"another user's, 0600, held by them", 0600, true, true, true, nullptr,
             "pref.dat.lock belongs to another user: replaced"},
            {"the player's, 0644, held by another user, not replaceable", 0644, false, true, false,
             "pref.dat.lock can be read by other users and cannot be replaced (access denied)",
             nullptr},
            {"another user's, 0600, held by them, not replaceable", 0600, true, true, false,
             "pref.dat.lock belongs to another user and cannot be replaced (access denied)",
             nullptr},
            {"the player's, 0600, held by a stopped copy of the player's", 0600, false, false, true,
             "held by another copy of the program", nullptr},
    };
    // The other user may pass through to the player's folder, as restored: 0755.
    ::chmod(tovina::test::ScratchDir().c_str(), 0711);
    ::chmod(folder.parent_path().c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    const std::string lockFile = path + ".lock";
    const Bytes original = Fixture("three-profiles.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Headless()->ClearFailures();
        win32::ClearDebugOutputLog();
        fs::remove(lockFile);
        PutFile(original);
        tovina::test::WriteFile(lockFile, "");
        ASSERT_EQ(::chmod(lockFile.c_str(), c.mode), 0);
        if (c.othersFile) {
            ASSERT_EQ(::chown(lockFile.c_str(), kOtherUid, kOtherUid), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(lockFile.c_str(), &before), 0);
        const pid_t holder = c.otherUserHolds
                                     ? tovina::test::StartStoppedLockHolderAs(lockFile, kOtherUid)
                                     : tovina::test::StartStoppedLockHolder(lockFile);
        ASSERT_GT(holder, 0) << "the holder did not take the lock";
        if (!c.folderWritable) {
            host::Headless()->FailOperation("DiskLock:noreplace");
        }
        prefs = MakePrefs();
        std::vector<std::string> reasons;
        prefs->SetKeepFailureHook(
                [&](const std::string&, const std::string& reason) { reasons.push_back(reason); });
        const long long waited = WaitedDuring([&] {
            prefs->Load();
            prefs->GetProfile().careerDay = 45;
            prefs->Save();
        });
        struct stat after {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &after), 0);
        if (c.toldReason == nullptr) {
            EXPECT_TRUE(reasons.empty()) << reasons.front();
            EXPECT_EQ(waited, 0) << "the other user's hold is not waited for";
            EXPECT_EQ(IntAt(OnDisk(), 5240 + 912 * prefs->header.currentProfile + 292), 45);
            EXPECT_NE(after.st_ino, before.st_ino) << "replaced";
            EXPECT_TRUE(S_ISREG(after.st_mode));
            EXPECT_EQ(after.st_uid, ::geteuid());
            EXPECT_EQ(after.st_mode & 077, 0u) << "open to no one else";
            EXPECT_EQ(after.st_nlink, 1u);
            EXPECT_TRUE(Logged(c.logged)) << win32::DebugOutputLog();
        } else {
            ASSERT_EQ(reasons.size(), 1u) << "told once";
            EXPECT_EQ(reasons[0], c.toldReason);
            EXPECT_EQ(OnDisk(), original) << "nothing written without the lock";
            EXPECT_EQ(after.st_ino, before.st_ino) << "left as it was";
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            // Only a copy of the player's own that keeps the lock is waited for, once.
            EXPECT_EQ(waited, c.otherUserHolds ? 0 : win32::DiskLock::DEFAULT_WAIT_MS);
        }
        tovina::test::KillChild(holder);
    }
}

TEST_F(PlayerDataCopies, AFileSystemWithoutLocksSavesAndSaysSoOnceInTheLog) {
    // NFS without its lock service refuses every lock (ENOLCK): the file is kept as before, without
    // the lock, and the log says once that a second copy saving at the same moment is not kept out.
    host::Headless()->FailOperation("DiskLock:nolocks");
    PutFile(Fixture("three-profiles.dat"));
    prefs = MakePrefs();
    std::vector<std::string> reasons;
    prefs->SetKeepFailureHook(
            [&](const std::string&, const std::string& reason) { reasons.push_back(reason); });
    ASSERT_TRUE(prefs->Load()) << prefs->ErrorText();
    prefs->GetProfile().careerDay = 31;
    EXPECT_TRUE(prefs->Save()) << prefs->ErrorText();
    EXPECT_TRUE(prefs->AddProfile(u"Eve")) << prefs->ErrorText();
    EXPECT_TRUE(prefs->DeleteProfile(0)) << prefs->ErrorText();
    EXPECT_TRUE(prefs->SelectProfile(0)) << prefs->ErrorText();
    EXPECT_GE(host::Headless()->FailureCount("DiskLock:nolocks"), 5) << "every lock was refused";
    EXPECT_TRUE(reasons.empty()) << reasons.front();
    const std::string log = win32::DebugOutputLog();
    const std::string line = "pref.dat: the file system of " + folder.string() + " offers no locks";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said once: " << log;
    EXPECT_EQ(log.find("write fault"), std::string::npos) << log;

    // A new run reads what this one saved: the day reached, the profile added, one deleted.
    std::vector<ProfileRecord> list;
    ASSERT_TRUE(MakePrefs()->ListProfiles(list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].careerDay, 31);
    EXPECT_EQ(list[2].Name(), u"Eve");
}

} // namespace
} // namespace gametest
