// Where the crash handler finds the report helper: "crashreport" beside the running program (its
// whole path, however long), or the absolute path TOVINA_CRASH_REPORTER names; nowhere else, not
// the build tree, not the working folder, not a parent folder. Each case crashes a copy of this
// test program placed in a folder of its own; stand-in helpers (scripts) note which one ran.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/diag/CrashCatcher.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* ProbeDirVariable = "TOVINA_REPORTER_PROBE_DIR";
constexpr const char* ChildTest = "CrashReporterLookupChild.CrashesInItsFolder";

// The copy's side: the fault, in the folder the parent named (crash.txt lands there).
TEST(CrashReporterLookupChild, CrashesInItsFolder) {
    const char* dir = std::getenv(ProbeDirVariable);
    if (!dir) {
        GTEST_SKIP() << "runs only as a child of CrashReporterLookup tests";
    }
    ASSERT_EQ(chdir(dir), 0);
    Dovra::CrashCatcher::showReportWindow = false;
    volatile uintptr_t nothingThere = 0x10;
    *reinterpret_cast<volatile int*>(nothingThere) = 1;
}

struct Outcome {
    int status = 0;
    std::string report; // crash.txt
    std::string output; // the copy's standard output and error
    std::string ran;    // the stand-in helpers that ran, one path a line
};

class CrashReporterLookup : public ::testing::Test {
protected:
    fs::path Folder(const std::string& name) {
        const fs::path dir = fs::path(tovina::test::ScratchDir()) / ("lookup-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // This test program in `folder`: a hard link where it can be, else a copy.
    static fs::path PlaceProgram(const fs::path& folder) {
        fs::create_directories(folder);
        const fs::path program = folder / "diag_tests";
        std::error_code error;
        fs::create_hard_link(fs::read_symlink("/proc/self/exe"), program, error);
        if (error) fs::copy_file(fs::read_symlink("/proc/self/exe"), program, error);
        return error ? fs::path() : program;
    }

    // A stand-in helper at `path`: it notes its own path and ends without an answer, so the
    // crashed program writes the minimal report.
    void PlaceStandIn(const fs::path& path) {
        tovina::test::WriteFile(path.string(),
                                "#!/bin/sh\necho \"$0\" >> \"$TOVINA_REPORTER_PROBE_MARK\"\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    Outcome Crash(const fs::path& program, const fs::path& workDir,
                  const std::vector<std::string>& env = {}) {
        tovina::test::ChildProgram child;
        child.program = program.string();
        child.args = {std::string("--gtest_filter=") + ChildTest};
        child.dropEnv = {"TOVINA_CRASH_REPORTER"};
        child.addEnv = env;
        child.addEnv.push_back(std::string(ProbeDirVariable) + "=" + workDir.string());
        child.addEnv.push_back("TOVINA_REPORTER_PROBE_MARK=" + (workDir / "ran.txt").string());
        child.outputPath = (workDir / "output.txt").string();
        Outcome outcome;
        outcome.status = tovina::test::WaitForChild(tovina::test::StartChild(child), 60);
        outcome.report = tovina::test::ReadFile((workDir / "crash.txt").string());
        outcome.output = tovina::test::ReadFile(child.outputPath);
        outcome.ran = tovina::test::ReadFile((workDir / "ran.txt").string());
        return outcome;
    }

    // The crash ended the copy and left the minimal report (no helper formatted it).
    static void ExpectMinimalReport(const Outcome& outcome) {
        EXPECT_TRUE(outcome.status != 0 && outcome.status != -1) << outcome.status;
        EXPECT_EQ(outcome.report.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u)
                << outcome.report << outcome.output;
        EXPECT_NE(outcome.report.find("Logical Address: 0000:00000000\r\n"), std::string::npos)
                << outcome.report;
    }
};

TEST_F(CrashReporterLookup, ACopiedProgramWithoutAHelperBesideItRunsNoneAndSaysSo) {
    const fs::path dir = Folder("alone");
    const fs::path program = PlaceProgram(dir / "game");
    ASSERT_FALSE(program.empty());
    // The build's own helper stands where it always does; the copy must not take it.
    const Outcome outcome = Crash(program, dir);
    ExpectMinimalReport(outcome);
    EXPECT_EQ(outcome.ran, "");
    EXPECT_NE(outcome.output.find("No crash reporter (" + (dir / "game" / "crashreport").string() +
                                  " cannot be run): crash.txt holds a minimal report."),
              std::string::npos)
            << outcome.output;
}

TEST_F(CrashReporterLookup, ARelativeSettingIsRefusedAndNothingInTheWorkingFolderRuns) {
    const fs::path dir = Folder("relative");
    const fs::path program = PlaceProgram(dir / "game");
    ASSERT_FALSE(program.empty());
    PlaceStandIn(dir / "crashreport"); // in the working folder at the crash
    const Outcome outcome = Crash(program, dir, {"TOVINA_CRASH_REPORTER=crashreport"});
    ExpectMinimalReport(outcome);
    EXPECT_EQ(outcome.ran, "");
    EXPECT_NE(outcome.output.find("No crash reporter (TOVINA_CRASH_REPORTER must be an absolute "
                                  "path, not \"crashreport\")"),
              std::string::npos)
            << outcome.output;
}

TEST_F(CrashReporterLookup, TheHelperBesideALongPathIsTakenWholeNeverAParentFoldersOne) {
    const fs::path dir = Folder("long");
    // A program path of well over a thousand characters, with a helper in every folder on the
    // way: only the one beside the program may run.
    fs::path folder = dir;
    for (int level = 0; level < 12; ++level) {
        folder /= std::string(100, static_cast<char>('a' + level));
        fs::create_directories(folder);
        PlaceStandIn(folder / "crashreport");
    }
    const fs::path program = PlaceProgram(folder);
    ASSERT_FALSE(program.empty());
    ASSERT_GT(program.string().size(), 1200u);
    const Outcome outcome = Crash(program, dir);
    EXPECT_EQ(outcome.ran, (folder / "crashreport").string() + "\n");
    ExpectMinimalReport(outcome); // the stand-in gives no answer
}

TEST_F(CrashReporterLookup, AnAbsoluteSettingNamesTheHelper) {
    const fs::path dir = Folder("absolute");
    const fs::path program = PlaceProgram(dir / "game");
    ASSERT_FALSE(program.empty());
    PlaceStandIn(dir / "game" / "crashreport");
    PlaceStandIn(dir / "named-helper");
    const Outcome outcome =
            Crash(program, dir, {"TOVINA_CRASH_REPORTER=" + (dir / "named-helper").string()});
    EXPECT_EQ(outcome.ran, (dir / "named-helper").string() + "\n");
    ExpectMinimalReport(outcome);
    EXPECT_NE(outcome.output.find("The crash reporter did not answer: crash.txt holds a minimal "
                                  "report."),
              std::string::npos)
            << outcome.output;
}

} // namespace
