// Damaged player data files: none crashes the loading, none loses a whole profile record, and a
// file whose header is not ours is kept beside the rewritten one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/player/PlayerDataFixture.h"

namespace gametest {
namespace {

using PlayerDataDamage = PlayerData;

Bytes Cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes Patched(Bytes bytes, size_t offset, int32_t value) {
    PutIntAt(bytes, offset, value);
    return bytes;
}

// Bytes that look like nothing: a fixed linear congruential sequence.
Bytes Garbage(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return bytes;
}

// A sound header (current profile 0) in front of garbage.
Bytes GarbageAfterHeader() {
    Bytes bytes = Garbage(5240 + 2 * 912, 7);
    const Bytes good = Fixture("three-profiles.dat");
    std::copy(good.begin(), good.begin() + 40, bytes.begin());
    PutIntAt(bytes, 32, 0);
    return bytes;
}

struct DamageCase {
    const char* what;
    Bytes file;
    bool headerDamaged;
    bool tablesKept;    // the tables read are still there after loading
    bool profileLoaded; // the stored current profile was read
    size_t records;     // whole records in the file
};

TEST_F(PlayerDataDamage, NoDamagedFileLosesAWholeRecordOrCrashes) {
    const Bytes good = Fixture("three-profiles.dat");
    Bytes badSignature = good;
    badSignature[3] ^= 0x40;
    const std::vector<DamageCase> cases = {
            {"a truncated header", Cut(good, 20), true, false, false, 0},
            {"a header without tables", Cut(good, 40), false, true, false, 0},
            {"a bad signature", badSignature, true, true, false, 3},
            {"an older version", Patched(good, 16, 14), true, true, false, 3},
            {"a newer version", Patched(good, 16, 16), true, true, false, 3},
            {"tables cut short", Cut(good, 3000), false, true, false, 0},
            {"the current record cut short", Cut(good, 5240 + 912 + 500), false, true, false, 1},
            {"a negative current index", Patched(good, 32, -7), false, true, false, 3},
            {"garbage bytes", Garbage(7000, 1), true, false, false, 1},
            {"garbage after a sound header", GarbageAfterHeader(), false, true, true, 2},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile(c.file);
        std::filesystem::remove(path + ".damaged");
        win32::ClearDebugOutputLog();
        prefs = MakePrefs();
        EXPECT_TRUE(prefs->Load()) << prefs->ErrorText();
        EXPECT_EQ(prefs->profileLoaded, c.profileLoaded);
        EXPECT_GE(prefs->GetProfile().CareerDayInRange(), 1);
        EXPECT_LE(prefs->GetProfile().CareerDayInRange(), 59);
        EXPECT_LE(prefs->GetProfile().Name().size(), 127u);

        const Bytes file = OnDisk();
        ASSERT_GE(file.size(), 5240u);
        EXPECT_EQ(file.size(), std::max<size_t>(5240, c.file.size()));
        // The header is ours again.
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + 16, good.begin()));
        EXPECT_EQ(IntAt(file, 16), 15);
        // Every whole record is still where it was, byte for byte.
        for (size_t i = 0; i < c.records; ++i) {
            EXPECT_EQ(RecordAt(file, i), RecordAt(c.file, i)) << "record " << i;
        }
        std::vector<ProfileRecord> listed;
        EXPECT_TRUE(prefs->ListProfiles(listed));
        EXPECT_EQ(listed.size(), c.records);
        // The tables as read (when the file had them whole) or the default ones.
        if (c.tablesKept && c.file.size() >= 5240) {
            EXPECT_TRUE(std::equal(file.begin() + 40, file.begin() + 5240, c.file.begin() + 40));
        } else if (!c.tablesKept) {
            EXPECT_EQ(prefs->survivalScores.entries[0].Name(), u"Mia");
        }

        if (c.headerDamaged) {
            EXPECT_EQ(IntAt(file, 32), -1);
            EXPECT_EQ(ReadFileBytes(path + ".damaged"), c.file);
            EXPECT_TRUE(Logged("header is damaged")) << win32::DebugOutputLog();
        } else {
            EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
            EXPECT_EQ(IntAt(file, 32), IntAt(Cut(c.file, 40), 32));
        }

        // What was written reads back cleanly.
        std::unique_ptr<QCPref> again = MakePrefs();
        win32::ClearDebugOutputLog();
        EXPECT_TRUE(again->Load());
        EXPECT_FALSE(Logged("damaged"));
        EXPECT_EQ(OnDisk(), file);
    }
}

TEST_F(PlayerDataDamage, EveryDamagedFileKeepsACopyOfItsOwnAndIsToldOnce) {
    // Three runs in a row each meet a damaged file of other bytes.
    const Bytes good = Fixture("three-profiles.dat");
    const std::vector<Bytes> damaged = {Patched(good, 16, 14), Garbage(300, 5), Cut(good, 20)};
    std::vector<std::string> copies;
    for (size_t run = 0; run < damaged.size(); ++run) {
        SCOPED_TRACE(run);
        PutFile(damaged[run]);
        prefs = MakePrefs();
        std::vector<std::string> told;
        prefs->SetDamagedHook([&](const std::string& copy) { told.push_back(copy); });
        ASSERT_TRUE(prefs->Load()) << prefs->ErrorText();
        ASSERT_EQ(told.size(), 1u) << "the player hears of it once";
        EXPECT_EQ(told[0], prefs->DamagedCopy());
        copies.push_back(told[0]);
        // Later saves of the run tell nothing more.
        ASSERT_TRUE(prefs->Save());
        EXPECT_EQ(told.size(), 1u);
    }
    EXPECT_EQ(copies[0], path + ".damaged");
    EXPECT_EQ(copies[1], path + ".damaged.2");
    EXPECT_EQ(copies[2], path + ".damaged.3");
    // No copy was written over: each holds the bytes of its own run.
    for (size_t run = 0; run < damaged.size(); ++run) {
        EXPECT_EQ(ReadFileBytes(copies[run]), damaged[run]) << copies[run];
    }
    // A sound file later tells nothing.
    prefs = MakePrefs();
    bool told = false;
    prefs->SetDamagedHook([&](const std::string&) { told = true; });
    ASSERT_TRUE(prefs->Load());
    EXPECT_FALSE(told);
    EXPECT_TRUE(prefs->DamagedCopy().empty());
}

TEST_F(PlayerDataDamage, AnEmptyFileHoldsNoProgressAndIsWrittenAsAMissingOne) {
    PutFile({});
    bool told = false;
    prefs->SetDamagedHook([&](const std::string&) { told = true; });
    ASSERT_TRUE(prefs->Load()) << prefs->ErrorText();
    EXPECT_FALSE(told);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
    EXPECT_FALSE(Logged("damaged")) << win32::DebugOutputLog();
    const Bytes file = OnDisk();
    ASSERT_EQ(file.size(), 5240u);
    EXPECT_EQ(IntAt(file, 32), -1);
    EXPECT_EQ(prefs->survivalScores.entries[0].Name(), u"Mia");
}

TEST_F(PlayerDataDamage, AProfileOfTheDamagedFileCanBeChosenAgain) {
    Bytes file = Fixture("three-profiles.dat");
    PutIntAt(file, 16, 14);
    PutFile(file);
    ASSERT_TRUE(prefs->Load());
    EXPECT_FALSE(prefs->profileLoaded);
    ASSERT_TRUE(prefs->SelectProfile(2));
    EXPECT_EQ(prefs->GetProfile().Name(), u"Cyd\u00e9");
    EXPECT_EQ(prefs->GetProfile().careerDay, 59);
    EXPECT_EQ(IntAt(OnDisk(), 32), 2);
}

} // namespace
} // namespace gametest
