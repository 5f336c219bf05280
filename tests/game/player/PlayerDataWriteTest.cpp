// Writes that do not reach the disk: a program stopped halfway through a write, a full disk, a
// read-only folder and a file that cannot be read. Each leaves the file on the disk as it was and
// is reported (a false result, the reason, a line in the debugger log), never taken as saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/player/PlayerDataFixture.h"

namespace gametest {
namespace {

using PlayerDataWrite = PlayerData;

TEST_F(PlayerDataWrite, AWriteCutShortLosesNothingAndTheNextWriteSucceeds) {
    const Bytes original = Fixture("three-profiles.dat");
    PutFile(original);
    ASSERT_TRUE(prefs->Load());
    prefs->GetProfile().careerDay = 18;

    host::Headless()->FailOperation("ReplaceFileContents:crash", 1);
    EXPECT_FALSE(prefs->Save());
    EXPECT_EQ(OnDisk(), original);
    // What a stopped program leaves: half a temporary file of its own beside the untouched one.
    const std::vector<std::string> left = Temporaries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadFileBytes(left[0]).size(), original.size() / 2);

    // The next run reads the file as it was before the write.
    std::unique_ptr<QCPref> next = MakePrefs();
    ASSERT_TRUE(next->Load());
    EXPECT_EQ(next->GetProfile().careerDay, 17);

    // A later save goes through in spite of the temporary file left behind, through one of its
    // own; the one left is removed by a start once its writer is gone (KilledWritesTest).
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(IntAt(OnDisk(), 5240 + 912 + 292), 18);
    EXPECT_EQ(Temporaries(), left);
}

struct FailureCase {
    const char* what;
    const char* operation;
    const char* reason; // in the error text and the log line
};

TEST_F(PlayerDataWrite, AFullDiskOrAReadOnlyFolderIsReportedAndChangesNothing) {
    const std::vector<FailureCase> cases = {
            {"a full disk", "ReplaceFileContents:full", "disk full"},
            {"a read-only folder", "ReplaceFileContents", "access denied"},
    };
    const Bytes original = Fixture("three-profiles.dat");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(original);
        prefs = MakePrefs();
        ASSERT_TRUE(prefs->Load());
        win32::ClearDebugOutputLog();
        host::Headless()->FailOperation(c.operation);

        prefs->GetProfile().careerDay = 40;
        EXPECT_FALSE(prefs->Save());
        EXPECT_NE(prefs->ErrorText().find(c.reason), std::string::npos) << prefs->ErrorText();
        EXPECT_TRUE(Logged(std::string("pref.dat: cannot write ") + path + ": " + c.reason))
                << win32::DebugOutputLog();
        EXPECT_FALSE(prefs->WriteProfile());

        EXPECT_FALSE(prefs->AddProfile(u"Eve"));
        // A failed delete changes nothing here either: the current profile is still the one the
        // file has at the current index.
        prefs->SelectProfile(1);
        const std::u16string current = prefs->GetProfile().Name();
        const int index = prefs->header.currentProfile;
        EXPECT_FALSE(prefs->DeleteProfile(0));
        EXPECT_EQ(prefs->header.currentProfile, index);
        EXPECT_EQ(prefs->GetProfile().Name(), current);

        EXPECT_EQ(OnDisk(), original);
        EXPECT_TRUE(Temporaries().empty());
        host::Headless()->ClearFailures();
    }
}

TEST_F(PlayerDataWrite, AFileThatCannotBeReadIsNeverWrittenOver) {
    const Bytes original = Fixture("three-profiles.dat");
    PutFile(original);
    host::Headless()->FailOperation("ReadWholeFile", 1);
    EXPECT_FALSE(prefs->Load());
    EXPECT_TRUE(Logged("pref.dat: cannot read " + path + ": access denied"))
            << win32::DebugOutputLog();
    // The run goes on with the defaults.
    EXPECT_FALSE(prefs->profileLoaded);
    EXPECT_EQ(prefs->header.musicVolume, 60);
    EXPECT_EQ(prefs->survivalScores.entries[0].Name(), u"Mia");

    // The file could be read now, but what this run holds would overwrite the stored data.
    EXPECT_FALSE(prefs->Save());
    EXPECT_FALSE(prefs->AddProfile(u"Eve"));
    EXPECT_FALSE(prefs->DeleteProfile(0));
    EXPECT_NE(prefs->ErrorText().find("access denied"), std::string::npos);
    EXPECT_EQ(OnDisk(), original);
}

TEST_F(PlayerDataWrite, ADamagedFileThatCannotBeKeptAsideIsNotRewritten) {
    Bytes damaged = Fixture("three-profiles.dat");
    damaged[0] ^= 0xFF;
    PutFile(damaged);
    host::Headless()->FailOperation("ReplaceFileContents", 1);
    EXPECT_FALSE(prefs->Load());
    EXPECT_TRUE(Logged("cannot keep the damaged file")) << win32::DebugOutputLog();
    EXPECT_FALSE(prefs->Save());
    EXPECT_EQ(OnDisk(), damaged);
}

} // namespace
} // namespace gametest
