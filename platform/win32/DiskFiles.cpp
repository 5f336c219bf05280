#include "platform/win32/DiskFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host/Host.h"
#include "platform/win32/DiskPath.h"
#include "platform/win32/UserFolders.h"

namespace win32 {

DWORD DiskErrorOfErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

namespace {

DWORD ErrorOfErrno(int error) { return DiskErrorOfErrno(error); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return fd_; }
    // The close result counts: a delayed write error may only show here.
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        bool ok = ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_;
};

// Writes every byte; false with errno set when the disk refuses some.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// What stands in a file's place when it is not a regular file.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (a named pipe)";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "no regular file";
}

// Refuses with the reason naming the file, when the caller asked for one.
DWORD Refused(std::string* why, const std::string& reason) {
    if (why != nullptr) {
        *why = reason;
    }
    return ERROR_ACCESS_DENIED;
}

DWORD NotAFile(std::string* why, const std::string& path, mode_t mode) {
    return Refused(why, path + " is " + KindOf(mode) + ", not a file");
}

} // namespace

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DWORD ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, size_t limit,
                    std::string* why) {
    bytes.clear();
    if (host::ShouldFail("ReadWholeFile")) {
        return ERROR_ACCESS_DENIED;
    }
    return ReadWholeFileAt(MapDiskPath(name), bytes, limit, why);
}

DWORD ReadWholeFileAt(const std::string& path, std::vector<uint8_t>& bytes, size_t limit,
                      std::string* why) {
    bytes.clear();
    std::string target;
    const std::string refused = FollowOwnFileLink(path, target);
    if (!refused.empty()) {
        return Refused(why, refused);
    }
    // Opened without blocking, so a FIFO in the file's place cannot hang the open; only a regular
    // file is read, and then blocking again. The target is the file itself or the one the
    // player's link leads to: a link in its place now was put there since, and is not followed.
    FileDescriptor file(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0) {
        return errno == ELOOP ? Refused(why, path + " is a link that changed while it was read")
                              : ErrorOfErrno(errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return ErrorOfErrno(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return NotAFile(why, path, info.st_mode);
    }
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    if (static_cast<uint64_t>(info.st_size) > limit) {
        return ERROR_FILE_TOO_LARGE;
    }
    // Read to the end rather than trusting the size: the file may change while it is read.
    uint8_t chunk[8192];
    for (;;) {
        ssize_t n = ::read(file.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bytes.clear();
            return ErrorOfErrno(errno);
        }
        if (n == 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            bytes.clear();
            return ERROR_FILE_TOO_LARGE;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return ERROR_SUCCESS;
}

namespace {

enum class WriteFault { None, Crash, Full };

// Opens a temporary file under a name that did not exist before: never through a link, never
// truncating a file that is there.
int CreateTemporary(const std::string& temp) {
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

DWORD Replace(const std::string& target, const std::string& temp, const uint8_t* data, size_t size,
              WriteFault fault) {
    FileDescriptor file(CreateTemporary(temp));
    if (file.Get() < 0) {
        // EEXIST: the name was taken between the look and the open.
        return errno == EEXIST ? ERROR_ACCESS_DENIED : ErrorOfErrno(errno);
    }
    if (fault != WriteFault::None) {
        // Half the bytes reach the disk before the program stops or the disk fills.
        WriteAll(file.Get(), data, size / 2);
        file.Close();
        if (fault == WriteFault::Crash) {
            return ERROR_WRITE_FAULT;
        }
        ::unlink(temp.c_str());
        return ERROR_DISK_FULL;
    }
    bool ok = WriteAll(file.Get(), data, size) && ::fsync(file.Get()) == 0;
    int error = errno;
    ok = file.Close() && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        error = errno != 0 ? errno : error;
        ::unlink(temp.c_str());
        return ErrorOfErrno(error);
    }
    // The rename itself reaches the disk only with the folder.
    FileDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) {
        ::fsync(folder.Get());
    }
    return ERROR_SUCCESS;
}

constexpr const char* TEMPORARY_MARK = ".tmp.";
// A temporary file of another machine (or of a program this one cannot see) that has not changed
// for this long was left by a writer that is gone: a write takes milliseconds.
constexpr time_t FOREIGN_TEMPORARY_AGE = 60 * 60;

// The writer's place in the temporary's name: the host name (letters, digits and '-' only) and the
// PID namespace, so that a process number is judged only where it means the same process.
const std::string& WriterPlace() {
    static const std::string place = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
            std::strcpy(host, "localhost");
        }
        std::string text;
        for (const char* c = host; *c != '\0'; ++c) {
            const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                               (*c >= '0' && *c <= '9') || *c == '-';
            text += plain ? *c : '-';
        }
        struct stat space {};
        if (::stat("/proc/self/ns/pid", &space) == 0) {
            text += "-" + std::to_string(static_cast<unsigned long long>(space.st_ino));
        }
        return text;
    }();
    return place;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::string TemporaryPrefix(const std::string& path, const std::string& mark, pid_t pid) {
    return path + mark + WriterPlace() + "." + std::to_string(pid) + ".";
}

std::string NextTemporaryName(const std::string& path, const std::string& mark) {
    static std::atomic<unsigned> counter{0};
    return TemporaryPrefix(path, mark, ::getpid()) + std::to_string(counter++);
}

namespace {

// Writes through a temporary "<target>.tmp.<place>.<pid>.<n>" that no other writer has or takes:
// a name that did not exist is opened with O_EXCL (a name left by an earlier process of the same
// number, or anything else there, is skipped, never reused). A path that is the player's own link
// is written at the file it leads to; any other link, and a folder, is left.
DWORD ReplaceThroughFreshTemporary(const std::string& path, const uint8_t* data, size_t size,
                                   WriteFault fault, std::string* why) {
    std::string target;
    const std::string refused = FollowOwnFileLink(path, target);
    if (!refused.empty()) {
        return Refused(why, refused);
    }
    // A folder cannot be renamed over; a link there now was put there since it was judged.
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0 &&
        (S_ISDIR(there.st_mode) || S_ISLNK(there.st_mode))) {
        return S_ISLNK(there.st_mode)
                       ? Refused(why, path + " is a link that changed while it was written")
                       : NotAFile(why, path, there.st_mode);
    }
    DWORD result = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string temp = NextTemporaryName(target, TEMPORARY_MARK);
        struct stat info {};
        if (::lstat(temp.c_str(), &info) != 0) {
            result = Replace(target, temp, data, size, fault);
            break;
        }
    }
    // Through the player's link the write failed in the folder of the file it leads to, often on
    // another disk (a synced folder): that folder is the one named, and the link that led there.
    if (result != ERROR_SUCCESS && target != path && why != nullptr) {
        *why = FolderOf(target) + ": " + DiskErrorText(result) + " (" + BaseName(path) +
               " is a link to " + target + ")";
    }
    return result;
}

} // namespace

DWORD ReplaceFileContents(const std::string& name, const uint8_t* data, size_t size,
                          std::string* why) {
    const std::string target = MapDiskPath(name);
    if (host::ShouldFail("ReplaceFileContents")) {
        return ERROR_ACCESS_DENIED;
    }
    const bool crash = host::ShouldFail("ReplaceFileContents:crash");
    const bool full = !crash && host::ShouldFail("ReplaceFileContents:full");
    return ReplaceThroughFreshTemporary(
            target, data, size,
            crash ? WriteFault::Crash : (full ? WriteFault::Full : WriteFault::None), why);
}

DWORD ReplaceFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                            std::string* why) {
    return ReplaceThroughFreshTemporary(path, data, size, WriteFault::None, why);
}

int RemoveStaleTemporaries(const std::string& path) {
    return RemoveStaleTemporaries(path, TEMPORARY_MARK);
}

int RemoveStaleTemporaries(const std::string& path, const std::string& mark) {
    const std::string folder = FolderOf(path);
    const std::string prefix = BaseName(path) + mark;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    const time_t now = ::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // "<place>.<pid>.<n>": the writer's place, its process number, a count.
        const std::string rest = name.substr(prefix.size());
        const size_t last = rest.find_last_of('.');
        const size_t second = last == std::string::npos || last == 0
                                      ? std::string::npos
                                      : rest.find_last_of('.', last - 1);
        if (last == std::string::npos || !AllDigits(rest.substr(last + 1))) {
            continue;
        }
        const std::string pidText = second == std::string::npos
                                            ? rest.substr(0, last)
                                            : rest.substr(second + 1, last - second - 1);
        const std::string place = second == std::string::npos ? "" : rest.substr(0, second);
        if (!AllDigits(pidText)) {
            continue;
        }
        const std::string full = folder + "/" + name;
        bool stale = false;
        if (place == WriterPlace()) {
            // A process of this machine and namespace that is gone no longer writes it.
            const pid_t pid = static_cast<pid_t>(std::stol(pidText));
            stale = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
        }
        struct stat info {};
        if (!stale && ::lstat(full.c_str(), &info) == 0) {
            // A writer elsewhere cannot be asked: only a temporary untouched for long is its own
            // no longer.
            stale = now - info.st_mtime > FOREIGN_TEMPORARY_AGE;
        }
        if (stale && ::unlink(full.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

bool DiskPathExists(const std::string& name) {
    struct stat info {};
    return ::lstat(MapDiskPath(name).c_str(), &info) == 0;
}

BOOL CreateDirectoryA(LPCSTR path, void*) {
    if (path == nullptr || path[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (host::ShouldFail("CreateDirectoryA")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string folder = MapDiskPath(path);
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        DWORD error = ErrorOfErrno(errno);
        SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

std::string DiskErrorText(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return "no error";
    case ERROR_FILE_NOT_FOUND:
        return "file not found";
    case ERROR_PATH_NOT_FOUND:
        return "folder not found";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_WRITE_PROTECT:
        return "read-only file system";
    case ERROR_DISK_FULL:
        return "disk full";
    case ERROR_ALREADY_EXISTS:
        return "already exists";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "out of memory";
    case ERROR_FILE_TOO_LARGE:
        return "file too large";
    case ERROR_LOCK_VIOLATION:
        return "held by another copy of the program";
    case ERROR_NOT_SUPPORTED:
        return "the file system offers no locks";
    default:
        return "write fault";
    }
}

} // namespace win32
