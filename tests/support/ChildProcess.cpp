/*
 * Starts child processes and follows them to their end. StartChild turns a ChildProgram into the
 * arrays posix_spawn needs by way of PreparedChild, and the other starters build on it. A returned
 * pid has to be handed to WaitForChild or KillChild, which collect the process; WaitForChild falls
 * back on KillChild when time runs out. The lock holders stop themselves and so need KillChild.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace tovina::test {

namespace {

bool Dropped(const char* entry, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // The "=" belongs to the match, so dropping PATH leaves an entry such as PATH_EXTRA=1
        // alone.
        if (std::string(entry).rfind(name + "=", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The pointers reach into the strings themselves, so the vector passed in must not change or move
// afterwards.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

PreparedChild::PreparedChild(const ChildProgram& child) {
    path = child.program.empty() ? std::filesystem::read_symlink("/proc/self/exe").string()
                                 : child.program;
    args_ = {path};
    args_.insert(args_.end(), child.args.begin(), child.args.end());
    // A name the child is given a value for is dropped from the parent's: the first entry of a
    // name is the one the child reads.
    std::vector<std::string> replaced = child.dropEnv;
    for (const std::string& entry : child.addEnv) {
        // Cuts at the first "=", so "A=b=c" replaces A.
        replaced.push_back(entry.substr(0, entry.find('=')));
    }
    for (char** e = environ; *e; ++e) {
        if (!Dropped(*e, replaced)) {
            env_.emplace_back(*e);
        }
    }
    env_.insert(env_.end(), child.addEnv.begin(), child.addEnv.end());
    argv = Pointers(args_);
    envp = Pointers(env_);
}

pid_t StartChild(const ChildProgram& child) {
    PreparedChild prepared(child);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child in the order they are added, so the closing comes before
    // the output file takes descriptor 1.
    for (int fd : child.closeInChild) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    if (!child.outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, child.outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both descriptors share one open file and its offset, so stdout and stderr do not
        // overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, prepared.path.c_str(), &actions, nullptr, prepared.argv.data(),
                               prepared.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number, not -1, on failure.
    return rc == 0 ? pid : -1;
}

pid_t StartTestChild(const std::string& testName, const std::vector<std::string>& addEnv,
                     const std::string& outputPath) {
    ChildProgram child;
    child.args = {"--gtest_filter=" + testName};
    child.addEnv = addEnv;
    child.outputPath = outputPath;
    return StartChild(child);
}

int WaitForChild(pid_t pid, int seconds) {
    if (pid <= 0) {
        return -1;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        // With WNOHANG waitpid returns 0 while the child still runs. A child ended by SIGKILL is
        // reported as 128 + 9 = 137.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    KillChild(pid);
    return -1;
}

void KillChild(pid_t pid) {
    // kill takes 0 and negative values as groups of processes, so a failed start's -1 must not
    // reach it.
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

namespace {

// Starts the holder and waits until it has stopped with the lock taken.
pid_t StartStopped(const ChildProgram& holder) {
    const pid_t pid = StartChild(holder);
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child as well. One that has ended is already
    // collected by this call, so nothing is left to kill.
    if (pid <= 0 || waitpid(pid, &status, WUNTRACED) != pid) {
        KillChild(pid);
        return -1;
    }
    return WIFSTOPPED(status) ? pid : -1; // else it ended without the lock
}

} // namespace

pid_t StartStoppedLockHolder(const std::string& lockFile) {
    // The shell keeps the file open on descriptor 9, so the lock flock(1) takes on it stays with
    // the shell, which then stops. A lock file it makes is the user's alone (0600), as the
    // program's own are.
    ChildProgram holder;
    holder.program = "/bin/sh";
    // The path is passed as $1 and not written into the script, so the shell does not parse it.
    holder.args = {"-c", "umask 077 && exec 9>>\"$1\" && flock -x 9 && kill -STOP $$", "sh",
                   lockFile};
    return StartStopped(holder);
}

pid_t StartStoppedLockHolderAs(const std::string& lockFile, int uid) {
    ChildProgram holder;
    holder.program = "/usr/bin/setpriv";
    // setpriv replaces itself with the shell, so the pid returned is that of the process holding
    // the lock.
    holder.args = {"--reuid=" + std::to_string(uid),
                   "--regid=" + std::to_string(uid),
                   "--clear-groups",
                   "/bin/sh",
                   "-c",
                   "exec 9<\"$1\" && flock -x 9 && kill -STOP $$",
                   "sh",
                   lockFile};
    return StartStopped(holder);
}

bool WaitForFile(const std::string& path, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Only existence is checked; the writer may still be filling the file.
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tovina::test
