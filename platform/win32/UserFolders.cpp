#include "platform/win32/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win32 {

std::string HomeFolder(std::string* reason) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
                   ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error == 0 && found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    if (reason != nullptr) {
        *reason = "HOME is not set and the user database names no home folder";
    }
    return {};
}

std::string CheckOwnFolder(const std::string& path, OwnFolder closedTo) {
    // Opened without following a link, then judged by what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP || error == ENOTDIR) {
            return path + " is not a folder (a link or a file)";
        }
        return path + ": " + std::strerror(error);
    }
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!stated || !S_ISDIR(info.st_mode)) {
        return path + " is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return path + " belongs to another user";
    }
    const mode_t open = closedTo == OwnFolder::Private ? 0077 : 0022;
    if ((info.st_mode & open) != 0) {
        return path + (closedTo == OwnFolder::Private ? " is open to other users"
                                                      : " can be written by other users");
    }
    return {};
}

std::string MakeOwnFolder(const std::string& path, OwnFolder closedTo) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return path + " cannot be made: " + std::strerror(errno);
    }
    return CheckOwnFolder(path, closedTo);
}

} // namespace win32
