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

namespace {

// How a folder on a checked path is judged.
enum class Place {
    Above, // above the base: root's or this user's, written by no one else unless sticky
    Own,   // the base and below: this user's, closed to others as asked
};

std::string Judge(int fd, const std::string& path, Place place, OwnFolder closedTo) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return path + " is not a folder";
    }
    const uid_t user = ::geteuid();
    if (place == Place::Above) {
        if (info.st_uid != user && info.st_uid != 0) {
            return path + " belongs to another user";
        }
        if ((info.st_mode & 0022) != 0 && (info.st_mode & S_ISVTX) == 0) {
            return path + " can be written by other users";
        }
        return {};
    }
    if (info.st_uid != user) {
        return path + " belongs to another user";
    }
    const mode_t open = closedTo == OwnFolder::Private ? 0077 : 0022;
    if ((info.st_mode & open) != 0) {
        return path + (closedTo == OwnFolder::Private ? " is open to other users"
                                                      : " can be written by other users");
    }
    return {};
}

// The reason an open without following a link failed.
std::string OpenProblem(const std::string& path, int error) {
    if (error == ELOOP || error == ENOTDIR) {
        return path + " is not a folder (a link or a file)";
    }
    return path + ": " + std::strerror(error);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

// The absolute path with the links of the part that exists resolved; the missing rest is kept as
// written. Empty when the existing part cannot be resolved.
std::string ResolveExisting(const std::string& path) {
    std::string existing = WithoutTrailingSlashes(path);
    std::string rest;
    for (;;) {
        if (char* real = ::realpath(existing.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            if (!rest.empty()) {
                resolved += (resolved == "/" ? "" : "/") + rest;
            }
            return resolved;
        }
        if (errno != ENOENT || existing == "/") {
            return {};
        }
        const size_t slash = existing.find_last_of('/');
        const std::string name = existing.substr(slash + 1);
        rest = rest.empty() ? name : name + "/" + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

} // namespace

std::string HomeFolder(std::string* reason) {
    const char* home = std::getenv("HOME");
    std::string refused;
    if (home != nullptr && home[0] == '/') {
        std::string checked;
        refused = MakeOwnFolderPath(home, "", OwnFolder::NotWritableByOthers, false, checked);
        if (refused.empty()) {
            return home;
        }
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
        *reason = refused.empty() ? "HOME is not set and the user database names no home folder"
                                  : "HOME is not taken (" + refused +
                                            ") and the user database names no home folder";
    }
    return {};
}

std::string CheckOwnFolder(const std::string& path, OwnFolder closedTo) {
    // Without a trailing '/', which would make the kernel follow a link in spite of O_NOFOLLOW.
    const std::string folder = WithoutTrailingSlashes(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return OpenProblem(folder, errno);
    }
    std::string problem = Judge(fd, folder, Place::Own, closedTo);
    ::close(fd);
    return problem;
}

std::string MakeOwnFolder(const std::string& path, OwnFolder closedTo) {
    const std::string folder = WithoutTrailingSlashes(path);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return folder + " cannot be made: " + std::strerror(errno);
    }
    return CheckOwnFolder(folder, closedTo);
}

std::string MakeOwnFolderPath(const std::string& base, const std::string& below, OwnFolder closedTo,
                              bool make, std::string& folder) {
    folder.clear();
    if (base.empty() || base[0] != '/') {
        return base + " is not an absolute path";
    }
    const std::string resolved = ResolveExisting(base);
    if (resolved.empty()) {
        return base + ": " + std::strerror(errno);
    }
    const std::vector<std::string> baseNames = Names(resolved);
    std::vector<std::string> names = baseNames;
    for (const std::string& name : Names(below)) {
        if (name == "." || name == "..") {
            return base + "/" + below + " names a folder through \"" + name + "\"";
        }
        names.push_back(name);
    }
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::string("/: ") + std::strerror(errno);
    }
    std::string path = "/";
    std::string problem = Judge(fd, path, baseNames.empty() ? Place::Own : Place::Above, closedTo);
    for (size_t i = 0; i < names.size() && problem.empty(); ++i) {
        const std::string& name = names[i];
        path += (path == "/" ? "" : "/") + name;
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST) {
                problem = path + " cannot be made: " + std::strerror(errno);
                break;
            }
            next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            problem = OpenProblem(path, errno);
            break;
        }
        ::close(fd);
        fd = next;
        problem = Judge(fd, path, i + 1 < baseNames.size() ? Place::Above : Place::Own, closedTo);
    }
    ::close(fd);
    if (problem.empty()) {
        folder = path;
    }
    return problem;
}

} // namespace win32
