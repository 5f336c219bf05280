// The XML parser: item sequences and error texts, the same in every encoding it reads.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "framework/base/PakInterface.h"
#include "framework/base/XMLParser.h"
#include "tests/core/PakTestSupport.h"

using namespace Dovra;
using namespace paktest;

namespace {

// Every UTF-16 unit is encoded by itself in one to three bytes. Surrogate pairs are not joined, so
// each half comes out as a three-byte sequence of its own. The results are compared with the
// narrow strings of the test tables, so a change here shifts every expectation that holds a
// character above 0x7F.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+20AC gives E2 82 AC: the top four bits are 2, the middle six 2 and the low six
            // 0x2C.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One item in a compact form: <name [k=v,...]>@section, </name>@section, T:text@section,
// ?target|body, !comment.
std::string Describe(const XMLItem& item) {
    std::string out;
    switch (item.type) {
    case XMLItemStartTag: {
        out = "<" + Utf8(item.value);
        if (!item.attributes.empty()) {
            out += " [";
            bool first = true;
            for (const auto& [name, value] : item.attributes) {
                out += (first ? "" : ",") + Utf8(name) + "=" + Utf8(value);
                first = false;
            }
            out += "]";
        }
        out += ">";
        break;
    }
    case XMLItemEndTag:
        out = "</" + Utf8(item.value) + ">";
        break;
    case XMLItemText:
        out = "T:" + Utf8(item.value);
        break;
    case XMLItemInstruction:
        // The body follows the target unchanged, its leading space included: <?xml version=1.0?>
        // becomes "?xml| version=1.0".
        out = "?" + Utf8(item.value) + "|" + Utf8(item.instruction);
        break;
    case XMLItemComment:
        // A comment's text arrives in the instruction field, not in value.
        out = "!" + Utf8(item.instruction);
        break;
    default:
        // An item whose type is none of the above still leaves a visible entry, so the list
        // comparison fails on it instead of passing over it.
        out = "?none";
        break;
    }
    // The section is the path of the open elements. A start tag carries only its parents, while
    // its end tag still includes the element itself: in <r><s><t/></s></r>, t gives "<t>@r/s" and
    // then "</t>@r/s/t". At the top level a start tag has an empty section and no "@" is written.
    if (!item.section.empty() && item.type != XMLItemInstruction && item.type != XMLItemComment) {
        out += "@" + Utf8(item.section);
    }
    return out;
}

// Parses a file to its end: every item, then "END" or "ERR <line>: <text>".
std::vector<std::string> ParseAll(const std::string& path, bool reportComments = false) {
    XMLParser parser;
    parser.SetReportComments(reportComments);
    std::vector<std::string> out;
    // A failed open gives a list of one error entry and no items, in the same "ERR" form as an
    // error met while parsing.
    if (!parser.Open(path)) {
        out.push_back("ERR " + std::to_string(parser.LineNumber()) + ": " +
                      Utf8(parser.ErrorText()));
        return out;
    }
    XMLItem item;
    int guard = 0;
    // The guard bounds a parser that never reaches its end: at most 9999 items are kept, and the
    // list then differs from any short expectation instead of the test hanging.
    while (parser.ParseNext(item) && ++guard < 10000) {
        out.push_back(Describe(item));
    }
    // ParseNext returns false both at the end of the document and on an error; only Failed() tells
    // the two apart. The items read before an error stay in the list ahead of it.
    if (parser.Failed()) {
        out.push_back("ERR " + std::to_string(parser.LineNumber()) + ": " +
                      Utf8(parser.ErrorText()));
    } else {
        out.push_back("END");
    }
    return out;
}

// Gives the bytes of a file holding the text in the named encoding. A name that matches no branch
// gives an empty string, which the parser reads as an empty document, so a new encoding needs a
// branch here as well as an entry in the suite's list.
std::string Encode(const std::u16string& text, const std::string& encoding) {
    std::string out;
    if (encoding == "8bit") {
        for (char16_t c : text) {
            // Only the low byte of a unit is kept, so a document shared by all encodings has to
            // stay below U+0100. Higher characters are written as numeric references or tested in
            // the byte table further down.
            out += static_cast<char>(c);
        }
    } else if (encoding == "utf8") {
        // The mark is what selects UTF-8; the same bytes without it are read as 8-bit text.
        out = "\xEF\xBB\xBF" + Utf8(text);
    } else if (encoding == "utf16le" || encoding == "utf16be") {
        const bool big = encoding == "utf16be";
        // The mark goes through the same loop as the text and so takes its byte order: FF FE for
        // little-endian, FE FF for big-endian. '<' then becomes 3C 00 or 00 3C.
        std::u16string withMark = u"\uFEFF" + text;
        for (char16_t c : withMark) {
            const char low = static_cast<char>(c & 0xFF);
            const char high = static_cast<char>(c >> 8);
            out += big ? high : low;
            out += big ? low : high;
        }
    }
    return out;
}

// One document with the list ParseAll must return for it, closing "END" or "ERR" entry included.
// The text in `what` also becomes part of the test's name, so it must stay unique even after its
// punctuation is replaced.
struct ParseCase {
    const char* what;
    std::u16string document;
    std::vector<std::string> expected;
};

// Written once, read in 8-bit, UTF-8 with its mark and UTF-16 in both byte orders.
const ParseCase kCases[] = {
        {"self-closing tag with quoted attributes",
         u"<a x=\"1\" y=\"2\"/><b/>",
         {"<a [x=1,y=2]>", "</a>@a", "<b>", "</b>@b", "END"}},
        {"self-closing forms",
         u"<br/><br /><c></c>",
         {"<br>", "</br>@br", "<br [/=]>", "</br>@br", "<c>", "</c>@c", "END"}},
        {"nested sections",
         u"<r><s k=v><t/></s></r>",
         {"<r>", "<s [k=v]>@r", "<t>@r/s", "</t>@r/s/t", "</s>@r/s", "</r>@r", "END"}},
        {"text white space folds",
         u"<t>  hello \n  world  </t>",
         {"<t>", "T:hello world@t", "</t>@t", "END"}},
        {"quoted text kept as written",
         u"<t>say \"a  <b>\" x</t>",
         {"<t>", "T:say \"a  <b>\" x@t", "</t>@t", "END"}},
        {"entities in text",
         u"<t>&lt;b&gt; &amp; &cr;</t>",
         {"<t>", "T:<b> & \n@t", "</t>@t", "END"}},
        {"unknown and unterminated entities stay",
         u"<t>a & b; c &bogus; &amp</t>",
         {"<t>", "T:a & b; c &bogus; &amp@t", "</t>@t", "END"}},
        {"numeric references decode",
         u"<t>&#65;&#x42;&#X63;&#233;&#0;&#xD800;&#x110000;</t>",
         {"<t>", "T:ABc\u00E9&#0;&#xD800;&#x110000;@t", "</t>@t", "END"}},
        {"entities in attributes",
         u"<a v=\"&quot;q&quot; &apos;\" w=&nbsp;x/>",
         {"<a [v=\"q\" ',w= x]>", "</a>@a", "END"}},
        {"attribute forms",
         u"<a b c=1 d = \"2\" e=\"\"/>",
         {"<a [b=,c=1,d=2,e=]>", "</a>@a", "END"}},
        {"a '/' ending a quoted value belongs to the value",
         u"<img path=\"images/\"></img><n xmlns=\"http://x.org/ns/\" k=\"/\"></n>",
         {"<img [path=images/]>", "</img>@img", "<n [k=/,xmlns=http://x.org/ns/]>", "</n>@n",
          "END"}},
        {"a '/' after the closing quote or unquoted closes the tag",
         u"<a p=\"dir/\"/><b p=\"x\"/ ><c p=dir/><d p=/>",
         {"<a [p=dir/]>", "</a>@a", "<b [p=x]>", "</b>@b", "<c [p=dir]>", "</c>@c", "<d [p=]>",
          "</d>@d", "END"}},
        {"names holding '/' and empty names",
         u"<a/b><></></a/b><>",
         {"<a/b>", "<>@a/b", "</>@a/b/", "ERR 1: End 'a/b' Doesn't Match Start 'b'"}},
        {"equals sign inside a quoted value",
         u"<a href=\"x=y\"/>",
         {"<a [href=x=y]>", "</a>@a", "END"}},
        {"quoted white space stays",
         u"<a t=\"  two  spaces \"/>",
         {"<a [t=  two  spaces ]>", "</a>@a", "END"}},
        {"later duplicate attribute wins",
         u"<a x=\"1\" x=\"2\"></a>",
         {"<a [x=2]>", "</a>@a", "END"}},
        {"tab in a tag is white space", u"<a\tb=\"1\"/>", {"<a [b=1]>", "</a>@a", "END"}},
        {"instruction", u"<?xml version=1.0?><r/>", {"?xml| version=1.0", "<r>", "</r>@r", "END"}},
        {"comment between tags is skipped", u"<a><!-- note --></a>", {"<a>", "</a>@a", "END"}},
        {"comment needs white space", u"<!--x-->", {"<!--x-->", "END"}},
        {"several top-level elements",
         u"<a/>\n<b></b>\n  \n",
         {"<a>", "</a>@a", "<b>", "</b>@b", "END"}},
        {"empty document", u"", {"END"}},
        {"only white space", u" \r\n\t ", {"END"}},
        {"end tag with white space", u"<a></a >", {"<a>", "</a>@a", "END"}},
        {"unclosed element ends quietly", u"<a>", {"<a>", "END"}},
        // Errors, with the line they happen on.
        {"mismatched end", u"<a></b>", {"<a>", "ERR 1: End 'b' Doesn't Match Start 'a'"}},
        {"end without start", u"</a>", {"ERR 1: Unexpected End"}},
        {"file ends inside a tag", u"<a", {"ERR 1: Unexpected End of File"}},
        {"file ends inside a quote", u"<a x=\"1>\n</a>", {"ERR 2: Unexpected End of File"}},
        {"text after the last tag",
         u"<a/>tail",
         {"<a>", "</a>@a", "ERR 1: Unexpected End of File"}},
        {"file ends inside a comment", u"<!-- open", {"ERR 1: Unexpected End of File"}},
        {"file ends inside an instruction", u"<?pi x", {"ERR 1: Unexpected End of File"}},
        {"control character in a tag", u"<a\u0001>", {"ERR 1: Illegal Character"}},
        {"control character in text", u"<a>x\u0002</a>", {"<a>", "ERR 1: Illegal Character"}},
        {"control characters inside quotes are text",
         u"<a v=\"\u0001\"/>",
         {"<a [v=\u0001]>", "</a>@a", "END"}},
        {"lt inside a tag", u"<a <b>", {"ERR 1: Unexpected '<'"}},
        {"gt outside a tag", u"a > b", {"ERR 1: Unexpected '>'"}},
        {"line number counts line feeds",
         u"<a>\n\n</b>",
         {"<a>", "ERR 3: End 'b' Doesn't Match Start 'a'"}},
        {"comment lines count",
         u"<a>\n<!--\n\n-->\n<b>\n</a>",
         {"<a>", "<b>@a", "ERR 6: End 'a' Doesn't Match Start 'b'"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Parameters are then listed by their description instead of as a dump of the struct's
// bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.what; }

// WorkFolderTest is already a fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base. The parameter pairs a case with the
// encoding name that Encode understands.
class XMLDocumentTest : public WorkFolderTest,
                        public ::testing::WithParamInterface<std::tuple<ParseCase, const char*>> {};

} // namespace

// The expected list does not depend on the encoding, so a decoder that loses, adds or miscounts a
// character, line feeds included, fails here under its own test name.
TEST_P(XMLDocumentTest, ItemsAndErrorsAreTheSameInEveryEncoding) {
    const auto& [c, encoding] = GetParam();
    WriteFile("doc.xml", Encode(c.document, encoding));
    EXPECT_EQ(ParseAll("doc.xml"), c.expected) << c.what << " / " << encoding;
}

INSTANTIATE_TEST_SUITE_P(Documents, XMLDocumentTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values("8bit", "utf8", "utf16le",
                                                              "utf16be")),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, and no name twice in a suite. "self-closing forms"
                             // read as utf8 becomes "self_closing_forms_utf8".
                             std::string name = std::string(std::get<0>(info.param).what) + "_" +
                                                std::get<1>(info.param);
                             for (char& ch : name) {
                                 // The cast matters: isalnum is undefined for the negative values
                                 // a plain char can hold.
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// ---- Encoding-specific bytes ----

TEST_F(WorkFolderTest, XMLBytesDecodeByTheirEncoding) {
    // Strings with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero; a changed literal needs its length changed too. C0 A9, E0 80 A9 and F0 80
    // 80 A9 are overlong spellings of U+0029, and ED A0 80 is a lone surrogate; all are refused.
    // U+1F600 keeps only its low 16 bits, F600, whether it comes as four UTF-8 bytes or as the
    // UTF-16 pair D83D DE00.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
            {"<a>\xE9</a>", {"<a>", "T:\u00E9@a", "</a>@a", "END"}},
            {"<a>\xC3\xA9</a>", {"<a>", "T:\u00C3\u00A9@a", "</a>@a", "END"}}, // no mark: 8-bit
            {"\xEF\xBB\xBF<a>\xC3\xA9</a>", {"<a>", "T:\u00E9@a", "</a>@a", "END"}},
            {"\xEF\xBB\xBF<a>\xE2\x82\xAC</a>", {"<a>", "T:\u20AC@a", "</a>@a", "END"}},
            {"\xEF\xBB\xBF<a>\xF0\x9F\x98\x80</a>",
             {"<a>", "T:\uF600@a", "</a>@a", "END"}}, // low 16 bits
            {"\xEF\xBB\xBF<a>\xC0\xA9</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xE0\x80\xA9</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xF0\x80\x80\xA9</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xED\xA0\x80</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xEF\xBF\xBE</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xA9</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xFE</a>", {"<a>", "ERR 1: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\n\xC3", {"<a>", "ERR 2: Illegal Character"}},
            {"\xEF\xBB\xBF<a>\xC3<</a>", {"<a>", "ERR 1: Illegal Character"}},
            {std::string("\xFF\xFE<\0a\0/\0>\0", 10), {"<a>", "</a>@a", "END"}},
            {std::string("\xFF\xFE<\0a\0>\0\x3D\xD8\x00\xDE<\0/\0a\0>\0", 20),
             {"<a>", "T:\uF600@a", "</a>@a", "END"}},
            {std::string("\xFF\xFE<\0a\0>\0\x3D\xD8x\0<\0/\0a\0>\0", 20),
             {"<a>", "ERR 1: Illegal Character"}},
            {std::string("\xFF\xFE<\0a\0>\0\xFF\xFEx\0<\0/\0a\0>\0", 20),
             {"<a>", "T:\uFEFFx@a", "</a>@a", "END"}}, // only the first mark is dropped
            {std::string("\xFE\xFF\0<\0a\0/\0>\0", 11),
             {"<a>", "</a>@a", "END"}}, // odd last byte ends it
            {"<", {"ERR 1: Unexpected End of File"}},
    };
    for (const auto& [bytes, expected] : cases) {
        WriteFile("doc.xml", bytes);
        // PrintToString escapes unprintable bytes, so the failing case can be recognised in the
        // output.
        EXPECT_EQ(ParseAll("doc.xml"), expected) << ::testing::PrintToString(bytes);
    }
}

// ---- Opening, archives, options ----

TEST_F(WorkFolderTest, XMLOpenFailureNamesTheFile) {
    XMLParser parser;
    // The error text repeats the path exactly as passed in, backslash included.
    EXPECT_FALSE(parser.Open("properties\\missing.xml"));
    EXPECT_TRUE(parser.Failed());
    EXPECT_EQ(parser.ErrorText(), u"Unable to open file properties\\missing.xml");
    EXPECT_EQ(parser.LineNumber(), 0);
    XMLItem item;
    // A parser that failed to open may still be asked for items and just returns false.
    EXPECT_FALSE(parser.ParseNext(item));
}

TEST_F(WorkFolderTest, XMLReadsArchiveMembersLikeDiskFiles) {
    // The manifest combines a UTF-8 mark, CR LF line ends and indentation. The white space between
    // the tags must give no text items, and the backslash in the path attribute must survive.
    const std::string manifest = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<ResourceManifest>\r\n  "
                                 "<Resources id=\"Init\">\r\n"
                                 "    <Image id=\"GROUND\" path=\"images\\ground.png\"/>\r\n  "
                                 "</Resources>\r\n</ResourceManifest>\r\n";
    // The disk copy goes into a folder of its own. The test writes no properties folder to disk,
    // so the later read of properties\resources.xml can be met only by the archive.
    WriteFile(Folder() / "disk" / "resources.xml", manifest);
    const std::vector<std::string> fromDisk = ParseAll("disk/resources.xml");
    EXPECT_EQ(fromDisk,
              (std::vector<std::string>{
                      "?xml| version=\"1.0\"", "<ResourceManifest>",
                      "<Resources [id=Init]>@ResourceManifest",
                      "<Image [id=GROUND,path=images\\ground.png]>@ResourceManifest/Resources",
                      "</Image>@ResourceManifest/Resources/Image",
                      "</Resources>@ResourceManifest/Resources",
                      "</ResourceManifest>@ResourceManifest", "END"}));

    WriteFile("a.pak", BuildArchive({{"properties\\resources.xml", manifest}}));
    PakInterface reader;
    // The mount has to come before the second ParseAll: that call is given no reader, so the
    // mounted archive is the parser's only way to the member.
    ASSERT_TRUE(reader.MountArchive("a.pak"));
    EXPECT_EQ(ParseAll("properties\\resources.xml"), fromDisk);
}

TEST_F(WorkFolderTest, XMLAttributeOrderKeepsEveryStore) {
    WriteFile("doc.xml", "<a z=\"1\" y=\"2\" z=\"3\" w=\"4/\" /><b c=\"d\"/>");
    XMLParser parser;
    ASSERT_TRUE(parser.Open("doc.xml"));
    XMLItem item;
    ASSERT_TRUE(parser.ParseNext(item));
    using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
    // attributeOrder records each named store in document order, so z appears twice, while
    // attributes keeps one entry per name with the last value. The lone '/' before '>' is stored
    // in attributes only. The '/' in "4/" stands before the closing quote and stays part of the
    // value.
    EXPECT_EQ(item.attributeOrder,
              (Pairs{{u"z", u"1"}, {u"y", u"2"}, {u"z", u"3"}, {u"w", u"4/"}}));
    EXPECT_EQ(item.attributes.size(), 4u); // z, y, w and the "/" of " />"
    // A self-closing tag yields a start item and then an end item, so the end of a has to be read
    // before b's start tag arrives.
    ASSERT_TRUE(parser.ParseNext(item));
    EXPECT_EQ(item.type, XMLItemEndTag);
    ASSERT_TRUE(parser.ParseNext(item));
    // The '/' after the last value's closing quote closes the tag: the value is read with it
    // and stored again without it.
    EXPECT_EQ(item.attributeOrder, (Pairs{{u"c", u"d/"}, {u"c", u"d"}}));
    // The second store overwrites the first, so a lookup by name never shows the "d/" still listed
    // in attributeOrder.
    EXPECT_EQ(item.attributes.at(u"c"), u"d");
    ASSERT_TRUE(parser.ParseNext(item));
    EXPECT_EQ(item.type, XMLItemEndTag);
}

TEST_F(WorkFolderTest, XMLCommentsAreReportedWhenAsked) {
    WriteFile("doc.xml", "<a><!-- note\nmore --></a>");
    // Unlike element text, a comment's text is not folded: its line feed and the space before
    // "-->" are both kept.
    EXPECT_EQ(ParseAll("doc.xml", true),
              (std::vector<std::string>{"<a>", "!note\nmore ", "</a>@a",
                                        "END"})); // the space after "<!--" opens the comment
}

// Calls the decoder directly, without a file or parser. What it cannot decode is copied through
// unchanged: in "&&amp;;" the first '&' stays, "&amp;" becomes '&' and the last ';' stays, giving
// "&&;". A reference above U+FFFF becomes a full surrogate pair here, unlike the same character
// read from a file's bytes.
TEST(XMLEntities, DecodeTable) {
    const std::pair<std::u16string, std::u16string> cases[] = {
            {u"&lt;b&gt; &amp; &cr;", u"<b> & \n"},
            {u"a & b; c", u"a & b; c"},
            {u"&#65;", u"A"},
            {u"&#x1F600;", u"\U0001F600"},
            {u"&&amp;;", u"&&;"},
            {u"&", u"&"},
            {u"&;", u"&;"},
            {u"&#;&#x;&#12a;", u"&#;&#x;&#12a;"},
            {u"plain", u"plain"},
            {u"&AMP;", u"&AMP;"}, // names are case-sensitive
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(DecodeXmlEntities(in), out) << Utf8(in);
    }
}

// Random bytes and randomly damaged documents give items or a clean failure, never a crash
// or an endless parse.
TEST_F(WorkFolderTest, XMLRandomInputEndsCleanly) {
    const std::string seedDocument = "\xEF\xBB\xBF<?xml version=\"1.0\"?><r a=\"1\" "
                                     "b='x'><s>&lt;t&gt; &#65; text</s><!-- c --><e/></r>";
    // The fixed seed makes each run produce the same inputs, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = seedDocument;
        // Every third round is pure noise of 0 to 199 bytes, so an empty file is possible too; the
        // other rounds damage the seed document.
        if (round % 3 == 0) {
            bytes.resize(random() % 200);
            for (char& b : bytes) b = static_cast<char>(random());
            // Every sixth round starts with the little-endian UTF-16 mark, which random bytes
            // would hardly ever form by themselves. The size check comes first because the noise
            // may be shorter than two bytes.
            if (round % 2 == 0 && bytes.size() >= 2) {
                bytes[0] = '\xFF';
                bytes[1] = '\xFE';
            }
        } else {
            // One to five bytes are overwritten: round 4 changes up to five, round 5 just one. A
            // hit among the first three bytes breaks the UTF-8 mark, so these rounds also vary how
            // the document is decoded.
            for (int e = 0; e < 1 + round % 5; ++e) {
                bytes[random() % bytes.size()] = static_cast<char>(random());
            }
        }
        WriteFile("doc.xml", bytes);
        XMLParser parser;
        // Opening has to succeed whatever the bytes are; bad content may show only later, through
        // ParseNext.
        ASSERT_TRUE(parser.Open("doc.xml"));
        XMLItem item;
        int items = 0;
        while (parser.ParseNext(item)) {
            // No input here is longer than 199 bytes, so 1000 items can only come from a parser
            // that no longer moves forward. The assertion then ends the test instead of letting it
            // loop.
            ASSERT_LT(++items, 1000);
        }
        if (parser.Failed()) {
            EXPECT_FALSE(parser.ErrorText().empty());
            EXPECT_GE(parser.LineNumber(), 1);
        }
    }
}
