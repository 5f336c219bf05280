#include "platform/win32/DiskLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/host/Host.h"

namespace win32 {

namespace {

std::atomic<long long> waitedInVainMs{0};

int TryLock(int fd) {
    if (host::ShouldFail("DiskLock:nolocks")) {
        errno = ENOLCK;
        return -1;
    }
    return ::flock(fd, LOCK_EX | LOCK_NB);
}

} // namespace

long long DiskLock::WaitedInVainMs() { return waitedInVainMs.load(); }

DWORD DiskLock::Acquire(const std::string& path, int waitMs) {
    Release();
    const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return DiskErrorOfErrno(errno == ELOOP ? EACCES : errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // Another holder keeps the lock for one read-change-write, a few milliseconds: look again
    // soon, a little less often the longer it takes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (TryLock(fd) == 0) {
            fd_ = fd;
            return ERROR_SUCCESS;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            // ENOLCK: a file system without locks (NFS without its lock service); some others
            // say EOPNOTSUPP.
            const bool noLocks = error == ENOLCK || error == EOPNOTSUPP;
            return noLocks ? ERROR_NOT_SUPPORTED : DiskErrorOfErrno(error);
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            waitedInVainMs += std::max(waitMs, 0);
            return ERROR_LOCK_VIOLATION;
        }
        // Never past the end of the wait (a pause below zero returns at once).
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                pause, until - std::chrono::steady_clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool LockWaits::Note(DWORD result) {
    switch (result) {
    case ERROR_SUCCESS:
        nextWaitMs_ = DiskLock::DEFAULT_WAIT_MS;
        return false;
    case ERROR_LOCK_VIOLATION:
        nextWaitMs_ = 0;
        return false;
    case ERROR_NOT_SUPPORTED:
        if (noLocksNoted_) {
            return false;
        }
        noLocksNoted_ = true;
        return true;
    default:
        return false;
    }
}

void DiskLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the last descriptor lets go of the lock
        fd_ = -1;
    }
}

} // namespace win32
