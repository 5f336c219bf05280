// The packer and lister programs as the build runs them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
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
    // Standard error is joined to standard output, so the tests can look for a message without
    // knowing which stream carries it.
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return {-1, output};
    }
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        output.append(buffer, n);
    }
    // The pipe is read to its end before this call, so the program is not cut off while it still
    // writes. The result is a wait status and not the exit code, so it must be unpacked; -1 stands
    // for a command that did not exit normally.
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
    // Stored names are relative to the packed folder and use backslashes, so "data" itself is not
    // part of them.
    EXPECT_NE(listOutput.find("cfg\\ui.xml"), std::string::npos) << listOutput;
    EXPECT_NE(listOutput.find("images\\a.png"), std::string::npos);
    // The total is 5 bytes for "<ui/>" plus 1000 for the image.
    EXPECT_NE(listOutput.find("2 members, 1005 bytes"), std::string::npos);

    PakInterface reader;
    ASSERT_TRUE(reader.MountArchive("data.pak"));
    PakFile* file = PakOpen("cfg\\ui.xml", "rb");
    ASSERT_NE(file, nullptr);
    // The entry shows that the archive served the file. On disk it lies under data, not at the
    // requested path.
    EXPECT_NE(file->entry, nullptr);
    PakClose(file);
}

TEST_F(WorkFolderTest, ToolsFailCleanlyOnBadInput) {
    EXPECT_EQ(RunCommand(kPack + " missing-folder out.pak").first, 1);
    // A failed run must leave neither the archive nor the ".part" file behind.
    EXPECT_FALSE(fs::exists("out.pak"));
    EXPECT_FALSE(fs::exists("out.pak.part"));
    WriteFile("bad.pak", std::string("not an archive"));
    auto [status, output] = RunCommand(kList + " bad.pak");
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("bad magic"), std::string::npos) << output;
    // Status 2 is for a call without arguments, while 1 reports input that could not be used.
    EXPECT_EQ(RunCommand(kList).first, 2);
}

// Member names are outside input: the lister prints their control characters (and bytes that are
// not UTF-8) escaped, so a name can neither drive the terminal nor fake a line of the listing.
TEST_F(WorkFolderTest, ListerEscapesControlCharactersInNames) {
    // Each pair holds a stored name and the text the listing must contain, so an escape byte has
    // to appear as the four characters \x1B. Some literals are split because a hex escape takes in
    // every hex digit that follows: "\x9B" joined to "31mred" would be read as one larger number.
    // Valid UTF-8 that is not a control character, as in the last pair, is printed unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
            {"a\x1B[2J\x1B]0;owned\x07.png", "a\\x1B[2J\\x1B]0;owned\\x07.png"},
            {"fake\r     999  2001-01-01 00:00:00  evil.exe", "fake\\x0D     999  2001-01-01"},
            {"two\nlines\tand\x7F", "two\\x0Alines\\x09and\\x7F"},
            {"c1\xC2\x9B"
             "31mred",
             "c1\\xC2\\x9B31mred"},
            {"raw\x9B"
             "1m\xFF",
             "raw\\x9B1m\\xFF"},
            {"caf\xC3\xA9\\men\xE2\x82\xAC.txt", "caf\xC3\xA9\\men\xE2\x82\xAC.txt"},
    };
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [name, shown] : names) members.emplace_back(name, "x");
    WriteFile("hostile.pak", BuildArchive(members));
    auto [status, output] = RunCommand(kList + " hostile.pak");
    EXPECT_EQ(status, 0) << output;
    for (const auto& [name, shown] : names) {
        EXPECT_NE(output.find(shown), std::string::npos) << shown << " in\n" << output;
    }
    // One line per member and the total, and nothing a terminal would act on.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), std::ptrdiff_t(names.size() + 1));
    for (const char c : output) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the comparison with
        // 0x20, so the accented names need this cast.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F)) << int(byte);
    }
    // These two bytes encode a control character in UTF-8. Both are above 0x7F and pass the loop
    // above, so the pair is looked for separately.
    EXPECT_EQ(output.find("\xC2\x9B"), std::string::npos);
}

// Every file, a link included, is stored under its own path and opens by it with its own bytes,
// whatever the separators and the ASCII letter case of the request.
TEST_F(WorkFolderTest, PackerRoundTripsLinksSpacesNonAsciiAndDotNames) {
    const std::vector<std::pair<std::string, std::string>> files = {
            {"plain.txt", "plain"},
            {"with space/a b.txt", "spaced"},
            {"caf\xC3\xA9/men\xC3\xBC.txt", "non-ascii"},
            {".hidden", "hidden"},
            {"..config", "dot-dot prefixed"},
            {"dir/..x", "dot-dot inside"},
            {"dir/.env/x.txt", "in a dot folder"},
            {"sub/target.txt", "target"},
    };
    for (const auto& [name, bytes] : files) {
        WriteFile(Folder() / "data" / name, bytes);
    }
    WriteFile(Folder() / "outside.txt", "outside");
    fs::create_symlink("target.txt", "data/sub/alias.txt");
    // A relative target counts from the folder that holds the link, so this one leads out of data
    // to the file written above.
    fs::create_symlink("../outside.txt", "data/out.txt");
    fs::create_symlink(fs::absolute("data/plain.txt"), "data/sub/up.txt");
    // A link to a folder is reported and left out, so the files in sub are not stored a second
    // time under linkdir.
    fs::create_directory_symlink("sub", "data/linkdir");

    auto [status, output] = RunCommand(kPack + " data data.pak");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("followed link: sub/alias.txt -> target.txt"), std::string::npos)
            << output;
    EXPECT_NE(output.find("followed link: out.txt -> ../outside.txt"), std::string::npos);
    // Only the start is compared, because the absolute target depends on where the test runs.
    EXPECT_NE(output.find("followed link: sub/up.txt -> "), std::string::npos);
    EXPECT_NE(output.find("left out link to a folder: linkdir -> sub"), std::string::npos);
    // Eight files and three links to files make 11; the link to a folder does not count.
    EXPECT_NE(output.find("data.pak: 11 members"), std::string::npos) << output;

    std::vector<std::pair<std::string, std::string>> expected = files;
    expected.emplace_back("sub/alias.txt", "target");
    expected.emplace_back("out.txt", "outside");
    expected.emplace_back("sub/up.txt", "plain");
    PakInterface reader;
    ASSERT_TRUE(reader.MountArchive("data.pak"));
    for (const auto& [name, bytes] : expected) {
        std::string backslashed = name, upper = name, lower = name;
        std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
        for (size_t i = 0; i < name.size(); ++i) {
            // Only ASCII letters change, 32 being the distance between the two cases. The bytes of
            // the accented names must stay as they are, because the reader matches them exactly.
            upper[i] = (name[i] >= 'a' && name[i] <= 'z') ? char(name[i] - 32) : name[i];
            lower[i] = (name[i] >= 'A' && name[i] <= 'Z') ? char(name[i] + 32) : name[i];
        }
        for (const std::string& request : {name, backslashed, upper, lower}) {
            PakFile* file = PakOpen(request.c_str(), "rb");
            ASSERT_NE(file, nullptr) << request;
            EXPECT_NE(file->entry, nullptr) << request;
            // 64 bytes exceed every content in the list, so one read takes a whole member and the
            // resize cuts the text to what arrived.
            std::string got(64, '\0');
            got.resize(PakRead(got.data(), 1, got.size(), file));
            PakClose(file);
            EXPECT_EQ(got, bytes) << request;
        }
    }
}

// A folder whose files the reader could not each serve by their own path is refused whole,
// naming every offending file, and no archive is left behind.
TEST_F(WorkFolderTest, PackerRefusesFoldersTheReaderCouldNotServe) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        const char* brokenLink; // made in the folder, pointing nowhere
        // Texts that the packer's output must contain for the case to pass.
        std::vector<std::string> named;
    };
    const Case cases[] = {
            {"names that differ only in letter case",
             {"html/FAQ.html", "html/faq.html", "html/index.html"},
             nullptr,
             {"html/FAQ.html", "html/faq.html"}},
            {"a broken link", {"a.txt"}, "dead.txt", {"dead.txt -> nowhere.txt"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, in0 and in1, so files from one cannot cause the refusal
        // of the other.
        const std::string folder = "in" + std::to_string(n++);
        for (const std::string& f : c.files) {
            WriteFile(Folder() / folder / f, f);
        }
        if (c.brokenLink) {
            // A link can be made without its target existing, which is what leaves it broken.
            fs::create_symlink("nowhere.txt", fs::path(folder) / c.brokenLink);
        }
        auto [status, output] = RunCommand(kPack + " " + folder + " out.pak");
        EXPECT_EQ(status, 1) << output;
        for (const std::string& name : c.named) {
            EXPECT_NE(output.find(name), std::string::npos) << output;
        }
        EXPECT_FALSE(fs::exists("out.pak"));
        EXPECT_FALSE(fs::exists("out.pak.part"));
    }
}

// Mounted archives are only read, so several threads read members at once, each with its own file.
TEST_F(WorkFolderTest, ThreadsReadMembersAtOnce) {
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 16; ++i) {
        std::string name = "m";
        name += std::to_string(i);
        // Each member has its own length and letter, from 4096 times 'a' for m0 to 4111 times 'p'
        // for m15, so bytes from a wrong member or offset show up as a mismatch.
        members.emplace_back(name, std::string(4096 + i, static_cast<char>('a' + i)));
    }
    WriteFile("a.pak", BuildArchive(members));
    PakInterface reader;
    // Mounting is finished before any thread starts; from then on the threads only open, read and
    // close.
    ASSERT_TRUE(reader.MountArchive("a.pak"));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda refers to locals of this test, which is sound because all threads are joined
        // before the test returns.
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                for (const auto& [name, bytes] : members) {
                    PakFile* file = PakOpen(name.c_str(), "rb");
                    // One byte more than the member holds, so a read that runs past its end gives
                    // a larger n and counts as a mismatch.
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
        // The count is final only after every join, and destroying a thread that was not joined
        // would end the program.
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}
