#pragma once
// Small helpers for the archive tests: a fresh working folder per test and file I/O.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/base/PakArchiveWriter.h"
#include "tests/support/TestEnv.h"

namespace paktest {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds an archive from (name, bytes) pairs in the given order and returns its stored bytes.
inline std::vector<uint8_t>
BuildArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    Dovra::PakArchiveWriter writer;
    for (const auto& [name, bytes] : members) {
        EXPECT_TRUE(writer.AddData(name, bytes, 0x01D0000000000000ull)) << name;
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(writer.Build(out));
    return out;
}

// Every test runs in a folder of its own, which is the current directory while it runs, since
// archive names and disk fallbacks are relative to it.
class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        previous_ = fs::current_path();
        folder_ = fs::path(tovina::test::ScratchDir()) / "work" /
                  (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(counter++));
        fs::create_directories(folder_);
        fs::current_path(folder_);
    }

    void TearDown() override { fs::current_path(previous_); }

    const fs::path& Folder() const { return folder_; }

private:
    fs::path previous_;
    fs::path folder_;
};

} // namespace paktest
