// The whole program started as a child process on the headless host.

#include <gtest/gtest.h>

#include <algorithm>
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
    for (const std::string& entry : extraEnv) {
        child.dropEnv.push_back(entry.substr(0, entry.find('='))); // the value given replaces
    }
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

// A folder below the scratch folder whose whole path is `length` characters long.
std::string LongFolder(const std::string& under, size_t length) {
    std::string path = under;
    while (path.size() < length) {
        path += "/" + std::string(std::min<size_t>(60, length - path.size() - 1), 'l');
    }
    fs::create_directories(path);
    return path;
}

// The program in a folder of its own (a hard link where the file system allows, else a copy).
std::string PlaceProgram(const std::string& folder) {
    const std::string exe = folder + "/tovina-cafe";
    fs::remove(exe);
    std::error_code linked;
    fs::create_hard_link(tovina::test::BuildPath("bin/tovina-cafe"), exe, linked);
    if (linked) {
        fs::copy_file(tovina::test::BuildPath("bin/tovina-cafe"), exe,
                      fs::copy_options::overwrite_existing);
    }
    return exe;
}

TEST(Startup, PathsTooLongForTheirBuffersGiveAClearErrorAndWriteNothingElsewhere) {
    // What a cut path would have named: the root of the file system.
    const std::vector<std::string> elsewhere = {"/Qeldar Games", "/Tovina Cafe"};
    std::vector<bool> before;
    for (const auto& path : elsewhere) before.push_back(fs::exists(path));

    // The program itself at a path of 300 characters (a hard link: the same program).
    const std::string programFolder =
            LongFolder(tovina::test::ScratchDir() + "/long-program", 300 - 12);
    const std::string exe = PlaceProgram(programFolder);
    ASSERT_GT(exe.size(), 255u);
    RunResult run = RunProgram(exe, {}, 60);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("The program's path is too long (more than 255 characters)"),
              std::string::npos)
            << run.output;
    EXPECT_EQ(run.output.find("Resource file not found"), std::string::npos)
            << "it looked for its files in a cut-off folder: " << run.output;

    // The data folder at a path of 300 characters: no data folder, nothing at the root.
    const std::string data = LongFolder(tovina::test::ScratchDir() + "/long-data", 300);
    const std::string bare = tovina::test::ScratchDir() + "/bare-long-data";
    fs::create_directories(bare);
    run = RunProgram(PlaceProgram(bare), {"XDG_DATA_HOME=" + data}, 60);
    EXPECT_NE(run.output.find("the application-data folder cannot be had"), std::string::npos)
            << run.output;
    EXPECT_TRUE(fs::is_empty(data)) << "something was written below the long folder";
    for (size_t i = 0; i < elsewhere.size(); ++i) {
        EXPECT_EQ(fs::exists(elsewhere[i]), before[i]) << elsewhere[i];
    }
}

} // namespace
