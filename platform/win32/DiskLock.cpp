#include "platform/win32/DiskLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace win32 {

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
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return ERROR_SUCCESS;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return DiskErrorOfErrno(error);
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            return ERROR_LOCK_VIOLATION;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void DiskLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the last descriptor lets go of the lock
        fd_ = -1;
    }
}

} // namespace win32
