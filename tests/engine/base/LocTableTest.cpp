// The text table read from "cfg\loc.xml" and the text variables.
#include <gtest/gtest.h>

#include "engine/base/LocTable.h"
#include "engine/base/TextVarStore.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace {

class LocTableLoad : public ::testing::Test {
protected:
    // Paired with the CoUninitialize in TearDown, so each test starts and ends its own
    // initialisation.
    void SetUp() override { win32::CoInitialize(nullptr); }
    void TearDown() override { win32::CoUninitialize(); }
};

TEST_F(LocTableLoad, KeepsTheFirstOfDuplicatesAndSkipsEmptyMissingAndTooLongTexts) {
    // These two lengths mark the limit from both sides: 2047 characters are kept whole, while 2048
    // make the entry drop out completely instead of being cut.
    std::u16string longest(2047, u'a');
    std::u16string tooLong(2048, u'b');
    std::string path =
            enginetest::WriteXml("loc/loc.xml", u"<root>"
                                                u"<loc id=\"app_title\" text=\"Tovina Caf\u00e9\"/>"
                                                u"<loc id=\"app_title\" text=\"Second\"/>"
                                                u"<loc id=\"empty\" text=\"\"/>"
                                                u"<loc id=\"notext\"/>"
                                                u"<loc text=\"no id\"/>"
                                                u"<loc id=\"longest\" text=\"" +
                                                        longest +
                                                        u"\"/>"
                                                        u"<loc id=\"toolong\" text=\"" +
                                                        tooLong +
                                                        u"\"/>"
                                                        u"<loc id=\"after\" text=\"still read\"/>"
                                                        u"<other id=\"other\" text=\"not a loc\"/>"
                                                        u"</root>");
    LocTable table;
    EXPECT_TRUE(table.Load(path.c_str()));
    EXPECT_EQ(table.Get("app_title"), u"Tovina Caf\u00e9");
    EXPECT_EQ(table.Get("longest"), longest);
    EXPECT_EQ(table.Get("after"), u"still read");
    for (const char* missing : {"empty", "notext", "toolong", "other", "APP_TITLE", ""}) {
        // Addresses are compared, not contents: each miss must return the one shared EmptyLocText
        // object. "APP_TITLE" misses because ids are matched with their case.
        EXPECT_EQ(&table.Get(missing), &EmptyLocText) << missing;
    }
    // Only "app_title", "longest" and "after" count; the second "app_title" neither replaces the
    // first nor adds an entry.
    EXPECT_EQ(table.Count(), 3u);
}

TEST_F(LocTableLoad, AMissingOrDamagedFileLeavesTheTableEmpty) {
    LocTable table;
    // Load answers true even for a file that is not there, so its result cannot tell a caller that
    // texts are missing.
    EXPECT_TRUE(table.Load(enginetest::ScratchFile("loc/none.xml").c_str()));
    // Neither element is closed, so the document does not parse and even the complete-looking
    // entry "a" is not taken.
    std::string damaged =
            enginetest::WriteXml("loc/damaged.xml", u"<root><loc id=\"a\" text=\"b\">");
    EXPECT_TRUE(table.Load(damaged.c_str()));
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(table.Get("a").empty());
}

TEST(TextVariables, SetGetAndCreateOnFirstUse) {
    TextVarStore vars;
    vars.SetInt("money", -25);
    EXPECT_EQ(vars.Get("money"), u"-25");
    vars.SetInt("money", 1234567);
    EXPECT_EQ(vars.Get("money"), u"1234567");
    vars.SetText("cafe", u"Caf\u00e9 1");
    EXPECT_EQ(vars.Get("cafe"), u"Caf\u00e9 1");
    // Has must be asked before Get here: reading an unknown name creates it with an empty text,
    // after which Has answers true.
    EXPECT_FALSE(vars.Has("never_set"));
    EXPECT_EQ(vars.Get("never_set"), u"");
    EXPECT_TRUE(vars.Has("never_set"));
    // Names differ by case, so this reads a new empty variable and not the number stored under
    // "money".
    EXPECT_EQ(vars.Get("Money"), u"");
}

} // namespace
