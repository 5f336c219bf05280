// The lock file's rule at its edges. Three copies taking the lock at once, stepped through every
// order of their steps, never both hold it. A child process that takes the lock while this
// process plays the other copy meets a mount that fixes file modes (the lock file is locked and
// waited for as it is, never replaced for its modes; the child runs with tests/support/fsshim
// preloaded). What replacements whose makers died left is removed when the lock is taken.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef __SANITIZE_THREAD__
#include <sanitizer/tsan_interface.h>
#endif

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

// How the test moves a copy on from the step it stands before: it lets the copy take the step,
// makes the step fail (a name change fails with EIO, a wait ends), or lets the copy die there (it
// takes no further step, and every descriptor it opened is closed, as for a killed process).
enum class Way { Take, Fail, Die };

// What an order may do beyond letting each copy take its steps.
struct Rules {
    std::set<std::string> failing; // the steps that may fail
    bool copyMayDie = false;       // the first copy may die at any one of its steps
    int copies = 3;                // how many copies race
};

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
    long PlayEveryOrder(const std::function<void()>& lay, const Rules& rules);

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

// A stepped copy dies by this thrown from the step hook: what it would have done next is not done.
struct CopyDied {};

// The descriptors this process has open.
std::set<int> OpenDescriptors() {
    std::set<int> open;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        return open;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') {
            open.insert(std::atoi(entry->d_name));
        }
    }
    open.erase(::dirfd(dir));
    ::closedir(dir);
    return open;
}

// A stack of its own to run a copy on, switched to and from on this thread: a copy's moves cost
// no thread's wake-up, so a loaded machine plays the orders about as fast as an idle one. The
// sanitizers are told of each switch.
class Fiber {
public:
    // The thread's own stack, to switch back to.
    Fiber() = default;
    // A stack on which `run` starts at the first switch to it; it never returns.
    explicit Fiber(void (*run)()) : stack_(STACK_SIZE) {
        ::getcontext(&context_);
        context_.uc_stack.ss_sp = stack_.data();
        context_.uc_stack.ss_size = stack_.size();
        context_.uc_link = nullptr;
        ::makecontext(&context_, run, 0);
        bottom_ = stack_.data();
        size_ = stack_.size();
#ifdef __SANITIZE_THREAD__
        sanitizer_ = __tsan_create_fiber(0);
#endif
    }
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;
    ~Fiber() {
#ifdef __SANITIZE_THREAD__
        if (!stack_.empty()) {
            __tsan_destroy_fiber(sanitizer_);
        }
#endif
    }

    // Goes on on `to`; returns when something switches back to this one.
    void SwitchTo(Fiber& to) {
#ifdef __SANITIZE_THREAD__
        if (sanitizer_ == nullptr) {
            sanitizer_ = __tsan_get_current_fiber();
        }
        __tsan_switch_to_fiber(to.sanitizer_, 0);
#endif
#ifdef __SANITIZE_ADDRESS__
        void* fakeStack = nullptr;
        __sanitizer_start_switch_fiber(&fakeStack, to.bottom_, to.size_);
#endif
        ::swapcontext(&context_, &to.context_);
#ifdef __SANITIZE_ADDRESS__
        __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    }

    // Called first on a new stack: notes the stack it came from (`from`'s, the thread's own).
    static void Started(Fiber& from) {
#ifdef __SANITIZE_ADDRESS__
        __sanitizer_finish_switch_fiber(nullptr, &from.bottom_, &from.size_);
#else
        (void)from;
#endif
    }

private:
    static constexpr size_t STACK_SIZE = 1 << 20;
    ucontext_t context_{};
    std::vector<char> stack_;
    const void* bottom_ = nullptr;
    size_t size_ = 0;
    void* sanitizer_ = nullptr;
};

// Copies taking the lock of one file, each on a stack of its own, that stop before each step
// until the test lets them take that step; one copy moves at a time, and the test sees them only
// when every copy stands before a step or is done. The copies serve order after order: an order
// begins with Begin and ends with End, when the holders let go.
class SteppedCopies {
public:
    struct Move {
        int copy;
        Way way;
        std::string step; // the step the copy stands before
    };

    SteppedCopies(int count, const std::string& path) : path_(path), copies_(count) {
        win32::DiskLock::SetStepHook([this](const char* step) { return Stop(step); });
        for (Copy& copy : copies_) {
            copy.fiber = std::make_unique<Fiber>(&SteppedCopies::Start);
        }
    }

    ~SteppedCopies() {
        // Each copy stands idle, before its next order, holding nothing: its stack goes.
        win32::DiskLock::SetStepHook(nullptr);
    }

    // Starts an order: each copy in turn runs to its first step. `trackDescriptors`: the
    // descriptors each copy opens are noted, so that a copy that dies has them closed.
    void Begin(bool trackDescriptors) {
        tracking_ = trackDescriptors;
        trace_.clear();
        for (int i = 0; i < static_cast<int>(copies_.size()); ++i) {
            Copy& copy = copies_[i];
            copy.step.clear();
            copy.way = Way::Take;
            copy.done = false;
            copy.idle = false;
            copy.died = false;
            copy.result = 0;
            copy.heldFile = 0;
            copy.descriptors.clear();
            Run(i);
        }
    }

    // Ends the order: copies that stand before a step take their steps in turn to their end,
    // and every copy lets go of what it holds.
    void End() {
        ending_ = true;
        for (int round = 0;
             !std::all_of(copies_.begin(), copies_.end(), [](const Copy& c) { return c.idle; });
             ++round) {
            if (round == MOST_ROUNDS) {
                // Their stacks are kept: what is on them is never run again nor freed.
                ADD_FAILURE() << "the copies do not end when let run: " << Trace();
                for (Copy& copy : copies_) {
                    (void)copy.fiber.release();
                }
                std::exit(1);
            }
            for (int i = 0; i < static_cast<int>(copies_.size()); ++i) {
                if (!copies_[i].idle) {
                    Run(i);
                }
            }
        }
        ending_ = false;
    }

    bool Done() const {
        return std::all_of(copies_.begin(), copies_.end(), [](const Copy& c) { return c.done; });
    }

    bool Died() const {
        return std::any_of(copies_.begin(), copies_.end(), [](const Copy& c) { return c.died; });
    }

    // What the test may do next. A copy whose try found the lock held ends its wait there: a try
    // after a wait is the same as a first try made later, which the orders play too. Only the
    // first copy dies: the copies are alike, so an order where another one dies is the same order
    // with the copies named otherwise.
    std::vector<Move> Moves(const Rules& rules) const {
        std::vector<Move> moves;
        for (int i = 0; i < static_cast<int>(copies_.size()); ++i) {
            const Copy& copy = copies_[i];
            if (copy.done) {
                continue;
            }
            if (copy.step != "lock again") {
                moves.push_back({i, Way::Take, copy.step});
            }
            if (rules.failing.count(copy.step) != 0) {
                moves.push_back({i, Way::Fail, copy.step});
            }
            if (rules.copyMayDie && i == 0) {
                moves.push_back({i, Way::Die, copy.step});
            }
        }
        return moves;
    }

    void Make(const Move& move) {
        Copy& copy = copies_[move.copy];
        static const char* const ways[] = {" ", " fails ", " dies before "};
        trace_ += std::to_string(move.copy) + ways[static_cast<int>(move.way)] + copy.step + "; ";
        copy.way = move.way;
        Run(move.copy);
    }

    // The copies whose Acquire gave the lock, and the file each saw at the name then.
    std::vector<ino_t> HeldFiles() const {
        std::vector<ino_t> held;
        for (const Copy& copy : copies_) {
            if (copy.done && !copy.died && copy.result == win32::ERROR_SUCCESS) {
                held.push_back(copy.heldFile);
            }
        }
        return held;
    }

    // What each copy's Acquire gave (-1: not done, -2: died), and the moves made.
    std::string Trace() const {
        std::string text = trace_ + "results:";
        for (const Copy& copy : copies_) {
            const long result = copy.died ? -2L : copy.done ? static_cast<long>(copy.result) : -1L;
            text += " " + std::to_string(result);
        }
        return text;
    }

private:
    struct Copy {
        std::unique_ptr<Fiber> fiber;
        std::string step;
        Way way = Way::Take;
        bool done = false;
        bool idle = true; // let go of what it held, before its next order
        bool died = false;
        win32::DWORD result = 0;
        ino_t heldFile = 0;
        std::set<int> descriptors; // those it opened, while the test tracks them
    };

    // Far more rounds than copies that end need to end.
    static constexpr int MOST_ROUNDS = 10000;

    // The copies a new stack starts on, and which copy it is.
    static SteppedCopies* starting_;
    static int startingCopy_;

    static void Start() {
        SteppedCopies& copies = *starting_;
        const int i = startingCopy_;
        Fiber::Started(copies.test_);
        copies.Serve(i);
    }

    // Lets the copy go on until it stands before its next step or is done, noting the
    // descriptors it opened and closed meanwhile.
    void Run(int i) {
        Copy& copy = copies_[i];
        std::set<int> before;
        if (tracking_) {
            before = OpenDescriptors();
        }
        starting_ = this;
        startingCopy_ = i;
        running_ = i;
        test_.SwitchTo(*copy.fiber);
        running_ = -1;
        if (tracking_ && !copy.died) {
            const std::set<int> after = OpenDescriptors();
            for (int fd : before) {
                if (after.count(fd) == 0) {
                    copy.descriptors.erase(fd);
                }
            }
            for (int fd : after) {
                if (before.count(fd) == 0) {
                    copy.descriptors.insert(fd);
                }
            }
        }
    }

    // Back to the test, until it lets the running copy go on.
    void Pause(Copy& me) { me.fiber->SwitchTo(test_); }

    // A copy's stack: an Acquire for each order, the lock held until the order ends. It owns
    // nothing while it stands idle, when its stack may go.
    void Serve(int i) {
        Copy& me = copies_[i];
        for (;;) {
            {
                win32::DiskLock lock;
                try {
                    me.result = lock.Acquire(path_, 3600 * 1000);
                } catch (const CopyDied&) {
                    // A process that dies has its descriptors closed, and with them its locks.
                    for (int fd : me.descriptors) {
                        ::close(fd);
                    }
                    me.descriptors.clear();
                    me.died = true;
                }
                struct stat named {};
                const bool held = !me.died && me.result == win32::ERROR_SUCCESS;
                me.heldFile = held && ::lstat(path_.c_str(), &named) == 0 ? named.st_ino : 0;
                me.done = true;
                // A holder keeps the lock until the order is played out.
                while (!ending_) {
                    Pause(me);
                }
            }
            me.idle = true;
            Pause(me);
        }
    }

    // The hook: the copy stands before the step until the test moves it. When the order ends,
    // the copies take their steps in turn.
    bool Stop(const char* step) {
        if (running_ < 0) {
            return false; // not a stepped copy (the test's own look)
        }
        Copy& me = copies_[running_];
        me.step = step;
        Pause(me);
        if (ending_) {
            return false;
        }
        if (me.way == Way::Die) {
            throw CopyDied{};
        }
        return me.way == Way::Fail;
    }

    const std::string path_;
    Fiber test_; // the test's own stack
    std::vector<Copy> copies_;
    int running_ = -1; // the copy on its stack now
    bool ending_ = false;
    bool tracking_ = false;
    std::string trace_;
};

SteppedCopies* SteppedCopies::starting_ = nullptr;
int SteppedCopies::startingCopy_ = 0;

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
    if (move.way == Way::Die) {
        return {0, kLocks}; // its descriptors close: its locks go
    }
    if (move.way == Way::Fail) {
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

long LockFile::PlayEveryOrder(const std::function<void()>& lay, const Rules& rules) {
    const int count = rules.copies;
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
        return a.copy == b.copy && a.way == b.way;
    };
    // Far more moves than any order of three copies that end needs.
    constexpr size_t MOST_MOVES = 400;
    std::vector<Choice> choices;
    long orders = 0;
    SteppedCopies copies(count, lockFile);
    for (;;) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            fs::remove_all(entry.path());
        }
        lay();
        std::string trace;
        std::vector<ino_t> held;
        bool whole = true; // played to the end, not cut where every move sleeps
        copies.Begin(rules.copyMayDie);
        for (size_t depth = 0; !copies.Done(); ++depth) {
            const std::vector<SteppedCopies::Move> open = copies.Moves(rules);
            if (open.empty() || depth == MOST_MOVES) {
                ADD_FAILURE() << "the copies do not end: " << copies.Trace();
                copies.End();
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
                copies.End();
                return orders;
            }
            copies.Make(choices[depth].moves[choices[depth].played]);
            // The first copy to have the lock still holds it: its file keeps the name.
            held = copies.HeldFiles();
            if (!held.empty() && Inode(lockFile) != held.front()) {
                ADD_FAILURE() << "the holder's lock file lost its name: " << copies.Trace();
                copies.End();
                return orders;
            }
        }
        trace = copies.Trace();
        held = copies.HeldFiles();
        if (whole) {
            // A copy taking the lock now is kept out while a copy holds it, and gets it when
            // none does: nothing left behind blocks it, and it removes what a dead copy left
            // (a fresh file named after this living process stays).
            win32::DiskLock next;
            EXPECT_EQ(next.Acquire(lockFile, 0),
                      held.empty() ? win32::ERROR_SUCCESS : win32::ERROR_LOCK_VIOLATION)
                    << trace;
            if (next.Held()) {
                if (!copies.Died()) {
                    EXPECT_EQ(FreshNames(), std::vector<std::string>()) << trace;
                }
                EXPECT_FALSE(fs::exists(lockFile + ".new")) << trace;
            }
        }
        copies.End();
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
    // replacement's rename fails (EIO) while the first holder still holds. A claim that a dead
    // copy left is there from the start, or is left by a copy that dies at any one of its steps:
    // the copies meeting it remove it and go on, and none of them holds the lock with another.
    const std::set<std::string> failing = {"lock again", "replace"};
    struct Case {
        const char* what;
        bool deadClaim; // a claim no one holds is there from the start
        Rules rules;
        long fewestOrders; // the orders played, lest a change of the steps cut them short
    };
    const Case cases[] = {
            {"three copies, none dies", false, {failing, false, 3}, 3000},
            {"two copies meet a dead copy's claim", true, {failing, false, 2}, 900},
            {"one of three copies dies at one of its steps",
             false,
             {{"lock again"}, true, 3},
             1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long orders = PlayEveryOrder(
                [&] {
                    MakeFile(lockFile, 0644);
                    if (c.deadClaim) {
                        MakeFile(lockFile + ".new", 0600);
                    }
                },
                c.rules);
        EXPECT_GE(orders, c.fewestOrders);
    }
}

} // namespace
