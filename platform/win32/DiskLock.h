#pragma once
// An exclusive advisory lock (flock) on a lock file beside data that more than one process may
// change: held around one read-change-write of that data, so that two writers never work from the
// same old state at once. The lock goes with the holder (a killed process lets go of it).
//
// The rules kept here:
// - The lock file is made when missing (mode 0600) and opened without following a link and
//   without blocking (a FIFO planted there cannot hang the open); anything but a regular file is
//   refused.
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
// Tests make the file system refuse locks through the host (ShouldFail):
//   "DiskLock:nolocks"   flock fails with ENOLCK.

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
    // ERROR_ACCESS_DENIED or another disk error when the lock file cannot be opened or made or is
    // no regular file; ERROR_LOCK_VIOLATION when another holder kept it longer than waitMs;
    // ERROR_NOT_SUPPORTED when the file system offers no locks.
    DWORD Acquire(const std::string& path, int waitMs = DEFAULT_WAIT_MS);
    void Release();
    bool Held() const { return fd_ >= 0; }

    // The waits (waitMs) of this process's attempts that gave up (ERROR_LOCK_VIOLATION), added
    // up: how long the program stood waiting for locks another holder kept, as the waits were set
    // (a busy machine's slack aside).
    static long long WaitedInVainMs();

private:
    int fd_ = -1;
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
