#include "platform/win32/DiskFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/host/Host.h"
#include "platform/win32/DiskPath.h"

namespace win32 {

namespace {

DWORD ErrorOfErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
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

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

DWORD ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, size_t limit) {
    bytes.clear();
    if (host::ShouldFail("ReadWholeFile")) {
        return ERROR_ACCESS_DENIED;
    }
    FileDescriptor file(::open(MapDiskPath(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        return ErrorOfErrno(errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return ErrorOfErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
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

// Opens a temporary file that did not exist before: never through a link, never truncating a file
// that is there (the name is made fresh first).
int CreateTemporary(const std::string& temp, bool removeFirst) {
    if (removeFirst) {
        ::unlink(temp.c_str()); // a link goes, not what it points to
    }
    return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

DWORD Replace(const std::string& target, const std::string& temp, bool removeFirst,
              const uint8_t* data, size_t size, WriteFault fault) {
    FileDescriptor file(CreateTemporary(temp, removeFirst));
    if (file.Get() < 0) {
        // EEXIST: something that is no file of ours holds the name (a folder).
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

} // namespace

DWORD ReplaceFileContents(const std::string& name, const uint8_t* data, size_t size) {
    const std::string target = MapDiskPath(name);
    if (host::ShouldFail("ReplaceFileContents")) {
        return ERROR_ACCESS_DENIED;
    }
    const bool crash = host::ShouldFail("ReplaceFileContents:crash");
    const bool full = !crash && host::ShouldFail("ReplaceFileContents:full");
    return Replace(target, target + ".tmp", true, data, size,
                   crash ? WriteFault::Crash : (full ? WriteFault::Full : WriteFault::None));
}

DWORD ReplaceFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = path + TEMPORARY_MARK + std::to_string(::getpid()) + ".";
    // A name left by an earlier process of the same number (or anything else there) is skipped,
    // never reused.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string temp = prefix + std::to_string(counter++);
        struct stat info {};
        if (::lstat(temp.c_str(), &info) != 0) {
            return Replace(path, temp, false, data, size, WriteFault::None);
        }
    }
    return ERROR_ALREADY_EXISTS;
}

int RemoveStaleTemporaries(const std::string& path) {
    const std::string folder = FolderOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string prefix =
            (slash == std::string::npos ? path : path.substr(slash + 1)) + TEMPORARY_MARK;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // "<pid>.<n>", digits only.
        const std::string rest = name.substr(prefix.size());
        const size_t dot = rest.find('.');
        auto digits = [](const std::string& text) {
            return !text.empty() && text.size() < 10 &&
                   text.find_first_not_of("0123456789") == std::string::npos;
        };
        if (dot == std::string::npos || !digits(rest.substr(0, dot)) ||
            !digits(rest.substr(dot + 1))) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        // Only a process that is gone leaves a temporary file that is no longer written.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH &&
            ::unlink((folder + "/" + name).c_str()) == 0) {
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
    case ERROR_DISK_FULL:
        return "disk full";
    case ERROR_ALREADY_EXISTS:
        return "already exists";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "out of memory";
    case ERROR_FILE_TOO_LARGE:
        return "file too large";
    default:
        return "write fault";
    }
}

} // namespace win32
