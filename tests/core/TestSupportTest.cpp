// The test support's promises about where tests put things: a scratch folder that cannot be made
// ends the run and says why (never falling back to the temporary folder itself), a child's given
// environment replaces the parent's, and a fresh mount shows a closed folder's content to a
// child at its own path while what the child makes in the fresh file system goes with it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/FreshMount.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Prints the child's TMPDIR, then ends.
TEST(TestSupportChild, SayTheTemporaryFolder) {
    if (std::getenv("TOVINA_SUPPORT_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as a child of TestSupport tests";
    }
    std::printf("TMPDIR=%s\nscratch=%s\n", std::getenv("TMPDIR"),
                tovina::test::ScratchDir().c_str());
}

// Runs that child with TMPDIR given so: its exit code, and what it said (put in output) in said.
int SayTheTemporaryFolder(const std::string& tmpdir, const std::string& output, std::string& said) {
    const int code = tovina::test::WaitForChild(
            tovina::test::StartTestChild("TestSupportChild.SayTheTemporaryFolder",
                                         {"TOVINA_SUPPORT_CHILD=1", "TMPDIR=" + tmpdir}, output),
            60);
    said = tovina::test::ReadFile(output);
    return code;
}

TEST(TestSupport, AScratchFolderThatCannotBeMadeEndsTheRunAndSaysWhy) {
    const std::string missing = tovina::test::ScratchDir() + "/no-such-folder";
    std::string said;
    EXPECT_EQ(SayTheTemporaryFolder(missing, tovina::test::ScratchDir() + "/unmade.txt", said), 2);
    EXPECT_NE(said.find("the test's scratch folder cannot be made"), std::string::npos) << said;
    EXPECT_EQ(said.find("scratch=/tmp"), std::string::npos) << said;
}

TEST(TestSupport, AnEntryGivenToAChildReplacesTheParents) {
    const std::string mine = tovina::test::ScratchDir() + "/given-tmp";
    fs::create_directories(mine);
    std::string said;
    ASSERT_EQ(SayTheTemporaryFolder(mine, tovina::test::ScratchDir() + "/given.txt", said), 0);
    EXPECT_NE(said.find("scratch=" + mine + "/tovina-test-"), std::string::npos) << said;
}

TEST(TestSupport, AFreshMountShowsAClosedFoldersContentAndKeepsNothingElse) {
    const bool root = ::geteuid() == 0;
    std::string why;
    if (!tovina::test::FreshMount::Possible(root ? "" : "--map-root-user", why)) {
        GTEST_SKIP() << why;
    }
    // A folder of the test's behind a closed one (as a checkout under /root), holding a file.
    const std::string closed = tovina::test::ScratchDir() + "/closed";
    const std::string shown = closed + "/inner/shown";
    fs::create_directories(shown);
    ::chmod(closed.c_str(), 0700);
    tovina::test::WriteFile(shown + "/file", "seen");
    tovina::test::FreshMount view;
    view.userMap = root ? "" : "--map-root-user";
    view.Show(shown);
    // The child, as another uid where the test is root (who cannot pass the closed folder):
    // reads the file, makes one in the shown folder, and tries one beside it, in the fresh file
    // system.
    const std::string script = "cat '" + shown + "/file'; echo; touch '" + shown +
                               "/made' && echo made; touch '" + closed +
                               "/inner/beside' 2>/dev/null; exit 0";
    tovina::test::ChildProgram child;
    child.program = "/usr/bin/env";
    if (root) {
        ASSERT_EQ(::chown(shown.c_str(), 4242, 4242), 0);
        child.args = {"setpriv", "--reuid=4242", "--regid=4242", "--clear-groups"};
    }
    child.args.insert(child.args.end(), {"/bin/sh", "-c", script});
    child.outputPath = tovina::test::ScratchDir() + "/fresh.txt";
    EXPECT_EQ(tovina::test::WaitForChild(view.Start(child), 60), 0);
    const std::string said = tovina::test::ReadFile(child.outputPath);
    EXPECT_NE(said.find("seen\nmade\n"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(shown + "/made")) << said;
    EXPECT_FALSE(fs::exists(closed + "/inner/beside"))
            << "the fresh file system outlived the child";
}

} // namespace
