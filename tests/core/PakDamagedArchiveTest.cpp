// Damaged archives must not mount, must add no member and must never make the reader look
// outside the file.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "framework/base/PakArchiveFormat.h"
#include "framework/base/PakDirectory.h"
#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "tests/core/PakTestSupport.h"

using namespace Dovra;
using namespace paktest;

namespace {

// XORs each byte with the same value, working on its own copy so that the caller's bytes stay as
// they were.
std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain) {
    for (uint8_t& b : plain) {
        b ^= kPakScrambleByte;
    }
    return plain;
}

std::vector<uint8_t> Plain(std::vector<uint8_t> stored) {
    return Scrambled(std::move(stored)); // the scramble is its own inverse
}

// A good archive: "a.txt" (5 bytes) then "b.txt" (3 bytes).
std::vector<uint8_t> GoodArchive() { return BuildArchive({{"a.txt", "hello"}, {"b.txt", "abc"}}); }

// One way to damage an archive. The text also becomes the test's name, so it must stay unique
// after the name conversion below; make returns the file bytes as they would be stored.
struct DamageCase {
    const char* what;
    std::vector<uint8_t> (*make)();
};

// Offsets follow the unscrambled layout: 4 bytes of magic, 4 of version, then one record per
// member. A record here takes 19 bytes: one byte, the name length, 5 name bytes, a 4-byte size and
// 8 more. Edits are made on plain bytes and scrambled again, so that only the intended field is
// wrong.
const DamageCase kDamage[] = {
        {"bad magic",
         [] {
             auto p = Plain(GoodArchive());
             p[0] ^= 1;
             return Scrambled(p);
         }},
        {"magic not scrambled", [] { return Plain(GoodArchive()); }},
        {"version 1",
         [] {
             auto p = Plain(GoodArchive());
             p[4] = 1;
             return Scrambled(p);
         }},
        {"header only",
         [] {
             auto s = GoodArchive();
             // Keeps the magic and the version but no record and no end marker.
             s.resize(8);
             return s;
         }},
        {"shorter than the magic",
         [] {
             auto s = GoodArchive();
             s.resize(3);
             return s;
         }},
        {"cut inside the first name",
         [] {
             auto s = GoodArchive();
             // 13 bytes end after three of the five name bytes.
             s.resize(8 + 2 + 3);
             return s;
         }},
        {"cut before the end marker",
         [] {
             auto s = GoodArchive();
             // 8 + 2 * 19 = 46 bytes keep both records whole, so only the missing end marker can
             // give the damage away.
             s.resize(8 + 2 * 19);
             return s;
         }},
        {"last member cut short",
         [] {
             auto s = GoodArchive();
             // The directory is intact, but b.txt has only 2 of its 3 bytes left.
             s.pop_back();
             return s;
         }},
        {"member size beyond the file",
         [] {
             auto p = Plain(GoodArchive());
             // The size is stored with its low byte first, so offset 18 is its high byte and 5
             // turns into 0x7F000005.
             p[8 + 2 + 5 + 3] = 0x7F; // high byte of a.txt's size
             return Scrambled(p);
         }},
        {"member size near 4 GB",
         [] {
             auto p = Plain(GoodArchive());
             // With a size of 0xFFFFFFFF, start plus size would wrap round in 32 bits and look
             // small, so this catches a bounds check done in too narrow a type.
             for (int i = 0; i < 4; ++i) p[8 + 2 + 5 + i] = 0xFF;
             return Scrambled(p);
         }},
        {"name length past the end",
         [] {
             auto p = Plain(GoodArchive());
             // The name would run from offset 10 to 265, far beyond this small archive.
             p[9] = 255; // a.txt claims a 255-byte name
             return Scrambled(p);
         }},
};

// GoogleTest finds this by overload and prints the description instead of the raw bytes of the
// struct.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

class PakDamagedTest : public WorkFolderTest, public ::testing::WithParamInterface<DamageCase> {};

} // namespace

// Each damaged archive is tried twice, as bytes given straight to the directory parser and as a
// file mounted by the reader. A refusal must leave nothing behind: no entries, no members to find,
// and an error text from the parser.
TEST_P(PakDamagedTest, DoesNotMountAndAddsNoMember) {
    const std::vector<uint8_t> bytes = GetParam().make();

    PakDirectory directory;
    EXPECT_FALSE(directory.Parse(bytes.data(), bytes.size()));
    EXPECT_FALSE(directory.ErrorText().empty());
    EXPECT_TRUE(directory.Entries().empty());

    WriteFile("bad.pak", bytes);
    auto reader = std::make_unique<PakInterface>();
    EXPECT_FALSE(reader->MountArchive("bad.pak"));
    EXPECT_EQ(reader->FindEntry("A.TXT"), nullptr);
    EXPECT_EQ(reader->FindEntry("B.TXT"), nullptr);
    // The free functions take no reader argument and work through the reader built above, so this
    // covers the path the rest of the program uses.
    EXPECT_EQ(PakOpen("a.txt", "rb"), nullptr);
    // The reader stays usable: a good archive mounted afterwards serves its members.
    WriteFile("good.pak", GoodArchive());
    EXPECT_TRUE(reader->MountArchive("good.pak"));
    PakFile* file = PakOpen("b.txt", "rb");
    ASSERT_NE(file, nullptr);
    // Zero-filled and one byte longer than the data, so the three bytes read form a terminated
    // string.
    char text[4] = {};
    EXPECT_EQ(PakRead(text, 1, 3, file), 3u);
    EXPECT_STREQ(text, "abc");
    PakClose(file);
}

INSTANTIATE_TEST_SUITE_P(Archives, PakDamagedTest, ::testing::ValuesIn(kDamage),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names, so "version 1" becomes "version_1".
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST_F(WorkFolderTest, ZeroLengthAndMissingFilesDoNotMount) {
    WriteFile("zero.pak", std::string());
    PakInterface reader;
    EXPECT_FALSE(reader.MountArchive("zero.pak"));
    EXPECT_EQ(reader.FindEntry("ZERO.PAK"), nullptr);
    EXPECT_FALSE(reader.MountArchive("missing.pak"));
    // A folder exists under the requested name but has no content to read as a file, so it must be
    // refused as well.
    fs::create_directories("folder.pak");
    EXPECT_FALSE(reader.MountArchive("folder.pak"));
}

// The directory stores a name's length in one byte, which makes 255 the longest possible. The
// refused name must not be counted as a member.
TEST(PakWriter, RefusesNamesLongerThan255Bytes) {
    PakArchiveWriter writer;
    EXPECT_TRUE(writer.AddData(std::string(255, 'n'), std::string("x")));
    EXPECT_FALSE(writer.AddData(std::string(256, 'n'), std::string("x")));
    EXPECT_FALSE(writer.ErrorText().empty());
    EXPECT_EQ(writer.MemberCount(), 1u);
}

TEST_F(WorkFolderTest, LongestNameMountsAndIsFound) {
    const std::string name = std::string(250, 'd') + "\\f.tx"; // 255 bytes
    WriteFile("a.pak", BuildArchive({{name, "long"}}));
    PakInterface reader;
    ASSERT_TRUE(reader.MountArchive("a.pak"));
    PakFile* file = PakOpen(name.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    PakClose(file);
    // A requested name longer than any member name can only come from the disk.
    EXPECT_EQ(PakOpen((std::string(300, 'd') + "\\f.tx").c_str(), "rb"), nullptr);
}

// Random damage to a good archive: the directory reader either refuses it or reports members
// that lie inside the bytes it was given, and the reader reads every member it mounted to its end.
TEST_F(WorkFolderTest, RandomlyDamagedArchivesNeverReadOutsideTheFile) {
    // The mix covers names with folders, a larger member, an empty one and a short one.
    const std::vector<uint8_t> good = BuildArchive({{"cfg\\a.xml", "<a/>"},
                                                    {"images\\b.png", std::string(300, 'b')},
                                                    {"c", ""},
                                                    {"d.txt", "dd"}});
    // The fixed seed makes the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(20261214);
    int mounted = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 3) {
            case 0:
                // Flips a single bit anywhere, in the directory or in member data.
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                // Aims at the first 80 bytes, which lie inside the 93 bytes of header and records
                // of the intact archive, so the parser's fields are hit more often than by chance.
                bytes[random() % std::min<size_t>(bytes.size(), 80)] =
                        static_cast<uint8_t>(random());
                break;
            default:
                // Cuts to a length from 0 to the current size, so it can empty the archive or
                // leave it whole, but not make it longer.
                bytes.resize(random() % (bytes.size() + 1));
                break;
            }
            // Leaves the loop over the edits, since another edit would take a remainder by zero.
            if (bytes.empty()) {
                break;
            }
        }
        // Parse a heap copy of exactly the file's size, so any stray read is caught.
        auto copy = std::make_unique<uint8_t[]>(bytes.size() + (bytes.empty() ? 1 : 0));
        std::copy(bytes.begin(), bytes.end(), copy.get());
        PakDirectory directory;
        const bool parsed = directory.Parse(copy.get(), bytes.size());
        for (const PakDirectoryEntry& entry : directory.Entries()) {
            ASSERT_LE(entry.start + entry.size, bytes.size());
            ASSERT_GE(entry.start, directory.HeaderLength());
        }

        WriteFile("r.pak", bytes);
        PakInterface reader;
        // The file reader must reach the same verdict as the parser did on the same bytes.
        ASSERT_EQ(reader.MountArchive("r.pak"), parsed) << "round " << round;
        if (!parsed) {
            continue;
        }
        ++mounted;
        for (const PakDirectoryEntry& entry : directory.Entries()) {
            PakFile* file = reader.Open(entry.name.c_str(), "rb");
            if (!file || !file->entry) { // a name the normalisation changes (e.g. with "..")
                if (file) reader.Close(file);
                continue;
            }
            // One byte more than the member holds, so the read asks past its end and has to stop
            // there by itself.
            std::vector<uint8_t> data(static_cast<size_t>(file->entry->size) + 1);
            reader.Read(data.data(), 1, data.size(), file);
            // Starts on the last byte and reads across the end. For an empty member the target
            // lies before its start, which must be survived too.
            reader.Seek(file, -1, SEEK_END);
            while (reader.GetChar(file) != EOF) {
            }
            reader.Close(file);
        }
    }
    // Without this the test could pass while checking nothing, if every round were refused.
    EXPECT_GT(mounted, 0); // some damage (to member bytes) leaves a valid archive
}
