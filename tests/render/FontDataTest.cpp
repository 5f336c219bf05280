// Font descriptor commands: what each does to the layers, their exact error texts and the error
// box that names the file and the line.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "framework/base/StringHelpers.h"
#include "framework/render/FontData.h"
#include "tests/render/FontTestSupport.h"

using namespace Dovra;
using fonttest::FakeFontHost;
using fonttest::WriteDescriptor;

namespace {

// Opaque white throughout; the tests that use such a sheet look only at its size, which bounds the
// cells, and at which object it is.
FontSheet Sheet(int w, int h) {
    auto sheet = std::make_shared<MemoryImage>();
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFFFFFFFFu);
    sheet->SetPixels(px.data(), w, h, true);
    return sheet;
}

// Loads a descriptor made of a common start (a layer MAIN on a 32 × 16 sheet) and the text.
struct Loaded {
    // Declared before data and so destroyed after it, which keeps the host given to LoadFromFile
    // alive as long as data is.
    FakeFontHost host;
    FontDataRef data{new FontData};
    std::string path;

    // The host must know the sheets before the loading starts, under the path their name gives
    // relative to the descriptor's folder. A name not entered here, such as missing.png, fails to
    // load. The result of LoadFromFile is not looked at; the tests use loaded and the error boxes.
    explicit Loaded(const std::u16string& text) {
        path = WriteDescriptor("font.txt", u"SetDefaultPointSize 12;\nCreateLayer MAIN;\n"
                                           u"LayerSetImage MAIN 'sheet.png';\n" +
                                                   text);
        const std::string folder = DirectoryPart(path, false);
        host.sheets[ResolveRelativePath("sheet.png", folder)] = Sheet(32, 16);
        host.sheets[ResolveRelativePath("small.png", folder)] = Sheet(8, 8);
        data->LoadFromFile(&host, path);
    }
    // The error texts of the boxes shown, without the file and command around them.
    std::vector<std::u16string> Errors() const {
        std::vector<std::u16string> out;
        for (const auto& m : host.errors) {
            std::u16string t = m.substr(data->errorPrefix.size());
            out.push_back(t.substr(0, t.find(u" on Line ")));
        }
        return out;
    }
    // Throws for a name without a layer, so a check that relies on one fails at once.
    FontLayerDef& Layer(const char* name) { return *data->layerNames.at(name); }
    const FontCharData& Char(const char* layer, char16_t c) { return Layer(layer).Char(c); }
};

using Errors = std::vector<std::u16string>;
// The texts are compared letter for letter, so this must match the one in the error box, spelling
// included.
const std::u16string kType = u"Invalid Paramater Type";

} // namespace

TEST(FontDescriptorCommands, TableOfCommandsTheirEffectsAndErrors) {
    struct Case {
        const char* name;
        // Runs after the three common commands, so MAIN and its 32 × 16 sheet are there from the
        // start.
        std::u16string text;
        // The boxes in the order shown. One command can give two: a layer name that is not found
        // is reported first, then the parameter that held it.
        Errors errors;
        // Null where the errors say enough. It runs for failing cases too, to show what had been
        // done by then.
        std::function<void(Loaded&)> check;
    };
    // Some results need working out. A fraction times 255 is cut, not rounded, so 0.5 gives 127,
    // and a fifth value is ignored. In the packed colour 0x80FF0000 the top byte is alpha, 128,
    // and the next one red, 255. The default height is the largest sum of cell height and the
    // offset known when the map is set: 6 + 3 = 9 for B, while the offset 9 given to A afterwards
    // does not count.
    const std::vector<Case> cases = {
            {"widths through a define, names in any case",
             u"define ROW ('A' 'B' 'C');\nlayersetcharwidths Main ROW (10 12 14)",
             {},
             [](Loaded& f) {
                 // The command and the layer name are written in another letter case and still
                 // match. Characters and widths are paired by position.
                 EXPECT_EQ(f.Char("MAIN", u'A').width, 10);
                 EXPECT_EQ(f.Char("MAIN", u'B').width, 12);
                 EXPECT_EQ(f.Char("MAIN", u'C').width, 14);
             }},
            {"a define name that looks like a value", u"Define 1X 5", {kType}, nullptr},
            {"a define keeps quotes, copies defines and resolves lists",
             u"Define Q 'x'; Define A (1 2); Define B A; Define C (B 'y''z' 3)",
             {},
             [](Loaded& f) {
                 // A single value is stored as written, quotes included. A name is replaced by
                 // what it stands for, so B holds the list of A, and the items of a list are
                 // resolved and unquoted, which turns 'y''z' into y'z.
                 EXPECT_EQ(DescParser::ElementToText(*f.data->FindDefine(u"Q")), u"'x'");
                 EXPECT_EQ(DescParser::ElementToText(*f.data->FindDefine(u"B")), u"(1, 2)");
                 EXPECT_EQ(DescParser::ElementToText(*f.data->FindDefine(u"C")),
                           u"((1, 2), y'z, 3)");
             }},
            {"a define of an unknown name",
             u"Define D (ROW 1)",
             {u"Unable to Dereference \"ROW\""},
             nullptr},
            {"rectangles side by side",
             u"CreateHorzSpanRectList R (0 0 99 16) (8 10)",
             {},
             [](Loaded& f) {
                 // Each rectangle starts where the one before ends, at 0 and then at 0 + 8 = 8,
                 // and takes its width from the second list in place of the 99. Top and height
                 // come from the given rectangle.
                 EXPECT_EQ(DescParser::ElementToText(*f.data->FindDefine(u"r")),
                           u"((0, 0, 8, 16), (8, 0, 10, 16))");
             }},
            {"a rectangle needs four numbers",
             u"CreateHorzSpanRectList R (0 0 99) (8 10)",
             {kType},
             nullptr},
            {"draw modes 0 and 1 only", u"LayerSetDrawMode MAIN 2", {kType}, nullptr},
            {"draw mode",
             u"LayerSetDrawMode MAIN 1",
             {},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").drawMode, 1); }},
            {"colour multiplier from fractions",
             u"LayerSetColorMult MAIN (1 0.5 0 1 7)",
             {},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").colorMult, RgbaColor(255, 127, 0, 255)); }},
            {"a colour needs four fractions", u"LayerSetColorMult MAIN (1 0.5)", {kType}, nullptr},
            {"huge fractions stay in range",
             u"LayerSetColorAdd MAIN (99999999999999999999 -99999999999999999999 0 0)",
             {},
             [](Loaded& f) {
                 // Converting a double this far beyond the range of int is undefined in C++, so
                 // the value must be limited first. The limits are those of int, not 0 and 255.
                 EXPECT_EQ(f.Layer("MAIN").colorAdd.red, INT_MAX);
                 EXPECT_EQ(f.Layer("MAIN").colorAdd.green, INT_MIN);
             }},
            {"packed colour addend",
             u"LayerSetColorAdd MAIN 0x80FF0000",
             {},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").colorAdd, RgbaColor(255, 0, 0, 128)); }},
            {"kerning in eight bits",
             u"LayerSetKerningPairs MAIN ('AV' 'AW') (-2 200)",
             {},
             [](Loaded& f) {
                 EXPECT_EQ(f.Layer("MAIN").Kerning(u'A', u'V'), -2);
                 // Kept in a signed byte, 200 comes back as 200 - 256 = -56.
                 EXPECT_EQ(f.Layer("MAIN").Kerning(u'A', u'W'), -56);
                 // The order of the two characters counts: a value for AV sets nothing for VA.
                 EXPECT_EQ(f.Layer("MAIN").Kerning(u'V', u'A'), 0);
             }},
            {"a kerning pair is two characters",
             u"LayerSetKerningPairs MAIN ('AV' 'A') (1 2)",
             {kType},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").Kerning(u'A', u'V'), 1); }},
            {"a cell outside the sheet",
             u"LayerSetImage MAIN 'small.png'; LayerSetImageMap MAIN ('A') ((0 0 10 10))",
             {u"Image rectangle out of bounds"},
             nullptr},
            {"earlier cells stay when a later one is outside",
             u"LayerSetImageMap MAIN ('A' 'B' 'C') ((0 0 4 5) (-1 0 2 2) (0 0 1 1))",
             {u"Image rectangle out of bounds"},
             [](Loaded& f) {
                 // The cells are set one by one and the first bad one ends the command: A has its
                 // rectangle, B begins left of the sheet, and C is never reached although its own
                 // cell would fit.
                 EXPECT_EQ(f.Char("MAIN", u'A').imageRect, IntRect(0, 0, 4, 5));
                 EXPECT_EQ(f.Char("MAIN", u'C').imageRect, IntRect());
             }},
            {"a cell of negative size counts as outside",
             u"LayerSetImageMap MAIN ('A') ((4 0 -2 5))",
             {u"Image rectangle out of bounds"},
             nullptr},
            {"lists of different lengths change nothing",
             u"LayerSetCharWidths MAIN ('A' 'B') (1)",
             {u"List Size Mismatch"},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").characters.count(u'A'), 0u); }},
            {"a long character fails after the others are set",
             u"LayerSetCharWidths MAIN ('A' 'BC' 'D') (1 2 3)",
             {kType},
             [](Loaded& f) {
                 // Unlike the image map, this command goes on past the bad entry: BC is skipped
                 // and D is still set, yet the command fails.
                 EXPECT_EQ(f.Char("MAIN", u'A').width, 1);
                 EXPECT_EQ(f.Char("MAIN", u'D').width, 3);
             }},
            {"the offset shift command is accepted and ignored",
             u"LayerSetCharOffsetsShift anything at all",
             {},
             nullptr},
            {"an unknown layer", u"LayerSetAscent NOPE 3", {u"Undefined Layer", kType}, nullptr},
            {"a layer named by a list", u"LayerSetAscent (MAIN) 3", {kType}, nullptr},
            {"an unknown command", u"Frobnicate 1", {u"Unknown Command"}, nullptr},
            {"too few values", u"LayerSetAscent MAIN", {u"Invalid Number of Parameters"}, nullptr},
            {"too many values", u"CreateLayer A B", {u"Invalid Number of Parameters"}, nullptr},
            {"a number that does not convert", u"SetDefaultPointSize abc", {kType}, nullptr},
            {"a number is not looked up among the defines",
             u"Define TEN 10; LayerSetAscent MAIN TEN",
             {kType},
             nullptr},
            {"hexadecimal numbers",
             u"SetDefaultPointSize 0x10; LayerSetAscent MAIN -3",
             {},
             [](Loaded& f) {
                 EXPECT_EQ(f.data->defaultPointSize, 16);
                 EXPECT_EQ(f.Layer("MAIN").ascent, -3);
             }},
            {"a second layer of a name is kept, the name means the first",
             u"CreateLayer main; LayerSetAscent MAIN 5",
             {u"Layer Already Exists"},
             [](Loaded& f) {
                 // Both layers exist in the order of their creation, but the name stays with the
                 // first, so the ascent of 5 goes there.
                 ASSERT_EQ(f.data->layers.size(), 2u);
                 EXPECT_EQ(f.data->layers.front().ascent, 5);
                 EXPECT_EQ(f.data->layers.back().ascent, 0);
                 EXPECT_TRUE(f.data->loaded);
             }},
            {"a copied layer",
             u"LayerSetImageMap MAIN ('A') ((1 2 3 4)); LayerSetSpacing MAIN 2;"
             u"CreateLayerFrom COPY MAIN; LayerSetSpacing COPY 7",
             {},
             [](Loaded& f) {
                 // The copy takes the characters and shares the sheet, being given the same image
                 // object, but not a copy of it. Later changes reach one layer only: spacing 7 for
                 // COPY leaves the 2 of MAIN.
                 EXPECT_EQ(f.Char("COPY", u'A').imageRect, IntRect(1, 2, 3, 4));
                 EXPECT_EQ(f.Layer("COPY").image, f.Layer("MAIN").image);
                 EXPECT_EQ(f.Layer("COPY").owner, f.data.get());
                 EXPECT_EQ(f.Layer("MAIN").spacing, 2);
                 EXPECT_EQ(f.Layer("COPY").spacing, 7);
             }},
            {"a copy of an unknown layer",
             u"CreateLayerFrom COPY NOPE",
             {u"Undefined Layer", kType},
             nullptr},
            {"tags, upper-cased",
             u"LayerRequireTags MAIN ('bold' 'Shadow'); "
             u"LayerExcludeTags MAIN ('small')",
             {},
             [](Loaded& f) {
                 // Stored in upper case and in the order given, whatever letter case the
                 // descriptor uses.
                 EXPECT_EQ(f.Layer("MAIN").requiredTags,
                           (std::vector<std::string>{"BOLD", "SHADOW"}));
                 EXPECT_EQ(f.Layer("MAIN").excludedTags, (std::vector<std::string>{"SMALL"}));
             }},
            {"point range and sizes",
             u"LayerPointRange MAIN 12 -1; LayerSetPointSize MAIN 10; LayerSetHeight MAIN 9;"
             u"LayerSetBaseOrder MAIN -1; LayerSetAscentPadding MAIN 2;"
             u"LayerSetLineSpacingOffset MAIN 3",
             {},
             [](Loaded& f) {
                 const FontLayerDef& l = f.Layer("MAIN");
                 // The numbers are stored as given, so a maximum of -1 is accepted beside a
                 // minimum of 12.
                 EXPECT_EQ(l.minPointSize, 12);
                 EXPECT_EQ(l.maxPointSize, -1);
                 EXPECT_EQ(l.pointSize, 10);
                 EXPECT_EQ(l.height, 9);
                 EXPECT_EQ(l.baseOrder, -1);
                 EXPECT_EQ(l.ascentPadding, 2);
                 EXPECT_EQ(l.lineSpacingOffset, 3);
             }},
            {"offsets take exactly two numbers",
             u"LayerSetOffset MAIN (1 -2); LayerSetOffset MAIN (1 2 3)",
             {kType},
             [](Loaded& f) {
                 // Three numbers are refused before anything is written: the offset still has the
                 // -2 of the first command, not the 2 of the second.
                 EXPECT_EQ(f.Layer("MAIN").offsetX, 1);
                 EXPECT_EQ(f.Layer("MAIN").offsetY, -2);
             }},
            {"character offsets and orders",
             u"LayerSetCharOffsets MAIN ('A' 'B') ((1 2) (3 4)); LayerSetCharOrders MAIN ('B') (5)",
             {},
             [](Loaded& f) {
                 EXPECT_EQ(f.Char("MAIN", u'A').offsetY, 2);
                 EXPECT_EQ(f.Char("MAIN", u'B').offsetX, 3);
                 // The order comes from a second command, which leaves the offset set by the first
                 // in place.
                 EXPECT_EQ(f.Char("MAIN", u'B').order, 5);
             }},
            {"the default height comes from the cells and earlier offsets",
             u"LayerSetCharOffsets MAIN ('B') ((0 3));"
             u"LayerSetImageMap MAIN ('A' 'B') ((0 0 4 5) (4 0 4 6));"
             u"LayerSetCharOffsets MAIN ('A') ((0 9))",
             {},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").defaultHeight, 9); }},
            {"only codes up to 255 count for the default height",
             u"LayerSetImageMap MAIN ('A' '\u0416') ((0 0 4 5) (0 0 4 16))",
             {},
             [](Loaded& f) { EXPECT_EQ(f.Layer("MAIN").defaultHeight, 5); }},
            {"a cell map needs the sheet",
             u"CreateLayer X; LayerSetImageMap X ('A') ((0 0 1 1))",
             {u"Layer image not set"},
             nullptr},
            {"a sheet that does not load",
             u"LayerSetImage MAIN 'missing.png'",
             {u"Failed to Load Image"},
             nullptr},
            {"nested defines are bounded",
             u"Define A 1; " +
                     [] {
                         // Each round wraps the previous value of A in one more list, although no
                         // single command nests deeper than one level. The depth must therefore be
                         // checked on the resolved value as well as on the text. The 70 rounds
                         // have to stay above DescParser::kMaxListDepth for this case to fail as
                         // expected.
                         std::u16string s;
                         for (int i = 0; i < 70; ++i) s += u"Define A (A);";
                         return s;
                     }(),
             {u"Lists Nested Too Deeply"},
             nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor does the loading, so errors and data are complete from here on.
        Loaded f(c.text);
        EXPECT_EQ(f.Errors(), c.errors);
        // Only "Layer Already Exists" lets the loading go on.
        const bool fails = !c.errors.empty() && c.errors.front() != u"Layer Already Exists";
        EXPECT_EQ(f.data->loaded, !fails);
        // An empty function tests as false, and calling it would throw.
        if (c.check) c.check(f);
    }
}

TEST(FontDescriptorCommands, TheErrorBoxNamesTheFileTheLineAndTheCommand) {
    const std::string folder = tovina::test::ScratchDir() + "/fonts";
    ::mkdir(folder.c_str(), 0755);
    WriteDescriptor("fonts/a.txt", u"# a font\n\nSetDefaultPointSize 12;\nCreateLayer MAIN;\n"
                                   u"\n# next\nLayerSetAscent MAIN\n   5 6;\nCreateLayer LATER");
    // The backslash has to work as a folder separator when the file is opened, while the box shows
    // the path as it was passed.
    const std::string path = folder + "\\a.txt";
    FakeFontHost host;
    FontDataRef data(new FontData);
    // The result is true although a command fails; whether the descriptor loaded is told by loaded
    // alone.
    EXPECT_TRUE(data->LoadFromFile(&host, path));
    EXPECT_FALSE(data->loaded);
    ASSERT_EQ(host.errors.size(), 1u);
    // The box's own line ends are CR LF, while the one inside the command stays a plain LF. The
    // indentation of the second line and the closing semicolon are not shown.
    EXPECT_EQ(host.errors[0], u"Font Descriptor Error in " + Widen(path) +
                                      u"\r\nInvalid Number of Parameters on Line 7:\r\n\r\n"
                                      u"LayerSetAscent MAIN\n5 6");
    // Commands before the failing one keep their effects; none after it ran.
    EXPECT_EQ(data->defaultPointSize, 12);
    EXPECT_EQ(data->layers.size(), 1u);
    EXPECT_EQ(data->currentLine, 0);
}

TEST(FontDescriptorCommands, LoadingTwiceIsRefusedAndAMissingFileShowsNothing) {
    FakeFontHost host;
    FontDataRef data(new FontData);
    // A file that does not open also gives true, and here loaded is the only sign of it, as no box
    // appears.
    EXPECT_TRUE(data->LoadFromFile(&host, tovina::test::ScratchDir() + "/none.txt"));
    EXPECT_FALSE(data->loaded);
    EXPECT_TRUE(host.errors.empty());

    const std::string path = WriteDescriptor("ok.txt", u"SetDefaultPointSize 9");
    FontDataRef good(new FontData);
    EXPECT_TRUE(good->LoadFromFile(&host, path));
    EXPECT_TRUE(good->loaded);
    // False is the answer for data that is already loaded; reading the file again takes a new
    // FontData.
    EXPECT_FALSE(good->LoadFromFile(&host, path));
}

TEST(FontDescriptorCommands, ErrorsWithoutAnApplicationAreKeptButNotShown) {
    FontDataRef data(new FontData);
    const std::string path = WriteDescriptor("noapp.txt", u"Bogus");
    // With no host there is nothing to show a box, but the command still fails the loading.
    // ErrorText gives the bare message, without file, line or command.
    EXPECT_TRUE(data->LoadFromFile(nullptr, path));
    EXPECT_FALSE(data->loaded);
    EXPECT_EQ(data->ErrorText(), u"Unknown Command");
}

TEST(FontDescriptorCommands, ASheetLoadedForTheLayerIsPalettised) {
    FakeFontHost host;
    const std::string path =
            WriteDescriptor("pal.txt", u"CreateLayer A; LayerSetImage A 'p.png'; CreateLayer B; "
                                       u"LayerSetImage B 'p.png'");
    auto sheet = std::make_shared<MemoryImage>();
    std::vector<uint32_t> px = {0xFF000000u, 0xFFFFFFFFu, 0x80FF0000u, 0u};
    sheet->SetPixels(px.data(), 2, 2, true);
    // Both layers name this path, so the host hands the same object to each.
    host.sheets[ResolveRelativePath("p.png", DirectoryPart(path, false))] = sheet;
    FontDataRef data(new FontData);
    data->LoadFromFile(&host, path);
    ASSERT_TRUE(data->loaded);
    // The palette is made in the host's own sheet and not in a copy, which is why it shows through
    // the pointer held here. Layer B then gets a sheet that already has one and must keep it.
    EXPECT_NE(sheet->palette, nullptr);
    EXPECT_EQ(data->layers.front().image, sheet);
    EXPECT_EQ(data->layers.back().image, sheet);
}

TEST(FontDescriptorCommands, TheDataLivesWhileAnyReferenceDoes) {
    // From the first reference on, the object belongs to the references. The plain pointer serves
    // only to read the count and must not be used after the outer block.
    auto* data = new FontData;
    {
        FontDataRef a(data);
        {
            FontDataRef b(a);
            // Copying a reference adds one to the count, and the end of the inner block takes it
            // back to 1 without deleting the data.
            EXPECT_EQ(data->refCount, 2);
        }
        EXPECT_EQ(data->refCount, 1);
    }
    // The last reference deleted it (the address sanitizer checks there is no leak or reuse).
}
