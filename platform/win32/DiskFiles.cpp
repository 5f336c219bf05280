#include "platform/win32/DiskFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

DWORD ReplaceFileContents(const std::string& name, const uint8_t* data, size_t size) {
    const std::string target = MapDiskPath(name);
    const std::string temp = target + ".tmp";
    if (host::ShouldFail("ReplaceFileContents")) {
        return ERROR_ACCESS_DENIED;
    }
    FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.Get() < 0) {
        return ErrorOfErrno(errno);
    }
    const bool crash = host::ShouldFail("ReplaceFileContents:crash");
    const bool full = !crash && host::ShouldFail("ReplaceFileContents:full");
    if (crash || full) {
        // Half the bytes reach the disk before the program stops or the disk fills.
        WriteAll(file.Get(), data, size / 2);
        file.Close();
        if (crash) {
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
