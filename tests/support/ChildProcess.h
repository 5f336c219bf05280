#pragma once
// The one way tests start other processes: this test program again with a role (a test that acts
// on its role when an environment variable says so), the built program, or a helper server.
// Rules:
// - A child gets the parent's environment, without the names in dropEnv and with addEnv added
//   (an entry of addEnv replaces the parent's of the same name).
// - Its stdout and stderr go to outputPath when one is named (the file is made empty first),
//   else they are the parent's.
// - Waiting is bounded: a child that does not end in time is killed and reported as -1.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tovina::test {

struct ChildProgram {
    std::string program;              // empty: this test program again
    std::vector<std::string> args;    // after the program's name
    std::vector<std::string> addEnv;  // "NAME=value"
    std::vector<std::string> dropEnv; // "NAME"
    std::string outputPath;
    std::vector<int> closeInChild; // descriptors of the parent the child must not keep
};

// A child's program path, arguments and environment as the exec calls take them.
class PreparedChild {
public:
    explicit PreparedChild(const ChildProgram& child);
    PreparedChild(const PreparedChild&) = delete;
    PreparedChild& operator=(const PreparedChild&) = delete;

    std::string path;
    std::vector<char*> argv; // the program's name first, null at the end
    std::vector<char*> envp; // null at the end

private:
    std::vector<std::string> args_;
    std::vector<std::string> env_;
};

// The child's process id, or -1 when it could not be started.
pid_t StartChild(const ChildProgram& child);

// This test program again, running only the test `testName` ("Suite.Name").
pid_t StartTestChild(const std::string& testName, const std::vector<std::string>& addEnv,
                     const std::string& outputPath = std::string());

// Waits up to `seconds` for the child: its exit code, 128 + the signal that ended it, or -1 when
// it did not end by itself in time (it is killed then).
int WaitForChild(pid_t pid, int seconds);

// Ends the child at once and collects it.
void KillChild(pid_t pid);

// A process that takes the exclusive flock of lockFile (made when missing) and stops itself, as a
// copy of a program stopped halfway through a save (Ctrl+Z, a debugger): the lock stays taken until
// KillChild. -1 when it could not be started or did not take the lock.
pid_t StartStoppedLockHolder(const std::string& lockFile);

// The same as another user (uid and gid `uid`, through setpriv; the caller is root), who opens the
// lock file read-only, as anyone may whom its mode lets read it. -1 as above, or when setpriv
// cannot run.
pid_t StartStoppedLockHolderAs(const std::string& lockFile, int uid);

// Files two processes hand over through.
bool WaitForFile(const std::string& path, int seconds);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

} // namespace tovina::test
