// The helpers of the XML family that the documents' readers do not need today: counting and walking
// selections, children by node type and attributes, reading a node's name, text or value, flag
// lists against a table, and writing an attribute from a format. They keep the family's rules: an
// empty node or a missing attribute answers false and leaves the output, narrow reads are cut,
// wide reads that do not fit are left unread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "framework/base/StringHelpers.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace {

// The second item mixes plain text, a child element and a CDATA section, while the comment and the
// processing instruction stand between the children of list. The 200 characters of "long" exceed
// both buffers of the node string test, and the entries of flags each try one rule of the list
// reader.
const std::u16string kFixture =
        u"<root>"
        u"<list a=\"1\" b=\"two\" c=\"\"><item/>text<!--note--><item>x<b>y</b><![CDATA[z]]></item>"
        u"<?pi data?><item/></list>"
        u"<flags f1=\"Bold,italic\" f2=\"bold,,italic\" f3=\"UNDER,nothing,bold\" f4=\"\""
        u" f5=\"italic,\" f6=\"bold,bold2\"/>"
        u"<name long=\"" +
        std::u16string(200, u'n') +
        u"\">caf\u00e9 \u20ac</name>"
        u"</root>";

class XmlHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        std::string path = enginetest::WriteXml("xml/helpers.xml", kFixture);
        document = XmlOpenFile(path.c_str());
        // Fatal, since the next line goes through the pointer.
        ASSERT_NE(document, nullptr);
        root = document->selectSingleNode(u"root");
        list = root.selectSingleNode(u"list");
        flags = root.selectSingleNode(u"flags");
        ASSERT_TRUE(list);
        ASSERT_TRUE(flags);
    }
    void TearDown() override { win32::CoUninitialize(); }

    std::unique_ptr<XmlDocument> document;
    XmlNode root;
    XmlNode list;
    XmlNode flags;
};

struct Visit {
    std::vector<std::string> seen;
    size_t stopAfter = 0; // 0: never stop
};

// Writes each node as name=text:user and records it before deciding about the stop, so stopAfter 1
// yields exactly one entry. The context passed to a walk must point to a Visit.
bool Record(const XmlNode& node, void* context, intptr_t user) {
    auto* visit = static_cast<Visit*>(context);
    visit->seen.push_back(Dovra::Narrow(node.nodeName()) + "=" + Dovra::Narrow(node.text()) + ":" +
                          std::to_string(user));
    return visit->stopAfter == 0 || visit->seen.size() < visit->stopAfter;
}

TEST_F(XmlHelpers, CountingSelectionsAndChildrenByType) {
    struct Case {
        const char16_t* path;
        int count;
    };
    // Attributes can be counted too: "list/@*" finds a, b and c. A path that does not compile
    // counts 0, the same as one without matches, so the count alone cannot tell them apart.
    for (const Case& c : {Case{u"list/item", 3}, Case{u"list/@*", 3}, Case{u"//b", 1},
                          Case{u"list/none", 0}, Case{u"list/[", 0}}) {
        EXPECT_EQ(XmlCountNodes(root, c.path), c.count) << Dovra::Narrow(c.path);
    }
    EXPECT_EQ(XmlCountNodes(XmlNode(), u"list"), 0);
    // A null path is allowed and counts nothing.
    EXPECT_EQ(XmlCountNodes(root, nullptr), 0);

    struct TypeCase {
        XmlNodeType type;
        int count;
    };
    // The documents keep no comments or processing instructions; CDATA sections stay.
    for (const TypeCase& c :
         {TypeCase{XmlNodeType::Element, 3}, TypeCase{XmlNodeType::Text, 1},
          TypeCase{XmlNodeType::Comment, 0}, TypeCase{XmlNodeType::ProcessingInstruction, 0},
          TypeCase{XmlNodeType::Attribute, 0}}) {
        EXPECT_EQ(XmlCountChildrenOfType(list, c.type), c.count) << static_cast<int>(c.type);
    }
    // Items are numbered from 0, so this is the second item, with "x" as text, b as element and
    // "z" as CDATA. CDATA is counted as a type of its own and not as text.
    const XmlNode mixed = list.selectNodes(u"item").item(1);
    for (const TypeCase& c : {TypeCase{XmlNodeType::Element, 1}, TypeCase{XmlNodeType::Text, 1},
                              TypeCase{XmlNodeType::CData, 1}}) {
        EXPECT_EQ(XmlCountChildrenOfType(mixed, c.type), c.count) << static_cast<int>(c.type);
    }
    EXPECT_EQ(XmlCountChildrenOfType(XmlNode(), XmlNodeType::Element), 0);
    EXPECT_EQ(XmlCountChildrenOfType(list.getNamedItem(u"a"), XmlNodeType::Text), 0);
}

TEST_F(XmlHelpers, WalksOfChildrenAndAttributesGoInDocumentOrderAndStopWhenTold) {
    Visit elements;
    EXPECT_TRUE(XmlForEachChildOfType(list, XmlNodeType::Element, Record, &elements, 3));
    // The text of an element joins everything below it: "x", the "y" inside b and the CDATA "z"
    // give "xyz". The text "text" between the items is skipped, being another node type.
    EXPECT_EQ(elements.seen, (std::vector<std::string>{"item=:3", "item=xyz:3", "item=:3"}));

    Visit first;
    first.stopAfter = 1;
    EXPECT_TRUE(XmlForEachChildOfType(list, XmlNodeType::Element, Record, &first, 0));
    EXPECT_EQ(first.seen.size(), 1u);

    Visit texts;
    EXPECT_TRUE(XmlForEachChildOfType(list, XmlNodeType::Text, Record, &texts, 0));
    // Text nodes have no name of their own and report "#text".
    EXPECT_EQ(texts.seen, std::vector<std::string>{"#text=text:0"});
    EXPECT_FALSE(XmlForEachChildOfType(XmlNode(), XmlNodeType::Element, Record, &texts, 0));

    Visit attributes;
    EXPECT_TRUE(XmlForEachAttribute(list, Record, &attributes, 1));
    // An attribute with an empty value is still visited, as "c=" shows.
    EXPECT_EQ(attributes.seen, (std::vector<std::string>{"a=1:1", "b=two:1", "c=:1"}));
    Visit two;
    two.stopAfter = 2;
    EXPECT_TRUE(XmlForEachAttribute(list, Record, &two, 0));
    EXPECT_EQ(two.seen.size(), 2u);

    // Only elements have attributes to walk.
    Visit none;
    EXPECT_FALSE(XmlForEachAttribute(XmlNode(), Record, &none, 0));
    EXPECT_FALSE(XmlForEachAttribute(list.getNamedItem(u"a"), Record, &none, 0));
    // The document node is not an element either, so it is refused, although it contains one.
    EXPECT_FALSE(XmlForEachAttribute(document->node(), Record, &none, 0));
    EXPECT_TRUE(none.seen.empty());
}

TEST_F(XmlHelpers, NodeStringsReadTheNameTextOrValueWithTheReadersCutRules) {
    const XmlNode item = list.selectNodes(u"item").item(1);
    const XmlNode name = root.selectSingleNode(u"name");
    const XmlNode attribute = name.getNamedItem(u"long");
    struct Case {
        XmlNode node;
        XmlNodePart part;
        std::string narrow;  // into 128 bytes
        std::u16string wide; // into 64 characters; "-" when it does not fit
    };
    // Value and text differ for an element: its value is empty while its text is the joined
    // content. For an attribute both give the attribute's value. The 200 characters of "long" are
    // cut to 127 in the narrow buffer and do not fit the 64 wide units at all.
    const Case cases[] = {
            {item, XmlNodePart::Name, "item", u"item"},
            {item, XmlNodePart::Text, "xyz", u"xyz"},
            {item, XmlNodePart::Value, "", u""},
            {name, XmlNodePart::Text, "caf\xE9 ?", u"caf\u00e9 \u20ac"},
            {attribute, XmlNodePart::Name, "long", u"long"},
            {attribute, XmlNodePart::Value, std::string(127, 'n'), u"-"},
            {attribute, XmlNodePart::Text, std::string(127, 'n'), u"-"},
            {list.selectNodes(u"text()").item(0), XmlNodePart::Name, "#text", u"#text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.narrow.substr(0, 10) + " " + std::to_string(static_cast<int>(c.part)));
        // Filled beforehand, so the empty value of an element must really be written as an empty
        // string.
        char narrow[128] = "unchanged";
        EXPECT_TRUE(XmlGetNodeString(c.node, c.part, narrow, sizeof narrow, win32::CP_ACP));
        EXPECT_EQ(std::string(narrow), c.narrow);
        // Starts as the same "-" that the table expects for a text that does not fit; the call
        // below answers true even then.
        char16_t wide[64] = u"-";
        EXPECT_TRUE(XmlGetNodeWString(c.node, c.part, wide, 64));
        EXPECT_EQ(std::u16string(wide), c.wide);
    }
    char narrow[8] = "keep";
    char16_t wide[8] = u"keep";
    EXPECT_FALSE(XmlGetNodeString(XmlNode(), XmlNodePart::Name, narrow, 8, win32::CP_ACP));
    EXPECT_FALSE(XmlGetNodeWString(XmlNode(), XmlNodePart::Text, wide, 8));
    EXPECT_STREQ(narrow, "keep");
    EXPECT_EQ(std::u16string(wide), u"keep");
}

TEST_F(XmlHelpers, FlagListsAddTheFirstMatchOfEachTokenUpToTheFirstEmptyOne) {
    // The order of the entries matters: the search ends at the first match, so without case "bold"
    // hides the later "BOLD" and the value 8 is never given. The wide table is matched exactly,
    // and its "Bold" can be reached.
    const XmlFlagName narrowTable[] = {{"bold", 1}, {"italic", 2}, {"under", 4}, {"BOLD", 8}};
    const XmlFlagNameW wideTable[] = {{u"bold", 1}, {u"italic", 2}, {u"under", 4}, {u"Bold", 8}};
    struct Case {
        const char16_t* attribute;
        int narrow; // names compared without case: the first "bold" entry always wins
        int wide;   // names compared exactly
    };
    // Traced for f1, "Bold,italic": the narrow table gives 1 | 2 = 3 and the wide one 8 | 2 = 10.
    // For f3, "UNDER" matches only without case, so the results are 4 | 1 = 5 and 1. In f2,
    // "italic" stands behind the empty token and is never reached.
    const Case cases[] = {
            {u"f1", 1 | 2, 8 | 2}, // "Bold": the first entry without case, the fourth exactly
            {u"f2", 1, 1},         // the empty token ends the list
            {u"f3", 4 | 1, 1},     // unknown names add nothing
            {u"f4", 0, 0},         // an empty list
            {u"f5", 2, 2},         // a trailing comma
            {u"f6", 1, 1},         // a name with more behind it is another name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Dovra::Narrow(c.attribute));
        // All bits are set at the start, so a reader that added its flags to the old value instead
        // of replacing it would fail, even for the empty list.
        int narrow = -1;
        EXPECT_TRUE(XmlGetAttrFlags(flags, c.attribute, narrowTable, 4, narrow));
        EXPECT_EQ(narrow, c.narrow);
        int wide = -1;
        EXPECT_TRUE(XmlGetAttrFlagsW(flags, c.attribute, wideTable, 4, wide));
        EXPECT_EQ(wide, c.wide);
    }
    // A table without entries or a null table is refused in the same way as a missing attribute,
    // and the output keeps its value.
    int kept = 77;
    EXPECT_FALSE(XmlGetAttrFlags(flags, u"missing", narrowTable, 4, kept));
    EXPECT_FALSE(XmlGetAttrFlags(flags, u"f1", narrowTable, 0, kept));
    EXPECT_FALSE(XmlGetAttrFlagsW(flags, u"f1", nullptr, 4, kept));
    EXPECT_FALSE(XmlGetAttrFlagsW(flags, u"missing", wideTable, 4, kept));
    EXPECT_EQ(kept, 77);
}

TEST_F(XmlHelpers, FormattedAttributesAreWrittenOrCreatedAndReadBack) {
    XmlNode element = list.selectNodes(u"item").item(0);
    // The format and its arguments are narrow; the byte E9 becomes the character U+00E9 when the
    // text is stored, as the wide read below shows.
    EXPECT_TRUE(XmlSetAttrFormat(element, u"score", "%d/%s", 42, "x\xE9"));
    char16_t text[16] = {};
    EXPECT_TRUE(XmlGetAttrWString(element, u"score", text, 16));
    EXPECT_EQ(std::u16string(text), u"42/x\u00e9");
    // An attribute the element has keeps its place and takes the new value.
    EXPECT_TRUE(XmlSetAttrFormat(list, u"b", "%.2f", 1.5));
    // Walking the attributes shows both effects at once: b has the new value and still stands
    // between a and c.
    Visit attributes;
    XmlForEachAttribute(list, Record, &attributes, 0);
    EXPECT_EQ(attributes.seen, (std::vector<std::string>{"a=1:0", "b=1.50:0", "c=:0"}));
    // The text is cut at 1023 characters.
    EXPECT_TRUE(XmlSetAttrFormat(element, u"long", "%s%s", std::string(1000, 'a').c_str(),
                                 std::string(100, 'b').c_str()));
    // Larger than the limit, so the cut seen below comes from writing and not from reading: of
    // 1100 characters 1023 remain, the 1000 of the first string and 23 of the second.
    char buffer[2048];
    XmlGetAttrString(element, u"long", buffer, sizeof buffer, win32::CP_ACP);
    EXPECT_EQ(std::string(buffer), std::string(1000, 'a') + std::string(23, 'b'));

    XmlNode none;
    XmlNode attribute = list.getNamedItem(u"a");
    // Only an element can take an attribute, and the name must be a valid XML name, so all four
    // calls are refused.
    EXPECT_FALSE(XmlSetAttrFormat(none, u"a", "%d", 1));
    EXPECT_FALSE(XmlSetAttrFormat(attribute, u"a", "%d", 1));
    EXPECT_FALSE(XmlSetAttrFormat(element, u"1bad", "%d", 1));
    EXPECT_FALSE(XmlSetAttrFormat(element, u"", "%d", 1));
}

} // namespace
