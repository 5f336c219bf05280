// Whole files read and replaced in one step, folders made one at a time, and the error codes each
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/DiskFiles.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Checks on real files in a scratch folder that what ReplaceFileContents writes comes back
// unchanged through ReadWholeFile, and that failures give particular Windows error codes. Every
// test builds its paths on the one folder made here on demand; no test empties it, so each keeps
// to its own file names. The file calls return their code directly, while CreateDirectoryA returns
// a truth value and its code has to be fetched with GetLastError straight after the failure.
std::string Folder() {
    fs::path folder = fs::path(tovina::test::ScratchDir()) / "diskfiles";
    fs::create_directories(folder);
    return folder.string();
}

TEST(DiskFiles, AReplacedFileReadsBackWholeAndNothingIsLeftBeside) {
    const std::string path = Folder() + "/whole.bin";
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The value wraps at 256: byte 37 is 259 - 256 = 3.
        bytes[i] = uint8_t(i * 7);
    }
    // The sizes shrink, so a replacement that left the old tail in place would read back too long;
    // size 0 must leave an empty file, not an error.
    for (size_t size : {bytes.size(), size_t(3), size_t(0)}) {
        ASSERT_EQ(win32::ReplaceFileContents(path, bytes.data(), size), win32::ERROR_SUCCESS);
        std::vector<uint8_t> read;
        ASSERT_EQ(win32::ReadWholeFile(path, read, 1 << 20), win32::ERROR_SUCCESS);
        EXPECT_EQ(read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(size)));
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            EXPECT_EQ(entry.path().filename().string().find("whole.bin.tmp"), std::string::npos);
        }
    }
    // A name written the Windows way finds the same file.
    std::string windows = path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    std::vector<uint8_t> read;
    // The last round left the file empty, so a limit of 10 is enough.
    EXPECT_EQ(win32::ReadWholeFile(windows, read, 10), win32::ERROR_SUCCESS);
}

struct ReadCase {
    const char* what;
    std::string name;
    // Inclusive: ten bytes pass at 10 and fail at 9.
    size_t limit;
    win32::DWORD result;
};

TEST(DiskFiles, ReadingTellsAMissingFileFromOneItMayNotRead) {
    const std::string folder = Folder();
    { std::ofstream(folder + "/ten.bin") << "0123456789"; }
    const std::vector<ReadCase> cases = {
            {"a missing file", folder + "/missing.bin", 100, win32::ERROR_FILE_NOT_FOUND},
            {"a missing folder", folder + "/none/x.bin", 100, win32::ERROR_FILE_NOT_FOUND},
            {"a folder", folder, 100, win32::ERROR_ACCESS_DENIED},
            {"a file over the limit", folder + "/ten.bin", 9, win32::ERROR_FILE_TOO_LARGE},
            {"a file at the limit", folder + "/ten.bin", 10, win32::ERROR_SUCCESS},
    };
    for (const ReadCase& c : cases) {
        // Starts non-empty, so a failed read must clear the vector and a good one must overwrite
        // it: 10 bytes, not 12.
        std::vector<uint8_t> bytes = {1, 2};
        EXPECT_EQ(win32::ReadWholeFile(c.name, bytes, c.limit), c.result) << c.what;
        EXPECT_EQ(bytes.size(), c.result == win32::ERROR_SUCCESS ? 10u : 0u) << c.what;
    }
    const uint8_t one = 1;
    // Replacing makes no missing folder, and reports it as a missing file, unlike CreateDirectoryA
    // below.
    EXPECT_EQ(win32::ReplaceFileContents(folder + "/none/x.bin", &one, 1),
              win32::ERROR_FILE_NOT_FOUND);
}

TEST(DiskFiles, AFolderIsMadeOnceAndNeedsTheOneAboveIt) {
    const std::string folder = Folder() + "\\made";
    // A folder left by an earlier run would make the first creation fail.
    fs::remove_all(Folder() + "/made");
    EXPECT_TRUE(win32::CreateDirectoryA(folder.c_str(), nullptr));
    // Looked up with forward slashes, which shows the backslash was taken as a separator and not
    // as part of a name.
    EXPECT_TRUE(fs::is_directory(Folder() + "/made"));
    EXPECT_FALSE(win32::CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(win32::CreateDirectoryA((Folder() + "/none/below").c_str(), nullptr));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_PATH_NOT_FOUND);
}

} // namespace
