#pragma once
// The sample café's archives as the build made them (build/*/bin/loc.pak, data.pak, mod.pak),
// read back member by member through the game's archive reader.
#include <gtest/gtest.h>

#include <string>

#include "tools/cafegen/SampleFiles.h"

namespace toolstest {

// Folder of the build's archives.
std::string ArchiveFolder();
// Loads every member of the three archives; false with a reason when one cannot be read.
bool LoadSampleArchives(const std::string& folder, SampleFiles& out, std::string& error);
// The text of a document (UTF-16 with a byte-order mark) as UTF-8, and back.
std::string DocumentText(const Bytes& bytes);
Bytes DocumentBytes(const std::string& utf8);

// A suite over the build's archives, read once for all its tests; a test fails at once when they
// could not be read.
class SampleArchivesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override { ASSERT_TRUE(loaded_) << error_; }

    static SampleFiles* files_;
    static bool loaded_;
    static std::string error_;
};

} // namespace toolstest
