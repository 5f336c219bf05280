/*
 * Starts an Xvfb found on PATH and learns its display number through a pipe. Start blocks until
 * the server has reported the number, closes the pipe or stays silent too long, and a failure
 * leaves its reason in why_. The object owns the process: the destructor ends it even when Start
 * failed after launching it.
 */
#include "tests/platform/XvfbServer.h"

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace tovina::test {

namespace {

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/Xvfb";
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

} // namespace

bool XvfbServer::Start(int width, int height) {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) {
        why_ = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        why_ = "no pipe";
        return false;
    }
    // Xvfb picks a free display number itself and writes it to the pipe once it accepts clients.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    ChildProgram server;
    server.program = xvfb;
    server.args = {"-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    server.outputPath = "/dev/null";
    server.closeInChild = {fds[0]};
    pid_ = StartChild(server);
    // The parent's copy of the write end must go, or a server that dies early would cause no end
    // of file and the loop below would wait out its timeout.
    close(fds[1]);
    if (pid_ <= 0) {
        close(fds[0]);
        pid_ = -1;
        why_ = "Xvfb could not be started";
        return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 15 seconds apply to each byte, not to the whole number.
    while (poll(&p, 1, 15000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        why_ = "Xvfb did not come up";
        return false;
    }
    display_ = ":" + number;
    return true;
}

XvfbServer::~XvfbServer() {
    // Without this check, kill with -1 would signal every process it is permitted to.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

} // namespace tovina::test
