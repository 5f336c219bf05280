#pragma once
// A child started in a private mount namespace of its own where the folders and files a test
// shows it stand at their own paths, with no folder above them that another user may change, that
// is sticky (as the shared /tmp), or, where the test is root and its children run as another uid,
// that another uid cannot pass (as a 0700 /root): the highest
// such folder above a shown path is covered by a fresh, empty memory file system (tmpfs, 0755),
// in which the folders down to the shown path are made anew (0755) and the path itself is
// bind-mounted. A layout a test built wherever the checkout lies is so seen by the child, under
// the same name, as it would be in a home of the machine's; nothing else of the covered folder is
// seen, and nothing the child makes in the fresh file system outlives it. The mounts are the
// child's alone: the test and the rest of the machine see none of them.
//
// Root needs only the mount namespace; a user who is not root gets it inside a user namespace of
// the child's own, which maps the user as `userMap` says (the unshare option it stands for):
// "--map-current-user" (the user is itself inside) or "--map-root-user" (root inside, as a
// rootless container). Without one, such a user cannot have the fresh mount.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace tovina::test {

class FreshMount {
public:
    // Shows the test's folder or file at its own path.
    void Show(const std::string& path);
    // Shows a folder of the test's that another call shows (or one below it) on a read-only file
    // system, the mount's other flags kept.
    void ShowReadOnly(const std::string& path);
    // Covers a folder of the test's that another call shows (or one below it) with a small memory
    // file system of the player's own (0700) that is full: the files named (paths below the
    // folder) are carried onto it first, with their folders, and the rest of its room is taken,
    // so that writing new bytes there fails with "no space left" while names can still be made.
    void ShowFull(const std::string& folder, const std::vector<std::string>& carried);
    // Shows this test program, so that a child of another uid can run it wherever it lies; the
    // path to run it by.
    std::string ShowThisProgram();

    // "" (the test is root), "--map-current-user" or "--map-root-user".
    std::string userMap;

    // Starts the child so. A step of the set-up that fails ends the child with kFailed, the step
    // and its error on the child's output.
    pid_t Start(const ChildProgram& child) const;
    static constexpr int kFailed = 125;

    // Whether this machine gives this process a fresh mount with that user map ("" for root); the
    // reason when not.
    static bool Possible(const std::string& userMap, std::string& why);

private:
    std::vector<std::string> shown_;
    std::vector<std::string> readOnly_;
    std::vector<std::pair<std::string, std::vector<std::string>>> full_;
};

} // namespace tovina::test
