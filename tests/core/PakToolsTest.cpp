// The packer and lister programs as the build runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "tests/core/PakTestSupport.h"

using namespace Dovra;
using namespace paktest;

namespace {

// Runs a command line and returns its exit status and standard output.
std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return {-1, output};
    }
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

const std::string kPack = tovina::test::BuildPath("bin/pakpack");
const std::string kList = tovina::test::BuildPath("bin/paklist");

} // namespace

TEST_F(WorkFolderTest, PackerOutputMountsAndListerShowsEveryMember) {
    WriteFile(Folder() / "data" / "cfg" / "ui.xml", "<ui/>");
    WriteFile(Folder() / "data" / "images" / "a.png", std::string(1000, 'p'));
    auto [packStatus, packOutput] = RunCommand(kPack + " data data.pak");
    ASSERT_EQ(packStatus, 0) << packOutput;

    auto [listStatus, listOutput] = RunCommand(kList + " data.pak");
    EXPECT_EQ(listStatus, 0);
    EXPECT_NE(listOutput.find("cfg\\ui.xml"), std::string::npos) << listOutput;
    EXPECT_NE(listOutput.find("images\\a.png"), std::string::npos);
    EXPECT_NE(listOutput.find("2 members, 1005 bytes"), std::string::npos);

    PakInterface reader;
    ASSERT_TRUE(reader.MountArchive("data.pak"));
    PakFile* file = PakOpen("cfg\\ui.xml", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->entry, nullptr);
    PakClose(file);
}

TEST_F(WorkFolderTest, ToolsFailCleanlyOnBadInput) {
    EXPECT_EQ(RunCommand(kPack + " missing-folder out.pak").first, 1);
    EXPECT_FALSE(fs::exists("out.pak"));
    EXPECT_FALSE(fs::exists("out.pak.part"));
    WriteFile("bad.pak", std::string("not an archive"));
    auto [status, output] = RunCommand(kList + " bad.pak");
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("bad magic"), std::string::npos) << output;
    EXPECT_EQ(RunCommand(kList).first, 2);
}

// Mounted archives are only read, so several threads read members at once, each with its own file.
TEST_F(WorkFolderTest, ThreadsReadMembersAtOnce) {
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 16; ++i) {
        members.emplace_back("m" + std::to_string(i),
                             std::string(4096 + i, static_cast<char>('a' + i)));
    }
    WriteFile("a.pak", BuildArchive(members));
    PakInterface reader;
    ASSERT_TRUE(reader.MountArchive("a.pak"));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                for (const auto& [name, bytes] : members) {
                    PakFile* file = PakOpen(name.c_str(), "rb");
                    std::string got(bytes.size() + 1, '\0');
                    const size_t n = PakRead(got.data(), 1, got.size(), file);
                    PakClose(file);
                    if (got.substr(0, n) != bytes) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}
