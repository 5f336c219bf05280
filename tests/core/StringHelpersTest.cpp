/*
 * Checks the text, number, path and formatting helpers, mostly through tables that run one call
 * per row and name the failing row. The rows pin down odd results as well as plain ones: wrapped
 * overflow, accepted fragments, and what an output variable holds after a failure. The path tests
 * work on real files under the scratch folder. Two of them change the process-wide data folder, so
 * the order of calls inside them matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/base/StringHelpers.h"
#include "framework/base/SystemInfo.h"
#include "platform/win32/DebugOutput.h"
#include "tests/support/TestEnv.h"

using namespace Dovra;

namespace {

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

// A failed parse leaves 0, not the caller's old value. The hex mark x is taken after a single
// leading '0' or '-', so "-x1F" is -31 while "-0x1F" fails. Overflow wraps at 32 bits: 4294967297
// is 2^32 + 1 and gives 1.
TEST(StringHelpersNumbers, ParseIntTable) {
    const IntCase cases[] = {
            {"123", true, 123},
            {"-42", true, -42},
            {"0x10", true, 16},
            {"0X10", true, 16},
            {"0x1F", true, 31},
            {"-x1F", true, -31},
            {"0x", true, 0},
            {"12a", false, 0},
            {"", false, 0},
            {"5x1", false, 0},
            {"-", true, 0},
            {"-0x1F", false, 0},
            {" 1", false, 0},
            {"+1", false, 0},
            {"0xfF", true, 255},
            {"4294967297", true, 1},
            {"2147483648", true, INT_MIN},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a parser that leaves the output untouched is
        // caught.
        int value = 77;
        EXPECT_EQ(ParseInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        int wide = 77;
        EXPECT_EQ(ParseWideInt(Widen(c.text), wide), c.ok) << c.text;
        EXPECT_EQ(wide, c.value) << c.text;
    }
    int value = 0;
    // U+0661 is a digit in Unicode but not in ASCII.
    EXPECT_FALSE(ParseWideInt(u"1\u0661", value)) << "only ASCII digits count";
}

// Plain decimals only: no exponent, no plus sign, one point at most. A lone point counts as zero,
// yet empty text fails.
TEST(StringHelpersNumbers, ParseWideDoubleTable) {
    const struct {
        const char16_t* text;
        bool ok;
        double value;
    } cases[] = {
            {u"3.25", true, 3.25}, {u"-0.5", true, -0.5},  {u"1e3", false, 0.0},
            {u"5.", true, 5.0},    {u".", true, 0.0},      {u"", false, 0.0},
            {u"+1", false, 0.0},   {u"1.2.3", false, 0.0}, {u"12", true, 12.0},
    };
    for (const auto& c : cases) {
        double value = 9.0;
        EXPECT_EQ(ParseWideDouble(c.text, value), c.ok);
        // Exact comparison works because each expected value is a binary fraction, such as 3.25 =
        // 13/4.
        EXPECT_EQ(value, c.value);
    }
}

// Unlike ParseInt, empty text is accepted here and gives 0.
TEST(StringHelpersNumbers, ParseHexTable) {
    const struct {
        const char* text;
        bool ok;
        unsigned value;
    } cases[] = {
            {"FF", true, 255},
            {"fF", true, 255},
            {"", true, 0},
            {"DEADBEEF", true, 0xDEADBEEFu},
            {"123456789", true, 0x23456789u}, // more than 8 digits keep the low 32 bits
    };
    for (const auto& c : cases) {
        unsigned value = 5;
        EXPECT_EQ(ParseHex(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    unsigned value = 0;
    EXPECT_FALSE(ParseHex("G", value));
    // Digits count by their place from the right, so the 1 in "1G" has already added 1 * 16 = 0x10
    // when the G fails the call.
    EXPECT_FALSE(ParseHex("1G", value));
    EXPECT_EQ(value, 0x10u) << "the digits before the bad one stay added";
}

TEST(StringHelpersText, WidenAndNarrow) {
    std::string bytes;
    // Starts at 0, so the text also holds a zero byte, which must not end the conversion early.
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    std::u16string wide = Widen(bytes);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0xE9], u'\u00E9');
    EXPECT_EQ(Narrow(wide), bytes);
    // A character outside the code page becomes '?' instead of emptying the text.
    EXPECT_EQ(Narrow(u"a\u4E00b"), "a?b");
    // This character is a surrogate pair in UTF-16, and each of its two units becomes its own '?'.
    EXPECT_EQ(Narrow(u"\U0001F600"), "??");
}

// Only ASCII letters change case and only ASCII white space is trimmed, so byte 0xE9 passes
// through whatever the machine's locale says.
TEST(StringHelpersText, CaseAndTrimFollowTheCLocale) {
    EXPECT_EQ(UpperCased("abc\xE9z1"), "ABC\xE9Z1");
    EXPECT_EQ(UpperCasedWide(u"abc\u00E9\u0436"), u"ABC\u00E9\u0436");
    EXPECT_EQ(TrimSpaces(" \t\r\n\v\fx y \n"), "x y");
    EXPECT_EQ(TrimSpaces(" \t \n"), "");
    EXPECT_EQ(TrimSpaces("\xA0x\xA0"), "\xA0x\xA0") << "no-break space is not C-locale white space";
}

// INT_MIN is the hard row: its magnitude, 2147483648, does not fit in an int, so simply negating
// the number would overflow. The minus sign does not count towards a group of three.
TEST(StringHelpersText, GroupDigits) {
    const struct {
        int number;
        const char16_t* text;
    } cases[] = {{0, u"0"},
                 {999, u"999"},
                 {1000, u"1,000"},
                 {12345, u"12,345"},
                 {1234567, u"1,234,567"},
                 {-1234, u"-1,234"},
                 {INT_MIN, u"-2,147,483,648"}};
    for (const auto& c : cases) {
        EXPECT_EQ(GroupDigits(c.number), c.text) << c.number;
    }
}

TEST(StringHelpersText, FindNoCaseAndLessNoCase) {
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(FindNoCase("Hello", "xyz"), -1);
    // An empty search text is found at 0, except in an empty text, where the answer is -1.
    EXPECT_EQ(FindNoCase("Hello", ""), 0);
    EXPECT_EQ(FindNoCase("", ""), -1);
    EXPECT_EQ(FindNoCase("ab", "abc"), -1);
    EXPECT_TRUE(LessNoCase("apple", "BANANA"));
    // Texts that differ only in case are not less in either direction, which a strict ordering
    // needs to treat them as equal.
    EXPECT_FALSE(LessNoCase("Apple", "apple"));
    EXPECT_FALSE(LessNoCase("apple", "Apple"));
    EXPECT_TRUE(LessNoCase("ab", "ABC"));
    // Upper-casing would turn this around, since 'Z' is 90 and '_' is 95.
    EXPECT_TRUE(LessNoCase("_", "Z")) << "compared lower-cased: '_' (95) < 'z' (122)";
}

struct PathCase {
    const char* path;
    const char* base;
    const char* result;
};

// Both kinds of slash separate, and the last one of either kind splits the path. The extension is
// cut at the last dot of the file name, so the dot in the folder "a.b" does not count.
TEST(StringHelpersPaths, SplittingAndSeparators) {
    EXPECT_EQ(FileNamePart("a\\b/c.png"), "c.png");
    EXPECT_EQ(FileNamePart("plain"), "plain");
    EXPECT_EQ(FileNameOf("images/a.b/c", true), "c");
    EXPECT_EQ(FileNameOf("c.tar.gz", true), "c.tar");
    EXPECT_EQ(FileNameOf("dir/c.tar.gz", false), "c.tar.gz");
    EXPECT_EQ(DirectoryPart("a\\b/c.png", false), "a\\b");
    EXPECT_EQ(DirectoryPart("a\\b/c.png", true), "a\\b/");
    EXPECT_EQ(DirectoryPart("c.png", true), "");
    EXPECT_EQ(StripTrailingSeparator("dir\\"), "dir");
    // One separator is removed, not the whole run.
    EXPECT_EQ(StripTrailingSeparator("dir//"), "dir/");
    EXPECT_EQ(EnsureTrailingSeparator("dir", false), "dir/");
    EXPECT_EQ(EnsureTrailingSeparator("dir", true), "dir\\");
    EXPECT_EQ(EnsureTrailingSeparator("dir\\", false), "dir\\");
    // Empty stays empty: a separator alone would name the root.
    EXPECT_EQ(EnsureTrailingSeparator("", true), "");
}

// Each leading ".." takes one folder off the base. With three of them on "a\\", the first removes
// "a" and the other two stay in the result. A ".." further inside the path is left as it is, and a
// base that is itself "../" has no folder to give up. A leading slash keeps just the drive of the
// base.
TEST(StringHelpersPaths, ResolveRelativePathTable) {
    const PathCase cases[] = {
            {"x.png", "C:\\game\\fonts", "C:\\game\\fonts\\x.png"},
            {"..\\..\\..\\x.png", "a\\", "..\\..\\x.png"},
            {"/x.png", "C:/game/", "C:/x.png"},
            {"../images/f.png", "data\\fonts\\", "data\\images\\f.png"},
            {"./f.png", "data/", "data/f.png"},
            {"D:\\abs.png", "data/", "D:\\abs.png"},
            {"sub/../x.png", "data/", "data/sub/../x.png"},
            {"x.png", "", "x.png"},
            {"../x.png", "../", "../../x.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveRelativePath(c.path, c.base), c.result) << c.path << " on " << c.base;
    }
}

TEST(StringHelpersPaths, MakeAndRemoveDirectoryTree) {
    namespace fs = std::filesystem;
    std::string root = tovina::test::ScratchDir() + "/tree";
    // The mixed separators must produce nested folders, not one folder with a backslash in its
    // name.
    MakeDirectories(root + "\\a\\b/c");
    ASSERT_TRUE(fs::is_directory(root + "/a/b/c"));
    std::ofstream(root + "/a/file.txt") << "x";
    std::ofstream(root + "/a/b/c/deep.txt") << "y";
    // A link to a folder outside the tree is removed, never followed.
    std::string outside = tovina::test::ScratchDir() + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/keep.txt") << "z";
    fs::create_directory_symlink(outside, root + "/a/link");

    EXPECT_TRUE(RemoveDirectoryTree(root));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));

    // Nothing to remove counts as failure. The root and the empty name must be refused before any
    // deletion starts, because these calls run against the real file system.
    EXPECT_FALSE(RemoveDirectoryTree(root)) << "a missing folder";
    EXPECT_FALSE(RemoveDirectoryTree("/"));
    EXPECT_FALSE(RemoveDirectoryTree(""));
}

TEST(StringHelpersFormat, NarrowFormatsAtAnyLength) {
    EXPECT_EQ(FormatText("%d-%s-%05.1f", 42, "ab", 3.14159), "42-ab-003.1");
    // Long enough to show up a result cut at a small fixed buffer.
    std::string big(5000, 'q');
    EXPECT_EQ(FormatText("<%s>", big.c_str()), "<" + big + ">");
    EXPECT_EQ(FormatText("%s", std::string(160, 'a').c_str()).size(), 160u);
    EXPECT_EQ(FormatText("%s", std::string(161, 'a').c_str()).size(), 161u);
}

// In a wide format %s takes wide text and %S or %hs narrow text, so swapping them would read the
// argument with the wrong character size.
TEST(StringHelpersFormat, WideFormatsWithWindowsMeanings) {
    EXPECT_EQ(FormatWideText(u"%s=%d", u"count", 7), u"count=7");
    EXPECT_EQ(FormatWideText(u"%S|%hs|%ls", "nar", "row", u"wide\u4E00"), u"nar|row|wide\u4E00");
    EXPECT_EQ(FormatWideText(u"[%5s][%-4s][%.2s]", u"ab", u"c", u"xyz"), u"[   ab][c   ][xy]");
    // 3000000000 is above INT_MAX and would print as negative if %u were handled as signed.
    EXPECT_EQ(FormatWideText(u"%04X %x %u %c%%", 0xBEEFu, 255u, 3000000000u, u'\u00E9'),
              u"BEEF ff 3000000000 \u00E9%");
    // The star takes its width from the arguments: 4 is the width and 9 the number, printed as
    // three spaces and a 9.
    EXPECT_EQ(FormatWideText(u"%.2f %g %*d", 2.5, 0.125, 4, 9), u"2.50 0.125    9");
    // The value needs more than 32 bits, so a conversion that ignored the I64 length would print
    // another number.
    EXPECT_EQ(FormatWideText(u"%I64d %lld", static_cast<long long>(-5000000000LL), 7LL),
              u"-5000000000 7");
    EXPECT_EQ(FormatWideText(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    EXPECT_EQ(FormatWideText(u"100%"), u"100%") << "an unfinished conversion is kept";
    std::u16string big(3000, u'w');
    EXPECT_EQ(FormatWideText(u"%s!", big.c_str()), big + u"!");
}

TEST(StringHelpersFormat, DebugLogNarrowsIntoDebuggerOutput) {
    // The log is shared by the process, so earlier output has to go before the exact comparison.
    win32::ClearDebugOutputLog();
    DebugLog(u"Loaded %d of %s\r\n", 3, u"caf\u00E9\u4E00");
    EXPECT_EQ(win32::DebugOutputLog(), "Loaded 3 of caf\xE9?\r\n");
}

TEST(StringHelpersPaths, DataFolderGetsOneTrailingSeparator) {
    // The data folder is only taken on a system that reports major version 6 or later: this one does.
    ASSERT_TRUE(IsWindowsMajor6OrLater());
    EXPECT_FALSE(IsWindows9x());
    // Backslashes become slashes and one separator is added at the end, unless it is already there
    // or the name is empty.
    SetDataFolder("/tmp/x\\Company\\Product");
    EXPECT_EQ(GetDataFolder(), "/tmp/x/Company/Product/");
    SetDataFolder("/tmp/y/");
    EXPECT_EQ(GetDataFolder(), "/tmp/y/");
    SetDataFolder("");
    EXPECT_EQ(GetDataFolder(), "");
}

// Each row gives a data folder and a wanted folder below, beside or without it. A refusal has to
// give its reason and leave nothing on disk; a success has to create a folder open to its owner
// alone.
TEST(StringHelpersPaths, FoldersOfTheDataFolderAreMadeOnlyWhereNoOtherUserCanReach) {
    namespace fs = std::filesystem;
    const std::string top = tovina::test::ScratchDir() + "/own-folders";
    const std::string oldData = AppDataFolder;
    struct Case {
        const char* what;
        std::string data; // the data folder ("" none)
        std::string folder;
        const char* reason; // empty: made
    };
    const std::vector<Case> cases = {
            {"below the data folder, with '\\'", top + "/data", top + "/data/cached\\snd", ""},
            {"the data folder itself", top + "/data", top + "/data/", ""},
            {"outside the data folder", top + "/data", top + "/elsewhere",
             "is not in the data folder"},
            {"climbing out of it", top + "/data", top + "/data/../elsewhere", "through \"..\""},
            {"without a data folder", "", top + "/data/cached", "there is no data folder"},
            {"in a data folder others may write", top + "/open", top + "/open/cached",
             "can be written by other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(top);
        // Only the open folder exists beforehand, so the other rows also need the data folder
        // itself created. The mode is set separately because the umask would take bits away at
        // creation.
        fs::create_directories(top + "/open");
        ::chmod((top + "/open").c_str(), 0777);
        SetDataFolder(c.data);
        std::string reason;
        const bool made = MakeDataFolderPath(c.folder, &reason);
        EXPECT_EQ(made, std::string(c.reason).empty()) << reason;
        // An empty expected reason is found in any text, so this check matters for the refused
        // rows.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (made) {
            struct stat info {};
            std::string disk = c.folder;
            // On this file system a backslash is an ordinary character in a name, so the path
            // needs real slashes before stat.
            for (char& ch : disk) ch = ch == '\\' ? '/' : ch;
            ASSERT_EQ(::stat(disk.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
        // Checked after every row, so a refusal that comes too late, once the folder is made,
        // fails as well.
        EXPECT_FALSE(fs::exists(top + "/elsewhere"));
        EXPECT_FALSE(fs::exists(top + "/open/cached"));
    }
    AppDataFolder = oldData;
}

} // namespace
