// The whole program started as a child process on the headless host.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// The names of files opened in a folder since the watch began (what inotify saw), without
// folders.
std::vector<std::string> OpenedFiles(int watch) {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_ISDIR) == 0 && event->len > 0) {
                names.emplace_back(event->name);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

TEST(Startup, AProgramPathTooLongIsRefusedBeforeAnyFolderChangeOrFileOpen) {
    // The program's path cut to its buffer names a folder (the program's own when only the name
    // is cut, an outer one when the cut falls in a folder's name) where archives lie. The start
    // is refused before it changes into that folder or opens anything there or where it started.
    for (const size_t length : {257u, 300u}) {
        SCOPED_TRACE(length);
        const std::string top = tovina::test::ScratchDir() + "/cut-" + std::to_string(length);
        fs::remove_all(top);
        const std::string programFolder = LongFolder(top, length - 12);
        const std::string exe = PlaceProgram(programFolder);
        ASSERT_GT(exe.size(), 255u);
        const std::string cut = exe.substr(0, 255);
        const std::string cutFolder = cut.substr(0, cut.rfind('/'));
        ASSERT_TRUE(fs::is_directory(cutFolder)) << cutFolder;
        // The program is started from a folder of archives too: nothing there is opened either.
        const std::string startFolder = top + "/start";
        fs::create_directories(startFolder);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        for (const std::string& folder : {cutFolder, startFolder}) {
            for (const char* name : {"loc.pak", "data.pak", "mod.pak"}) {
                std::ofstream(folder + "/" + name) << "an archive";
            }
            ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
        }

        const fs::path testFolder = fs::current_path();
        fs::current_path(startFolder);
        RunResult run = RunProgram(exe, {}, 60);
        fs::current_path(testFolder);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("The program's path is too long (more than 255 characters)"),
                  std::string::npos)
                << run.output;
        std::vector<std::string> opened = OpenedFiles(watch);
        ::close(watch);
        opened.erase(std::remove(opened.begin(), opened.end(), "tovina-cafe"), opened.end());
        EXPECT_TRUE(opened.empty())
                << "opened in the cut-off or the start folder: " << opened.front();
    }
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
