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

DiskLock::StepHook& TheStepHook() {
    static DiskLock::StepHook hook;
    return hook;
}

// Lets a test stand before the step (DiskLock::SetStepHook).
void Step(const char* name) {
    if (TheStepHook()) {
        TheStepHook()(name);
    }
}

// The same before a step the test may make fail: true (errno EIO) when it does.
bool FailedStep(const char* name) {
    if (TheStepHook() && TheStepHook()(name)) {
        errno = EIO;
        return true;
    }
    return false;
}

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
    for (int tries = 0;; ++tries) {
        // A test orders the tries itself, and may end the wait before any try but the first.
        if (tries == 0) {
            Step("lock");
        } else if (FailedStep("lock again")) {
            return ERROR_LOCK_VIOLATION;
        }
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
        if (TheStepHook()) {
            continue; // the test's next step is the next try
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

// The name a replacement claims while it runs: "<lock file>.new". Only one copy at a time has it.
std::string ClaimName(const std::string& path) { return path + ".new"; }

// Removes the claim when the copy that made it is gone: a copy never lets go of the file it claims
// with while the claim is its own (its claim goes first, or the file goes to the lock file's name),
// so a claim whose file this process can lock and that still has the name is a dead copy's. Waits
// until `until` for a living copy's claim. REPLACED_MEANWHILE once the claim is gone or has changed
// (the lock file's name may have changed with it); ERROR_LOCK_VIOLATION when a copy kept it for
// the whole wait; another error (why says what is in the way) when something that is no claim has
// its name (a folder, a link: never a copy's) or it cannot be removed.
DWORD RemoveDeadClaim(const std::string& claim, std::chrono::steady_clock::time_point until,
                      std::string& why) {
    Step("open claim");
    const int other = ::open(claim.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (other < 0 && errno == ENOENT) {
        return REPLACED_MEANWHILE;
    }
    const ClosedAtEnd otherOpen{other};
    struct stat held {};
    if (other < 0 || ::fstat(other, &held) != 0 || !S_ISREG(held.st_mode)) {
        const DWORD error =
                other < 0 ? DiskErrorOfErrno(errno == ELOOP ? EACCES : errno) : ERROR_ACCESS_DENIED;
        why = BaseName(claim) + " is in the way (" + DiskErrorText(error) + ")";
        return error;
    }
    const DWORD waited = LockWithin(other, until);
    if (waited != ERROR_SUCCESS) {
        return waited;
    }
    Step("look at claim");
    struct stat named {};
    if (::lstat(claim.c_str(), &named) != 0 || !SameFile(named, held)) {
        return REPLACED_MEANWHILE; // its maker put it in the lock file's place, or took it back
    }
    if (FailedStep("remove claim") || ::unlink(claim.c_str()) != 0) {
        if (errno == ENOENT) {
            return REPLACED_MEANWHILE;
        }
        const DWORD error = DiskErrorOfErrno(errno);
        why = BaseName(claim) + " is in the way (" + DiskErrorText(error) + ")";
        return error;
    }
    return REPLACED_MEANWHILE;
}

// Claims the name a replacement needs (ClaimName) with the fresh file made as `temp`, locked
// already: the file takes the claim's name only if no other file has it. ERROR_SUCCESS: the
// claim is this copy's, and the file has the claim's name; otherwise as RemoveDeadClaim.
DWORD Claim(const std::string& temp, const std::string& claim,
            std::chrono::steady_clock::time_point until, std::string& why) {
    if (FailedStep("claim")) {
        return DiskErrorOfErrno(EIO);
    }
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, claim.c_str(), RENAME_NOREPLACE) == 0) {
        return ERROR_SUCCESS;
    }
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // A file system whose renames cannot refuse to replace (NFS): a second name made by a
        // hard link is refused as surely where the name is taken.
        if (::link(temp.c_str(), claim.c_str()) == 0) {
            ::unlink(temp.c_str());
            return ERROR_SUCCESS;
        }
    }
    if (errno != EEXIST) {
        return DiskErrorOfErrno(errno);
    }
    return RemoveDeadClaim(claim, until, why);
}

// Puts a fresh lock file of this user's (mode 0600) in the place of the file judged unfit, and
// gives it open and locked: it is locked before it takes the name, so no one else takes its lock
// in between. The copies of this user's replace one at a time: each first claims the name
// ClaimName gives with its fresh file, and only the copy that has the claim changes the lock
// file's name, once it has seen that the name still names the file it judged, still unfit. So a
// file fit to be the lock file, which is what every copy holding the lock holds, is never
// replaced, and two copies never both replace the file they judged: the second finds the name
// changed and judges it again (REPLACED_MEANWHILE). The file judged is never locked here: another
// user may hold it for ever, and no copy of this user's holds a file unfit to be its lock file.
// ERROR_NOT_SUPPORTED: replaced, but the file system offers no locks (no descriptor then). A
// folder is never replaced. When the fresh file, made 0600, reads as unfit itself, the file
// system does not keep file modes: a file judged only by its owner and modes is then left as it
// is (result MODES_MEAN_NOTHING). `why` says what kept the name from being claimed, when
// something that is no claim is in its way.
int ReplaceLockFile(const std::string& path, const struct stat& judged,
                    std::chrono::steady_clock::time_point until, DWORD& result, std::string& why) {
    if (S_ISDIR(judged.st_mode)) {
        result = ERROR_ACCESS_DENIED;
        return -1;
    }
    if (host::ShouldFail("DiskLock:noreplace")) {
        result = ERROR_ACCESS_DENIED;
        return -1;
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
    // The fresh file goes when the replacement does not happen.
    auto giveUp = [&](DWORD error) {
        ::unlink(temp.c_str());
        ::close(fd);
        result = error;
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
    if (TryLock(fd) != 0) {
        if (errno != ENOLCK && errno != EOPNOTSUPP) {
            return giveUp(DiskErrorOfErrno(errno));
        }
        // A file system without locks: no lock is kept by replacing, nor by waiting for a claim.
        // The name is replaced after a look that it still names the file judged.
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !SameFile(named, judged)) {
            return giveUp(REPLACED_MEANWHILE);
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            return giveUp(DiskErrorOfErrno(errno));
        }
        ::close(fd);
        result = ERROR_NOT_SUPPORTED;
        return -1;
    }
    const std::string claim = ClaimName(path);
    const DWORD claimed = Claim(temp, claim, until, why);
    if (claimed != ERROR_SUCCESS) {
        return giveUp(claimed);
    }
    // The claim is this copy's: no other copy changes the lock file's name until it goes.
    auto unclaim = [&](DWORD error) {
        if (FailedStep("unclaim") || (::unlink(claim.c_str()) != 0 && errno != ENOENT)) {
            OutputDebugStringA(("warning: " + claim + " could not be removed (" +
                                DiskErrorText(DiskErrorOfErrno(errno)) +
                                "): it stays until a copy that takes the lock of " +
                                BaseName(path) + " finds it left by a copy that is gone\n")
                                       .c_str());
        }
        ::close(fd);
        result = error;
        return -1;
    };
    Step("look again");
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !SameFile(named, judged) ||
        Unfit(path, named, ModesMeanNothing(named)).empty()) {
        return unclaim(REPLACED_MEANWHILE); // another copy replaced it, or it is fit now
    }
    if (FailedStep("replace") || ::rename(claim.c_str(), path.c_str()) != 0) {
        return unclaim(DiskErrorOfErrno(errno));
    }
    result = ERROR_SUCCESS;
    return fd;
}

} // namespace

long long DiskLock::WaitedInVainMs() { return waitedInVainMs.load(); }

void DiskLock::SetStepHook(StepHook hook) { TheStepHook() = std::move(hook); }

DWORD DiskLock::Acquire(const std::string& path, int waitMs) {
    const DWORD result = Take(path, waitMs);
    if (result == ERROR_SUCCESS) {
        // Under the lock: what replacements whose makers are gone left (a crash between making
        // the fresh file and its claim, or between the claim and the replacement).
        RemoveStaleTemporaries(path, LOCK_TEMPORARY_MARK);
        const std::string claim = ClaimName(path);
        struct stat left {};
        std::string why;
        if (::lstat(claim.c_str(), &left) == 0) {
            RemoveDeadClaim(claim, std::chrono::steady_clock::now(), why);
        }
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
        Step("open");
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
        std::string inTheWay;
        fd = ReplaceLockFile(path, info, until, replaced, inTheWay);
        if (replaced == REPLACED_MEANWHILE || replaced == MODES_MEAN_NOTHING) {
            // Another copy replaced it first, or was replacing it: the name is judged again in the
            // next round. Or the folder keeps no file modes: the file is locked as it is then.
            continue;
        }
        if (replaced == ERROR_LOCK_VIOLATION) {
            break; // another copy's replacement kept its claim for the whole wait
        }
        if (replaced != ERROR_SUCCESS && replaced != ERROR_NOT_SUPPORTED) {
            refusal_ = unfit + " and cannot be replaced (" +
                       (inTheWay.empty() ? DiskErrorText(replaced) : inTheWay) + ")";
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
    if (result == ERROR_SUCCESS) {
        Step("look");
    }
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
