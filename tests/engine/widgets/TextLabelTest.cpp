// Text labels: variables between percent signs, "onchange", the text box by vertical placement,
// the visible length of typing effects, text layers and their colours.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/TextVarStore.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCDialog.h"
#include "engine/widgets/QCList.h"
#include "engine/widgets/QCText.h"
#include "engine/widgets/TextLayers.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/WidgetManager.h"
#include "tests/engine/widgets/WidgetTestKit.h"

namespace {

using enginetest::WidgetTest;

// Text labels are tested by building a board from a short UI document, ticking it and reading back
// the resolved text or single pixels. MakeLabel loads the board with one label and leaves it in
// the shared `board` field; a test then changes the text, a variable or a state, ticks, and where
// pixels matter draws the board into a memory image. The tick has to come before the check,
// because a label takes up a change there. Tests that build a board per round remove and delete it
// first, since the field is overwritten. The hexadecimal number test stands apart and needs no
// board.
class Labels : public WidgetTest {
protected:
    // A visible board holding one label made from `attributes` and `children`.
    QCText* MakeLabel(const std::u16string& attributes, const std::u16string& children = u"") {
        // Both arguments are pasted into the markup as they are, `attributes` after a blank inside
        // the opening tag and `children` between the tags, so they must be well-formed pieces with
        // their own quotes.
        XmlNode root = LoadUi(u"<root><element type=\"qcdialog\" name=\"b\" width=\"800\" "
                              u"height=\"600\" visible=\"true\">"
                              u"<element type=\"qctext\" name=\"label\" visible=\"true\" " +
                              attributes + u">" + children + u"</element></element></root>");
        board = new QCDialog(nullptr, engine.get());
        Join(board);
        board->LoadNamed(root, "b");
        // Null when no child of that name was built or when it is not a QCText.
        return dynamic_cast<QCText*>(board->FindChild("label"));
    }
    // A plain pointer to the board built last; nothing here deletes it, so a test that builds
    // several has to do so itself.
    QCDialog* board = nullptr;
};

// Opaque green for the usual state and opaque grey for the disabled one, so that a single pixel
// tells which state was drawn.
const char16_t* const kNormalLayer =
        u"<textattr id=\"normal\" color=\"FF00FF00\" dcolor=\"FF808080\" font=\"block\"/>";

TEST_F(Labels, VariablesAreSubstitutedAndAChangeRendersAgainWithOneOnchange) {
    engine->textVariables->SetText("money", u"120");
    QCText* label = MakeLabel(u"label=\"cash\" effect=\"change\" width=\"200\" height=\"20\"",
                              kNormalLayer);
    ASSERT_NE(label, nullptr);
    // Forgets the calls recorded while the board was loaded, so that the counts below come from
    // the ticks alone.
    recorder.Clear();
    Tick();
    EXPECT_EQ(label->ResolvedText(), u"Cash: 120$");
    EXPECT_EQ(recorder.calls.size(), 1u);
    Tick(3);
    EXPECT_EQ(recorder.calls.size(), 1u); // nothing changed, nothing resolved
    engine->textVariables->SetText("money", u"95");
    Tick();
    EXPECT_EQ(label->ResolvedText(), u"Cash: 95$");
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(Labels, ReferencesTable) {
    engine->textVariables->SetText("a", u"A");
    engine->textVariables->SetText("b", u"B");
    struct Case {
        std::u16string text, shown;
    };
    // Percent signs pair from left to right: "%a%%b%" is a reference to a and one to b. Two signs
    // in a row outside a reference enclose an empty name and give nothing, as an unknown name
    // does. A sign without a partner takes the rest of the text with it, so "%a" shows nothing
    // although a is set.
    const Case cases[] = {
            {u"50%", u"50"},
            {u"%a%%b%", u"AB"},
            {u"x%%y", u"xy"},
            {u"%missing%!", u"!"},
            {u"100%% sure", u"100 sure"},
            {u"%a", u""},
            {u"%b%", u"B"},
            {u"", u""}, // an empty text shows nothing, not the last one
    };
    // One label takes all the texts in turn, so a remainder of the text before would show up in
    // the next case.
    QCText* label = MakeLabel(u"width=\"100\" height=\"20\"");
    for (const Case& c : cases) {
        label->SetText(c.text);
        Tick();
        EXPECT_EQ(label->ResolvedText(), c.shown);
    }
}

TEST_F(Labels, AHiddenLabelCatchesUpWhenShown) {
    engine->textVariables->SetText("money", u"1");
    QCText* label = MakeLabel(u"label=\"cash\" width=\"200\" height=\"20\"");
    Tick();
    label->SetVisible(false);
    engine->textVariables->SetText("money", u"2");
    Tick();
    // Still the old value: the tick passed over the hidden label, and the new one waits for the
    // first tick after it is shown.
    EXPECT_EQ(label->ResolvedText(), u"Cash: 1$");
    label->SetVisible(true);
    Tick();
    EXPECT_EQ(label->ResolvedText(), u"Cash: 2$");
}

TEST_F(Labels, TheVerticalPlacementSetsTheTextBox) {
    // Two lines that measure 40 pixels together (a line spacing of 24 and a font 16 high) in a
    // 100-pixel label: centred they start at y = 30; the glyph tops lie at the box's y.
    struct Case {
        int valign, hoffset, top;
    };
    // Centred, the 40 pixels start at (100 - 40) / 2 = 30; valign 1 puts them at the bottom, 100 -
    // 40 = 60, and -1 at the top, 0. The hoffset is added downwards: 30 + 5 = 35 and 0 + 3 = 3.
    for (const Case& c : {Case{0, 0, 30}, Case{0, 5, 35}, Case{1, 0, 60}, Case{-1, 3, 3}}) {
        QCText* label =
                MakeLabel(u"width=\"100\" height=\"100\" line_spacing=\"24\" valign=\"" +
                                  Dovra::Widen(std::to_string(c.valign)) + u"\" hoffset=\"" +
                                  Dovra::Widen(std::to_string(c.hoffset)) + u"\"",
                          kNormalLayer);
        // At 8 pixels a character the twelve letters take 96 and fit, while all 24 characters
        // would take 192.
        label->SetText(u"aaaaaaaaaaaa bbbbbbbbbbb"); // wraps into two lines at 100 pixels
        Tick();
        Dovra::MemoryImage screen;
        DrawTree(board, screen);
        ASSERT_NE(label->TextImage(), nullptr);
        // Stays -1 when no row holds a pixel, which matches none of the expected tops.
        int top = -1;
        for (int y = 0; y < 100 && top < 0; ++y) {
            if (Pixel(*label->TextImage(), 0, y) != 0) top = y;
        }
        EXPECT_EQ(top, c.top) << "valign " << c.valign << " hoffset " << c.hoffset;
        // The manager must let go of the board before it is deleted, or it would keep a pointer to
        // freed memory.
        engine->widgetManager->RemoveChild(board);
        delete board;
    }
}

TEST_F(Labels, TheVisibleLengthDrawsOnlyTheFirstCharactersUntilTheEffectStops) {
    QCText* label = MakeLabel(u"width=\"200\" height=\"20\"", kNormalLayer);
    label->SetText(u"abcdef");
    Tick();
    // Set after the tick and right before the drawing, because the next tick restores the full
    // length.
    label->SetVisibleLength(0);
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_EQ(screen.GetPixels()[0], 0xFF000000u);
    for (int x = 0; x < 200; ++x) EXPECT_EQ(Pixel(*label->TextImage(), x, 4), 0u) << x;
    Tick(); // no effect lowers it again: the whole text comes back
    DrawTree(board, screen);
    // The sixth letter begins at 5 * 8 = 40, so a pixel there shows that even the last letter is
    // back.
    EXPECT_NE(Pixel(*label->TextImage(), 5 * 8, 4), 0u);
}

TEST_F(Labels, ColoursAreAlphaFirstAndLayersWithoutFontDrawNothing) {
    struct Case {
        const char16_t* layer;
        uint32_t pixel;
    };
    // Six digits leave the alpha byte at zero: "00FF00" reads as 0x0000FF00, fully transparent,
    // and the black screen stays. An unknown font name leaves it black too.
    const Case cases[] = {
            {u"<textattr id=\"normal\" color=\"FF00FF00\" font=\"block\"/>", 0xFF00FF00u},
            {u"<textattr id=\"normal\" color=\"0xFF0000FF\" font=\"block\"/>", 0xFF0000FFu},
            {u"<textattr id=\"normal\" color=\"00FF00\" font=\"block\"/>", 0xFF000000u},
            {u"<textattr id=\"stroke\" color=\"FF00FF00\" font=\"block\"/>", 0xFF000000u},
            {u"<textattr id=\"normal\" color=\"FF00FF00\" font=\"nosuchfont\"/>", 0xFF000000u},
    };
    for (const Case& c : cases) {
        QCText* label = MakeLabel(u"x=\"10\" y=\"10\" width=\"100\" height=\"20\"", c.layer);
        label->SetText(u"W");
        Tick();
        Dovra::MemoryImage screen;
        DrawTree(board, screen);
        // The label's corner (10, 10) plus (2, 4), a spot that the letter W covers.
        EXPECT_PIXEL(screen, 12, 14, c.pixel) << Dovra::Narrow(c.layer);
        engine->widgetManager->RemoveChild(board);
        delete board;
    }
}

TEST_F(Labels, DisabledLabelsUseTheDisabledColour) {
    QCText* label = MakeLabel(u"width=\"100\" height=\"20\"", kNormalLayer);
    label->SetText(u"W");
    label->SetDisabled(true);
    Tick();
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 2, 4, 0xFF808080u);
}

TEST_F(Labels, TheColourFollowsTheStateTheBoardSetsWithoutAMouseEvent) {
    // A board enables a widget when it becomes usable and disables it again, with the pointer
    // (at the origin) never over it: each drawing after the change shows the new state's colour.
    struct Case {
        const char16_t* type;
        const char16_t* extra;
    };
    const Case cases[] = {
            {u"qctext", u""},
            {u"qcbutton", u"label=\"cash\""},
            {u"qclist", u"line_spacing=\"20\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Dovra::Narrow(c.type));
        // Placed at (100, 100), away from the pointer, so no hover can cause the new colour.
        XmlNode root = LoadUi(u"<root><element type=\"qcdialog\" name=\"b\" width=\"800\" "
                              u"height=\"600\" visible=\"true\"><element type=\"" +
                              std::u16string(c.type) +
                              u"\" name=\"w\" x=\"100\" y=\"100\" width=\"100\" height=\"20\" "
                              u"visible=\"true\" " +
                              c.extra + u">" + kNormalLayer + u"</element></element></root>");
        board = new QCDialog(nullptr, engine.get());
        Join(board);
        board->LoadNamed(root, "b");
        QCCandyWidget* widget = board->FindChild("w");
        ASSERT_NE(widget, nullptr);
        if (auto* text = dynamic_cast<QCText*>(widget)) text->SetText(u"W");
        if (auto* list = dynamic_cast<QCList*>(widget)) list->AddItem(u"W");
        // Off, on and off again, so that both directions of the change are seen on one widget.
        const uint32_t colours[] = {0xFF808080u, 0xFF00FF00u, 0xFF808080u};
        bool off = true;
        for (uint32_t expected : colours) {
            widget->SetDisabled(off);
            Tick();
            Dovra::MemoryImage screen;
            DrawTree(board, screen);
            // The three kinds place their text differently, so the whole box is searched. With
            // equal alpha the largest number is the text's colour: black 0xFF000000 lies below
            // both green and grey.
            uint32_t brightest = 0;
            for (int y = 100; y < 120; ++y) {
                for (int x = 100; x < 200; ++x) {
                    brightest = std::max(brightest, Pixel(screen, x, y));
                }
            }
            EXPECT_PRED2(enginetest::SamePixel, brightest, expected)
                    << (off ? "disabled" : "enabled");
            off = !off;
        }
        engine->widgetManager->RemoveChild(board);
        delete board;
    }
}

TEST_F(Labels, AnEmptyTextDrawsNothingWhereTheLastTextWas) {
    // Message boxes and score tables pass texts that may be empty.
    QCText* label = MakeLabel(u"x=\"10\" y=\"10\" width=\"100\" height=\"20\"", kNormalLayer);
    label->SetText(u"W");
    Tick();
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 12, 14, 0xFF00FF00u);
    // The same label is emptied, not a new one made, so that a picture of the W exists that could
    // be left over.
    label->SetText(u"");
    Tick();
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 12, 14, 0xFF000000u);
}

TEST_F(Labels, AbsurdSizesDrawNoTextInsteadOfAskingForHugePictures) {
    // The first size would need 4,000,000,000,000 pixels; the other two have no area at all.
    for (const char16_t* size : {u"width=\"2000000\" height=\"2000000\"",
                                 u"width=\"-50\" height=\"20\"", u"width=\"0\" height=\"0\""}) {
        QCText* label = MakeLabel(size, kNormalLayer);
        label->SetText(u"text");
        Tick();
        Dovra::MemoryImage screen;
        DrawTree(board, screen);
        // No image is made for such sizes, so a caller of TextImage has to expect null.
        EXPECT_EQ(label->TextImage(), nullptr);
        engine->widgetManager->RemoveChild(board);
        delete board;
    }
}

TEST(HexColours, ParseLikeAnUnsignedBase16Number) {
    EXPECT_EQ(ParseHexNumber("FF00FF00"), 0xFF00FF00u);
    EXPECT_EQ(ParseHexNumber("0x80ffffff"), 0x80FFFFFFu);
    // Leading blanks are skipped and reading stops at the first character that is no hexadecimal
    // digit; an empty text gives 0, and a number too long for 32 bits is held at the largest value
    // instead of wrapping.
    EXPECT_EQ(ParseHexNumber("  12zz"), 0x12u);
    EXPECT_EQ(ParseHexNumber(""), 0u);
    EXPECT_EQ(ParseHexNumber("123456789ABCDEF"), 0xFFFFFFFFu);
}

} // namespace
