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
#include <mutex>
#include <set>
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
// who can open it can hold its lock for ever and so keep every save out. Where the file system
// does not keep the modes files are made with (modesMeanNothing), its owner and modes say nothing
// and only what the file is counts.
std::string Unfit(const std::string& path, const struct stat& info, bool modesMeanNothing) {
    const std::string name = BaseName(path);
    if (S_ISDIR(info.st_mode)) {
        return name + " is a folder";
    }
    if (!S_ISREG(info.st_mode)) {
        return name + " is not a regular file";
    }
    if (info.st_nlink != 1) {
        return name + " has another name (a hard link)";
    }
    if (modesMeanNothing) {
        return {};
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
    return {};
}

// The file systems (by device) seen not to keep the modes files are made with: a file made there
// for this user alone (0600) reads as another user's or as open to others, as on a FAT, exFAT or
// NTFS disk or a network share whose mount fixes every file's owner and modes.
class FileSystemsWithoutModes {
public:
    bool Has(dev_t device) {
        const std::lock_guard<std::mutex> hold(lock_);
        return devices_.count(device) != 0;
    }
    // Notes the file system; true when it was not noted before (so that it is told once).
    bool Note(dev_t device) {
        const std::lock_guard<std::mutex> hold(lock_);
        return devices_.insert(device).second;
    }

private:
    std::mutex lock_;
    std::set<dev_t> devices_;
};

FileSystemsWithoutModes& WithoutModes() {
    static FileSystemsWithoutModes fileSystems;
    return fileSystems;
}

// Whether the file's file system is known not to keep file modes.
bool ModesMeanNothing(const struct stat& info) { return WithoutModes().Has(info.st_dev); }

// Takes the lock of the open file fd, waiting until `until` for another holder: ERROR_SUCCESS,
// ERROR_LOCK_VIOLATION when the holder kept it for the whole wait, ERROR_NOT_SUPPORTED when the
// file system offers no locks, another disk error. The descriptor stays open either way.
DWORD LockWithin(int fd, std::chrono::steady_clock::time_point until) {
    // Another holder keeps the lock for one read-change-write, a few milliseconds: look again
    // soon, a little less often the longer it takes.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (TryLock(fd) == 0) {
            return ERROR_SUCCESS;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            // ENOLCK: a file system without locks (NFS without its lock service); some others
            // say EOPNOTSUPP.
            const bool noLocks = error == ENOLCK || error == EOPNOTSUPP;
            return noLocks ? ERROR_NOT_SUPPORTED : DiskErrorOfErrno(error);
        }
        if (std::chrono::steady_clock::now() >= until) {
            return ERROR_LOCK_VIOLATION;
        }
        // Never past the end of the wait (a pause below zero returns at once).
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                pause, until - std::chrono::steady_clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Whether the path still names the open file (it was not replaced since it was opened) and the
// file is still fit to be the lock file.
bool StillFit(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(open, named) &&
           Unfit(path, open, ModesMeanNothing(open)).empty();
}

// The mark of a lock file's temporary names: "<lock file>.new.<place>.<pid>.<n>" (DiskFiles.h).
constexpr const char* LOCK_TEMPORARY_MARK = ".new.";

// An attempt found that the lock file's folder does not keep file modes: it opens the name again
// and locks the file as it is.
constexpr DWORD MODES_MEAN_NOTHING = 0xFFFFFFFEu;

// Notes that the file system of the lock file's folder does not keep the modes files are made
// with, as the fresh file `probe` (made 0600) showed, and says so in the log once a run (naming
// the first folder it was seen in).
void NoteModesMeanNothing(const std::string& path, const std::string& probe,
                          const struct stat& probed) {
    if (!WithoutModes().Note(probed.st_dev)) {
        return;
    }
    const std::string folder = FolderOf(path);
    std::string seen = Unfit(probe, probed, false);
    seen = seen.substr(seen.find(' ') + 1); // "can be read by other users", ...
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(probed.st_mode & 07777));
    OutputDebugStringA(("warning: the file system of " + folder +
                        " does not keep the modes files are made with: a file made there for this "
                        "user alone (mode 0600) shows as mode " +
                        mode + " of user " + std::to_string(probed.st_uid) + " (it " + seen +
                        "), so the owner and modes of " + BaseName(path) +
                        " say nothing there: it is locked and waited for as it is, never replaced "
                        "for them\n")
                               .c_str());
}

// After an exchange that took away another file than the one judged: another copy replaced the
// judged file first, and the file now under the temporary name `temp` is, as a rule, that copy's
// lock file, which it may hold for its read-change-write. That file is given its name back by a
// second exchange. When that exchange brings back the fresh file fd, the name is as it was
// (REPLACED_MEANWHILE; the fresh file goes). It may bring back another file: a third copy
// exchanged its own fresh file into the name meanwhile, taking this one's away (it gives it back
// in turn, or waits for it). Then, as when the name cannot be given back at all (a file system
// refusing the name change), the file under the temporary name is never removed while its holder
// may be inside its read-change-write, and the fresh file stays locked meanwhile (under the name,
// or coming back to it), so that no one else takes a lock there while that holder works: its
// holder is waited for until `until`, then it goes. The fresh file's lock is this attempt's
// (ERROR_SUCCESS, fd returned) only if the fresh file then has the name; else REPLACED_MEANWHILE.
// A holder that keeps it for the whole wait leaves it under the temporary name
// (ERROR_LOCK_VIOLATION), to be removed once this process is gone (DiskLock::Acquire).
int GiveNameBack(const std::string& path, const std::string& temp, int fd, bool locked,
                 std::chrono::steady_clock::time_point until, DWORD& result) {
    const bool exchanged =
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0;
    const int error = errno;
    struct stat fresh {};
    struct stat back {};
    if (exchanged && ::fstat(fd, &fresh) == 0 && ::lstat(temp.c_str(), &back) == 0 &&
        SameFile(fresh, back)) {
        ::unlink(temp.c_str()); // the fresh file, under the temporary name now
        ::close(fd);
        result = REPLACED_MEANWHILE;
        return -1;
    }
    // What a copy of this user's put there is a regular file it may open; anything that cannot be
    // opened so (another user's file, a link, a socket) is held by no copy and goes at once.
    const int other =
            locked ? ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    const ClosedAtEnd otherOpen{other};
    const DWORD waited = other >= 0 ? LockWithin(other, until) : ERROR_SUCCESS;
    struct stat named {};
    struct stat held {};
    const bool stillThere = other >= 0 && ::lstat(temp.c_str(), &named) == 0 &&
                            ::fstat(other, &held) == 0 && SameFile(named, held);
    if (waited != ERROR_SUCCESS && waited != ERROR_NOT_SUPPORTED) {
        const std::string why = exchanged ? "was taken away again by a third copy's exchange"
                                          : "could not be given its name back (" +
                                                    DiskErrorText(DiskErrorOfErrno(error)) + ")";
        OutputDebugStringA(("warning: " + BaseName(path) +
                            ": the lock file another copy put in its place meanwhile " + why +
                            ", and its holder did not let go of it within the wait: it stays as " +
                            temp + " until this program ends\n")
                                   .c_str());
        ::close(fd);
        result = waited;
        return -1;
    }
    if (other < 0 || stillThere) {
        ::unlink(temp.c_str());
    }
    if (!locked) {
        ::close(fd);
        result = ERROR_NOT_SUPPORTED;
        return -1;
    }
    if (!StillFit(fd, path)) {
        // Another copy holds the name now (or will, once it gets back what it took away).
        ::close(fd);
        result = REPLACED_MEANWHILE;
        return -1;
    }
    result = ERROR_SUCCESS;
    return fd;
}

// How long a copy about to replace a lock file waits for the lock of the file it judged: another
// copy replacing it holds that lock for a few milliseconds.
constexpr int JUDGED_FILE_WAIT_MS = 100;

// Puts a fresh lock file of this user's (mode 0600) in the place of the file judged unfit, in one
// step, and gives it open and locked: it is locked before it takes the name, so no one else
// takes its lock in between. The new file takes the name by an exchange, and only the file that
// was judged goes: when another copy replaced it first, that copy's file is given its name back
// (result REPLACED_MEANWHILE; GiveNameBack). ERROR_NOT_SUPPORTED: replaced, but the file system
// offers no locks (no descriptor then). A folder is never replaced. When the fresh file, made
// 0600, reads as unfit itself, the file system does not keep file modes: a file judged only by
// its owner and modes is then left as it is (result MODES_MEAN_NOTHING).
int ReplaceLockFile(const std::string& path, const struct stat& judged,
                    std::chrono::steady_clock::time_point until, DWORD& result) {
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
    // A regular file is opened so that its lock can be taken: the copies of this user's that
    // judged it replace it one at a time, each holding its lock until its exchange is done, so
    // the next finds the name changed and the exchange takes away the file judged, not another
    // copy's fresh lock file. Another user may hold it for ever: its lock is waited for only a
    // moment, and the replacement goes on without it (GiveNameBack keeps that case sound).
    int pinned = S_ISREG(judged.st_mode)
                         ? ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                         : -1;
    const bool lockable = pinned >= 0;
    if (!lockable) {
        pinned = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat pinnedInfo {};
    const ClosedAtEnd unpin{pinned};
    if (pinned < 0 || ::fstat(pinned, &pinnedInfo) != 0 || !SameFile(pinnedInfo, judged)) {
        result = REPLACED_MEANWHILE;
        return -1;
    }
    if (lockable) {
        const auto moment =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(JUDGED_FILE_WAIT_MS);
        LockWithin(pinned, std::min(until, moment)); // had or not, the replacement goes on
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !SameFile(named, judged)) {
            result = REPLACED_MEANWHILE; // another copy replaced it while this one waited
            return -1;
        }
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = NextTemporaryName(path, LOCK_TEMPORARY_MARK);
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
    auto giveUp = [&](DWORD why) {
        ::unlink(temp.c_str());
        ::close(fd);
        result = why;
        return -1;
    };
    struct stat fresh {};
    if (::fstat(fd, &fresh) != 0) {
        return giveUp(DiskErrorOfErrno(errno));
    }
    if (!Unfit(temp, fresh, false).empty()) {
        NoteModesMeanNothing(path, temp, fresh);
        if (Unfit(path, judged, true).empty()) {
            return giveUp(MODES_MEAN_NOTHING);
        }
    }
    const bool locked = TryLock(fd) == 0;
    const int lockError = errno;
    if (!locked && lockError != ENOLCK && lockError != EOPNOTSUPP) {
        return giveUp(DiskErrorOfErrno(lockError));
    }
    struct stat gone {};
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        if (::lstat(temp.c_str(), &gone) != 0 || !SameFile(gone, judged)) {
            return GiveNameBack(path, temp, fd, locked, until, result);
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
    const DWORD result = Take(path, waitMs);
    if (result == ERROR_SUCCESS) {
        // Under the lock: the temporary names of replacements whose makers are gone (a crash
        // between making the fresh file and the exchange).
        RemoveStaleTemporaries(path, LOCK_TEMPORARY_MARK);
    }
    return result;
}

DWORD DiskLock::Take(const std::string& path, int waitMs) {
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
        const std::string unfit = known ? Unfit(path, info, ModesMeanNothing(info)) : "";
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
        fd = ReplaceLockFile(path, info, until, replaced);
        if (replaced == REPLACED_MEANWHILE || replaced == MODES_MEAN_NOTHING) {
            // Another copy replaced it first: that one is judged in the next round. Or the folder
            // keeps no file modes: the file is locked as it is in the next round.
            continue;
        }
        if (replaced == ERROR_LOCK_VIOLATION) {
            break;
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
    const DWORD result = LockWithin(fd, until);
    if (result == ERROR_SUCCESS && !StillFit(fd, path)) {
        // Replaced after this process opened it (the lock of a file no one else will open keeps
        // no one out), or opened to others while this process waited (another attempt may
        // replace it): the name is opened again.
        ::close(fd);
        return REPLACED_MEANWHILE;
    }
    if (result != ERROR_SUCCESS) {
        ::close(fd);
        return result;
    }
    fd_ = fd;
    return ERROR_SUCCESS;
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
