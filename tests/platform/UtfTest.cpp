/*
 * Runs the UTF-8 and UTF-16 converters in both directions: well-formed text must survive the round
 * trip unchanged, and each damaged input must give one exact fallback.
 */
#include <gtest/gtest.h>

#include "platform/win32/Utf.h"

namespace {

TEST(Win32Utf, RoundTripAndDamagedInput) {
    const std::u16string texts[] = {u"", u"plain", u"caf\u00E9", u"\u4E00\u4E8C",
                                    u"\U0001F600 smile"};
    for (const auto& text : texts) {
        EXPECT_EQ(win32::Utf8ToUtf16(win32::Utf16ToUtf8(text)), text);
    }
    EXPECT_EQ(win32::Utf16ToUtf8(u"\u00E9"), "\xC3\xA9");
    // A lone surrogate has no UTF-8 form, so U+FFFD comes out instead, encoded as EF BF BD.
    EXPECT_EQ(win32::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD")
            << "lone surrogate";
    // Bytes that are not UTF-8 are kept as Latin-1 characters: nothing is dropped.
    EXPECT_EQ(win32::Utf8ToUtf16("a\xE9z"), u"a\u00E9z");
    EXPECT_EQ(win32::Utf8ToUtf16("\xC3"), u"\u00C3") << "cut short";
    EXPECT_EQ(win32::Utf8ToUtf16("\xC0\xAF"), u"\u00C0\u00AF") << "overlong";
    EXPECT_EQ(win32::Utf8ToUtf16("\xED\xA0\x80"), u"\u00ED\u00A0\u0080") << "encoded surrogate";
}

} // namespace
