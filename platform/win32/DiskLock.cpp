#include "platform/win32/DiskLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/host/Host.h"
#include "platform/win32/DebugOutput.h"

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

// An attempt met a lock file that was replaced in the meantime: it opens the name again.
constexpr DWORD REPLACED_MEANWHILE = 0xFFFFFFFFu;

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes the descriptor it keeps (none: -1) when it goes.
struct ClosedAtEnd {
    int fd;
    ~ClosedAtEnd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the file found at the lock file's place may not serve as this user's lock file; empty when
// it may: a regular file of this user's, with one name, that no one else may open. Another user
// who can open it can hold its lock for ever and so keep every save out.
std::string Unfit(const std::string& path, const struct stat& info) {
    const std::string name = BaseName(path);
    if (S_ISDIR(info.st_mode)) {
        return name + " is a folder";
    }
    if (!S_ISREG(info.st_mode)) {
        return name + " is not a regular file";
    }
    if (info.st_uid != ::geteuid()) {
        return name + " belongs to another user";
    }
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        return name + " can be read by other users";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return name + " can be written by other users";
    }
    if ((info.st_mode & (S_IXGRP | S_IXOTH)) != 0) {
        return name + " has permissions for other users";
    }
    if (info.st_nlink != 1) {
        return name + " has another name (a hard link)";
    }
    return {};
}

// Whether the path still names the open file (it was not replaced since it was opened) and the
// file is still fit to be the lock file.
bool StillFit(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(open, named) &&
           Unfit(path, open).empty();
}

// Puts a fresh lock file of this user's (mode 0600) in the place of the file judged unfit, in one
// step, and gives it open and locked: it is locked before it takes the name, so no one else
// takes its lock in between. The new file takes the name by an exchange, and only the file that
// was judged goes: when another copy replaced it first, that copy's file is given its name back
// (result REPLACED_MEANWHILE). ERROR_NOT_SUPPORTED: replaced, but the file system offers no locks
// (no descriptor then). A folder is never replaced.
int ReplaceLockFile(const std::string& path, const struct stat& judged, DWORD& result) {
    if (S_ISDIR(judged.st_mode)) {
        result = ERROR_ACCESS_DENIED;
        return -1;
    }
    if (host::ShouldFail("DiskLock:noreplace")) {
        result = ERROR_ACCESS_DENIED;
        return -1;
    }
    // The file judged is kept open (without being read) until it is known what the exchange
    // took away: while it is open its inode number cannot pass to a file made in the meantime.
    const int pinned = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat pinnedInfo {};
    const ClosedAtEnd unpin{pinned};
    if (pinned < 0 || ::fstat(pinned, &pinnedInfo) != 0 || !SameFile(pinnedInfo, judged)) {
        result = REPLACED_MEANWHILE;
        return -1;
    }
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".new." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            result = DiskErrorOfErrno(errno);
            return -1;
        }
    }
    if (fd < 0) {
        result = ERROR_ALREADY_EXISTS;
        return -1;
    }
    const bool locked = TryLock(fd) == 0;
    const int lockError = errno;
    auto giveUp = [&](DWORD why) {
        ::unlink(temp.c_str());
        ::close(fd);
        result = why;
        return -1;
    };
    if (!locked && lockError != ENOLCK && lockError != EOPNOTSUPP) {
        return giveUp(DiskErrorOfErrno(lockError));
    }
    struct stat gone {};
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        if (::lstat(temp.c_str(), &gone) != 0 || !SameFile(gone, judged)) {
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
            return giveUp(REPLACED_MEANWHILE);
        }
        ::unlink(temp.c_str()); // the file judged unfit, under the temporary name now
    } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system that cannot exchange names: a plain rename, after a look that the name
        // is still the file judged (two copies replacing it at the same moment may each then
        // hold a lock file of their own once).
        if (::lstat(path.c_str(), &gone) != 0 || !SameFile(gone, judged)) {
            return giveUp(REPLACED_MEANWHILE);
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            return giveUp(DiskErrorOfErrno(errno));
        }
    } else if (errno == ENOENT) {
        return giveUp(REPLACED_MEANWHILE); // the name went meanwhile: it is made anew
    } else {
        return giveUp(DiskErrorOfErrno(errno));
    }
    if (!locked) {
        ::close(fd);
        result = ERROR_NOT_SUPPORTED;
        return -1;
    }
    result = ERROR_SUCCESS;
    return fd;
}

} // namespace

long long DiskLock::WaitedInVainMs() { return waitedInVainMs.load(); }

DWORD DiskLock::Acquire(const std::string& path, int waitMs) {
    Release();
    refusal_.clear();
    // One wait for the whole attempt, however often the file is opened again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // A lock file that was replaced (or replaced by another copy at the same moment, or opened to
    // others while this process waited) is opened again, within the wait; each round follows such
    // a change, which only the user's own copies make, so a few rounds are all a wait of 0 needs.
    for (int round = 0; round < 16 || std::chrono::steady_clock::now() < until; ++round) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        const int openError = errno;
        // What cannot be opened to be locked (another user's file, a link, a socket) is still
        // judged by what it is, through a descriptor that only names it.
        const int judgedFd = fd >= 0 ? fd : ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        ClosedAtEnd judgedOpen{judgedFd};
        struct stat info {};
        const bool known = judgedFd >= 0 && ::fstat(judgedFd, &info) == 0;
        if (fd < 0 && !known) {
            return DiskErrorOfErrno(openError == ELOOP ? EACCES : openError);
        }
        const std::string unfit = known ? Unfit(path, info) : std::string();
        if (fd < 0 && unfit.empty()) {
            return DiskErrorOfErrno(openError == ELOOP ? EACCES : openError);
        }
        if (fd >= 0 && unfit.empty()) {
            judgedOpen.fd = -1; // Wait keeps or closes it
            const DWORD result = Wait(fd, path, until);
            if (result == ERROR_LOCK_VIOLATION) {
                break;
            }
            if (result != REPLACED_MEANWHILE) {
                return result;
            }
            continue; // the file was replaced while this process waited for it
        }
        // Open to others (or another user's, or no regular file): whoever holds it holds nothing
        // that matters once a fresh file of this user's stands in its place. The file judged stays
        // open meanwhile, so that no file made in the meantime can take its inode number.
        DWORD replaced = ERROR_SUCCESS;
        fd = ReplaceLockFile(path, info, replaced);
        if (replaced == REPLACED_MEANWHILE) {
            continue; // another copy replaced it first: that one is judged in the next round
        }
        if (replaced != ERROR_SUCCESS && replaced != ERROR_NOT_SUPPORTED) {
            refusal_ = unfit + " and cannot be replaced (" + DiskErrorText(replaced) + ")";
            return ERROR_ACCESS_DENIED;
        }
        OutputDebugStringA(("warning: " + unfit +
                            ": replaced by a new lock file that only this user may open (" + path +
                            ")\n")
                                   .c_str());
        if (replaced == ERROR_NOT_SUPPORTED) {
            return ERROR_NOT_SUPPORTED;
        }
        // The fresh file was locked before it took the name: it is held already.
        fd_ = fd;
        return ERROR_SUCCESS;
    }
    waitedInVainMs += std::max(waitMs, 0);
    return ERROR_LOCK_VIOLATION;
}

DWORD DiskLock::Wait(int fd, const std::string& path, std::chrono::steady_clock::time_point until) {
    // Another holder keeps the lock for one read-change-write, a few milliseconds: look again
    // soon, a little less often the longer it takes.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (TryLock(fd) == 0) {
            if (!StillFit(fd, path)) {
                // Replaced after this process opened it (the lock of a file no one else will open
                // keeps no one out), or opened to others while this process waited (another
                // attempt may replace it): the name is opened again.
                ::close(fd);
                return REPLACED_MEANWHILE;
            }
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
