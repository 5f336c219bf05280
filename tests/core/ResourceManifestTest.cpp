// Reading the resource manifest: the error texts with their lines and file, defaults and id
// prefixes, group names without case, the attributes of each kind, and damaged manifests.
#include <gtest/gtest.h>

#include "framework/base/XMLParser.h"
#include "framework/core/ResourceManager.h"
#include "framework/render/AnimationInfo.h"
#include "tests/core/ResourceTestSupport.h"

using namespace Dovra;
using restest::Manifest;
using restest::WriteText;

namespace {

// Writes manifests into a folder of its own and reads them with one manager. Reads within a test
// therefore build on each other: records, defaults and the first error all carry over, and a test
// that needs a clean start makes its own manager.
class ResourceManifest : public ::testing::Test {
protected:
    void SetUp() override { dir = restest::TestFolder("manifest"); }

    // Writes the text as the next manifest file and reads it.
    bool Read(const std::string& text) {
        // The path is kept in the fixture because At builds the expected error from it. At
        // therefore speaks of the manifest read last.
        path = dir + "/manifest" + std::to_string(++count) + ".xml";
        WriteText(path, text);
        return manager.LoadManifest(path);
    }
    // Null for an unknown id, so a test can also check that a record is absent. The cast relies on
    // the map holding nothing but image records; the two lookups below work the same way.
    const ResourceManager::ImageRes* Image(const std::string& id) const {
        auto it = manager.ImageRecords().find(id);
        return it == manager.ImageRecords().end()
                       ? nullptr
                       : static_cast<const ResourceManager::ImageRes*>(it->second.get());
    }
    const ResourceManager::SoundRes* Sound(const std::string& id) const {
        auto it = manager.SoundRecords().find(id);
        return it == manager.SoundRecords().end()
                       ? nullptr
                       : static_cast<const ResourceManager::SoundRes*>(it->second.get());
    }
    const ResourceManager::FontRes* Font(const std::string& id) const {
        auto it = manager.FontRecords().find(id);
        return it == manager.FontRecords().end()
                       ? nullptr
                       : static_cast<const ResourceManager::FontRes*>(it->second.get());
    }
    std::string At(int line) const {
        return " on Line " + std::to_string(line) + " in File '" + path + "'";
    }

    // Declared before the manager, which is given its address, so that it is destroyed after it.
    DovraAppBase app;
    ResourceManager manager{&app};
    std::string dir;
    std::string path;
    int count = 0;
};

} // namespace

TEST_F(ResourceManifest, EachFailureGivesItsTextWithLineAndFile) {
    struct Case {
        const char* name;
        std::string text;
        std::string error; // without the line and file
        int line;
    };
    const std::vector<Case> cases = {
            {"empty file", "", "Expecting ResourceManifest tag", 1},
            {"other root", "<?xml version=\"1.0\"?>\n\n<Resource>\n</Resource>\n",
             "Expecting ResourceManifest tag", 3},
            {"section without id", Manifest("<Resources>\n</Resources>\n"), "No id specified.", 3},
            {"section with empty id", Manifest("<Resources id=\"\">\n</Resources>\n"),
             "No id specified.", 3},
            {"other section", Manifest("<Other/>\n"), "Invalid Section 'Other'", 3},
            {"text in the root", Manifest("hello there\n<Resources id=\"a\"></Resources>"),
             "Element Not Expected 'hello there'", 4},
            {"other element in a section",
             Manifest("<Resources id=\"a\">\n<Picture path=\"a.png\"/>\n</Resources>\n"),
             "Invalid Section 'Picture'", 4},
            {"text in a section", Manifest("<Resources id=\"a\">\nstray\n<Image/></Resources>\n"),
             "Element Not Expected 'stray'", 5},
            {"element holding text",
             Manifest("<Resources id=\"a\">\n<Image path=\"a.png\">x</Image>\n</Resources>\n"),
             "Unexpected element found.", 4},
            {"element holding an element",
             Manifest("<Resources id=\"a\">\n<Sound path=\"a\"><Sound path=\"b\"/></Sound>\n"
                      "</Resources>\n"),
             "Unexpected element found.", 4},
            {"no path", Manifest("<Resources id=\"a\">\n<Image id=\"x\"/>\n</Resources>\n"),
             "No path specified.", 4},
            {"empty path", Manifest("<Resources id=\"a\">\n<Font path=\"\"/>\n</Resources>\n"),
             "No path specified.", 4},
            {"image twice",
             Manifest("<Resources id=\"a\">\n<Image path=\"a.png\"/>\n\n<Image id=\"a\" "
                      "path=\"b.png\"/>\n</Resources>\n"),
             "Resource already defined.", 6},
            {"bad animation",
             Manifest("<Resources id=\"a\">\n<Image path=\"a.png\" anim=\"bounce\"/>\n"
                      "</Resources>\n"),
             "Invalid animation type.", 4},
            {"system font without size",
             Manifest("<Resources id=\"a\">\n<Font id=\"f\" path=\"!sys:Arial\"/>\n"
                      "</Resources>\n"),
             "SysFont needs point size", 4},
            {"system font of size 0",
             Manifest("<Resources id=\"a\">\n<Font id=\"f\" path=\"!sys:Arial\" size=\"0\"/>\n"
                      "</Resources>\n"),
             "SysFont needs point size", 4},
    };
    for (const Case& c : cases) {
        // A new manager per case, because a manager keeps its first error and would give that text
        // for the later cases too.
        ResourceManager fresh(&app);
        // Sets the fixture's path so that At names this file. The file bears the name of its case.
        path = dir + "/" + std::string(c.name) + ".xml";
        WriteText(path, c.text);
        EXPECT_FALSE(fresh.LoadManifest(path)) << c.name;
        EXPECT_TRUE(fresh.Failed()) << c.name;
        EXPECT_EQ(fresh.LastError(), c.error + At(c.line)) << c.name;
    }
}

// No line or file is added here, since nothing was opened to have a position in.
TEST_F(ResourceManifest, AMissingManifestNamesOnlyThePath) {
    const std::string missing = dir + "/nowhere.xml";
    EXPECT_FALSE(manager.LoadManifest(missing));
    EXPECT_EQ(manager.LastError(), "Resource file not found: " + missing);
    EXPECT_EQ(manager.ErrorText(), manager.LastError());
}

TEST_F(ResourceManifest, AnXmlErrorGivesTheParsersText) {
    const std::string text = Manifest("<Resources id=\"a\">\n<Image path=\"a.png\"/>\n</Wrong>\n");
    EXPECT_FALSE(Read(text));
    // The test reads the same file with a parser of its own and takes the expected text and line
    // from it. The wording of XML errors can thus change without touching this test.
    XMLParser parser;
    ASSERT_TRUE(parser.Open(path));
    XMLItem item;
    // Runs until the parser has nothing more to give, either at the end or at an error. The check
    // after the loop makes sure it was the error.
    while (parser.ParseNext(item)) {
    }
    ASSERT_TRUE(parser.Failed());
    // The parser's text is wide and the manager's narrow, so it is converted before the
    // comparison.
    EXPECT_EQ(manager.LastError(), Narrow(parser.ErrorText()) + At(parser.LineNumber()));
    // The records before the error stay.
    EXPECT_NE(Image("a"), nullptr);
}

// The first text includes the name of the first file, so the comparison shows that neither the
// message nor its place is replaced by the second manifest.
TEST_F(ResourceManifest, OnlyTheFirstErrorIsKept) {
    EXPECT_FALSE(Read(Manifest("<Resources id=\"a\">\n<Image/>\n</Resources>\n")));
    const std::string first = manager.LastError();
    EXPECT_FALSE(Read(Manifest("<Other/>")));
    EXPECT_EQ(manager.LastError(), first);
}

TEST_F(ResourceManifest, AStoredErrorDoesNotKeepTheNextManifestFromBeingRead) {
    EXPECT_FALSE(Read(Manifest("<Other/>")));
    const std::string first = manager.LastError();
    // The error stays (and the answer with it), but the next manifest's sections are read.
    EXPECT_FALSE(Read(Manifest("<Resources id=\"late\"><Image path=\"late.png\"/></Resources>")));
    EXPECT_EQ(manager.LastError(), first);
    EXPECT_NE(Image("late"), nullptr);
    // The list is read through this pointer below, so a missing group must end the test here.
    ASSERT_NE(manager.GroupList("late"), nullptr);
    EXPECT_EQ(manager.GroupList("late")->size(), 1u);
    // A document that is no manifest is still not read.
    EXPECT_FALSE(
            Read("<Other><Resources id=\"wrong\"><Image path=\"w.png\"/></Resources></Other>"));
    EXPECT_EQ(manager.GroupList("wrong"), nullptr);
    EXPECT_EQ(Image("w"), nullptr);
}

TEST_F(ResourceManifest, TheFirstFailingElementEndsTheWholeManifest) {
    // The animation name "sideways" is unknown. The record is registered before its animation is
    // read, hence "two" exists afterwards while "three" and group "b" do not.
    EXPECT_FALSE(Read(Manifest("<Resources id=\"a\">\n<Image path=\"one.png\"/>\n"
                               "<Image path=\"two.png\" anim=\"sideways\"/>\n"
                               "<Image path=\"three.png\"/>\n</Resources>\n"
                               "<Resources id=\"b\"><Image path=\"four.png\"/></Resources>\n")));
    EXPECT_NE(Image("one"), nullptr);
    // The failing record stays registered; nothing after it is read.
    EXPECT_NE(Image("two"), nullptr);
    EXPECT_EQ(Image("three"), nullptr);
    EXPECT_EQ(Image("four"), nullptr);
    EXPECT_EQ(manager.GroupList("b"), nullptr);
}

TEST_F(ResourceManifest, DefaultsAndPrefixesLastAcrossSectionsAndManifests) {
    // The default path is written with a backslash at its end. It is joined as "images/a.png",
    // with a single forward slash.
    ASSERT_TRUE(Read(Manifest("<Resources id=\"a\">\n"
                              "<SetDefaults path=\"images\\\" idprefix=\"IMG_\"/>\n"
                              "<Image path=\"a.png\"/>\n</Resources>\n"
                              "<Resources id=\"b\"><Image path=\"b.png\"/>"
                              "<Sound path=\"!program\" id=\"click\"/></Resources>\n")))
            << manager.LastError();
    // The prefix goes before the id taken from the file name: "IMG_" and "a" give "IMG_a".
    ASSERT_NE(Image("IMG_a"), nullptr);
    EXPECT_EQ(Image("IMG_a")->path, "images/a.png");
    EXPECT_EQ(Image("IMG_a")->group, "a");
    // Section "b" sets no defaults and uses those of section "a".
    ASSERT_NE(Image("IMG_b"), nullptr);
    EXPECT_EQ(Image("IMG_b")->path, "images/b.png");
    // A path beginning with '!' is kept as written.
    ASSERT_NE(Sound("IMG_click"), nullptr);
    EXPECT_EQ(Sound("IMG_click")->path, "!program");
    EXPECT_TRUE(Sound("IMG_click")->programResource);

    // A later manifest starts with the same defaults; one attribute changes only itself.
    ASSERT_TRUE(Read(Manifest("<Resources id=\"c\"><Image path=\"c.png\"/>"
                              "<SetDefaults idprefix=\"P/\"/><Image path=\"d.png\"/>"
                              "<SetDefaults path=\"gfx/\"/><Image path=\"e.png\"/></Resources>")));
    ASSERT_NE(Image("IMG_c"), nullptr);
    EXPECT_EQ(Image("IMG_c")->path, "images/c.png");
    // The prefix "P/" loses its slash, so "d.png" becomes "Pd". The path was not mentioned in that
    // SetDefaults and is still "images".
    ASSERT_NE(Image("Pd"), nullptr);
    EXPECT_EQ(Image("Pd")->path, "images/d.png");
    ASSERT_NE(Image("Pe"), nullptr);
    EXPECT_EQ(Image("Pe")->path, "gfx/e.png");
    // The two defaults treat a closing slash differently: the path keeps it, the prefix does not.
    EXPECT_EQ(manager.DefaultPath(), "gfx/");
    EXPECT_EQ(manager.IdPrefix(), "P");
}

TEST_F(ResourceManifest, AnEmptyDefaultPathAddsNoPrefix) {
    // Here the default path has no slash at its end and one is added when joining. An empty path
    // must not get one, so it is set after a real path to show that the old value is cleared.
    ASSERT_TRUE(Read(Manifest("<Resources id=\"a\"><SetDefaults path=\"images\"/>"
                              "<Image path=\"a.png\"/><SetDefaults path=\"\"/>"
                              "<Image path=\"b.png\"/></Resources>")));
    EXPECT_EQ(Image("a")->path, "images/a.png");
    // Not "/b.png", which would name the root of the file system and no archive member.
    EXPECT_EQ(Image("b")->path, "b.png");
    EXPECT_EQ(manager.DefaultPath(), "");
}

TEST_F(ResourceManifest, IdentifiersComeFromTheFileNameWithoutExtension) {
    // The id is what follows the last slash of either kind, cut at the last dot: "images\c.tar.gz"
    // gives "c.tar". The dot in the folder "a.b" is not in the file name, so "click" stays
    // complete.
    ASSERT_TRUE(Read(Manifest("<Resources id=\"a\">"
                              "<Image path=\"images/title screen.jpg\"/>"
                              "<Image path=\"images\\c.tar.gz\"/>"
                              "<Sound path=\"sounds/a.b/click\"/>"
                              "<Font path=\"fonts/Big.txt\" id=\"FONT_BIG\"/></Resources>")));
    EXPECT_NE(Image("title screen"), nullptr);
    EXPECT_NE(Image("c.tar"), nullptr);
    EXPECT_NE(Sound("click"), nullptr);
    EXPECT_NE(Font("FONT_BIG"), nullptr);
    // A given id replaces the derived one; the font is not also registered under its file name.
    EXPECT_EQ(Font("Big"), nullptr);
}

// Images, sounds and fonts have separate maps, so "x" can exist once in each. Within the images
// "x" and "X" are two records.
TEST_F(ResourceManifest, IdentifiersAreCaseSensitiveAndUniquePerKind) {
    ASSERT_TRUE(Read(Manifest("<Resources id=\"a\"><Image id=\"x\" path=\"a.png\"/>"
                              "<Image id=\"X\" path=\"b.png\"/><Sound id=\"x\" path=\"c\"/>"
                              "<Font id=\"x\" path=\"d.txt\"/></Resources>")));
    EXPECT_EQ(Image("x")->path, "a.png");
    EXPECT_EQ(Image("X")->path, "b.png");
    EXPECT_EQ(Sound("x")->path, "c");
    EXPECT_EQ(Font("x")->path, "d.txt");
}

TEST_F(ResourceManifest, GroupNamesCompareWithoutCaseAndKeepManifestOrder) {
    ASSERT_TRUE(Read(Manifest("<Resources id=\"Init\"><Image path=\"a.png\"/></Resources>"
                              "<Resources id=\"Other\"><Image path=\"b.png\"/></Resources>"
                              "<Resources id=\"init\"><Sound path=\"c\"/>"
                              "<Image path=\"d.png\"/></Resources>")));
    // "Init" and "init" are one group, found here by a third spelling. Its list runs on across the
    // section "Other" between them: "a", then "c" and "d", without "b".
    const ResourceManager::ResList* list = manager.GroupList("INIT");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> ids;
    for (const ResourceManager::BaseRes* r : *list) ids.push_back(r->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d"}));
    // Each record keeps the name its own section gave.
    EXPECT_EQ(Image("a")->group, "Init");
    EXPECT_EQ(Image("d")->group, "init");
}

TEST_F(ResourceManifest, ImageAttributesCountByPresenceAndReadTheirValues) {
    // Switches count by being there, so nopal="false" still forbids a palette and a8r8g8b8="0"
    // still sets its flag. Numbers and colours are read by value instead.
    ASSERT_TRUE(Read(Manifest(
            "<Resources id=\"a\"><SetDefaults path=\"gfx\"/>"
            "<Image id=\"plain\" path=\"p.png\"/>"
            "<Image id=\"all\" path=\"q.png\" nopal=\"false\" a4r4g4b4=\"\" a8r8g8b8=\"0\" "
            "minsubdivide=\"no\" ddsurface=\"\" nobits2d=\"\" noalpha=\"\" alphaimage=\"q_a.png\" "
            "alphagrid=\"grid.png\" alphacolor=\"ff8000\" variant=\"Big\" rows=\"2\" cols=\" 3x\"/>"
            "<Image id=\"threeD\" path=\"r.png\" nobits3d=\"\" alphacolor=\"zz\"/>"
            "<Image id=\"always\" path=\"s.png\" nobits=\"\"/>"
            "</Resources>")))
            << manager.LastError();
    const ResourceManager::ImageRes* plain = Image("plain");
    // A record without attributes: palette and alpha are allowed, the switches are off, there is
    // one row and one column, and the alpha colour is white.
    EXPECT_TRUE(plain->paletteAllowed);
    EXPECT_TRUE(plain->alphaAllowed);
    EXPECT_FALSE(plain->a4r4g4b4 || plain->a8r8g8b8 || plain->minSubdivide);
    EXPECT_FALSE(plain->videoSurface || plain->dropPixels);
    EXPECT_EQ(plain->rows, 1);
    EXPECT_EQ(plain->cols, 1);
    EXPECT_EQ(plain->alphaColor, 0xFFFFFFu);
    EXPECT_EQ(plain->alphaImagePath, "");
    EXPECT_EQ(plain->animation.type, AnimationInfo::None);
    EXPECT_EQ(plain->type, ResourceManager::ImageType);

    const ResourceManager::ImageRes* all = Image("all");
    EXPECT_FALSE(all->paletteAllowed);
    EXPECT_FALSE(all->alphaAllowed);
    EXPECT_TRUE(all->a4r4g4b4 && all->a8r8g8b8 && all->minSubdivide && all->videoSurface);
    // No display here, so 2D: "nobits2d" applies and "nobits3d" does not.
    EXPECT_TRUE(all->dropPixels);
    EXPECT_FALSE(Image("threeD")->dropPixels);
    EXPECT_TRUE(Image("always")->dropPixels);
    // The default path is put before the alpha image and the alpha grid as well as before the
    // image itself.
    EXPECT_EQ(all->alphaImagePath, "gfx/q_a.png");
    EXPECT_EQ(all->alphaGridPath, "gfx/grid.png");
    EXPECT_EQ(all->alphaColor, 0xFF8000u);
    // "zz" has no hexadecimal digit, so the default colour stays.
    EXPECT_EQ(Image("threeD")->alphaColor, 0xFFFFFFu);
    EXPECT_EQ(all->variant, "Big");
    EXPECT_EQ(all->rows, 2);
    // Written as " 3x": the blank in front is skipped and reading stops at the first character
    // that is no digit.
    EXPECT_EQ(all->cols, 3);
    EXPECT_EQ(all->attributes.at(u"nopal"), u"false");
    // The record also keeps its attributes as they were written. The 15 are the thirteen options
    // plus id and path.
    EXPECT_EQ(all->attributes.size(), 15u);
}

TEST_F(ResourceManifest, AnimationsReadTheirTypeWithoutCaseAndTheirTimeline) {
    ASSERT_TRUE(Read(Manifest(
            "<Resources id=\"a\">"
            "<Image id=\"loop\" path=\"a.png\" anim=\"LOOP\" cols=\"4\" framedelay=\"5\"/>"
            "<Image id=\"once\" path=\"b.png\" anim=\"Once\" rows=\"3\" perframedelay=\"1,2,3\" "
            "framemap=\"2, 1,0\" begindelay=\"7\" enddelay=\"9\"/>"
            "<Image id=\"ping\" path=\"c.png\" anim=\"pingpong\" cols=\"2\"/>"
            "<Image id=\"none\" path=\"d.png\" anim=\"NONE\" framedelay=\"5\"/>"
            "</Resources>")))
            << manager.LastError();
    const AnimationInfo& loop = Image("loop")->animation;
    EXPECT_EQ(loop.type, AnimationInfo::Loop);
    EXPECT_EQ(loop.frameDelay, 5);
    // The expected timeline is built by AnimationInfo itself. The test thus checks which values
    // the manifest hands over, not how a timeline is calculated.
    AnimationInfo expected;
    expected.type = AnimationInfo::Loop;
    expected.frameDelay = 5;
    // Four columns in the default single row make 4 cels; the begin and end delays are absent and
    // count as 0.
    expected.BuildTimeline(4, 0, 0);
    EXPECT_EQ(loop.totalTime, expected.totalTime);
    EXPECT_EQ(loop.frameMap, expected.frameMap);

    const AnimationInfo& once = Image("once")->animation;
    EXPECT_EQ(once.type, AnimationInfo::Once);
    AnimationInfo expectedOnce;
    expectedOnce.type = AnimationInfo::Once;
    expectedOnce.perFrameDelays = {1, 2, 3};
    expectedOnce.frameMap = {2, 1, 0};
    // Three rows in one column make 3 cels, with a begin delay of 7 and an end delay of 9. The
    // lists must be filled before this call, which works from them.
    expectedOnce.BuildTimeline(3, 7, 9);
    EXPECT_EQ(once.perFrameDelays, expectedOnce.perFrameDelays);
    EXPECT_EQ(once.frameMap, expectedOnce.frameMap);
    EXPECT_EQ(once.totalTime, expectedOnce.totalTime);

    EXPECT_EQ(Image("ping")->animation.type, AnimationInfo::PingPong);
    // Without an animation the timing attributes are not read.
    EXPECT_EQ(Image("none")->animation.type, AnimationInfo::None);
    // The element says framedelay="5". Comparing with a new AnimationInfo shows that the default
    // was left alone, whatever that is.
    EXPECT_EQ(Image("none")->animation.frameDelay, AnimationInfo().frameDelay);
}

TEST_F(ResourceManifest, SoundAndFontAttributes) {
    ASSERT_TRUE(
            Read(Manifest("<Resources id=\"a\"><SetDefaults path=\"snd\"/>"
                          "<Sound id=\"plain\" path=\"plain\"/>"
                          "<Sound id=\"set\" path=\"set\" volume=\" 0.25\" pan=\"-300\"/>"
                          "<Sound id=\"junk\" path=\"junk\" volume=\"loud\" pan=\"left\"/>"
                          "<Font id=\"sys\" path=\"!sys:Arial\" size=\"12\" bold=\"\" italic=\"0\" "
                          "underline=\"\" shadow=\"\"/>"
                          "<Font id=\"img\" path=\"big.txt\" tags=\"ABC, DEF\" image=\"x.png\"/>"
                          "<Font id=\"ref\" path=\"!ref:img\"/>"
                          "</Resources>")))
            << manager.LastError();
    EXPECT_EQ(Sound("plain")->path, "snd/plain");
    // A volume of -1 means that none was given. It lies outside the useful range, so it cannot be
    // mistaken for a real setting.
    EXPECT_EQ(Sound("plain")->volume, -1.0);
    EXPECT_EQ(Sound("plain")->pan, 0);
    EXPECT_EQ(Sound("plain")->soundId, -1);
    // The blank before the number is accepted, as it is for the cel counts.
    EXPECT_EQ(Sound("set")->volume, 0.25);
    EXPECT_EQ(Sound("set")->pan, -300);
    // Values that are no numbers leave the record as if the attributes were absent.
    EXPECT_EQ(Sound("junk")->volume, -1.0);
    EXPECT_EQ(Sound("junk")->pan, 0);

    const ResourceManager::FontRes* sys = Font("sys");
    EXPECT_TRUE(sys->systemFont);
    // The "!sys:" mark is cut off and no default path is added, leaving the bare face name.
    EXPECT_EQ(sys->path, "Arial");
    EXPECT_EQ(sys->size, 12);
    // italic="0" switches italic on, since the style attributes count by presence too.
    EXPECT_TRUE(sys->bold && sys->italic && sys->underline && sys->shadow);
    const ResourceManager::FontRes* img = Font("img");
    EXPECT_FALSE(img->systemFont);
    EXPECT_EQ(img->path, "snd/big.txt");
    // The tags are kept as one text here. They are split when the font is loaded.
    EXPECT_EQ(img->tags, "ABC, DEF");
    // Unlike the descriptor's path, the image name does not get the default path.
    EXPECT_EQ(img->image, "x.png");
    // A reference keeps its mark and gets no default path; the name behind "!ref:" is looked up
    // when the font is loaded.
    EXPECT_EQ(Font("ref")->path, "!ref:img");
}

TEST_F(ResourceManifest, CommentsInstructionsAndTheRootsEndTagAreSkipped) {
    // Comments and instructions stand before the root, in it and in a section, so skipping is
    // checked at each level. "b" is closed by an end tag of its own, which must not count as
    // content.
    ASSERT_TRUE(Read("<?xml version=\"1.0\"?>\n<!-- resources -->\n<ResourceManifest>\n"
                     "<?tool note?>\n<Resources id=\"a\">\n<!-- one -->\n<Image path=\"a.png\"/>\n"
                     "<Image path=\"b.png\"></Image>\n</Resources>\n</ResourceManifest>\n"
                     "<Resources id=\"late\"><Image path=\"c.png\"/></Resources>\n"))
            << manager.LastError();
    EXPECT_NE(Image("a"), nullptr);
    EXPECT_NE(Image("b"), nullptr);
    // A section after the root's end tag is read like the others.
    EXPECT_NE(Image("c"), nullptr);
    EXPECT_NE(manager.GroupList("late"), nullptr);
}

TEST_F(ResourceManifest, EncodingsAndCharactersOutsideTheCodePage) {
    // UTF-8 with a mark; a character the narrow code page lacks becomes '?'.
    ASSERT_TRUE(Read("\xEF\xBB\xBF" +
                     Manifest("<Resources id=\"a\"><Image path=\"caf\xC3\xA9\xE4\xB8\x80.png\"/>"
                              "</Resources>")))
            << manager.LastError();
    EXPECT_NE(Image("caf\xE9?"), nullptr);
}

TEST_F(ResourceManifest, AManifestCutShortInsideASectionKeepsWhatWasRead) {
    // The text ends without closing the section or the root. The records read up to there must
    // exist.
    const bool read = Read("<ResourceManifest><Resources id=\"a\"><Image path=\"a.png\"/>"
                           "<Image path=\"b.png\"/>");
    EXPECT_NE(Image("a"), nullptr);
    EXPECT_NE(Image("b"), nullptr);
    // The test does not settle whether such an end is an error. It requires that the answer and
    // the stored state agree.
    EXPECT_EQ(read, !manager.Failed());
}

TEST_F(ResourceManifest, AHugeCelCountGivesATimelineNoImageCouldOutgrow) {
    // Playing there and back takes about twice the number of cels, and twice 2000000000 no longer
    // fits in a 32 bit int. The count has to be limited before it is doubled.
    ASSERT_TRUE(Read(Manifest("<Resources id=\"a\"><Image path=\"a.png\" anim=\"pingpong\" "
                              "rows=\"2000000000\"/></Resources>")));
    const AnimationInfo& anim = Image("a")->animation;
    EXPECT_EQ(Image("a")->rows, 2000000000);
    // Back and forth over n cels gives 2n - 2 steps, as the two end cels come once: 3 cels give 4.
    // Here n is held at 32768, giving 65534, while the record's own row count stays as written.
    EXPECT_EQ(anim.celCount, 2 * 32768 - 2);
}

TEST_F(ResourceManifest, WithRedefinitionAllowedASecondDeclarationUpdatesTheFirst) {
    // Nothing in the program allows it; a manager made for it shows what the setting does.
    struct Lenient : ResourceManager {
        // Set in the constructor, so it holds before the first manifest is read.
        explicit Lenient(DovraAppBase* owner) : ResourceManager(owner) { allowRedefinition = true; }
    } lenient(&app);
    path = dir + "/lenient.xml";
    WriteText(path, Manifest("<Resources id=\"a\"><Image id=\"x\" path=\"a.png\" rows=\"2\"/>"
                             "<Image id=\"x\" path=\"b.png\" cols=\"3\"/></Resources>"));
    ASSERT_TRUE(lenient.LoadManifest(path)) << lenient.LastError();
    ASSERT_EQ(lenient.ImageRecords().size(), 1u);
    auto* x = static_cast<const ResourceManager::ImageRes*>(lenient.ImageRecords().at("x").get());
    EXPECT_EQ(x->path, "b.png");
    // The second declaration has no rows and leaves the 2 of the first. Only what it names is
    // replaced: the path, and the columns with 3.
    EXPECT_EQ(x->rows, 2);
    EXPECT_EQ(x->cols, 3);
    // The updated record must not be entered in its group a second time, or it would be visited
    // twice when the group is loaded.
    EXPECT_EQ(lenient.GroupList("a")->size(), 1u);
}
