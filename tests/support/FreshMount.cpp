#include "tests/support/FreshMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

// What the forked child does before it runs the program, all made before the fork: between the
// fork and the exec of a process that may have other threads only plain system calls are safe.
struct Steps {
    std::string uidMap; // empty: no user namespace (root)
    std::string gidMap;
    std::vector<std::string> covers;  // the folders a fresh file system covers
    std::vector<std::string> folders; // to make in the fresh file systems, each below its parent
    std::vector<std::string> sources; // the test's folders and files shown
    std::vector<std::string> targets; // where the child sees each
    std::vector<bool> files;          // whether each is a file, not a folder
    std::vector<std::string> links;   // "/proc/self/fd/<n>" of each source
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
    for (size_t i = 0; i < steps.targets.size(); ++i) {
        const char* target = steps.targets[i].c_str();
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
    ::execve(prepared.path.c_str(), prepared.argv.data(), prepared.envp.data());
    Fail(prepared.path.c_str());
}

} // namespace

void FreshMount::Show(const std::string& path) { shown_.emplace_back(path, path); }

void FreshMount::ShowAt(const std::string& path, const std::string& seen) {
    shown_.emplace_back(path, seen);
}

std::string FreshMount::ShowThisProgram() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Show(self);
    return self;
}

namespace {

// Whether a folder keeps what lies below it the same for every user and lets every user pass:
// root's (or this user's), neither sticky nor writable by others, searchable by all.
bool Open(const std::string& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && (info.st_uid == 0 || info.st_uid == ::geteuid()) &&
           (info.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) == 0 &&
           (info.st_mode & (S_IXGRP | S_IXOTH)) == (S_IXGRP | S_IXOTH);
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
    // Each place's highest folder above it that is not open. A place below another place is seen
    // through that one: the same path needs nothing more, another is bound there after it.
    std::vector<std::pair<std::string, std::string>> own;
    std::vector<std::pair<std::string, std::string>> inside;
    for (const auto& [given, seen] : shown_) {
        const std::string source = std::filesystem::weakly_canonical(given).string();
        const std::string target = std::filesystem::weakly_canonical(seen).string();
        const bool below = std::any_of(shown_.begin(), shown_.end(), [&](const auto& other) {
            return Below(target, std::filesystem::weakly_canonical(other.second).string());
        });
        if (below) {
            if (source != target) {
                inside.emplace_back(source, target);
            }
            continue;
        }
        bool covered = false;
        for (size_t at = 1; !covered && (at = target.find('/', at)) != std::string::npos; ++at) {
            if (!Open(target.substr(0, at))) {
                steps.covers.push_back(target.substr(0, at));
                covered = true;
            }
        }
        if (covered || source != target) {
            own.emplace_back(source, target);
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
    for (const auto& [source, target] : own) {
        // The folders between its cover and the place, in order.
        for (const std::string& cover : steps.covers) {
            if (!Below(target, cover)) {
                continue;
            }
            for (size_t at = cover.size() + 1; (at = target.find('/', at)) != std::string::npos;
                 ++at) {
                steps.folders.push_back(target.substr(0, at));
            }
        }
    }
    // The places inside others after those, the outer first.
    std::sort(inside.begin(), inside.end(),
              [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    own.insert(own.end(), inside.begin(), inside.end());
    for (const auto& [source, target] : own) {
        steps.sources.push_back(source);
        steps.targets.push_back(target);
        steps.files.push_back(!std::filesystem::is_directory(source));
        steps.links.push_back("/proc/self/fd/" + std::to_string(kFirstShown + steps.links.size()));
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
