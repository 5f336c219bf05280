// The lock file's rule at its edges. Three copies taking the lock at once, stepped through every
// order of their steps, never both hold it. A child process that takes the lock while this
// process plays the other copy meets a mount that fixes file modes (the lock file is locked and
// waited for as it is, never replaced for its modes; the child runs with tests/support/fsshim
// preloaded). What replacements whose makers died left is removed when the lock is taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DiskFiles.h"
#include "platform/win32/DiskLock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSystemShim.h"
#include "tests/support/TestEnv.h"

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

    // Plays every order of three copies' steps, each from the start `lay` lays out in the
    // folder: the number of orders played.
    long PlayEveryOrder(const std::function<void()>& lay);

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

TEST_F(LockFile, WhatReplacementsWhoseMakersAreGoneLeftIsRemovedWhenTheLockIsTaken) {
    // A process that dies between making its fresh lock file and claiming the name with it leaves
    // "pref.dat.lock.new.<place>.<pid>.<n>": removed by the next lock taken once its maker is
    // gone. One of a living maker stays, and one without the place (of another machine, another
    // PID namespace or an older name form) goes only once it is an hour old. One that dies while
    // its fresh file has the claim's name "pref.dat.lock.new" leaves the claim, which no one then
    // holds: it goes too, while a claim a living copy holds stays.
    const pid_t gone = tovina::test::StartChild({"/bin/true", {}, {}, {}, "", {}});
    ASSERT_GT(gone, 0);
    ASSERT_EQ(tovina::test::WaitForChild(gone, 60), 0);
    struct Case {
        std::string name;
        bool old;  // untouched for two hours
        bool held; // a living copy holds its lock
        bool removed;
    };
    const std::string here = lockFile;
    const Case cases[] = {
            {win32::TemporaryPrefix(here, ".new.", gone) + "0", false, false, true},
            {win32::TemporaryPrefix(here, ".new.", ::getpid()) + "9999", false, false, false},
            {here + ".new." + std::to_string(gone) + ".0", false, false, false},
            {here + ".new." + std::to_string(gone) + ".1", true, false, true},
            {here + ".new", false, false, true},
            {here + ".new", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.held ? ", held" : ""));
        for (const std::string& name : FreshNames()) {
            fs::remove(name);
        }
        fs::remove(here + ".new");
        MakeFile(c.name, 0600);
        if (c.old) {
            const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
            fs::last_write_time(c.name, twoHoursAgo);
        }
        const pid_t holder = c.held ? tovina::test::StartStoppedLockHolder(c.name) : 0;
        ASSERT_GE(holder, 0);
        {
            win32::DiskLock lock;
            ASSERT_EQ(lock.Acquire(lockFile), win32::ERROR_SUCCESS);
        }
        tovina::test::KillChild(holder);
        EXPECT_EQ(fs::exists(c.name), !c.removed);
    }
}

// The steps whose failure a test may pick: a name change that fails (EIO), a wait that ends.
bool MayFail(const std::string& step) {
    static const std::set<std::string> failing = {"lock again", "replace"};
    return failing.count(step) != 0;
}

// One copy's thread on the step it stands before, or done.
thread_local int thisCopy = -1;

// Copies taking the lock of one file, each a thread that stops before each step until the test
// lets it take that step. The test sees them only when every copy stands before a step or is done.
class SteppedCopies {
public:
    struct Move {
        int copy;
        bool fail;
        std::string step; // the step the copy stands before
    };

    SteppedCopies(int count, const std::string& path) : copies_(count) {
        win32::DiskLock::SetStepHook([this](const char* step) { return Stop(step); });
        for (int i = 0; i < count; ++i) {
            copies_[i].thread = std::thread([this, i, path] {
                thisCopy = i;
                win32::DiskLock lock;
                const win32::DWORD result = lock.Acquire(path, 3600 * 1000);
                struct stat named {};
                const bool held = result == win32::ERROR_SUCCESS;
                std::unique_lock<std::mutex> hold(mutex_);
                Copy& me = copies_[i];
                me.result = result;
                me.heldFile = held && ::lstat(path.c_str(), &named) == 0 ? named.st_ino : 0;
                me.done = true;
                changed_.notify_all();
                // A holder keeps the lock until the order is played out.
                changed_.wait(hold, [this] { return ending_; });
            });
        }
        Settle();
    }

    ~SteppedCopies() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ending_ = true;
            for (Copy& copy : copies_) {
                copy.go = true;
            }
        }
        changed_.notify_all();
        for (Copy& copy : copies_) {
            copy.thread.join();
        }
        win32::DiskLock::SetStepHook(nullptr);
    }

    bool Done() const {
        for (const Copy& copy : copies_) {
            if (!copy.done) {
                return false;
            }
        }
        return true;
    }

    // What the test may do next: let a copy take the step it stands before, or make that step
    // fail. A copy whose try found the lock held ends its wait there: a try after a wait is the
    // same as a first try made later, which the orders play too.
    std::vector<Move> Moves() const {
        std::vector<Move> moves;
        for (int i = 0; i < static_cast<int>(copies_.size()); ++i) {
            const Copy& copy = copies_[i];
            if (copy.done) {
                continue;
            }
            if (copy.step != "lock again") {
                moves.push_back({i, false, copy.step});
            }
            if (MayFail(copy.step)) {
                moves.push_back({i, true, copy.step});
            }
        }
        return moves;
    }

    void Make(const Move& move) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            Copy& copy = copies_[move.copy];
            copy.fail = move.fail;
            copy.go = true;
            copy.stopped = false;
            trace_ += std::to_string(move.copy) + (move.fail ? " fails " : " ") + copy.step + "; ";
        }
        changed_.notify_all();
        Settle();
    }

    // The copies whose Acquire gave the lock, and the file each saw at the name then.
    std::vector<ino_t> HeldFiles() const {
        std::vector<ino_t> held;
        for (const Copy& copy : copies_) {
            if (copy.done && copy.result == win32::ERROR_SUCCESS) {
                held.push_back(copy.heldFile);
            }
        }
        return held;
    }

    // What each copy's Acquire gave, and the moves made.
    std::string Trace() const {
        std::string text = trace_ + "results:";
        for (const Copy& copy : copies_) {
            text += " " + std::to_string(copy.done ? static_cast<long>(copy.result) : -1L);
        }
        return text;
    }

private:
    struct Copy {
        std::thread thread;
        std::string step;
        bool stopped = false;
        bool go = false;
        bool fail = false;
        bool done = false;
        win32::DWORD result = 0;
        ino_t heldFile = 0;
    };

    // The hook: the copy's thread stands before the step until the test moves it.
    bool Stop(const char* step) {
        if (thisCopy < 0) {
            return false; // not a stepped copy (the test's own look at the end)
        }
        std::unique_lock<std::mutex> hold(mutex_);
        if (ending_) {
            return false; // an order cut short: the copy runs to its end
        }
        Copy& me = copies_[thisCopy];
        me.step = step;
        me.stopped = true;
        me.go = false;
        changed_.notify_all();
        changed_.wait(hold, [&] { return me.go; });
        return me.fail && !ending_;
    }

    // Waits until every copy stands before a step or is done.
    void Settle() {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] {
            for (const Copy& copy : copies_) {
                if (!copy.stopped && !copy.done) {
                    return false;
                }
            }
            return true;
        });
    }

    std::vector<Copy> copies_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ending_ = false;
    std::string trace_;
};

// What a copy's move (from the step it is let take to the step it stops at next) may look at and
// change: the lock file's name, the claim's name, the locks (any file's). Moves of two copies that
// touch nothing the other changes give the same state in either order.
enum Touch : unsigned { kName = 1, kClaim = 2, kLocks = 4 };
struct Footprint {
    unsigned reads;
    unsigned writes;
};

Footprint FootprintOf(const SteppedCopies::Move& move) {
    const std::string& step = move.step;
    if (move.fail) {
        // A failed name change or an ended wait; what follows lets go of the locks taken.
        return {0, step == "lock again" || step == "replace" ? 0u : kLocks};
    }
    if (step == "open" || step == "look again") {
        return {kName, 0};
    }
    if (step == "lock" || step == "lock again") {
        return {0, kLocks};
    }
    if (step == "look") {
        // A file found replaced is let go; a lock had is followed by the look for a dead claim.
        return {kName | kClaim, kLocks};
    }
    if (step == "claim") {
        return {kClaim, kClaim};
    }
    if (step == "open claim") {
        return {kClaim, 0};
    }
    if (step == "replace") {
        return {kName | kClaim, kName | kClaim};
    }
    // "look at claim", "remove claim", "unclaim": the claim, and the lock let go after it.
    return {kClaim, kClaim | kLocks};
}

bool Independent(const SteppedCopies::Move& a, const SteppedCopies::Move& b) {
    const Footprint x = FootprintOf(a);
    const Footprint y = FootprintOf(b);
    return a.copy != b.copy && (x.writes & (y.reads | y.writes)) == 0 && (y.writes & x.reads) == 0;
}

long LockFile::PlayEveryOrder(const std::function<void()>& lay) {
    // Depth-first through the moves, each order played from the start. Of two orders that differ
    // only in the order of independent moves one is played: a move already played from a state is
    // not played first again after moves independent of it (it sleeps there).
    struct Choice {
        std::vector<SteppedCopies::Move> asleep;
        std::vector<SteppedCopies::Move> moves; // those open and not asleep
        size_t played = 0;
        size_t open = 0;
    };
    auto same = [](const SteppedCopies::Move& a, const SteppedCopies::Move& b) {
        return a.copy == b.copy && a.fail == b.fail;
    };
    std::vector<Choice> choices;
    long orders = 0;
    for (;;) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        lay();
        std::string trace;
        std::vector<ino_t> held;
        bool whole = true; // played to the end, not cut where every move sleeps
        {
            SteppedCopies copies(3, lockFile);
            for (size_t depth = 0; !copies.Done(); ++depth) {
                const std::vector<SteppedCopies::Move> open = copies.Moves();
                if (open.empty()) {
                    ADD_FAILURE() << "no copy can move: " << copies.Trace();
                    return orders;
                }
                if (depth == choices.size()) {
                    Choice next;
                    if (depth > 0) {
                        const Choice& before = choices[depth - 1];
                        const SteppedCopies::Move& made = before.moves[before.played];
                        std::vector<SteppedCopies::Move> sleeping = before.asleep;
                        sleeping.insert(sleeping.end(), before.moves.begin(),
                                        before.moves.begin() + before.played);
                        for (const SteppedCopies::Move& move : sleeping) {
                            if (Independent(move, made)) {
                                next.asleep.push_back(move);
                            }
                        }
                    }
                    for (const SteppedCopies::Move& move : open) {
                        if (std::none_of(next.asleep.begin(), next.asleep.end(),
                                         [&](const auto& a) { return same(a, move); })) {
                            next.moves.push_back(move);
                        }
                    }
                    next.open = open.size();
                    if (next.moves.empty()) {
                        whole = false;
                        break;
                    }
                    choices.push_back(next);
                }
                if (choices[depth].open != open.size()) {
                    ADD_FAILURE() << "the copies do not repeat their steps: " << copies.Trace();
                    return orders;
                }
                copies.Make(choices[depth].moves[choices[depth].played]);
                // The first copy to have the lock still holds it: its file keeps the name.
                held = copies.HeldFiles();
                if (!held.empty() && Inode(lockFile) != held.front()) {
                    ADD_FAILURE() << "the holder's lock file lost its name: " << copies.Trace();
                    return orders;
                }
            }
            trace = copies.Trace();
            held = copies.HeldFiles();
            if (whole) {
                // A copy taking the lock now is kept out while a copy holds it, and gets it
                // when none does: nothing left behind blocks it.
                win32::DiskLock next;
                EXPECT_EQ(next.Acquire(lockFile, 0),
                          held.empty() ? win32::ERROR_SUCCESS : win32::ERROR_LOCK_VIOLATION)
                        << trace;
                if (next.Held()) {
                    EXPECT_EQ(FreshNames(), std::vector<std::string>()) << trace;
                    EXPECT_FALSE(fs::exists(lockFile + ".new")) << trace;
                }
            }
        }
        orders += whole ? 1 : 0;
        EXPECT_LE(held.size(), 1u) << "two copies hold the lock: " << trace;
        if (::testing::Test::HasFailure()) {
            return orders;
        }
        while (!choices.empty() && choices.back().played + 1 >= choices.back().moves.size()) {
            choices.pop_back();
        }
        if (choices.empty()) {
            return orders;
        }
        ++choices.back().played;
    }
}

TEST_F(LockFile, NoOrderOfThreeCopiesStepsLetsTwoHoldTheLock) {
    // The lock file is one that others may open (0644, as restored from a backup): every copy
    // judges it unfit and replaces it, or meets another copy's replacement. Among the orders is
    // the one a review found with copies that exchanged fresh files into the name: the first copy
    // has replaced the file and holds its own while the other two, having judged the old file, go
    // on with their replacements in turn, their waits ending at any try; and the one where a
    // replacement's rename fails (EIO) while the first holder still holds.
    const long orders = PlayEveryOrder([&] { MakeFile(lockFile, 0644); });
    EXPECT_GT(orders, 1000);
}

} // namespace
