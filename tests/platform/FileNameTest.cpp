// The one file-name encoder: names stay one harmless path component and come back exactly.
#include <gtest/gtest.h>

#include "platform/win32/FileName.h"

namespace {

TEST(FileName, EncodesEveryNameAsOneSafeComponentAndBack) {
    struct Case {
        std::string name;
        std::string encoded;
    } cases[] = {
            {"Tovina-Cafe_2.0", "Tovina-Cafe_2.0"},
            {"..", "%2E."},               // never the parent folder
            {".hidden", "%2Ehidden"},     // never a dot file
            {"a/b\\c", "a%2Fb%5Cc"},      // never a second component
            {"@values", "%40values"},     // never the value file of a key
            {"100%", "100%25"},           // the escape character itself
            {"caf\xC3\xA9", "caf%C3%A9"}, // bytes beyond ASCII
            {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win32::EncodeFileName(c.name), c.encoded);
        std::string back;
        ASSERT_TRUE(win32::DecodeFileName(c.encoded, back));
        EXPECT_EQ(back, c.name);
    }
}

TEST(FileName, MalformedEscapesAreRefused) {
    for (const char* text : {"%", "%4", "a%G1", "%%41"}) {
        std::string back = "left over";
        EXPECT_FALSE(win32::DecodeFileName(text, back)) << text;
        EXPECT_TRUE(back.empty()) << text;
    }
    std::string lower;
    ASSERT_TRUE(win32::DecodeFileName("%c3%a9", lower));
    EXPECT_EQ(lower, "\xC3\xA9");
}

} // namespace
