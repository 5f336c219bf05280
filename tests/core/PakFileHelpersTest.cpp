// The file helpers with and without a registered reader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/base/PakFileHelpers.h"
#include "framework/base/PakInterface.h"
#include "tests/core/PakTestSupport.h"

using namespace Dovra;
using namespace paktest;

namespace {

// Runs the file helpers with no reader alive, then across the moment one appears and goes. The
// early tests make the same calls on a helper handle and on a plain C stream, so the C library
// supplies the expected values. The last test mounts an archive while a disk handle is open, which
// shows that disk or archive is decided when a file is opened. The fixture gives each test its own
// current folder, so the short relative names resolve there.
class PakHelpersTest : public WorkFolderTest {};

} // namespace

TEST_F(PakHelpersTest, WithoutReaderHandlesBehaveLikeTheCLibrary) {
    ASSERT_EQ(FindPakInterface(), nullptr);
    const std::string bytes = "line one\r\nline two\n";
    WriteFile("f.txt", bytes);
    PakFile* file = PakOpen("f.txt", "rb");
    ASSERT_NE(file, nullptr);
    std::FILE* plain = std::fopen("f.txt", "rb");
    ASSERT_NE(plain, nullptr);

    char a[6];
    char b[6];
    EXPECT_EQ(PakRead(a, 2, 3, file), std::fread(b, 2, 3, plain));
    EXPECT_EQ(std::string(a, 6), std::string(b, 6));
    EXPECT_EQ(PakSeek(file, -3, SEEK_END), std::fseek(plain, -3, SEEK_END));
    EXPECT_EQ(PakTell(file), std::ftell(plain));
    // A refused seek must leave the position alone. The text has 19 bytes, so both files stay at
    // 16 and the loop below reads 'w', 'o', the newline and then EOF.
    EXPECT_EQ(PakSeek(file, -1, SEEK_SET), std::fseek(plain, -1, SEEK_SET));
    EXPECT_EQ(PakTell(file), std::ftell(plain));
    while (true) {
        int c = PakGetChar(file);
        EXPECT_EQ(c, std::fgetc(plain));
        // The end flag follows the C rule: it is still clear after the newline and set only by the
        // read that fails.
        EXPECT_EQ(PakAtEnd(file) != 0, std::feof(plain) != 0);
        if (c == EOF) break;
    }
    EXPECT_EQ(PakUngetChar(file, 'x'), std::ungetc('x', plain));
    EXPECT_EQ(PakGetChar(file), std::fgetc(plain));
    EXPECT_EQ(PakGetWideChar(file), 0xFFFF);
    EXPECT_EQ(PakClose(file), std::fclose(plain));
}

TEST_F(PakHelpersTest, WithoutReaderMissingFileGivesNull) {
    EXPECT_EQ(PakOpen("missing.txt", "rb"), nullptr);
    EXPECT_EQ(PakOpen(nullptr, "rb"), nullptr);
    // Null handles give failure results, not crashes.
    EXPECT_EQ(PakRead(nullptr, 1, 1, nullptr), 0u);
    EXPECT_EQ(PakGetChar(nullptr), EOF);
    EXPECT_EQ(PakGetWideChar(nullptr), 0xFFFF);
    EXPECT_NE(PakAtEnd(nullptr), 0);
    EXPECT_EQ(PakClose(nullptr), EOF);
}

TEST_F(PakHelpersTest, WithoutReaderBackslashesAndCaseFindDiskFiles) {
    WriteFile(Folder() / "Cfg" / "Loc.xml", "x");
    PakFile* file = PakOpen("cfg\\LOC.XML", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PakGetChar(file), 'x');
    PakClose(file);
}

TEST_F(PakHelpersTest, WideCharsFromDiskAreLittleEndianUnits) {
    // The length 5 is given because the text holds a zero byte. The units are 61 00 and AC 20; the
    // odd 01 gives 0xFFFF.
    WriteFile("w.txt", std::string("a\0\xAC\x20\x01", 5));
    PakFile* file = PakOpen("w.txt", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PakGetWideChar(file), u'a');
    EXPECT_EQ(PakGetWideChar(file), 0x20AC);
    EXPECT_EQ(PakGetWideChar(file), 0xFFFF);
    EXPECT_EQ(PakGetWideChar(file), 0xFFFF);
    PakClose(file);
}

TEST_F(PakHelpersTest, HandleOpenedBeforeTheReaderStaysADiskFile) {
    WriteFile("name.txt", "disk");
    PakFile* early = PakOpen("name.txt", "rb");
    ASSERT_NE(early, nullptr);

    WriteFile("a.pak", BuildArchive({{"name.txt", "member"}}));
    auto reader = std::make_unique<PakInterface>();
    ASSERT_TRUE(reader->MountArchive("a.pak"));
    ASSERT_EQ(FindPakInterface(), reader.get());

    char text[8] = {};
    EXPECT_EQ(PakRead(text, 1, 7, early), 4u);
    EXPECT_STREQ(text, "disk");
    EXPECT_EQ(PakClose(early), 0);

    PakFile* late = PakOpen("name.txt", "rb");
    ASSERT_NE(late, nullptr);
    // PakRead adds no terminator, so the buffer is cleared for EXPECT_STREQ to find one after six
    // bytes.
    std::memset(text, 0, sizeof(text));
    EXPECT_EQ(PakRead(text, 1, 7, late), 6u);
    EXPECT_STREQ(text, "member");
    PakClose(late);

    reader.reset();
    EXPECT_EQ(FindPakInterface(), nullptr);
}
