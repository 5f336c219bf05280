// The document conventions every engine and game reader relies on: loading UTF-16 files behind a
// byte-order mark, the attribute readers' own number rules, cutting and refusing long values,
// node walks and their stop rule, the selection forms the documents use, and element creation.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "framework/base/StringHelpers.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "tests/engine/base/XmlTestFiles.h"

namespace {

// Longer than the 128-byte buffer of the cutting test, and without a digit, so as a boolean it
// reads false.
const std::u16string LONG_VALUE(200, u'x');

// One document serves all tests of the XmlAccess fixture. In attrs the prefixes i, f and b group
// the values for integers, floats and booleans. Other tests rely on counts and order: three
// streams, two direct objects with a third nested in "counter", and two elements named "menu" that
// differ in type and order. Changing any of these changes expected values further down.
std::u16string FixtureText() {
    return u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
           u"<root>\r\n"
           u"  <attrs i1=\"12abc\" i2=\"-7\" i3=\"7-\" i4=\"--7\" i5=\"abc\" i6=\" 5\" i7=\"\"\r\n"
           u"         f1=\"2\" f2=\"0.25\" f3=\".5\" f4=\"-0.5\" f5=\"-1.5\" f6=\"3.\" "
           u"f7=\"1.05\"\r\n"
           u"         f8=\"1.5.7\" f9=\"1.5e3\" f10=\"-3\"\r\n"
           u"         b1=\"true\" b2=\"1\" b3=\"2\" b4=\"0\" b5=\"false\" b6=\"TRUE\" b7=\"\""
           u" b8=\"12x\"\r\n"
           u"         long=\"" +
           LONG_VALUE +
           u"\" w4=\"abcd\" w3=\"abc\""
           u" wide=\"caf\u00e9 \u20ac\" amp=\"a&amp;b&#65;\"/>\r\n"
           u"  <music><stream name=\"main_menu\"/><stream name=\"level1\"/>"
           u"<stream name=\"level2\"/></music>\r\n"
           u"  <objects>\r\n"
           u"    <object name=\"counter\"><objects><object name=\"deep\"/></objects></object>\r\n"
           u"    <object name=\"door\"/>\r\n"
           u"  </objects>\r\n"
           u"  <element name=\"menu\" type=\"qcbutton\" order=\"1\"/>\r\n"
           u"  <element name=\"menu\" type=\"qcdialog\" order=\"2\"/>\r\n"
           u"  <texture id=\"disabled\" file=\"d.png\"/>\r\n"
           u"  <texture id=\"normal\" file=\"n.png\"/>\r\n"
           u"  <graph><points/><edges/></graph>\r\n"
           u"</root>\r\n";
}

// Every test gets a freshly written file and its own parsed document, so a test may add elements
// or drop the document without affecting the next one. The nodes root and attrs are looked up once
// here and serve as starting points for the relative paths in the tests.
class XmlAccess : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        // Emptied before the load so that the log printed by a failed open below holds only
        // messages of this load.
        win32::ClearDebugOutputLog();
        path = enginetest::WriteXml("xml/fixture.xml", FixtureText());
        document = XmlOpenFile(path.c_str());
        ASSERT_NE(document, nullptr) << win32::DebugOutputLog();
        root = document->selectSingleNode(u"root");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use root and
        // attrs without checking them again. TearDown still runs.
        ASSERT_TRUE(root);
        attrs = root.selectSingleNode(u"attrs");
        ASSERT_TRUE(attrs);
    }
    void TearDown() override { win32::CoUninitialize(); }

    std::string path;
    std::unique_ptr<XmlDocument> document;
    XmlNode root;
    XmlNode attrs;
};

TEST_F(XmlAccess, IntegersFollowTheDecimalScanRules) {
    struct Case {
        const char16_t* attribute;
        int expected;
    };
    // The scan takes one optional minus and then digits, and stops at the first other character.
    // "12abc" gives 12 and "7-" gives 7; in "--7" the second minus is no digit, so the result is
    // 0. Leading spaces are not skipped, so " 5" gives 0 as well, and "-1.5" stops at the point
    // with -1.
    const Case cases[] = {{u"i1", 12}, {u"i2", -7}, {u"i3", 7}, {u"i4", 0},
                          {u"i5", 0},  {u"i6", 0},  {u"i7", 0}, {u"f5", -1}};
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a result of 0 proves that the reader wrote
        // it. Text without a number still answers true; false is kept for a missing attribute.
        int32_t value = 99;
        EXPECT_TRUE(XmlGetAttrInt(attrs, c.attribute, value));
        EXPECT_EQ(value, c.expected) << Dovra::Narrow(c.attribute);
    }
    uint32_t unsignedValue = 0;
    // A negative text is accepted for an unsigned target and wraps: -7 becomes 4294967289.
    EXPECT_TRUE(XmlGetAttrInt(attrs, u"i2", unsignedValue));
    EXPECT_EQ(unsignedValue, static_cast<uint32_t>(-7));
}

TEST_F(XmlAccess, FloatsAreIntegerPartPointAndFractionDigits) {
    struct Case {
        const char16_t* attribute;
        float expected;
    };
    // The sign survives a zero integer part, so "-0.5" is -0.5 and not 0.5. Leading zeros of the
    // fraction count: "1.05" is 1 plus 5/100. A second point or an exponent ends the number, so
    // "1.5.7" and "1.5e3" both give 1.5.
    const Case cases[] = {{u"f1", 2.0f},  {u"f2", 0.25f},  {u"f3", 0.5f},  {u"f4", -0.5f},
                          {u"f5", -1.5f}, {u"f6", 3.0f},   {u"f7", 1.05f}, {u"f8", 1.5f},
                          {u"f9", 1.5f},  {u"f10", -3.0f}, {u"i5", 0.0f}};
    for (const Case& c : cases) {
        float value = 99.0f;
        EXPECT_TRUE(XmlGetAttrFloat(attrs, c.attribute, value));
        // Compared for exact equality, so the reader's arithmetic has to land on the same float as
        // the literal in the table.
        EXPECT_EQ(value, c.expected) << Dovra::Narrow(c.attribute);
    }
}

TEST_F(XmlAccess, BooleansAreExactTrueOrANonZeroNumber) {
    struct Case {
        const char16_t* attribute;
        bool expected;
    };
    // Only the lower-case word counts; "TRUE" is then read as a number without digits, which is 0
    // and so false. "12x" reads as 12 and is true.
    const Case cases[] = {{u"b1", true},  {u"b2", true},  {u"b3", true},
                          {u"b4", false}, {u"b5", false}, {u"b6", false},
                          {u"b7", false}, {u"b8", true},  {u"long", false}};
    for (const Case& c : cases) {
        // Preset to the opposite of the expected answer, so a reader that leaves the output alone
        // fails the case.
        bool value = !c.expected;
        EXPECT_TRUE(XmlGetAttrBool(attrs, c.attribute, value));
        EXPECT_EQ(value, c.expected) << Dovra::Narrow(c.attribute);
    }
}

TEST_F(XmlAccess, AMissingAttributeAnswersFalseAndKeepsEveryDefault) {
    int32_t i = 5;
    float f = 2.5f;
    bool b = true;
    char narrow[8] = "keep";
    char16_t wide[8] = u"keep";
    EXPECT_FALSE(XmlGetAttrInt(attrs, u"nope", i));
    EXPECT_FALSE(XmlGetAttrFloat(attrs, u"nope", f));
    EXPECT_FALSE(XmlGetAttrBool(attrs, u"nope", b));
    EXPECT_FALSE(XmlGetAttrString(attrs, u"nope", narrow, sizeof narrow, win32::CP_ACP));
    EXPECT_FALSE(XmlGetAttrWString(attrs, u"nope", wide, 8));
    // Names are exact: a different case is another attribute.
    EXPECT_FALSE(XmlGetAttrInt(attrs, u"I1", i));
    // An empty node has no attributes.
    EXPECT_FALSE(XmlGetAttrInt(XmlNode(), u"i1", i));
    // Checked after all the refused reads, including the one with the wrong case and the one on an
    // empty node. Callers can therefore set a default first and ignore the answer.
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(b);
    EXPECT_STREQ(narrow, "keep");
    EXPECT_EQ(std::u16string(wide), u"keep");
}

TEST_F(XmlAccess, NarrowReadsAreCutToTheBufferAndStillSucceed) {
    char buffer[128];
    EXPECT_TRUE(XmlGetAttrString(attrs, u"long", buffer, sizeof buffer, win32::CP_ACP));
    // 127 characters and the terminating zero fill the 128 bytes; the other 73 are dropped without
    // any sign in the result.
    EXPECT_EQ(std::string(buffer), std::string(127, 'x'));

    char small[4];
    EXPECT_TRUE(XmlGetAttrString(attrs, u"w4", small, sizeof small, win32::CP_ACP));
    EXPECT_STREQ(small, "abc");

    // Latin-1 characters keep their byte; others become '?'. Entities are decoded.
    char text[32];
    EXPECT_TRUE(XmlGetAttrString(attrs, u"wide", text, sizeof text, win32::CP_ACP));
    EXPECT_EQ(std::string(text), "caf\xE9 ?");
    EXPECT_TRUE(XmlGetAttrString(attrs, u"amp", text, sizeof text, win32::CP_ACP));
    EXPECT_STREQ(text, "a&bA");
}

TEST_F(XmlAccess, WideReadsThatDoNotFitLeaveTheBufferAsItWas) {
    char16_t buffer[4] = {u'z', u'z', u'z', 0};
    // "abcd" needs five units with its terminator and the buffer has four. The answer is still
    // true, because the attribute exists, so the caller sees only its old content. The narrow
    // reader above cuts the same value to "abc".
    EXPECT_TRUE(XmlGetAttrWString(attrs, u"w4", buffer, 4));
    EXPECT_EQ(std::u16string(buffer), u"zzz");
    // Three characters and the terminator fill the four units exactly, which is the longest value
    // that fits.
    EXPECT_TRUE(XmlGetAttrWString(attrs, u"w3", buffer, 4));
    EXPECT_EQ(std::u16string(buffer), u"abc");

    char16_t wide[16] = {};
    EXPECT_TRUE(XmlGetAttrWString(attrs, u"wide", wide, 16));
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9 \u20ac");
}

TEST(XmlText, ParseDecimalIntReportsThePowerOfTenOfItsDigits) {
    int power = 0;
    // The power grows by ten for each digit, leading zeros included: "05" has two digits, so the
    // value is 5 and the power 100. Dividing one by the other gives 0.05, which a plain 5 could
    // not express.
    EXPECT_EQ(ParseDecimalInt("05", &power), 5);
    EXPECT_EQ(power, 100);
    // Without a digit the power stays 1, so dividing by it is harmless; a lone minus behaves the
    // same.
    EXPECT_EQ(ParseDecimalInt("", &power), 0);
    EXPECT_EQ(power, 1);
    EXPECT_EQ(ParseDecimalInt("-", &power), 0);
    EXPECT_EQ(power, 1);
    // The power may be left out with a null pointer. The scan ends at the second minus, so the 3
    // is not read.
    EXPECT_EQ(ParseDecimalInt("-12-3", nullptr), -12);
    // More digits than 32 bits hold read without undefined arithmetic.
    ParseDecimalInt("99999999999999999999", &power);
}

TEST(XmlText, CompareTextOrdersBy16BitValuesAndLength) {
    EXPECT_EQ(XmlCompareText(u"true", u"true"), 0);
    EXPECT_EQ(XmlCompareText(u"a", u"b"), -1);
    EXPECT_EQ(XmlCompareText(u"b", u"a"), 1);
    // When one text is the beginning of the other, the shorter one comes first.
    EXPECT_EQ(XmlCompareText(u"ab", u"abc"), -1);
    EXPECT_EQ(XmlCompareText(u"abc", u"ab"), 1);
    // The order is numeric and not alphabetical: U+00E9 is 233 and "z" is 122, so the accented
    // letter sorts later.
    EXPECT_EQ(XmlCompareText(u"\u00e9", u"z"), 1);
    EXPECT_EQ(XmlCompareText(u"", u""), 0);
}

struct Visit {
    std::vector<std::string> names;
    // A negative value means the walk is never stopped; 1 or more is the number of nodes after
    // which RecordName ends it.
    int stopAfter = -1;
};

// Callback for XmlForEachNode, which passes the Visit through as an untyped pointer, so the
// context given to the walk must be a Visit. The user number is added to each name, which lets a
// test see that it arrives unchanged. Returning true asks for the next node.
bool RecordName(const XmlNode& node, void* context, intptr_t user) {
    auto* visit = static_cast<Visit*>(context);
    // Zeroed because a missing attribute leaves the buffer untouched; such a node is then recorded
    // with an empty name.
    char name[64] = {};
    XmlGetAttrString(node, u"name", name, sizeof name, win32::CP_ACP);
    visit->names.push_back(std::string(name) + ":" + std::to_string(user));
    // The current node is already recorded at this point: with stopAfter 1 the size is 1, 1 < 1 is
    // false, and the walk ends with one name.
    return visit->stopAfter < 0 || static_cast<int>(visit->names.size()) < visit->stopAfter;
}

TEST_F(XmlAccess, ForEachNodeWalksInDocumentOrderAndStopsWhenTold) {
    Visit all;
    EXPECT_TRUE(XmlForEachNode(root, u"music/stream", RecordName, &all, 7));
    EXPECT_EQ(all.names, (std::vector<std::string>{"main_menu:7", "level1:7", "level2:7"}));

    Visit first;
    first.stopAfter = 1;
    // A walk that the callback stopped still answers true, so the result does not tell whether all
    // nodes were visited.
    EXPECT_TRUE(XmlForEachNode(root, u"music/stream", RecordName, &first, 0));
    EXPECT_EQ(first.names.size(), 1u);

    Visit none;
    // A valid path that matches nothing is a success without callbacks. False is for an empty
    // start node or a path that does not compile, as below.
    EXPECT_TRUE(XmlForEachNode(root, u"sounds/sound", RecordName, &none, 0));
    EXPECT_TRUE(none.names.empty());
    EXPECT_FALSE(XmlForEachNode(XmlNode(), u"music/stream", RecordName, &none, 0));
    EXPECT_FALSE(XmlForEachNode(root, u"music/[", RecordName, &none, 0));
    EXPECT_TRUE(none.names.empty());
}

// Gives an empty string for a node without a name attribute, and for an empty node as well.
std::string NameOf(const XmlNode& node) {
    char name[64] = {};
    XmlGetAttrString(node, u"name", name, sizeof name, win32::CP_ACP);
    return name;
}

TEST_F(XmlAccess, EverySelectionFormOfTheDocumentsSelects) {
    // Child chains and descendant steps with a predicate.
    EXPECT_EQ(root.selectNodes(u"objects/object").length(), 2);
    // The descendant step also reaches "deep", which lies inside "counter"; the child chain above
    // finds only the two direct objects.
    EXPECT_EQ(root.selectNodes(u"objects//object").length(), 3);
    XmlNode deep = root.selectSingleNode(u"objects//object[@name=\"deep\"]");
    EXPECT_EQ(NameOf(deep), "deep");
    // Predicates joined by "and", with the name formatted in narrow.
    std::u16string path =
            Dovra::FormatWideText(u"element[@name=\"%S\" and @type=\"qcdialog\"]", "menu");
    int32_t order = 0;
    EXPECT_TRUE(XmlGetAttrInt(root.selectSingleNode(path), u"order", order));
    // Both "menu" elements match by name, so only the type condition leads to the second one with
    // order 2.
    EXPECT_EQ(order, 2);
    // A single-node selection takes the first match in document order.
    EXPECT_TRUE(XmlGetAttrInt(root.selectSingleNode(u"element[@name=\"menu\"]"), u"order", order));
    // Still 2 from the read above if the selection had found nothing, so the value 1 shows that
    // the first "menu" was really read.
    EXPECT_EQ(order, 1);
    char file[16] = {};
    EXPECT_TRUE(XmlGetAttrString(root.selectSingleNode(u"texture[@id=\"normal\"]"), u"file", file,
                                 sizeof file, win32::CP_ACP));
    EXPECT_STREQ(file, "n.png");
    // From the document: the top element by name only.
    EXPECT_TRUE(document->selectSingleNode(u"root"));
    // From the document only the top element is a child; attrs lies one level deeper, under root,
    // and needs the longer path.
    EXPECT_FALSE(document->selectSingleNode(u"attrs"));
    // Nothing found and paths that do not compile give empty results, never a throw.
    EXPECT_FALSE(root.selectSingleNode(u"texture[@id=\"pressed\"]"));
    // The closing bracket is missing, so this path does not compile.
    EXPECT_FALSE(root.selectSingleNode(u"element[@name=\"menu\""));
    EXPECT_FALSE(root.selectNodes(u"//"));
    // This one is a well-formed expression, but its result is a number and not a set of nodes, so
    // the list is empty too.
    EXPECT_FALSE(root.selectNodes(u"count(music)"));
}

TEST_F(XmlAccess, CreatedElementsGoBeforeTheReferenceOrAtTheEnd) {
    XmlNode graph = root.selectSingleNode(u"graph");
    XmlNode edges = graph.selectSingleNode(u"edges");
    // The third argument is the sibling that the new element goes in front of; an empty node there
    // means the end of the children.
    XmlNode first = XmlCreateChildElement(graph, u"first", edges);
    XmlNode last = XmlCreateChildElement(graph, u"last", XmlNode());
    ASSERT_TRUE(first);
    ASSERT_TRUE(last);
    XmlNodeList children = graph.selectNodes(u"*");
    // Fatal, because the checks below index up to item 3.
    ASSERT_EQ(children.length(), 4);
    EXPECT_EQ(children.item(0).nodeName(), u"points");
    EXPECT_EQ(children.item(1).nodeName(), u"first");
    EXPECT_EQ(children.item(2).nodeName(), u"edges");
    EXPECT_EQ(children.item(3).nodeName(), u"last");
    // The new element is an ordinary element of the document in memory.
    EXPECT_TRUE(XmlCreateChildElement(first, u"point", XmlNode()));
    EXPECT_EQ(root.selectNodes(u"graph/first/point").length(), 1);

    XmlNode empty;
    // The parent has to be an element, so an empty node and an attribute node are refused.
    EXPECT_FALSE(XmlCreateChildElement(empty, u"x", XmlNode()));
    XmlNode attribute = XmlGetAttributeNode(attrs, u"i1");
    EXPECT_FALSE(XmlCreateChildElement(attribute, u"x", XmlNode()));
    // An XML name cannot begin with a digit or be empty, so nothing is created for these two.
    EXPECT_FALSE(XmlCreateChildElement(graph, u"1bad", XmlNode()));
    EXPECT_FALSE(XmlCreateChildElement(graph, u"", XmlNode()));
    // A reference that is not a child of the parent.
    EXPECT_FALSE(XmlCreateChildElement(graph, u"x", attrs));
}

TEST_F(XmlAccess, NodesOutliveTheirDocumentHandle) {
    // Gives up the only document pointer of the fixture. The nodes keep the parsed tree alive by
    // themselves, so selecting and reading must go on working through root and attrs.
    document.reset();
    EXPECT_EQ(root.selectNodes(u"music/stream").length(), 3);
    int32_t value = 0;
    EXPECT_TRUE(XmlGetAttrInt(attrs, u"i1", value));
    EXPECT_EQ(value, 12);
}

// These tests write their own files, so the fixture only initialises the thread and empties the
// log that several of them search.
class XmlLoading : public ::testing::Test {
protected:
    void SetUp() override {
        win32::CoInitialize(nullptr);
        win32::ClearDebugOutputLog();
    }
    void TearDown() override { win32::CoUninitialize(); }
};

TEST_F(XmlLoading, AFileWithoutTheMarkLosesItsFirstCharacterAndFailsVisibly) {
    // The last argument leaves out the byte-order mark. The loader drops the first two bytes all
    // the same, which here are the "<", and the remaining "root><a/></root>" is no document.
    std::string path = enginetest::WriteXml("xml/nomark.xml", u"<root><a/></root>", false);
    EXPECT_EQ(XmlOpenFile(path.c_str()), nullptr);
    std::string log = win32::DebugOutputLog();
    EXPECT_NE(log.find("nomark.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("does not parse"), std::string::npos) << log;

    // The mark itself is never checked: any two bytes are dropped.
    std::string other = enginetest::ScratchFile("xml/othermark.xml");
    // "ab" takes the two bytes where the mark would be, and the complete text follows, so the
    // loader drops nothing that it needs.
    enginetest::WriteBytes(other, "ab" + enginetest::Utf16Bytes(u"<root/>", false));
    EXPECT_NE(XmlOpenFile(other.c_str()), nullptr);
}

TEST_F(XmlLoading, DamagedDocumentsFailCleanlyWithTheReasonLogged) {
    // Each text breaks a rule of well-formed XML: there must be exactly one top element, tags must
    // close in the right order, attribute values must end, no attribute may appear twice in an
    // element, and no text may lie outside the top element.
    const std::u16string damaged[] = {
            u"",
            u"<root>",
            u"<root></rot>",
            u"<root a=\"1></root>",
            u"<root/><second/>",
            u"text<root/>",
            u"<root/>text",
            u"<root><a b=\"1\" b=\"2\"/></root>",
            u"<!-- only a comment -->",
            u"<root><a><b></a></b></root>",
    };
    int index = 0;
    for (const std::u16string& text : damaged) {
        SCOPED_TRACE(index);
        // Cleared in each round, so the "XML: " found below was logged for this text and not for
        // an earlier one.
        win32::ClearDebugOutputLog();
        std::string path =
                enginetest::WriteXml("xml/damaged" + std::to_string(index++) + ".xml", text);
        EXPECT_EQ(XmlOpenFile(path.c_str()), nullptr);
        EXPECT_NE(win32::DebugOutputLog().find("XML: "), std::string::npos);
    }
    // A file shorter than the mark, and one that does not exist.
    std::string tiny = enginetest::ScratchFile("xml/tiny.xml");
    // One byte is less than the two that the loader drops as the mark.
    enginetest::WriteBytes(tiny, "\xFF");
    EXPECT_EQ(XmlOpenFile(tiny.c_str()), nullptr);
    EXPECT_EQ(XmlOpenFile(enginetest::ScratchFile("xml/missing.xml").c_str()), nullptr);
    // The log also holds messages from before, so it is searched for the reason and not compared
    // as a whole.
    EXPECT_NE(win32::DebugOutputLog().find("cannot be opened"), std::string::npos);
}

TEST_F(XmlLoading, AFailedLoadEmptiesTheDocument) {
    std::unique_ptr<XmlDocument> document;
    ASSERT_TRUE(XmlCreateDocument(document));
    std::string good = enginetest::WriteXml("xml/good.xml", u"<root><a/></root>");
    std::string bad = enginetest::WriteXml("xml/bad.xml", u"<root><a></root>");
    ASSERT_TRUE(XmlLoadFile(good.c_str(), *document));
    // Taken from the good tree before the failing load, so that its survival can be checked at the
    // end.
    XmlNode kept = document->selectSingleNode(u"root/a");
    EXPECT_FALSE(document->get_async());
    // Loading into a document that already has content does not keep the old tree on failure: root
    // can no longer be selected and the parse error is set.
    EXPECT_FALSE(XmlLoadFile(bad.c_str(), *document));
    EXPECT_FALSE(document->selectSingleNode(u"root"));
    EXPECT_TRUE(document->parseError().failed);
    // Nodes of the earlier tree stay usable.
    EXPECT_EQ(kept.nodeName(), u"a");
}

TEST_F(XmlLoading, TheTextEndsAtTheFirstZeroUnit) {
    // The length 13 is 7 for "<root/>", 1 for the zero and 5 for "<junk"; without it the string
    // would end at the zero and hold no junk. Reading past the zero would make the document fail
    // to parse.
    std::string path = enginetest::WriteXml("xml/zero.xml", std::u16string(u"<root/>\0<junk", 13));
    EXPECT_NE(XmlOpenFile(path.c_str()), nullptr);
}

TEST_F(XmlLoading, AThreadWithoutInitialisationGetsNoDocument) {
    std::string path = enginetest::WriteXml("xml/thread.xml", u"<root/>");
    // Both flags start as the opposite of what is expected, so the thread has to set them for the
    // test to pass.
    bool withoutInit = true;
    bool withInit = false;
    // A new thread is needed because SetUp has already initialised the test's own. Initialisation
    // counts per thread, so the first open fails here. Joining before the checks makes the results
    // visible to this thread.
    std::thread([&] {
        withoutInit = XmlOpenFile(path.c_str()) != nullptr;
        win32::CoInitialize(nullptr);
        withInit = XmlOpenFile(path.c_str()) != nullptr;
        win32::CoUninitialize();
    }).join();
    EXPECT_FALSE(withoutInit);
    EXPECT_TRUE(withInit);
}

} // namespace
