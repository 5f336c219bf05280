// The whole program started as a child process on the headless host.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestEnv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs the program with its output in a file; -1 when it did not end by itself within the limit.
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& extraEnv,
                     int seconds) {
    RunResult result;
    std::string outPath = tovina::test::ScratchDir() + "/program-output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.push_back("TOVINA_HOST=headless");
    env.push_back("TOVINA_LOG_STDERR=1");
    for (const auto& e : extraEnv) {
        env.push_back(e);
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = exe;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    std::ifstream in(outPath);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

TEST(Startup, WithoutArchivesTheManifestErrorIsShownAndTheProgramExitsWithOne) {
    // A copy of the program in a folder of its own: no archives and no loose data next to it.
    std::string folder = tovina::test::ScratchDir() + "/bare";
    fs::create_directories(folder);
    std::string exe = folder + "/tovina-cafe";
    fs::copy_file(tovina::test::BuildPath("bin/tovina-cafe"), exe,
                  fs::copy_options::overwrite_existing);

    RunResult run = RunProgram(exe, {}, 60);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Resource file not found: properties\\resources.xml"),
              std::string::npos)
            << run.output;
    EXPECT_NE(run.output.find("FATAL ERROR"), std::string::npos) << run.output;
}

} // namespace
