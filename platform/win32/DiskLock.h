#pragma once
// An exclusive advisory lock (flock) on a lock file beside data that more than one process may
// change: held around one read-change-write of that data, so that two writers never work from the
// same old state at once. The lock goes with the holder (a killed process lets go of it).
//
// The rules kept here:
// - The lock file is made when missing (mode 0600) and opened without following a link and
//   without blocking (a FIFO planted there cannot hang the open).
// - The lock file is this user's alone: a regular file of the user's, with one name, that no one
//   else may open. Another user who could open it could hold its lock for ever and keep every
//   writer out. One that is not (restored from a backup as 0644, another user's, a link, a FIFO)
//   is replaced by a fresh file of mode 0600, which is locked before it takes the name; whoever
//   holds the old one then holds nothing that matters. The replacement is logged. One that cannot
//   be replaced (a read-only folder, a folder in its place) is refused, and Refusal() says why
//   ("pref.dat.lock can be read by other users and cannot be replaced (access denied)").
// - Two copies never both hold a lock. A copy holds the lock of a file fit to be the lock file
//   that has the lock file's name once the lock is had (else it lets go and opens the name again),
//   and only a file judged unfit is ever replaced, so no copy's lock file leaves the name while
//   it holds it. Copies replace one at a time: each first claims "<lock file>.new" with its fresh
//   file (made as "<lock file>.new.<place>.<pid>.<n>", DiskFiles.h's temporary names), a name
//   that only one file can take; the copy with the claim renames it over the lock file only after
//   a look that the name still names the file it judged, still unfit (else it lets the claim go
//   and judges the name again). A replacement never locks nor waits for the file it judged:
//   another user may hold it for ever. A copy meeting another's claim waits for the lock of the file it claims
//   with (its maker holds it until its replacement is done); one it can lock while it still has
//   the name is a dead copy's, and goes. This holds as long as no one changes a lock file's modes
//   or names while a copy holds it (only the user or root can). What a copy that died left (a
//   fresh file, a claim) is removed by the next Acquire that has the lock, once its maker is gone
//   (RemoveStaleTemporaries), or by the next replacement that meets the claim.
// - Where the fresh file, made 0600, reads as another user's or as open to others, the file system
//   does not keep the modes files are made with (FAT, exFAT or NTFS mounted with umask=022, a
//   network share mounted with file_mode=0644): there every file reads so, the owner and modes
//   say nothing, and a lock file judged only by them is locked and waited for as it is, never
//   replaced. The log says so once a run for each such file system, naming the folder.
// - A lock held by another process is waited for, but not for ever: a holder that keeps it longer
//   than the wait (a stopped process) makes the attempt fail, so the caller can report it. The
//   default wait is about a second, as long as a player waits without taking the program for hung;
//   a holder's read-change-write takes milliseconds. A run's attempts on one lock file share a
//   LockWaits, so such a holder is waited for once: until the lock is had again, later attempts
//   only look.
// - A file system that offers no locks (flock fails with ENOLCK, as NFS does without its lock
//   service, or EOPNOTSUPP) gives ERROR_NOT_SUPPORTED: the caller decides whether to go on
//   without the lock.
// - One process holds a lock file's lock through one DiskLock at a time: a second DiskLock on the
//   same file in the same process waits as another process would.
//
// Tests stand between the steps that look at or change the lock file's names or take a lock
// (SetStepHook), and make the file system refuse locks through the host (ShouldFail):
//   "DiskLock:nolocks"     flock fails with ENOLCK;
//   "DiskLock:noreplace"   a lock file open to others cannot be replaced (as in a folder the
//                          user may not write: access denied).

#include <chrono>
#include <functional>
#include <string>

#include "platform/win32/DiskFiles.h"

namespace win32 {

class DiskLock {
public:
    // How long Acquire waits for another holder by default.
    static constexpr int DEFAULT_WAIT_MS = 1000;

    DiskLock() = default;
    DiskLock(const DiskLock&) = delete;
    DiskLock& operator=(const DiskLock&) = delete;
    ~DiskLock() { Release(); }

    // Takes the lock on the file of that path (a plain path, not mapped). ERROR_SUCCESS;
    // ERROR_ACCESS_DENIED or another disk error when the lock file cannot be opened or made, or
    // is not this user's alone and cannot be replaced (Refusal says why); ERROR_LOCK_VIOLATION
    // when another holder kept it longer than waitMs; ERROR_NOT_SUPPORTED when the file system
    // offers no locks.
    DWORD Acquire(const std::string& path, int waitMs = DEFAULT_WAIT_MS);
    void Release();
    bool Held() const { return fd_ >= 0; }
    // Why the last Acquire refused the file in the lock file's place ("pref.dat.lock belongs to
    // another user and cannot be replaced (access denied)"); empty when it did not.
    const std::string& Refusal() const { return refusal_; }

    // The waits (waitMs) of this process's attempts that gave up (ERROR_LOCK_VIOLATION), added
    // up: how long the program stood waiting for locks another holder kept, as the waits were set
    // (a busy machine's slack aside).
    static long long WaitedInVainMs();

    // Called on the thread taking a lock before each step that looks at or changes the lock
    // file's names or takes a lock: "open" (the name is opened and judged), "lock", "lock again"
    // (a try after one that found the lock held), "look" (the name still names the file locked,
    // still fit), "claim", "open claim", "look at claim", "remove claim" (a dead copy's claim),
    // "look again" (the name still names the file judged), "replace", "unclaim". It may hold the
    // thread there. Answering true makes the step fail: a wait ends ("lock again") or a name
    // change fails as the file system would fail it (EIO). A try that finds the lock held is not
    // followed by a pause while it is set. For tests; set while no lock is being taken.
    using StepHook = std::function<bool(const char* step)>;
    static void SetStepHook(StepHook hook);

private:
    // Acquire without removing the leftovers of replacements.
    DWORD Take(const std::string& path, int waitMs);
    // Takes the lock of the open lock file fd, waiting until then for another holder; on success
    // the lock is this object's. The descriptor is closed otherwise.
    DWORD Wait(int fd, const std::string& path, std::chrono::steady_clock::time_point until);

    int fd_ = -1;
    std::string refusal_;
};

// How one run's attempts on one lock file wait. A holder that kept the lock for a whole wait is
// stopped or hung (Ctrl+Z, a debugger): it was waited for once, and until an attempt has the lock
// again every later one only looks (a wait of 0), so nothing stands waiting at each attempt. One
// owner notes the attempts in turn (not for several threads at once).
class LockWaits {
public:
    // The wait for the next attempt (DiskLock::Acquire's waitMs).
    int NextWaitMs() const { return nextWaitMs_; }
    // Notes what an attempt gave (DiskLock::Acquire's result). True only the first time the file
    // system offered no locks, so that the owner says once that it goes on without them.
    bool Note(DWORD result);

private:
    int nextWaitMs_ = DiskLock::DEFAULT_WAIT_MS;
    bool noLocksNoted_ = false;
};

} // namespace win32
