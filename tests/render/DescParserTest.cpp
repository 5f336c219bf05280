// The descriptor language: splitting files into commands, tokenizing, quotes, defines and the
// argument helpers.
#include <gtest/gtest.h>

#include "framework/render/DescParser.h"
#include "tests/render/FontTestSupport.h"

using namespace Dovra;
using fonttest::WriteDescriptor;

namespace {

// Records every command it is asked to run, as text with its line; a command named "FAIL" fails.
class RecordingParser : public DescParser {
public:
    std::vector<std::pair<int, std::u16string>> commands;
    // The command is recorded before it is judged, so a failing one is in the list too. The line
    // has to be taken here, while the command runs, since currentLine is 0 again once the file is
    // read.
    bool InterpretCommand(ListDataElement& command) override {
        commands.emplace_back(currentLine, ElementToText(command));
        // ReportError gives false, which becomes the result of a command named FAIL.
        return ElementToText(command[0]) != u"FAIL" || ReportError(u"failed");
    }
};

std::unique_ptr<SingleDataElement> Single(const std::u16string& t) {
    return std::make_unique<SingleDataElement>(t);
}

// The list of the texts, or the error text when tokenizing fails.
std::u16string Tokens(const std::u16string& text) {
    RecordingParser p;
    ListDataElement list;
    // An error text cannot be mistaken for a list, whose text form starts with a parenthesis.
    if (!p.ParseElements(text, list, false, nullptr)) return u"error: " + p.errorText;
    return DescParser::ElementToText(list);
}

} // namespace

TEST(DescriptorTokenizer, SplitsValuesListsAndQuotesAsTheLanguageSays) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    // A list may open straight after another list but not against a plain value: (1)(2) gives two
    // lists while x(1) fails. Quotes keep blanks, commas and parentheses inside one value, even
    // when they open in mid-word as in ab'c d'. They stay in the value, while a backslash goes and
    // the character after it is taken as it is.
    const std::vector<Case> cases = {
            {u"Cmd (1, 2 (3 4))", u"(Cmd, (1, 2, (3, 4)))"},
            {u"a,b\tc\nd  e", u"(a, b, c, d, e)"},
            {u"Cmd (1 2", u"error: Unterminated List"},
            {u"Cmd 1)", u"error: Unexpected List End"},
            {u"Cmd x(1)", u"error: Unexpected List Start"},
            {u"Cmd 'abc", u"error: Unterminated Single Quotes"},
            {u"Cmd \"abc", u"error: Unterminated Double Quotes"},
            {u"Cmd \"it's\"", u"(Cmd, \"it's\")"},
            {u"Cmd '(a, b)'", u"(Cmd, '(a, b)')"},
            {u"ab'c d'", u"(ab'c d')"},
            {u"'it\\'s'", u"('it's')"},
            {u"a\\ b", u"(a b)"},
            {u"tail\\", u"(tail)"},
            {u"(1)(2) x", u"((1), (2), x)"},
            {u"", u"()"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
}

TEST(DescriptorTokenizer, NestingIsBoundedSoNoTextExhaustsTheStack) {
    // Exactly at the limit, so the extra pair in the second check below makes the first depth that
    // is refused.
    const std::u16string deepest = std::u16string(DescParser::kMaxListDepth, u'(') +
                                   std::u16string(DescParser::kMaxListDepth, u')');
    EXPECT_EQ(Tokens(deepest).substr(0, 3), u"(((");
    EXPECT_EQ(Tokens(u"(" + deepest + u")"), u"error: Lists Nested Too Deeply");
    // None of these lists closes. Getting the depth error and not Unterminated List shows that the
    // limit is applied as the lists open, before the end of the text is reached.
    EXPECT_EQ(Tokens(std::u16string(100000, u'(')), u"error: Lists Nested Too Deeply");
}

TEST(DescriptorTokenizer, ACommandMustStartWithItsName) {
    RecordingParser p;
    EXPECT_FALSE(p.RunCommandText(u"(1) Cmd"));
    EXPECT_EQ(p.errorText, u"Missing Command");
    // Separators alone make an empty command, which succeeds without reaching InterpretCommand.
    EXPECT_TRUE(p.RunCommandText(u"  ,, "));
    EXPECT_TRUE(p.commands.empty());
}

TEST(DescriptorFile, SplitsIntoCommandsWithTheLineEachBeginsOn) {
    struct Case {
        const char* name;
        std::u16string file;
        std::vector<std::pair<int, std::u16string>> commands;
    };
    const std::vector<Case> cases = {
            {"two on one line",
             u"Define A 1; Define B 2",
             {{1, u"(Define, A, 1)"}, {1, u"(Define, B, 2)"}}},
            {"quoted semicolon", u"Define A ';'", {{1, u"(Define, A, ';')"}}},
            {"comment line", u"  # note\nCmd 1", {{2, u"(Cmd, 1)"}}},
            {"hash later on a line", u"Define A 1 # note", {{1, u"(Define, A, 1, #, note)"}}},
            {"last command without semicolon", u"A 1;\n\nB 2", {{1, u"(A, 1)"}, {3, u"(B, 2)"}}},
            {"continued over lines", u"\n\nCmd (1\n   2);", {{3, u"(Cmd, (1, 2))"}}},
            {"comment after a semicolon", u"A 1; # c\nB 2", {{1, u"(A, 1)"}, {2, u"(B, 2)"}}},
            {"carriage returns", u"A\r\n1;\r\nB", {{1, u"(A, 1)"}, {3, u"(B)"}}},
            {"escaped quote in quotes", u"A 'x\\';y'", {{1, u"(A, 'x';y')"}}},
            {"backslash outside quotes", u"A x\\y", {{1, u"(A, xy)"}}},
            {"doubled backslash in quotes", u"A 'x\\\\y'", {{1, u"(A, 'x\\y')"}}},
            {"single quote in double quotes", u"A \"it's;\"", {{1, u"(A, \"it's;\")"}}},
            {"only blanks, comments and semicolons", u" ;\n# x\n\t;;\n", {}},
            {"empty file", u"", {}},
    };
    for (const Case& c : cases) {
        RecordingParser p;
        const std::string path = WriteDescriptor("split.txt", c.file);
        EXPECT_TRUE(p.ReadDescriptorFile(path)) << c.name;
        EXPECT_EQ(p.commands, c.commands) << c.name;
        EXPECT_EQ(p.currentLine, 0) << c.name;
        EXPECT_TRUE(p.currentCommand.empty()) << c.name;
    }
}

TEST(DescriptorFile, UnindentedLinesEndCommandsWhenAsked) {
    RecordingParser p;
    p.flags |= DescParser::EndAtUnindentedLine;
    ASSERT_TRUE(p.ReadDescriptorFile(WriteDescriptor("lines.txt", u"A 1\n  2\nB 3\n\tC\nD")));
    const std::vector<std::pair<int, std::u16string>> expected = {
            {1, u"(A, 1, 2)"}, {3, u"(B, 3, C)"}, {5, u"(D)"}};
    EXPECT_EQ(p.commands, expected);
}

TEST(DescriptorFile, AFailingCommandStopsTheReadingWhereItIs) {
    RecordingParser p;
    ASSERT_FALSE(p.ReadDescriptorFile(WriteDescriptor("fail.txt", u"A;\nFAIL 1;\nB")));
    ASSERT_EQ(p.commands.size(), 2u);
    EXPECT_EQ(p.commands[1].first, 2);
    // The line is reset on failure as well.
    EXPECT_EQ(p.currentLine, 0);

    RecordingParser syntax;
    // The semicolon ends the command even inside the open parenthesis, so the parser gets B (1 and
    // fails before InterpretCommand is called. Only A is recorded.
    ASSERT_FALSE(syntax.ReadDescriptorFile(WriteDescriptor("syntax.txt", u"A;\nB (1;\nC")));
    EXPECT_EQ(syntax.errorText, u"Unterminated List");
    EXPECT_EQ(syntax.commands.size(), 1u);
}

TEST(DescriptorFile, AFileThatCannotBeOpenedFailsWithoutAnError) {
    RecordingParser p;
    EXPECT_FALSE(p.ReadDescriptorFile(tovina::test::ScratchDir() + "/no such file.txt"));
    EXPECT_TRUE(p.errorText.empty());
}

TEST(DescriptorValues, StripQuotesKeepsADoubledQuote) {
    // A quote is dropped unless it directly follows another of the same kind. In 'it''s' the third
    // quote follows the second and stays; by the same rule '' gives one quote and not an empty
    // text. The other kind of quote inside is plain text.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
            {u"'it''s'", u"it's"},
            {u"'a''b'", u"a'b"},
            {u"''", u"'"},
            {u"abc", u"abc"},
            {u"\"x\"\"\"", u"x\"\""},
            {u"'say \"hi\"'", u"say \"hi\""},
            {u"", u""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(DescParser::StripQuotes(in), out);
}

TEST(DescriptorValues, LiteralsAreNumbersAndQuotedTexts) {
    // The first character decides: a digit, a sign or either quote. So 9x counts although it is no
    // number.
    for (const char16_t* t : {u"0", u"9x", u"-1", u"+2", u"'a'", u"\"b\""})
        EXPECT_TRUE(LooksLikeLiteral(t));
    for (const char16_t* t : {u"", u"A", u"_1", u"x9", u"#"}) EXPECT_FALSE(LooksLikeLiteral(t));
}

TEST(DescriptorValues, TextFormOfNestedLists) {
    ListDataElement list;
    list.Append(Single(u"1"));
    auto inner = std::make_unique<ListDataElement>();
    inner->Append(Single(u"2"));
    inner->Append(Single(u"3"));
    list.Append(std::move(inner));
    EXPECT_EQ(DescParser::ElementToText(list), u"(1, (2, 3))");
    ListDataElement copy(list);
    // The casts are unchecked, so the indices must fit the order of the Append calls above. The
    // original is changed after the copying, so a copy that shared its elements would show the 9.
    static_cast<SingleDataElement&>(*static_cast<ListDataElement&>(*list.elements[1]).elements[0])
            .value = u"9";
    EXPECT_EQ(DescParser::ElementToText(copy), u"(1, (2, 3))"); // a deep copy
}

TEST(DescriptorValues, ResolveListDereferencesNamesAndUnquotes) {
    RecordingParser p;
    ListDataElement source;
    ASSERT_TRUE(p.ParseElements(u"X 'y' 3 (x '')", source, false, nullptr));
    ListDataElement into;
    EXPECT_FALSE(p.ResolveList(source, into));
    EXPECT_EQ(p.errorText, u"Unable to Dereference \"X\"");

    auto value = std::make_unique<ListDataElement>();
    value->Append(Single(u"1"));
    value->Append(Single(u"2"));
    p.defines[u"X"] = std::move(value);
    ASSERT_TRUE(p.ResolveList(source, into));
    // X is replaced by its list at both depths, y loses its quotes and '' becomes one quote.
    // Nothing of the failed call is left, though both calls used the same output list.
    EXPECT_EQ(DescParser::ElementToText(into), u"((1, 2), y, 3, ((1, 2), '))");
}

TEST(DescriptorValues, ArgumentHelpers) {
    RecordingParser p;
    ListDataElement args;
    // Indices used below: 0 to 2 are the number lists, 3 is ROW, 4 ONE, 5 the quoted text, 6 NONE,
    // which has no define, and 7 a list holding a list.
    ASSERT_TRUE(p.ParseElements(u"(1 0x10 -3) (1 1x) (0.5 -2 3.25) ROW ONE 'it''s' NONE (1 (2))",
                                args, false, nullptr));
    auto row = std::make_unique<ListDataElement>();
    row->Append(Single(u"'A'"));
    row->Append(Single(u"7"));
    p.defines[u"ROW"] = std::move(row);
    p.defines[u"ONE"] = Single(u"'1'");

    std::vector<int> ints;
    EXPECT_TRUE(p.ArgToInts(args[0], ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));
    EXPECT_FALSE(p.ArgToInts(args[1], ints));
    EXPECT_EQ(ints, (std::vector<int>{1})); // the values before the first that fails

    std::vector<double> doubles;
    EXPECT_TRUE(p.ArgToDoubles(args[2], doubles));
    EXPECT_EQ(doubles, (std::vector<double>{0.5, -2.0, 3.25}));

    // A define holding a list is used as stored (its quotes stay).
    std::vector<std::u16string> texts;
    EXPECT_TRUE(p.ArgToStrings(args[3], texts));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"'A'", u"7"}));
    // Filled beforehand to show that the helper empties its output even when it fails.
    texts = {u"left over"};
    EXPECT_FALSE(p.ArgToStrings(args[4], texts)); // a single value, no message
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(p.ArgToStrings(args[6], texts));
    EXPECT_EQ(p.errorText, u"Unable to Dereference \"NONE\"");
    EXPECT_FALSE(p.ArgToStrings(args[7], texts)); // nested list
    EXPECT_TRUE(texts.empty());

    std::u16string text;
    // A define of a single value is followed and loses its quotes, unlike the items of the list
    // define above.
    EXPECT_TRUE(p.ArgToString(args[4], text));
    EXPECT_EQ(text, u"1");
    EXPECT_TRUE(p.ArgToString(args[5], text));
    EXPECT_EQ(text, u"it's");
    EXPECT_FALSE(p.ArgToString(args[3], text)); // names a list
    EXPECT_FALSE(p.ArgToString(args[0], text)); // is a list

    ListDataElement list;
    EXPECT_TRUE(p.ArgToList(args[3], list));
    EXPECT_EQ(DescParser::ElementToText(list), u"('A', 7)");
    EXPECT_FALSE(p.ArgToList(args[4], list));
    // The earlier contents are replaced, not added to, and 0x10 stays text since no number is read
    // here.
    EXPECT_TRUE(p.ArgToList(args[0], list));
    EXPECT_EQ(DescParser::ElementToText(list), u"(1, 0x10, -3)");
}

TEST(DescriptorValues, DefinesAreFoundInAnyLetterCase) {
    RecordingParser p;
    p.defines[u"ROW"] = Single(u"1");
    EXPECT_NE(p.FindDefine(u"row"), nullptr);
    EXPECT_NE(p.FindDefine(u"Row"), nullptr);
    EXPECT_EQ(p.FindDefine(u"ROWS"), nullptr);
}

TEST(DescriptorFile, DamagedFilesEndWhereTheirTextEnds) {
    // Writes the bytes as given, so a case can hold an odd number of them.
    auto raw = [](const std::string& name, const std::string& bytes) {
        const std::string path = tovina::test::ScratchDir() + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<int, std::u16string>> commands;
    };
    using namespace std::string_literals;
    // Characters are two bytes, low byte first. The s suffix keeps the NULs, and some literals are
    // split because a digit or letter right after an escape would be read as part of it, as with
    // \0 before 1. The x ending the first case is half a character and is dropped.
    const std::vector<Case> cases = {
            {"a lone last byte",
             "A\0 \0"
             "1\0;\0B\0x"s,
             {{1, u"(A, 1)"}, {1, u"(B)"}}},
            {"the unit 0xFFFF ends the file", "A\0\xFF\xFF;\0B\0"s, {{1, u"(A)"}}},
            {"a byte-order mark is a character",
             "\xFF\xFE"
             "A\0"s,
             {{1, u"(\uFEFFA)"}}},
            {"NUL characters are text", "A\0\0\0B\0"s, {{1, u"(A\0B)"s}}},
            {"an unterminated quote runs to the end", "A\0 \0'\0;\0"s, {}},
    };
    for (const Case& c : cases) {
        RecordingParser p;
        const bool ok = p.ReadDescriptorFile(raw("damaged.txt", c.bytes));
        EXPECT_EQ(p.commands, c.commands) << c.name;
        // Only the case of this name is expected to fail: its semicolon lies inside the quote, so
        // no command is ever complete. Renaming the case means changing the text here too.
        EXPECT_EQ(ok, std::string(c.name) != "an unterminated quote runs to the end") << c.name;
    }
}
