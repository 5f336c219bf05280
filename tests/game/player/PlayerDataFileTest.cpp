// The player data file read and written byte for byte: a first start, a file with profiles read
// and written back unchanged, profiles added, selected, listed and deleted, and where the file lives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/player/PrefPath.h"
#include "tests/game/player/PlayerDataFixture.h"

namespace gametest {
namespace {

using PlayerDataFile = PlayerData;

// Load alone has to create the file here, since the test makes no call to Save. With no record to
// read, the profile in memory is a placeholder named "unknown" on day 1, and the header's index of
// -1 stands for no current profile.
TEST_F(PlayerDataFile, AFirstStartWritesTheHeaderAndTheDefaultTablesExactly) {
    EXPECT_TRUE(prefs->Load());
    EXPECT_EQ(OnDisk(), Fixture("fresh.dat"));
    EXPECT_FALSE(prefs->profileLoaded);
    EXPECT_EQ(prefs->GetProfile().Name(), u"unknown");
    EXPECT_EQ(prefs->GetProfile().careerDay, 1);
    EXPECT_EQ(prefs->header.currentProfile, -1);
    // The values read as leading decimal numbers: "  +900 coins" is 900, "abc" 0, "  -12abc" -12.
    EXPECT_EQ(prefs->survivalScores.entries[1].score, 900);
    EXPECT_EQ(prefs->survivalScores.entries[9].score, 0);
    EXPECT_EQ(prefs->careerScores.entries[0].score, -12);
    EXPECT_TRUE(prefs->ErrorText().empty());
}

// Fields are checked first, then the raw bytes, so a field read from the wrong offset and written
// back to the same wrong offset would still be caught.
TEST_F(PlayerDataFile, AFileReadAndSavedComesBackByteForByteWithItsStrayBytes) {
    const Bytes original = Fixture("three-profiles.dat");
    PutFile(original);
    EXPECT_TRUE(prefs->Load());
    EXPECT_TRUE(prefs->profileLoaded);
    EXPECT_EQ(prefs->header.currentProfile, 1);
    EXPECT_EQ(prefs->header.musicVolume, 35);
    EXPECT_EQ(prefs->header.soundVolume, 80);
    EXPECT_EQ(prefs->header.windowed, 1);
    EXPECT_EQ(prefs->header.mute, 1);
    const ProfileRecord& bob = prefs->GetProfile();
    EXPECT_EQ(bob.Name(), u"Bob");
    EXPECT_EQ(bob.careerDay, 17);
    EXPECT_EQ(bob.bestMoney[16], 1602);
    EXPECT_EQ(bob.bestMoney[17], 0);
    EXPECT_EQ(bob.reserved, 0x02040608);
    EXPECT_EQ(prefs->survivalScores.entries[1].Name(), u"Bob");
    EXPECT_EQ(prefs->careerScores.entries[0].score, 12000);
    // Save has not been called yet, so this holds Load itself to leaving a sound file as it was,
    // including the partial record at its end.
    EXPECT_EQ(OnDisk(), original);

    // Progress of the current profile lands in its own record only.
    prefs->GetProfile().bestMoney[17] = 4321;
    prefs->GetProfile().careerDay = 18;
    ASSERT_TRUE(prefs->Save());
    Bytes expected = original;
    // Records start at byte 5240 and take 912 bytes each. Bob is record 1, so his record begins at
    // 6152; bestMoney[17] is then at 6152 + 296 + 68 = 6516 and careerDay at 6152 + 292 = 6444.
    PutIntAt(expected, 5240 + 912 + 296 + 4 * 17, 4321);
    PutIntAt(expected, 5240 + 912 + 292, 18);
    EXPECT_EQ(OnDisk(), expected);
}

// The fixture ends in fewer than 912 bytes after its third record. Those bytes are not listed as a
// profile, and the next profile has to start on the record boundary, not after them.
TEST_F(PlayerDataFile, ANewProfileTakesThePlaceOfAPartialRecord) {
    PutFile(Fixture("three-profiles.dat"));
    ASSERT_TRUE(prefs->Load());
    std::vector<ProfileRecord> listed;
    ASSERT_TRUE(prefs->ListProfiles(listed));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].Name(), u"Cyd\u00e9");

    // The callback fills in the record before AddProfile writes it: day 2 is expected on disk
    // below without a call to Save.
    ASSERT_TRUE(prefs->AddProfile(u"Eve", [](ProfileRecord& eve) { eve.careerDay = 2; }));
    const Bytes file = OnDisk();
    // 5240 + 4 * 912 = 8888 bytes. Appending behind the partial record would give a larger file
    // and put Eve's record off the 912-byte grid.
    ASSERT_EQ(file.size(), 5240u + 4 * 912);
    EXPECT_EQ(prefs->header.currentProfile, 3);
    EXPECT_EQ(IntAt(file, 32), 3);
    EXPECT_EQ(NameAt(file, 5240 + 3 * 912), u"Eve");
    EXPECT_EQ(IntAt(file, 5240 + 3 * 912 + 292), 2);
    // A new profile starts from nothing but its name.
    const Bytes eve = RecordAt(file, 3);
    // Sampled offsets across the record, leaving out 292 because the callback set the day there. A
    // non-zero value would mean that stray bytes or the previous profile's progress had leaked
    // into the new one.
    for (size_t at : {size_t(256), size_t(260), size_t(296), size_t(552), size_t(612)}) {
        EXPECT_EQ(IntAt(eve, at), 0) << at;
    }
    // The earlier records are untouched.
    const Bytes original = Fixture("three-profiles.dat");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(RecordAt(file, i), RecordAt(original, i)) << i;
    }
}

TEST_F(PlayerDataFile, ChoosingAProfileSavesThePreviousOnesProgressFirst) {
    PutFile(Fixture("three-profiles.dat"));
    ASSERT_TRUE(prefs->Load());
    // Changed in memory only; SelectProfile has to write it to record 1 before it replaces the
    // profile with record 0.
    prefs->GetProfile().careerDay = 30;
    ASSERT_TRUE(prefs->SelectProfile(0));
    EXPECT_EQ(prefs->GetProfile().Name(), u"Ann");
    EXPECT_EQ(prefs->header.currentProfile, 0);
    Bytes file = OnDisk();
    EXPECT_EQ(IntAt(file, 5240 + 912 + 292), 30);
    EXPECT_EQ(IntAt(file, 32), 0);

    // A choice that names no whole record changes nothing.
    for (int index : {-1, 3, 4, 1000}) {
        // With three whole records the valid indexes are 0 to 2. Index 3 points at the partial
        // record, and 4 and 1000 lie past the end of the file.
        EXPECT_FALSE(prefs->SelectProfile(index)) << index;
        EXPECT_EQ(prefs->GetProfile().Name(), u"Ann") << index;
        EXPECT_EQ(prefs->header.currentProfile, 0) << index;
    }

    // The next run starts with the chosen profile.
    std::unique_ptr<QCPref> next = MakePrefs();
    ASSERT_TRUE(next->Load());
    EXPECT_TRUE(next->profileLoaded);
    EXPECT_EQ(next->GetProfile().Name(), u"Ann");
}

// Index 5 would need a record at 5240 + 5 * 912 = 9800, beyond the end of the file. Load still
// succeeds, and writing the placeholder there would lengthen the file, which the comparison of all
// bytes rules out.
TEST_F(PlayerDataFile, AStoredIndexWithoutARecordGivesThePlaceholderAndIsKept) {
    Bytes file = Fixture("three-profiles.dat");
    PutIntAt(file, 32, 5);
    PutFile(file);
    ASSERT_TRUE(prefs->Load());
    EXPECT_FALSE(prefs->profileLoaded);
    EXPECT_EQ(prefs->GetProfile().Name(), u"unknown");
    EXPECT_EQ(IntAt(OnDisk(), 32), 5);
    // The placeholder is never written.
    EXPECT_EQ(OnDisk(), file);
}

// One deletion from the three-profile fixture: the index stored before loading, the index to
// delete, and the state expected afterwards in memory and on disk. namesAfter lists the whole
// records in file order.
struct DeleteCase {
    const char* what;
    int current;
    int deleted;
    bool result;
    int currentAfter;
    std::vector<std::u16string> namesAfter;
    std::u16string profileAfter;
};

// A current index above the deleted one drops by one (2 becomes 1 when 0 goes), one below it
// stays, and deleting the current profile selects record 0. The case that deletes 2 while 2 is
// current tells that last rule apart from stepping back to the previous record. A refused deletion
// leaves index, profile and records alone.
TEST_F(PlayerDataFile, DeletingMovesTheLaterRecordsUpAndTheCurrentIndexFollows) {
    const std::vector<DeleteCase> cases = {
            {"an earlier profile", 2, 0, true, 1, {u"Bob", u"Cyd\u00e9"}, u"Cyd\u00e9"},
            {"the current profile", 1, 1, true, 0, {u"Ann", u"Cyd\u00e9"}, u"Ann"},
            {"the current first profile", 0, 0, true, 0, {u"Bob", u"Cyd\u00e9"}, u"Bob"},
            {"a later profile", 0, 2, true, 0, {u"Ann", u"Bob"}, u"Ann"},
            {"the last current profile", 2, 2, true, 0, {u"Ann", u"Bob"}, u"Ann"},
            {"a negative index", 1, -1, false, 1, {u"Ann", u"Bob", u"Cyd\u00e9"}, u"Bob"},
            {"the partial record", 1, 3, false, 1, {u"Ann", u"Bob", u"Cyd\u00e9"}, u"Bob"},
    };
    const Bytes original = Fixture("three-profiles.dat");
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes start = original;
        // The index is patched into the file so that Load starts from it; calling SelectProfile
        // would bring its own saving into the test.
        PutIntAt(start, 32, c.current);
        PutFile(start);
        prefs = MakePrefs();
        ASSERT_TRUE(prefs->Load());
        EXPECT_EQ(prefs->DeleteProfile(c.deleted), c.result);
        EXPECT_EQ(prefs->header.currentProfile, c.currentAfter);
        EXPECT_EQ(prefs->GetProfile().Name(), c.profileAfter);
        const Bytes file = OnDisk();
        EXPECT_EQ(IntAt(file, 32), c.currentAfter);
        if (c.result) {
            // Cut after the last record: the stray bytes go with the move.
            EXPECT_EQ(file.size(), 5240u + 912 * c.namesAfter.size());
        }
        std::vector<ProfileRecord> listed;
        ASSERT_TRUE(prefs->ListProfiles(listed));
        std::vector<std::u16string> names;
        for (const ProfileRecord& record : listed) {
            names.push_back(record.Name());
        }
        EXPECT_EQ(names, c.namesAfter);
        // Moved records keep every byte.
        for (size_t i = 0; i < c.namesAfter.size(); ++i) {
            // Records from the deleted index on come from one place further along. After deleting
            // 0, records 0 and 1 are the old 1 and 2; after deleting 2 or a refusal, each stays in
            // place.
            size_t from = c.result && int(i) >= c.deleted ? i + 1 : i;
            EXPECT_EQ(RecordAt(file, i), RecordAt(original, from)) << i;
        }
    }
}

TEST_F(PlayerDataFile, DeletingTheOnlyProfileLeavesThePlaceholderWhichIsNotWrittenBack) {
    ASSERT_TRUE(prefs->Load());
    ASSERT_TRUE(prefs->AddProfile(u"Solo"));
    ASSERT_EQ(OnDisk().size(), 5240u + 912);
    EXPECT_TRUE(prefs->DeleteProfile(0));
    EXPECT_FALSE(prefs->profileLoaded);
    EXPECT_EQ(prefs->GetProfile().Name(), u"unknown");
    // If Save wrote the placeholder as a record, the file would grow back to 5240 + 912 bytes.
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(OnDisk().size(), 5240u);
}

TEST_F(PlayerDataFile, NamesAreCutTo127CharactersAndAnEmptyNameIsUnknown) {
    ASSERT_TRUE(prefs->Load());
    // Both bytes of this character are non-zero, so a 128th character left in the name field would
    // show at offsets 254 and 255, where the terminator belongs.
    const std::u16string longName(300, u'\u0416');
    ASSERT_TRUE(prefs->AddProfile(longName));
    EXPECT_EQ(prefs->GetProfile().Name(), longName.substr(0, 127));
    const Bytes file = OnDisk();
    EXPECT_EQ(NameAt(file, 5240), longName.substr(0, 127));
    EXPECT_EQ(file.at(5240 + 254), 0);
    EXPECT_EQ(file.at(5240 + 255), 0);
    ASSERT_TRUE(prefs->AddProfile(u""));
    EXPECT_EQ(NameAt(OnDisk(), 5240 + 912), u"unknown");
}

TEST_F(PlayerDataFile, ResettingProgressClearsEverythingButTheNameAndReservedBytes) {
    PutFile(Fixture("three-profiles.dat"));
    ASSERT_TRUE(prefs->Load());
    prefs->ResetProgress();
    ASSERT_TRUE(prefs->Save());
    const Bytes bob = RecordAt(OnDisk(), 1);
    const Bytes before = RecordAt(Fixture("three-profiles.dat"), 1);
    for (size_t at = 0; at < 912; ++at) {
        // Bytes 0 to 259 and 289 to 291 must survive the reset. The day at 292 returns to 1, not
        // 0, and the rest of the 912 bytes become zero.
        const bool kept = at < 260 || (at >= 289 && at < 292);
        if (kept) {
            EXPECT_EQ(bob[at], before[at]) << at;
        } else if (at == 292) {
            EXPECT_EQ(IntAt(bob, 292), 1);
            // The day takes four bytes; this and the loop's own increment move on from 292 to 296.
            at += 3;
        } else {
            EXPECT_EQ(bob[at], 0) << at;
        }
    }
}

TEST_F(PlayerDataFile, ThePathIsBuiltInTheApplicationDataFolderWithItsTwoFolders) {
    // XDG_DATA_HOME has to be set by now, as getenv returns null for an unset variable and a
    // std::string must not be built from null.
    const std::string data = std::getenv("XDG_DATA_HOME");
    std::string built;
    ASSERT_TRUE(BuildPrefFilePath(built, "Qeldar Games", "Tovina", "pref.dat"));
    EXPECT_EQ(built, data + "/Qeldar Games/Tovina/pref.dat") << "as the disk has it";
    EXPECT_TRUE(std::filesystem::is_directory(data + "/Qeldar Games/Tovina"));
    // Made again: the folders that are there are fine.
    ASSERT_TRUE(BuildPrefFilePath(built, "Qeldar Games", "Tovina", "pref.dat"));
    QCPref standard;
    EXPECT_EQ(standard.FilePath(), data + "/Qeldar Games/Tovina/pref.dat");

    // A folder that cannot be made: no path, and loading and saving say so.
    std::filesystem::remove_all(data + "/Qeldar Games");
    host::Headless()->FailOperation("CreateDirectoryA");
    EXPECT_FALSE(BuildPrefFilePath(built, "Qeldar Games", "Tovina", "pref.dat"));
    // The path from the earlier successful call must be cleared, so a caller cannot go on with a
    // stale one.
    EXPECT_TRUE(built.empty());
    QCPref nowhere;
    EXPECT_TRUE(nowhere.FilePath().empty());
    EXPECT_TRUE(Logged("pref.dat: the folder for the player data, " + data +
                       "/Qeldar Games/Tovina, cannot be made (" + data +
                       "/Qeldar Games cannot be made (access denied))"));
    EXPECT_FALSE(nowhere.Load());
    EXPECT_FALSE(nowhere.Save());
    EXPECT_FALSE(nowhere.ErrorText().empty());
    // Cleared before the next part, so that the refusal there comes from the folder's mode and not
    // from the forced failure.
    host::Headless()->ClearFailure("CreateDirectoryA");

    // A folder that is there but may not be used is told so, never as one that cannot be made.
    const std::string open = data + "/Qeldar Games/Tovina";
    // The process umask can strip write permission from a newly made folder, so the mode is then
    // set explicitly with chmod, which ignores the umask.
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0777);
    QCPref refused;
    EXPECT_TRUE(refused.FilePath().empty());
    EXPECT_TRUE(Logged("pref.dat: the folder for the player data, " + open + ", cannot be used (" +
                       open + " can be written by other users); the game runs without saving"));
    std::filesystem::remove_all(data + "/Qeldar Games");
}

} // namespace
} // namespace gametest
