// The archive reader: mounting, lookup by name, overriding, member reads and damaged archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "framework/base/PakArchiveFormat.h"
#include "framework/base/PakDirectory.h"
#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "tests/core/PakTestSupport.h"

using namespace Dovra;
using namespace paktest;

namespace {

// Builds archives with the project's writer, mounts them and compares what the helpers return with
// the bytes that went in. ReadAll drains an open handle in small steps, and ReadMember wraps it
// between open and close for tests that care only about content. Mounting goes through the
// fixture's Reader(), which makes the reader on first use; before that call names resolve on disk,
// and some tests depend on this order. The member read tests hold a member and a disk file with
// equal bytes side by side, to pin down where the two behave alike and where they differ.
std::string ReadAll(PakFile* file) {
    std::string bytes;
    char chunk[7]; // odd size so reads end mid-member
    size_t n = 0;
    while ((n = PakRead(chunk, 1, sizeof(chunk), file)) > 0) {
        bytes.append(chunk, n);
    }
    return bytes;
}

// A name that cannot be opened gives a marker text that no test stores as content, so it cannot be
// confused with an empty member, which gives an empty string.
std::string ReadMember(const char* name) {
    PakFile* file = PakOpen(name, "rb");
    if (!file) {
        return "<missing>";
    }
    std::string bytes = ReadAll(file);
    PakClose(file);
    return bytes;
}

// Holds each value from 0 to 255 once and in order, so the byte at offset n has the value n.
// ReadCountsWholeElementsButConsumesTheRest relies on that to check positions.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}

class PakMountTest : public WorkFolderTest {
protected:
    // The reader is deleted before the base class leaves the working folder. No reader may stay
    // registered after a test, since PakRegistration and the tests without a reader expect to find
    // none.
    void TearDown() override {
        reader_.reset();
        WorkFolderTest::TearDown();
    }
    // Made on the first call and not in SetUp, so a test can first read from disk with no reader
    // registered, as DotComponentsReadTheSameInTheArchiveAndOnDisk does.
    PakInterface& Reader() {
        if (!reader_) {
            reader_ = std::make_unique<PakInterface>();
        }
        return *reader_;
    }
    std::unique_ptr<PakInterface> reader_;
};

} // namespace

// ---- Packing and reading back ----

TEST_F(PakMountTest, PackedFolderReadsBackByteForByteThroughEveryHelper) {
    // The set covers nested and mixed-case names, an empty member, every byte value and a member
    // that takes many reads.
    const std::map<std::string, std::string> files = {
            {"cfg/loc.xml", "<loc>\n  <s id=\"a\">x</s>\n</loc>\n"},
            {"images/Sub/All.bin", AllBytes() + AllBytes()},
            {"images/empty.png", ""},
            {"Readme.TXT", std::string(5000, 'z')},
    };
    for (const auto& [name, bytes] : files) {
        WriteFile(Folder() / "src" / name, bytes);
    }
    PakArchiveWriter writer;
    ASSERT_TRUE(writer.AddFolder("src"));
    ASSERT_TRUE(writer.Write("data.pak"));
    fs::remove_all("src"); // from here on only the archive can serve the names

    ASSERT_TRUE(Reader().MountArchive("data.pak"));
    for (const auto& [name, bytes] : files) {
        std::string windowsName = name;
        std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadMember(windowsName.c_str()), bytes);

        PakFile* file = PakOpen(name.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(PakSeek(file, 0, SEEK_END), 0);
        EXPECT_EQ(PakTell(file), static_cast<long>(bytes.size()));
        EXPECT_EQ(PakSeek(file, 0, SEEK_SET), 0);
        std::string viaChars;
        for (int c = PakGetChar(file); c != EOF; c = PakGetChar(file)) {
            viaChars += static_cast<char>(c);
        }
        std::string withoutReturns = bytes; // GetChar skips carriage returns
        std::erase(withoutReturns, '\r');
        // For All.bin the 512 bytes hold two carriage returns, so 510 characters are expected here
        // while ReadMember above gave all 512.
        EXPECT_EQ(viaChars, withoutReturns);
        EXPECT_NE(PakAtEnd(file), 0);
        if (!bytes.empty()) {
            EXPECT_EQ(PakUngetChar(file, 'q'), 'q');
            // The pushed 'q' is not stored: the position only steps back, so the last byte comes
            // again. The cast matters for All.bin, whose last byte 0xFF would otherwise compare as
            // -1 where it is signed.
            EXPECT_EQ(PakGetChar(file), static_cast<unsigned char>(bytes.back()));
        }
        EXPECT_EQ(PakClose(file), 0);
    }
}

TEST_F(PakMountTest, MemberTimeAndSizeComeFromTheDirectory) {
    Dovra::PakArchiveWriter writer;
    ASSERT_TRUE(writer.AddData("a\\b.txt", std::string("12345"), 0x0123456789ABCDEFull));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.Build(bytes));
    WriteFile("t.pak", bytes);
    ASSERT_TRUE(Reader().MountArchive("t.pak"));
    const ArchiveEntry* entry = Reader().FindEntry("A\\B.TXT");
    ASSERT_NE(entry, nullptr);
    // The lookup ignores letter case, but the entry keeps the spelling that was stored.
    EXPECT_EQ(entry->name, "a\\b.txt");
    EXPECT_EQ(entry->size, 5);
    EXPECT_EQ(entry->fileTime, 0x0123456789ABCDEFull);
    // Member data begins right after the directory. An archive without members takes 8 + 1 bytes,
    // the 1 being the end marker; the name has 7 characters, and 14 is the rest of its record, so
    // the only member starts at 30.
    EXPECT_EQ(entry->start, 8 + 14 + 7 + 1);
}

TEST_F(PakMountTest, DirectoryWithOnlyTheEndMarkerMounts) {
    std::vector<uint8_t> bytes = BuildArchive({});
    ASSERT_EQ(bytes.size(), 9u);
    PakDirectory directory;
    ASSERT_TRUE(directory.Parse(bytes.data(), bytes.size()));
    // With no member data behind the directory, the header length equals the size of the whole
    // archive.
    EXPECT_EQ(directory.HeaderLength(), 9u);
    EXPECT_TRUE(directory.Entries().empty());
    EXPECT_TRUE(directory.ErrorText().empty());

    WriteFile("empty.pak", bytes);
    EXPECT_TRUE(Reader().MountArchive("empty.pak"));
}

TEST_F(PakMountTest, LaterArchiveServesTheSharedName) {
    // The shared name is spelled differently in the two archives, so overriding has to work on the
    // normalized key. only-loc.txt shows that the earlier archive still serves what the later one
    // lacks.
    WriteFile("loc.pak", BuildArchive({{"CFG\\LOC.XML", "first"}, {"only-loc.txt", "L"}}));
    WriteFile("mod.pak", BuildArchive({{"cfg\\loc.xml", "second"}}));
    ASSERT_TRUE(Reader().MountArchive("loc.pak"));
    ASSERT_TRUE(Reader().MountArchive("mod.pak"));
    EXPECT_EQ(ReadMember("cfg/loc.xml"), "second");
    EXPECT_EQ(ReadMember("only-loc.txt"), "L");
    EXPECT_EQ(Reader().FindEntry("CFG\\LOC.XML")->name, "cfg\\loc.xml");
}

TEST_F(PakMountTest, LaterRecordOfOneArchiveWins) {
    // The data lies in order as "old", "newer", "why". If the three bytes of the replaced record
    // were not counted, y.txt would start at 5 instead of 8 and read "wer".
    WriteFile("a.pak", BuildArchive({{"x.txt", "old"}, {"X.TXT", "newer"}, {"y.txt", "why"}}));
    ASSERT_TRUE(Reader().MountArchive("a.pak"));
    EXPECT_EQ(ReadMember("x.txt"), "newer");
    EXPECT_EQ(ReadMember("y.txt"), "why"); // the earlier duplicate still occupies its bytes
}

TEST_F(PakMountTest, ArchiveFileItselfReadsUnscrambledUnderItsOwnPath) {
    WriteFile("a.pak", BuildArchive({{"x.txt", "x"}}));
    ASSERT_TRUE(Reader().MountArchive("a.pak"));
    std::string header = ReadMember("a.pak").substr(0, 8);
    // The explicit length 8 keeps the four zero bytes, at which a plain C string would end.
    EXPECT_EQ(header, std::string("\xC0\x4A\xC0\xBA\0\0\0\0", 8));
}

// ---- Lookup ----

TEST(PakNormalize, KeysOfRequestedNames) {
    // A key has backslashes, single separators and capitals. A ".." component removes the one
    // before it, but stays when there is none, as in "..\X.PNG". In the case that gives "B", two
    // backslashes and a slash count as one separator, so ".." removes "a". A final "." vanishes
    // but its separator stays, which gives "A\B\".
    const std::pair<const char*, const char*> cases[] = {
            {"cfg/loc.xml", "CFG\\LOC.XML"},
            {"images//x.png", "IMAGES\\X.PNG"},
            {"a\\b\\..\\c.txt", "A\\C.TXT"},
            {"a\\..\\c.txt", "C.TXT"},
            {"..\\x.png", "..\\X.PNG"},
            {".hidden/./f", ".HIDDEN\\F"},
            {"./cfg/x", "CFG\\X"},
            {"dir/..x", "DIR\\..X"},
            {"dir/...", "DIR\\..."},
            {"..config", "..CONFIG"},
            {"a/..config/b", "A\\..CONFIG\\B"},
            {"a/b/.", "A\\B\\"},
            {"a\\\\/..\\b", "B"},
            {"caf\xE9.txt", "CAF\xE9.TXT"}, // only a-z change
            {"", ""},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(PakInterface::NormalizeArchivePath(name), key) << name;
    }
}

// Only a component that is exactly ".." steps up and a "." component is skipped, on both paths a
// name is looked up on: the archive's members and the disk.
TEST_F(PakMountTest, DotComponentsReadTheSameInTheArchiveAndOnDisk) {
    // Each request is read twice, first from disk with no reader alive and then from the archive.
    // The contents start with "disk" or "member", so a result also tells where it came from.
    const std::pair<const char*, const char*> cases[] = {
            // file, request
            {"dir/..x", "dir\\..x"},
            {"dir/..x", "DIR/..X"},
            {"..config", "..CONFIG"},
            {"sub/..config", "sub\\..config"},
            {"sub/a.txt", "sub/./a.txt"},
            {"sub/a.txt", "./SUB/A.TXT"},
            {"sub/a.txt", "sub/other/../a.txt"},
            {"sub/a.txt", "sub/missing/../A.txt"},
            {"sub/a.txt", "missing/../sub/./a.txt"},
    };
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [file, request] : cases) {
        std::string stored = file;
        std::replace(stored.begin(), stored.end(), '/', '\\');
        // Several cases share a file, so its name is added more than once. The content depends
        // only on the file, so it does not matter which record wins.
        members.emplace_back(stored, std::string("member ") + file);
        WriteFile(Folder() / "disk" / file, std::string("disk ") + file);
    }
    // This makes "sub/other/.." pass through a real folder, while "sub/missing/.." and
    // "missing/.." name folders that do not exist and have to be resolved from the text alone.
    fs::create_directories("disk/sub/other");
    WriteFile("a.pak", BuildArchive(members));
    for (const auto& [file, request] : cases) {
        SCOPED_TRACE(request);
        // Requests are relative, so the current folder must be the one that holds the files. It is
        // set back after each read because a.pak and its mount use the folder above.
        fs::current_path(Folder() / "disk");
        EXPECT_EQ(ReadMember(request), std::string("disk ") + file);
        fs::current_path(Folder());
    }
    // The reader first exists from here on. The current folder no longer holds the disk copies, so
    // the requests below can be met only by members.
    ASSERT_TRUE(Reader().MountArchive("a.pak"));
    for (const auto& [file, request] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(ReadMember(request), std::string("member ") + file);
    }
}

TEST_F(PakMountTest, AbsolutePathInsideTheCurrentFolderFindsTheMember) {
    WriteFile("a.pak", BuildArchive({{"Data\\X.PNG", "png"}}));
    ASSERT_TRUE(Reader().MountArchive("a.pak"));
    // The current folder's own path is cut from the front of an absolute name, which leaves the
    // key "DATA\X.PNG".
    const std::string inside = fs::current_path().string() + "/Data/X.PNG";
    EXPECT_EQ(PakInterface::NormalizeArchivePath(inside), "DATA\\X.PNG");
    EXPECT_EQ(ReadMember(inside.c_str()), "png");
    // The same tail under the parent folder must not match: only a path inside the current folder
    // maps to member names.
    const std::string outside = fs::current_path().parent_path().string() + "/Data/X.PNG";
    EXPECT_EQ(ReadMember(outside.c_str()), "<missing>");
}

TEST_F(PakMountTest, ReadModesFindTheMemberOtherModesGoToDisk) {
    WriteFile("a.pak", BuildArchive({{"cfg\\loc.xml", "member"}}));
    ASSERT_TRUE(Reader().MountArchive("a.pak"));
    for (const char* mode : {"r", "rb", "rt", "RB"}) {
        for (const char* name : {"CFG\\loc.XML", "cfg//loc.xml", "cfg\\x\\..\\loc.xml"}) {
            PakFile* file = PakOpen(name, mode);
            ASSERT_NE(file, nullptr) << name << " " << mode;
            // A set entry marks a handle that reads a member; for a handle on a disk file it is
            // null.
            EXPECT_NE(file->entry, nullptr);
            EXPECT_EQ(ReadAll(file), "member");
            PakClose(file);
        }
    }
    // Writing never touches the archive: it creates the file on disk.
    fs::create_directories("cfg");
    PakFile* written = PakOpen("cfg\\loc.xml", "w");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->entry, nullptr);
    PakClose(written);
    EXPECT_TRUE(fs::exists("cfg/loc.xml"));
    // "r+" starts like a read mode but allows writing, so it goes to disk. It needs an existing
    // file, which the "w" open above has created.
    PakFile* updated = PakOpen("cfg\\loc.xml", "r+");
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->entry, nullptr);
    PakClose(updated);
    // The disk now holds an empty file of the same name, yet a plain read still prefers the
    // member.
    EXPECT_EQ(ReadMember("cfg\\loc.xml"), "member");
}

TEST_F(PakMountTest, NameNoArchiveHoldsComesFromDiskWithBackslashesAndAnyCase) {
    WriteFile("a.pak", BuildArchive({{"other.txt", "o"}}));
    ASSERT_TRUE(Reader().MountArchive("a.pak"));
    WriteFile(Folder() / "Properties" / "Resources.xml", "disk");
    // The request differs from the disk name in separators and case, so the fallback has to search
    // the folders without regard to case.
    EXPECT_EQ(ReadMember("properties\\resources.xml"), "disk");
    EXPECT_EQ(ReadMember("PROPERTIES/RESOURCES.XML"), "disk");
    EXPECT_EQ(ReadMember("properties\\missing.xml"), "<missing>");
}

// ---- Member reads: the same calls on a member and on the same bytes on disk ----

class PakMemberReadTest : public PakMountTest {
protected:
    // Opens `name` both as a member and as a disk file with the same bytes.
    void Prepare(const std::string& bytes) {
        // The two names differ on purpose: once the archive is mounted, a disk file called m.bin
        // would be hidden by the member.
        WriteFile("a.pak", BuildArchive({{"m.bin", bytes}}));
        WriteFile("disk.bin", bytes);
        ASSERT_TRUE(Reader().MountArchive("a.pak"));
        // Opened after mounting, since a handle opened earlier would stay a disk file. The checks
        // below make sure that one handle has an entry and the other a stream, or the comparisons
        // would prove nothing.
        member_ = PakOpen("m.bin", "rb");
        disk_ = PakOpen("disk.bin", "rb");
        ASSERT_NE(member_, nullptr);
        ASSERT_NE(disk_, nullptr);
        ASSERT_NE(member_->entry, nullptr);
        ASSERT_NE(disk_->stream, nullptr);
    }
    // Both handles are closed before the base class deletes the reader, so a member's handle does
    // not outlive it. The null checks cover a Prepare that stopped before both were open.
    void TearDown() override {
        if (member_) PakClose(member_);
        if (disk_) PakClose(disk_);
        PakMountTest::TearDown();
    }
    PakFile* member_ = nullptr;
    PakFile* disk_ = nullptr;
};

TEST_F(PakMemberReadTest, SeekVectorsAgreeWithDiskWhereTheyShould) {
    Prepare(std::string(100, 'x'));
    struct Case {
        long offset;
        int origin;
        long expected;
        // False where a member clamps the position into 0 to 100 and a disk stream acts
        // differently; the disk result is then not checked.
        bool diskAgrees;
    };
    const Case cases[] = {
            {0, SEEK_END, 100, true},
            {-10, SEEK_END, 90, true}, // counts back from the end, as on disk
            {40, SEEK_SET, 40, true},
            {-5, SEEK_SET, 0, false},    // clamped; fseek refuses instead
            {500, SEEK_SET, 100, false}, // clamped; a disk file may seek past its end
            {10, SEEK_END, 100, false},
            {LONG_MAX, SEEK_CUR, 100, false},
            {LONG_MIN, SEEK_END, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << "," << c.origin);
        // Each case starts at 50, so none depends on the one before. It also makes LONG_MAX from
        // the current position a sum that a long cannot hold, which must still end at 100.
        PakSeek(member_, 50, SEEK_SET);
        PakSeek(disk_, 50, SEEK_SET);
        EXPECT_EQ(PakSeek(member_, c.offset, c.origin), 0);
        EXPECT_EQ(PakTell(member_), c.expected);
        if (c.diskAgrees) {
            EXPECT_EQ(PakSeek(disk_, c.offset, c.origin), 0);
            EXPECT_EQ(PakTell(disk_), c.expected);
        }
    }
    PakSeek(member_, 30, SEEK_SET);
    PakSeek(member_, 5, SEEK_CUR);
    EXPECT_EQ(PakTell(member_), 35);
    PakSeek(member_, 5, 7); // an unknown origin leaves the position
    EXPECT_EQ(PakTell(member_), 35);
}

TEST_F(PakMemberReadTest, ReadCountsWholeElementsButConsumesTheRest) {
    Prepare(AllBytes().substr(0, 100));
    for (PakFile* file : {member_, disk_}) {
        // Ten bytes remain and three elements of four ask for twelve. Two whole elements are
        // counted, but the two odd bytes are copied and consumed as well, so the position reaches
        // 100 and buffer[9] holds 99.
        PakSeek(file, 90, SEEK_SET);
        // Declared inside the loop so that bytes left by the member cannot pass for bytes read
        // from disk.
        uint8_t buffer[12] = {};
        EXPECT_EQ(PakRead(buffer, 4, 3, file), 2u);
        EXPECT_EQ(PakTell(file), 100);
        EXPECT_EQ(buffer[0], 90);
        EXPECT_EQ(buffer[9], 99);
        EXPECT_EQ(PakRead(buffer, 1, 1, file), 0u);
    }
    EXPECT_EQ(PakRead(nullptr, 1, 4, member_), 0u);
    char one[1];
    EXPECT_EQ(PakRead(one, 0, 4, member_), 0u);
}

TEST_F(PakMemberReadTest, CarriageReturnsAreSkippedByGetCharAndLinesButNotByRead) {
    Prepare("A\r\nB");
    EXPECT_EQ(PakGetChar(member_), 65);
    EXPECT_EQ(PakGetChar(member_), 10);
    EXPECT_EQ(PakGetChar(member_), 66);
    EXPECT_EQ(PakGetChar(member_), -1);
    // The disk file delivers every byte.
    for (int expected : {65, 13, 10, 66, -1}) {
        EXPECT_EQ(PakGetChar(disk_), expected);
    }

    PakSeek(member_, 0, SEEK_SET);
    char line[80];
    // GetLine drops the carriage return but keeps the newline, as fgets does. The last line has no
    // newline and is still returned; null comes only when nothing is left to read.
    ASSERT_NE(FindPakInterface()->GetLine(line, 80, member_), nullptr);
    EXPECT_STREQ(line, "A\n");
    ASSERT_NE(FindPakInterface()->GetLine(line, 80, member_), nullptr);
    EXPECT_STREQ(line, "B");
    EXPECT_EQ(FindPakInterface()->GetLine(line, 80, member_), nullptr);

    PakSeek(member_, 0, SEEK_SET);
    char raw[4];
    ASSERT_EQ(PakRead(raw, 1, 4, member_), 4u);
    EXPECT_EQ(std::string(raw, 4), "A\r\nB");
}

TEST_F(PakMemberReadTest, GetLineStopsOneShortOfTheBufferLikeFgets) {
    Prepare("ABCD");
    PakInterface* reader = FindPakInterface();
    for (PakFile* file : {member_, disk_}) {
        // Three places hold two characters and the terminator, so "ABCD" arrives as "AB" and "CD".
        // The loop also shows that GetLine accepts disk handles.
        char line[3];
        ASSERT_NE(reader->GetLine(line, 3, file), nullptr);
        EXPECT_STREQ(line, "AB");
        ASSERT_NE(reader->GetLine(line, 3, file), nullptr);
        EXPECT_STREQ(line, "CD");
        EXPECT_EQ(reader->GetLine(line, 3, file), nullptr);
    }
}

TEST_F(PakMemberReadTest, EmptyMemberIsAtEndAndUngetStopsAtTheStart) {
    Prepare("");
    // A member is at its end as soon as the position reaches its size, here before any read. A C
    // stream reports the end only after a read has failed.
    EXPECT_NE(PakAtEnd(member_), 0);
    // The character is returned as if pushed back, but the position cannot go below 0 and nothing
    // is stored, so the next read still finds the end.
    EXPECT_EQ(PakUngetChar(member_, 'x'), 'x');
    EXPECT_EQ(PakTell(member_), 0);
    EXPECT_EQ(PakGetChar(member_), -1);
    EXPECT_EQ(PakGetWideChar(member_), 0xFFFF);
}

TEST_F(PakMemberReadTest, UngetMovesBackWithoutChangingTheData) {
    Prepare("xyz");
    EXPECT_EQ(PakGetChar(member_), 'x');
    EXPECT_EQ(PakGetChar(member_), 'y');
    EXPECT_EQ(PakUngetChar(member_, 'Q'), 'Q');
    // Two reads lead to position 2 and the step back to 1. The next read gives 'y' from the
    // member, not the 'Q' that was passed in.
    EXPECT_EQ(PakTell(member_), 1);
    EXPECT_EQ(PakGetChar(member_), 'y');
    EXPECT_EQ(PakAtEnd(member_), 0);
    EXPECT_EQ(PakGetChar(member_), 'z');
    EXPECT_NE(PakAtEnd(member_), 0);
}

TEST_F(PakMemberReadTest, WideCharactersAreLittleEndianUnitsWithCarriageReturnsSkipped) {
    // A, CR, LF, U+20AC, then one odd byte.
    Prepare(std::string("A\0\r\0\n\0\xAC\x20\x7F", 9));
    EXPECT_EQ(PakGetWideChar(member_), u'A');
    EXPECT_EQ(PakGetWideChar(member_), 10);
    // The carriage return unit 0D 00 was passed over between 'A' and the line feed, and AC 20
    // reads low byte first.
    EXPECT_EQ(PakGetWideChar(member_), 0x20AC);
    EXPECT_EQ(PakGetWideChar(member_), 0xFFFF); // the lone last byte is the end
    EXPECT_NE(PakAtEnd(member_), 0);
    // On disk every unit is delivered, then 0xFFFF.
    for (int expected : {0x41, 13, 10, 0x20AC, 0xFFFF, 0xFFFF}) {
        // The first 0xFFFF comes from the odd last byte, the second from the real end of the file.
        EXPECT_EQ(PakGetWideChar(disk_), expected);
    }

    PakSeek(member_, 0, SEEK_SET);
    char16_t line[16];
    ASSERT_NE(FindPakInterface()->GetWideLine(line, 16, member_), nullptr);
    EXPECT_EQ(std::u16string(line), u"A\n");
    ASSERT_NE(FindPakInterface()->GetWideLine(line, 16, member_), nullptr);
    // The lone 7F cannot form a unit, so it ends this line without adding to it, and the next call
    // returns null.
    EXPECT_EQ(std::u16string(line), u"\u20AC");
    EXPECT_EQ(FindPakInterface()->GetWideLine(line, 16, member_), nullptr);
}

// ---- Search ----

TEST_F(PakMountTest, SearchListsArchiveMembersBeforeDiskFiles) {
    WriteFile("a.pak", BuildArchive({{"images\\a.png", "1"},
                                     {"images\\sub\\b.png", "22"},
                                     {"sounds\\c.ogg", "3"}}));
    // The folder is in capitals and the pattern is not, so the disk part of the search must ignore
    // case as well.
    WriteFile(Folder() / "IMAGES" / "disk.png", "d");
    ASSERT_TRUE(Reader().MountArchive("a.pak"));

    std::vector<std::string> names;
    win32::WIN32_FIND_DATAA found;
    // The '*' also matches across separators: "images\*" finds b.png in the subfolder, and only
    // the last part of its name is reported.
    intptr_t search = Reader().FindFirst("images\\*", &found);
    ASSERT_NE(search, -1);
    // FindFirst has already filled in the first match, so it is stored before FindNext is asked
    // for more.
    do {
        names.push_back(found.cFileName);
    } while (Reader().FindNext(search, &found));
    EXPECT_TRUE(Reader().EndFind(search));
    // A lower bound, as the disk listing may add entries of its own. Only the two members have
    // fixed places; disk.png may stand anywhere after them.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "a.png");
    EXPECT_EQ(names[1], "b.png");
    EXPECT_NE(std::find(names.begin() + 2, names.end(), "disk.png"), names.end());

    search = Reader().FindFirst("images\\a.png", &found);
    EXPECT_EQ(search, -1); // no '*': only disk files, and the disk has no such file
    search = Reader().FindFirst("images\\disk.png", &found);
    ASSERT_NE(search, -1);
    EXPECT_STREQ(found.cFileName, "disk.png");
    Reader().EndFind(search);

    search = Reader().FindFirst("sounds\\*.OGG", &found);
    ASSERT_NE(search, -1);
    EXPECT_STREQ(found.cFileName, "c.ogg");
    EXPECT_EQ(found.nFileSizeLow, 1u);
    Reader().EndFind(search);
}

// ---- Registration ----

TEST(PakRegistration, FirstReaderRegistersUntilDeleted) {
    EXPECT_EQ(FindPakInterface(), nullptr);
    auto first = std::make_unique<PakInterface>();
    EXPECT_EQ(FindPakInterface(), first.get());
    // A second reader does not replace the first while that one lives, and deleting the second
    // must not clear the first one's registration.
    auto second = std::make_unique<PakInterface>();
    EXPECT_EQ(FindPakInterface(), first.get());
    second.reset();
    EXPECT_EQ(FindPakInterface(), first.get());
    first.reset();
    EXPECT_EQ(FindPakInterface(), nullptr);
}
