// The whole program started as a child process on the headless host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs the program with its output in a file; -1 when it did not end by itself within the limit.
RunResult RunProgram(const std::string& exe, const std::vector<std::string>& extraEnv,
                     int seconds) {
    tovina::test::ChildProgram child;
    child.program = exe;
    child.addEnv = {"TOVINA_HOST=headless", "TOVINA_LOG_STDERR=1"};
    child.addEnv.insert(child.addEnv.end(), extraEnv.begin(), extraEnv.end());
    child.outputPath = tovina::test::ScratchDir() + "/program-output.txt";
    RunResult result;
    result.exitCode = tovina::test::WaitForChild(tovina::test::StartChild(child), seconds);
    result.output = tovina::test::ReadFile(child.outputPath);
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
