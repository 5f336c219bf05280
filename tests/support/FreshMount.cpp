#include "tests/support/FreshMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/support/TestEnv.h"

namespace tovina::test {

namespace {

// The descriptor of the first folder or file shown, the others after it: far above those a test
// process has open, so moving them there closes none the child still needs.
constexpr int kFirstShown = 200;
// The descriptor of the first file carried onto a full file system, the others after it.
constexpr int kFirstCarried = 400;

// What the forked child does before it runs the program, all made before the fork: between the
// fork and the exec of a process that may have other threads only plain system calls are safe.
struct Steps {
    std::string uidMap; // empty: no user namespace (root)
    std::string gidMap;
    std::vector<std::string> covers;   // the folders a fresh file system covers
    std::vector<std::string> folders;  // to make in the fresh file systems, each below its parent
    std::vector<std::string> sources;  // the shown paths
    std::vector<bool> files;           // whether each is a file, not a folder
    std::vector<std::string> links;    // "/proc/self/fd/<n>" of each source
    std::vector<std::string> readOnly; // shown again on a read-only file system
    std::vector<std::string> full;     // covered by a small memory file system, then filled
    // The files carried onto those: each one's path (the same before and after the cover) and the
    // folders to make for it in order; each is opened before the cover, as kFirstCarried + i.
    std::vector<std::string> carried;
    std::vector<std::vector<std::string>> carriedFolders;
    std::vector<std::string> fillers; // the file that takes each full one's room
};

// Writes "fresh mount: <step>: <error>" to the child's standard error and ends it.
[[noreturn]] void Fail(const char* step) {
    const int error = errno;
    const char* parts[] = {"fresh mount: ", step, ": ", strerrordesc_np(error), "\n"};
    for (const char* part : parts) {
        if (part != nullptr && ::write(2, part, std::strlen(part)) < 0) {
            break;
        }
    }
    ::_exit(FreshMount::kFailed);
}

// What fills a full file system.
const char kZeros[65536] = {};

// Copies what fd holds to a new file at path, with plain system calls.
void CarryFile(int fd, const char* path) {
    const int out = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        Fail("a file carried onto a full file system");
    }
    char chunk[8192];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0 || ::write(out, chunk, static_cast<size_t>(n)) != n) {
            Fail("copying a file onto a full file system");
        }
    }
    ::close(out);
    ::close(fd);
}

void WriteProcFile(const char* path, const std::string& text, const char* step) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        Fail(step);
    }
    ::close(fd);
}

// In the forked child: the namespaces, the fresh file system, what it shows; then the program.
[[noreturn]] void RunInFreshMount(const ChildProgram& child, const Steps& steps,
                                  PreparedChild& prepared) {
    for (int fd : child.closeInChild) {
        ::close(fd);
    }
    if (!child.outputPath.empty()) {
        const int out = ::open(child.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
            Fail("the output file");
        }
        ::close(out);
    }
    if (!steps.uidMap.empty()) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            Fail("a user and mount namespace");
        }
        WriteProcFile("/proc/self/setgroups", "deny", "setgroups");
        WriteProcFile("/proc/self/uid_map", steps.uidMap, "the user map");
        WriteProcFile("/proc/self/gid_map", steps.gidMap, "the group map");
    } else if (::unshare(CLONE_NEWNS) != 0) {
        Fail("a mount namespace");
    }
    // The mounts below stay in this namespace: none reaches the machine's.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        Fail("making the mounts private");
    }
    // Every source is opened in the new namespace (a bind mount takes only the namespace's own)
    // before the folders above it are covered. The descriptors are numbered as steps.links names
    // them.
    for (size_t i = 0; i < steps.sources.size(); ++i) {
        const int fd = ::open(steps.sources[i].c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) {
            Fail("a folder or file to show");
        }
        if (::dup2(fd, kFirstShown + static_cast<int>(i)) < 0) {
            Fail("a descriptor for a folder or file to show");
        }
        ::close(fd);
    }
    for (const std::string& cover : steps.covers) {
        if (::mount("tovina-fresh", cover.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") !=
            0) {
            Fail("a fresh file system");
        }
    }
    ::umask(022);
    for (const std::string& folder : steps.folders) {
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            Fail("a folder in the fresh file system");
        }
    }
    for (size_t i = 0; i < steps.sources.size(); ++i) {
        const char* target = steps.sources[i].c_str();
        const int made = steps.files[i] ? ::open(target, O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                                        : ::mkdir(target, 0755);
        if (made < 0 && errno != EEXIST) {
            Fail("a place to show a folder or file at");
        }
        if (steps.files[i] && made >= 0) {
            ::close(made);
        }
        if (::mount(steps.links[i].c_str(), target, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            Fail("showing a folder or file");
        }
        ::close(kFirstShown + static_cast<int>(i));
    }
    for (size_t i = 0; i < steps.carried.size(); ++i) {
        const int fd = ::open(steps.carried[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::dup2(fd, kFirstCarried + static_cast<int>(i)) < 0) {
            Fail("a file to carry onto a full file system");
        }
        ::close(fd);
    }
    for (const std::string& folder : steps.full) {
        if (::mount("tovina-full", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "mode=0700,size=256k") != 0) {
            Fail("a small file system to fill");
        }
    }
    for (size_t i = 0; i < steps.carried.size(); ++i) {
        for (const std::string& folder : steps.carriedFolders[i]) {
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
                Fail("a folder on a full file system");
            }
        }
        CarryFile(kFirstCarried + static_cast<int>(i), steps.carried[i].c_str());
    }
    for (const std::string& filler : steps.fillers) {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            Fail("the file that fills a file system");
        }
        while (::write(fd, kZeros, sizeof kZeros) > 0) {
        }
        if (errno != ENOSPC) {
            Fail("filling a file system");
        }
        ::close(fd);
    }
    for (const std::string& path : steps.readOnly) {
        // A mount that a user namespace of less privilege inherited keeps its flags: they are
        // given again, with read-only added.
        struct statvfs mounted {};
        if (::statvfs(path.c_str(), &mounted) != 0 ||
            ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            Fail("a folder to show read-only");
        }
        unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
        const unsigned long kept[][2] = {
                {ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
                {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
                {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
        for (const auto& flag : kept) {
            flags |= (mounted.f_flag & flag[0]) != 0 ? flag[1] : 0;
        }
        if (::mount(nullptr, path.c_str(), nullptr, flags, nullptr) != 0) {
            Fail("showing a folder read-only");
        }
    }
    ::execve(prepared.path.c_str(), prepared.argv.data(), prepared.envp.data());
    Fail(prepared.path.c_str());
}

} // namespace

void FreshMount::Show(const std::string& path) { shown_.push_back(path); }

void FreshMount::ShowReadOnly(const std::string& path) { readOnly_.push_back(path); }

void FreshMount::ShowFull(const std::string& folder, const std::vector<std::string>& carried) {
    full_.emplace_back(folder, carried);
}

std::string FreshMount::ShowThisProgram() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Show(self);
    return self;
}

namespace {

// Whether a folder keeps what lies below it the same for every user: root's (or this user's),
// neither sticky nor writable by others; and where the test is root, whose children run as
// another uid, one every user may pass.
bool Open(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return false;
    }
    const bool passable =
            ::geteuid() != 0 || (info.st_mode & (S_IXGRP | S_IXOTH)) == (S_IXGRP | S_IXOTH);
    return (info.st_uid == 0 || info.st_uid == ::geteuid()) &&
           (info.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) == 0 && passable;
}

bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

pid_t FreshMount::Start(const ChildProgram& child) const {
    Steps steps;
    if (!userMap.empty()) {
        const bool asRoot = userMap == "--map-root-user";
        steps.uidMap = (asRoot ? "0" : std::to_string(::getuid())) + " " +
                       std::to_string(::getuid()) + " 1";
        steps.gidMap = (asRoot ? "0" : std::to_string(::getgid())) + " " +
                       std::to_string(::getgid()) + " 1";
    }
    // Each shown path's highest folder that is not open, and the paths below one (a path below
    // another shown path is seen through it).
    std::vector<std::string> canonical;
    for (const std::string& given : shown_) {
        canonical.push_back(std::filesystem::weakly_canonical(given).string());
    }
    std::vector<std::string> shown;
    for (const std::string& path : canonical) {
        if (std::any_of(canonical.begin(), canonical.end(),
                        [&](const std::string& other) { return Below(path, other); })) {
            continue;
        }
        for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
            const std::string folder = path.substr(0, at);
            if (!Open(folder)) {
                steps.covers.push_back(folder);
                shown.push_back(path);
                break;
            }
        }
    }
    // A cover below another is covered already.
    std::vector<std::string> covers;
    for (const std::string& cover : steps.covers) {
        bool under = false;
        for (const std::string& other : steps.covers) {
            under = under || Below(cover, other);
        }
        if (!under && std::find(covers.begin(), covers.end(), cover) == covers.end()) {
            covers.push_back(cover);
        }
    }
    steps.covers = covers;
    for (const std::string& path : shown) {
        // The folders between its cover and the path, in order.
        for (const std::string& cover : steps.covers) {
            if (!Below(path, cover)) {
                continue;
            }
            for (size_t at = cover.size() + 1; (at = path.find('/', at)) != std::string::npos;
                 ++at) {
                steps.folders.push_back(path.substr(0, at));
            }
        }
        steps.sources.push_back(path);
        steps.files.push_back(!std::filesystem::is_directory(path));
        steps.links.push_back("/proc/self/fd/" + std::to_string(kFirstShown + steps.links.size()));
    }
    for (const std::string& path : readOnly_) {
        steps.readOnly.push_back(std::filesystem::weakly_canonical(path).string());
    }
    for (const auto& [given, carried] : full_) {
        const std::string folder = std::filesystem::weakly_canonical(given).string();
        steps.full.push_back(folder);
        steps.fillers.push_back(folder + "/.filled");
        for (const std::string& file : carried) {
            std::vector<std::string> folders;
            for (size_t at = 0; (at = file.find('/', at)) != std::string::npos; ++at) {
                folders.push_back(folder + "/" + file.substr(0, at));
            }
            steps.carried.push_back(folder + "/" + file);
            steps.carriedFolders.push_back(folders);
        }
    }
    PreparedChild prepared(child);
    const pid_t pid = ::fork();
    if (pid == 0) {
        RunInFreshMount(child, steps, prepared);
    }
    return pid;
}

bool FreshMount::Possible(const std::string& userMap, std::string& why) {
    FreshMount probe;
    probe.userMap = userMap;
    probe.Show(ScratchDir());
    ChildProgram child;
    child.program = "/bin/true";
    child.outputPath = ScratchDir() + "/fresh-mount-probe.txt";
    const int code = WaitForChild(probe.Start(child), 60);
    why = ReadFile(child.outputPath);
    while (!why.empty() && why.back() == '\n') {
        why.pop_back();
    }
    std::filesystem::remove(child.outputPath);
    if (code == 0) {
        return true;
    }
    why = "no fresh mount here (" + (why.empty() ? "exit " + std::to_string(code) : why) + ")";
    return false;
}

} // namespace tovina::test
