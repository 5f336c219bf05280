// Check boxes, animation widgets and the text entry: faces by state, frame sequences, and the
// entry's key sequences with the application's clipboard.
#include <gtest/gtest.h>

#include "engine/media/QCTexture.h"
#include "engine/widgets/QCAnim.h"
#include "engine/widgets/QCCheckBox.h"
#include "engine/widgets/QCDialog.h"
#include "engine/widgets/QCEditWidget.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/WidgetManager.h"
#include "tests/engine/widgets/WidgetTestKit.h"

namespace {

using enginetest::TestFont;
using enginetest::WidgetTest;

// Base for the check box, animation and, through Entry, text tests. Make wraps one element in a
// full-screen board, and `board` points to the latest one built, so a test that builds several
// must remove and delete the earlier board before calling Make again if it wants it gone.
class Widgets : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddImage("n", 0xFF000080u);
        AddImage("c", 0xFF008000u);
        AddImage("f0", 0xFF000001u);
        AddImage("f1", 0xFF000002u);
        AddImage("f2", 0xFF000003u);
    }
    // The element must be named "w", because that is the name looked up at the end. The caller
    // casts the result to the type it asked for.
    QCCandyWidget* Make(const std::u16string& element) {
        XmlNode root = LoadUi(u"<root><element type=\"qcdialog\" name=\"b\" width=\"800\" "
                              u"height=\"600\" visible=\"true\">" +
                              element + u"</element></root>");
        board = new QCDialog(nullptr, engine.get());
        Join(board);
        board->LoadNamed(root, "b");
        Tick();
        return board->FindChild("w");
    }
    Dovra::WidgetManager& wm() { return *engine->widgetManager; }
    // The move comes first so that the pointer is already over the widget when the press arrives.
    void Click(int x, int y) {
        wm().HandleMouseMove(x, y);
        wm().HandleMouseDown(x, y, 1);
        wm().HandleMouseUp(x, y, 1);
    }
    QCDialog* board = nullptr;
};

TEST_F(Widgets, ACheckBoxTogglesOnAReleaseOverItAndShowsTheFaceOfItsState) {
    auto* box = dynamic_cast<QCCheckBox*>(
            Make(u"<element type=\"qccheckbox\" name=\"w\" x=\"10\" y=\"10\" width=\"20\" "
                 u"height=\"20\" visible=\"true\"><texture id=\"normal\" texture=\"n\"/>"
                 u"<texture id=\"check_normal\" texture=\"c\"/></element>"));
    ASSERT_NE(box, nullptr);
    // Each call runs an update before drawing, so the face matches the latest state, and draws
    // into a new image, so no pixel survives from an earlier call. The point (15, 15) lies inside
    // the box, which covers 10 to 30.
    auto shown = [&] {
        Tick();
        Dovra::MemoryImage screen;
        DrawTree(board, screen);
        return Pixel(screen, 15, 15);
    };
    EXPECT_EQ(shown(), 0xFF000080u);
    wm().HandleMouseMove(15, 15);
    EXPECT_EQ(shown(), 0xFF000080u); // no over face: hovering changes nothing
    Click(15, 15);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(shown(), 0xFF008000u);
    // Pressed on the box, released outside: no toggle.
    wm().HandleMouseDown(15, 15, 1);
    wm().HandleMouseMove(100, 100);
    wm().HandleMouseUp(100, 100, 1);
    EXPECT_TRUE(box->IsChecked());
    box->SetDisabled(true);
    // The black background shows through: a disabled box without its own face draws neither the
    // normal nor the checked one.
    EXPECT_EQ(shown(), 0xFF000000u); // no disabled face
}

TEST_F(Widgets, AnAnimationStepsAtItsRateLoopsOrStopsAndRestartsWhenShownAgain) {
    const std::u16string frames = u"<texture texture=\"f0\"/><texture texture=\"f1\"/>"
                                  u"<texture texture=\"f2\"/>";
    // Both modes run the same steps on a new board, so the second pass cannot inherit a frame or a
    // stopped state from the first.
    for (bool oneshot : {false, true}) {
        auto* anim = dynamic_cast<QCAnim*>(Make(
                u"<element type=\"qcanim\" name=\"w\" width=\"4\" height=\"4\" fps=\"10\" "
                u"visible=\"true\" oneshot=\"" +
                std::u16string(oneshot ? u"true" : u"false") + u"\">" + frames + u"</element>"));
        ASSERT_NE(anim, nullptr);
        std::vector<int> seen;
        for (int update = 0; update < 60; ++update) {
            Tick();
            // Records an index only when it changes, which makes the check independent of how many
            // updates a frame lasts.
            if (seen.empty() || seen.back() != anim->CurrentIndex()) {
                seen.push_back(anim->CurrentIndex());
            }
        }
        // A oneshot animation stays on its last frame, 2. A looping one makes six changes in the
        // 60 updates and so ends on 0 for the third time.
        if (oneshot) {
            EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
            EXPECT_TRUE(anim->IsStopped());
        } else {
            EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
        }
        anim->SetVisible(false);
        // Hiding resets the index to -1 at once, without an update, and showing puts it back to 0.
        // That also clears the stopped state a oneshot has reached.
        EXPECT_EQ(anim->CurrentIndex(), -1);
        anim->SetVisible(true);
        EXPECT_EQ(anim->CurrentIndex(), 0);
        EXPECT_FALSE(anim->IsStopped());
        // The manager lets go of the board before it is deleted, so it holds no pointer to a dead
        // widget when the next board joins.
        wm().RemoveChild(board);
        delete board;
    }
}

// Without a rate the first frame stays for good. Without frames there is no valid index, so it
// remains -1 and drawing leaves the background untouched.
TEST_F(Widgets, AnAnimationWithoutRateOrFramesStaysPut) {
    auto* still = dynamic_cast<QCAnim*>(
            Make(u"<element type=\"qcanim\" name=\"w\" width=\"4\" height=\"4\" visible=\"true\">"
                 u"<texture texture=\"f0\"/><texture texture=\"f1\"/></element>"));
    Tick(50);
    EXPECT_EQ(still->CurrentIndex(), 0);
    wm().RemoveChild(board);
    delete board;
    auto* empty = dynamic_cast<QCAnim*>(
            Make(u"<element type=\"qcanim\" name=\"w\" width=\"4\" height=\"4\" fps=\"10\" "
                 u"visible=\"true\"/>"));
    Tick(20);
    EXPECT_EQ(empty->CurrentIndex(), -1);
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 1, 1, 0xFF000000u);
}

// The text entry, driven key by key: letters as characters, editing keys as virtual keys, the
// modifiers held through the widget manager's key state.
class Entry : public Widgets {
protected:
    // The expectations rest on this layout: text starts 4 pixels in and a glyph is 8 wide, so
    // character i begins at 4 + 8 * i. `width` is a parameter for the scrolling test.
    QCEditWidget* MakeEntry(int width = 200) {
        auto* edit = dynamic_cast<QCEditWidget*>(
                Make(u"<element type=\"qcedit\" name=\"w\" x=\"0\" y=\"0\" width=\"" +
                     Dovra::Widen(std::to_string(width)) +
                     u"\" height=\"20\" visible=\"true\" hilite_color=\"FF0000FF\">"
                     u"<textattr id=\"normal\" color=\"FFFFFFFF\" hcolor=\"FF000000\" "
                     u"font=\"block\"/></element>"));
        // Keys and characters enter through the manager, so the entry needs the focus to receive
        // them.
        wm().MoveFocusTo(edit);
        return edit;
    }
    void Type(const std::u16string& text) {
        for (char16_t c : text) wm().HandleKeyChar(c);
    }
    // Codes used below are 8 Backspace, 35 End, 36 Home, 37 Left, 39 Right, 45 Insert and 46
    // Delete. Shift (16) and Ctrl (17) go down before the key and come up after it, so the manager
    // sees them held while the key is handled.
    void Key(int vk, bool shift = false, bool ctrl = false) {
        if (shift) wm().HandleKeyDown(16);
        if (ctrl) wm().HandleKeyDown(17);
        wm().HandleKeyDown(vk);
        wm().HandleKeyUp(vk);
        if (ctrl) wm().HandleKeyUp(17);
        if (shift) wm().HandleKeyUp(16);
    }
    // A Ctrl combination arrives as a control character numbered by its letter: 3 is C (copy), 22
    // is V (paste), 24 is X (cut) and 26 is Z (undo).
    void Control(char16_t c) {
        wm().HandleKeyDown(17);
        wm().HandleKeyChar(c);
        wm().HandleKeyUp(17);
    }
};

TEST_F(Entry, ShiftHomeThenATypedLetterReplacesAllAndOneUndoBringsItBack) {
    QCEditWidget* e = MakeEntry();
    Type(u"abc");
    Key(36, true);
    EXPECT_EQ(e->Caret(), 0);
    // The anchor stays where the selection began while the caret moves, so a selection made
    // backwards has its caret in front. Undo brings back both ends as well as the text.
    EXPECT_EQ(e->Anchor(), 3);
    Type(u"x");
    EXPECT_EQ(e->Text(), u"x");
    Control(26);
    EXPECT_EQ(e->Text(), u"abc");
    EXPECT_EQ(e->Caret(), 0);
    EXPECT_EQ(e->Anchor(), 3);
    Control(26); // a second undo swaps back
    EXPECT_EQ(e->Text(), u"x");
}

TEST_F(Entry, AFullTextTakesNothingButTheCaretMovesOn) {
    QCEditWidget* e = MakeEntry();
    Type(u"abcdefghijklmno");
    EXPECT_EQ(e->Text().size(), 15u);
    Type(u"p");
    EXPECT_EQ(e->Text(), u"abcdefghijklmno");
    EXPECT_EQ(e->Caret(), 15);
    // Five steps left take the caret from 15 to 10. The refused "z" still advances it to 11.
    for (int i = 0; i < 5; ++i) Key(37);
    Type(u"z");
    EXPECT_EQ(e->Text(), u"abcdefghijklmno");
    EXPECT_EQ(e->Caret(), 11);
}

TEST_F(Entry, PasteTakesTheClipboardUpToTheLineEndOnlyWhenItFits) {
    QCEditWidget* e = MakeEntry();
    Type(u"0123456789");
    engine->WriteClipboardText("ABCDE");
    // Ten characters and five more would make 15, a length typing can reach but this paste may
    // not. Four more make 14 and go in, with the text from the line break on left out.
    Control(22);
    EXPECT_EQ(e->Text(), u"0123456789");
    engine->WriteClipboardText("ABCD\r\nmore");
    Control(22);
    EXPECT_EQ(e->Text(), u"0123456789ABCD");
    EXPECT_EQ(e->Caret(), 14);
    // Replacing a selection may overflow: the text is cut, the caret stays inside it.
    Key(37, true);
    Key(37, true);
    engine->WriteClipboardText("wxyz");
    Control(22);
    // The two Shift+Left steps selected "CD". Twelve characters remain, and "wxyz" would make 16,
    // so the last letter is cut.
    EXPECT_EQ(e->Text(), u"0123456789ABwxy");
    EXPECT_LE(e->Caret(), 15);
    // Backspace removes one character, which shows the caret is still at a usable place after the
    // cut.
    Key(8);
    EXPECT_EQ(e->Text().size(), 14u);
}

TEST_F(Entry, SetTextSelectsEverythingSoOneLetterReplacesIt) {
    QCEditWidget* e = MakeEntry();
    e->SetText(u"Anna", true);
    EXPECT_EQ(e->FirstVisible(), 0);
    Type(u"B");
    EXPECT_EQ(e->Text(), u"B");
}

TEST_F(Entry, ADoubleClickSelectsTheWordWithUnderscores) {
    QCEditWidget* e = MakeEntry();
    e->SetText(u"foo_bar baz", true);
    // SetText leaves everything selected, so End drops that selection before the double click
    // makes its own.
    Key(35);
    // "bar" covers pixels 4 + 32 .. 4 + 56; a double click on its middle.
    wm().HandleMouseMove(48, 10);
    // The third argument is the click count, so a single press with 2 stands for the double click.
    wm().HandleMouseDown(48, 10, 2);
    wm().HandleMouseUp(48, 10, 2);
    // Compared through min and max because either end of the selected word may hold the caret.
    EXPECT_EQ(std::min(e->Caret(), e->Anchor()), 0);
    EXPECT_EQ(std::max(e->Caret(), e->Anchor()), 7);
}

TEST_F(Entry, WordJumpsCopyCutAndGroupedUndo) {
    QCEditWidget* e = MakeEntry();
    Type(u"one two");
    Key(37, false, true);
    EXPECT_EQ(e->Caret(), 4);
    Key(37, false, true);
    EXPECT_EQ(e->Caret(), 0);
    // Ctrl+Right goes from 0 to the start of the next word, 4, not to the end of "one" at 3.
    Key(39, false, true);
    EXPECT_EQ(e->Caret(), 4);

    e->SetText(u"HELLOWORLD", true);
    // Home and two steps right put the caret at 2, and three Shift+Right steps extend it to 5,
    // which selects "LLO". Copying leaves both ends as they were, so the cut works on the same
    // range.
    Key(36);
    Key(39);
    Key(39);
    for (int i = 0; i < 3; ++i) Key(39, true);
    Control(3);
    EXPECT_EQ(engine->ReadClipboardText(), "LLO");
    EXPECT_EQ(e->Anchor(), 2);
    EXPECT_EQ(e->Caret(), 5);
    Control(24);
    EXPECT_EQ(e->Text(), u"HEWORLD");
    EXPECT_EQ(engine->ReadClipboardText(), "LLO");

    e->SetText(u"hello", true);
    // End drops the selection made by SetText; otherwise the first Backspace would remove the
    // whole word. The three deletions then count as one group, so a single undo restores "hello".
    Key(35);
    Key(8);
    Key(8);
    Key(8);
    EXPECT_EQ(e->Text(), u"he");
    Control(26);
    EXPECT_EQ(e->Text(), u"hello");
}

TEST_F(Entry, KeysThatChangeNothingAndCharactersWithoutGlyphs) {
    QCEditWidget* e = MakeEntry();
    Type(u"ab");
    // Neither a character the font has no glyph for nor a control character without a command may
    // enter the text or move the caret.
    Type(std::u16string(1, TestFont::kNoGlyph));
    Type(u"\x01");
    Key(46); // Delete at the end
    Key(65); // a letter key arrives only as a character
    Key(45); // Insert: nothing
    EXPECT_EQ(e->Text(), u"ab");
    EXPECT_EQ(e->Caret(), 2);
    Key(36);
    Key(46);
    EXPECT_EQ(e->Text(), u"b");
    Key(8); // Backspace at the start
    EXPECT_EQ(e->Text(), u"b");
}

TEST_F(Entry, EnterAndEscapeGoToTheWidgetHoldingTheParentWhenThereIsOne) {
    // The entry's parent here is a board of the widget manager: the manager is not a widget and
    // gets nothing; the key still edits nothing and nothing breaks.
    QCEditWidget* e = MakeEntry();
    Type(u"ab");
    Key(13);
    Key(27);
    EXPECT_EQ(e->Text(), u"ab");
    // A panel inside a board: the board gets the key.
    struct KeyBoard : QCDialog {
        explicit KeyBoard(QCEngine* engine) : QCDialog(nullptr, engine) {}
        // Records the key without passing it to the base class, so the list holds exactly what
        // reached the outer board.
        void OnKeyDown(int key) override { keys.push_back(key); }
        std::vector<int> keys;
    };
    XmlNode root = LoadUi(u"<root><element type=\"qcdialog\" name=\"k\" width=\"800\" "
                          u"height=\"600\" visible=\"true\"><element type=\"qcdialog\" "
                          u"name=\"panel\" width=\"300\" height=\"100\" visible=\"true\">"
                          u"<element type=\"qcedit\" name=\"w\" width=\"200\" height=\"20\" "
                          u"visible=\"true\"/></element></element></root>");
    auto* keyBoard = new KeyBoard(engine.get());
    Join(keyBoard);
    keyBoard->LoadNamed(root, "k");
    auto* entry = dynamic_cast<QCEditWidget*>(keyBoard->FindChild("panel")->FindChild("w"));
    // The entry's parent is the panel, a plain dialog, and the key has to reach the board above
    // it. HandleKey is called directly, so focus plays no part.
    entry->HandleKey(13, 0);
    entry->HandleKey(27, 0);
    EXPECT_EQ(keyBoard->keys, (std::vector<int>{13, 27}));
    // An entry without any parent.
    QCEditWidget loose(nullptr);
    // Nothing is checked afterwards: the call must simply return when there is no parent to pass
    // the key to.
    loose.HandleKey(13, 0);
}

// The highlight colour (blue here) fills the caret bar, 2 pixels wide, and the selection, whose
// characters take their hover colour (black) over it.
TEST_F(Entry, TheCaretBlinksAndItAndTheSelectionDrawInTheHighlightColour) {
    QCEditWidget* e = MakeEntry();
    Type(u"abc");
    Dovra::MemoryImage screen;
    EXPECT_TRUE(e->CaretVisible());
    DrawTree(board, screen);
    // After "abc" (three glyphs of 8 from x 4): the bar at 28 and 29, the box beyond it.
    EXPECT_PIXEL(screen, 28, 10, 0xFF0000FFu);
    EXPECT_PIXEL(screen, 29, 10, 0xFF0000FFu);
    // Samples the entry's own background just right of the bar, so the later check can tell a
    // hidden caret from one drawn in another colour.
    const uint32_t box = Pixel(screen, 31, 10);
    EXPECT_NE(box, 0xFF0000FFu);
    // 41 updates are enough to turn the caret off, and 41 more turn it on again.
    Tick(41);
    EXPECT_FALSE(e->CaretVisible());
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 28, 10, box);
    Tick(41);
    EXPECT_TRUE(e->CaretVisible());
    Key(37, true);
    DrawTree(board, screen);
    // The selected "c" at 4 + 16: highlight behind, glyph in the hover colour (black).
    EXPECT_PIXEL(screen, 4 + 16 + 7, 10, 0xFF0000FFu);
    EXPECT_PIXEL(screen, 4 + 16 + 1, 6, 0xFF000000u);
    // The unselected "a" in white.
    EXPECT_PIXEL(screen, 4 + 1, 6, 0xFFFFFFFFu);
}

TEST_F(Entry, ALongTextScrollsToKeepTheCaretInView) {
    QCEditWidget* e = MakeEntry(60);
    Type(u"abcdefghijkl");
    EXPECT_GT(e->FirstVisible(), 0);
    // Twelve glyphs need 96 pixels and the entry has 60. The limit of 52 leaves room for at most
    // six glyphs before the caret, as 6 * 8 = 48 fits and 7 * 8 = 56 does not.
    EXPECT_LT((e->Caret() - e->FirstVisible()) * 8, 60 - 8);
    Key(36);
    EXPECT_EQ(e->FirstVisible(), 0);
}

} // namespace
