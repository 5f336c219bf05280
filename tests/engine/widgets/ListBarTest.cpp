// Lists with their scroll bar, bars and sliders: the layout numbers, clicks, scrolling, and the
// inputs that would divide by zero.
#include <gtest/gtest.h>

#include "engine/widgets/QCBar.h"
#include "engine/widgets/QCButton.h"
#include "engine/widgets/QCDialog.h"
#include "engine/widgets/QCList.h"
#include "engine/widgets/QCScrollBar.h"
#include "engine/widgets/QCSlider.h"
#include "engine/widgets/QCText.h"
#include "framework/base/StringHelpers.h"
#include "framework/core/WidgetManager.h"
#include "tests/engine/widgets/WidgetTestKit.h"

namespace {

using enginetest::WidgetTest;

// Shared by the list, scroll bar, bar and slider tests. `board` is the latest board built. Tests
// that loop over cases remove and delete it each round, while a second Make without that leaves
// the earlier board in the manager.
class ListsAndBars : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The sizes matter as well as the colours: the arrows are 20 square, a bar segment is 10
        // wide, and the check mark's 6 by 8 is expected back by its test.
        AddImage("btn", 0xFF202020u, 20, 20);
        AddImage("fill", 0xFF00FF00u, 10, 10);
        AddImage("empty", 0xFFFF0000u, 10, 10);
        AddImage("check", 0xFFFFFF00u, 6, 8);
    }
    // Loads `element` (one widget element) into a visible full-screen board at the origin.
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
    // The numbers the expectations build on: 200 wide, text starting 10 in, a scroll bar 20 wide
    // with arrows 20 high and a slider 10 high. With `scroll` false the list has no bar at all.
    static std::u16string ListElement(int height, int lineSpacing, bool scroll = true) {
        std::u16string e = u"<element type=\"qclist\" name=\"w\" x=\"0\" y=\"0\" width=\"200\" "
                           u"visible=\"true\" height=\"" +
                           Dovra::Widen(std::to_string(height)) + u"\" line_spacing=\"" +
                           Dovra::Widen(std::to_string(lineSpacing)) +
                           u"\" sel_color=\"FF0000FF\" left=\"10\">"
                           u"<textattr id=\"normal\" color=\"FFFFFFFF\" font=\"block\"/>"
                           u"<texture id=\"check\" texture=\"check\"/>";
        if (scroll) {
            e += u"<element name=\"scroll\" type=\"qcscroll\" width=\"20\" visible=\"true\">"
                 u"<element name=\"up\" width=\"20\" height=\"20\" visible=\"true\">"
                 u"<texture id=\"normal\" texture=\"btn\"/></element>"
                 u"<element name=\"down\" width=\"20\" height=\"20\" visible=\"true\">"
                 u"<texture id=\"normal\" texture=\"btn\"/></element>"
                 u"<element name=\"slider\" width=\"20\" height=\"10\" visible=\"true\">"
                 u"<texture id=\"normal\" texture=\"btn\"/></element>"
                 u"</element>";
        }
        return e + u"</element>";
    }
    // Fills the list after it has loaded, naming the lines item0, item1 and so on, so a line's
    // number equals its index.
    QCList* MakeList(int height, int lineSpacing, int items, bool scroll = true) {
        auto* list = dynamic_cast<QCList*>(Make(ListElement(height, lineSpacing, scroll)));
        for (int i = 0; i < items; ++i) list->AddItem(u"item" + Dovra::Widen(std::to_string(i)));
        list->SetBounds(list->boundsX, list->boundsY, list->boundsWidth, list->boundsHeight);
        return list;
    }
    Dovra::WidgetManager& wm() { return *engine->widgetManager; }
    QCDialog* board = nullptr;
};

TEST_F(ListsAndBars, VisibleLinesAndScrollMaximum) {
    struct Case {
        int height, spacing, items, visible, maximum;
    };
    // With h / s as whole division, the visible count is h / s + 1, which includes a cut line, and
    // the maximum is items - h / s, not below 0. For 90 at 20 that is 4 + 1 = 5 rows and 10 - 4 =
    // 6; for three lines in 100 pixels, 3 - 5 becomes 0.
    const Case cases[] = {
            {100, 20, 10, 6, 5},
            {100, 20, 3, 6, 0},
            {110, 20, 10, 6, 5},
            {90, 20, 10, 5, 6},
    };
    for (const Case& c : cases) {
        QCList* list = MakeList(c.height, c.spacing, c.items);
        EXPECT_EQ(list->VisibleLineCount(), c.visible) << c.height;
        EXPECT_EQ(list->ScrollBar()->maximum, c.maximum) << c.height;
        // The text gets what the bar (20) and the left margin (10) leave of 200.
        EXPECT_EQ(list->textWidth, 200 - 20 - 10);
        wm().RemoveChild(board);
        delete board;
    }
}

TEST_F(ListsAndBars, AnEmptyScrollRangeDisablesTheArrowsAndHidesTheSlider) {
    // Three lines fit in five whole rows, so the maximum is 0 and there is nowhere to scroll.
    QCList* list = MakeList(100, 20, 3);
    QCScrollBar* bar = list->ScrollBar();
    EXPECT_TRUE(bar->upButton->disabled);
    EXPECT_TRUE(bar->downButton->disabled);
    EXPECT_FALSE(bar->sliderButton->visible);
    // The list places its bar at the right edge, the arrows at the ends.
    EXPECT_EQ(bar->boundsX, 180);
    EXPECT_EQ(bar->downButton->boundsY, 80);
    EXPECT_EQ(bar->trackY1, 20);
    // The track's end is the lowest top edge the slider can take: the height less the down arrow
    // (20) and the slider's own 10, so 70.
    EXPECT_EQ(bar->trackY2, 100 - 20 - 10);
}

TEST_F(ListsAndBars, ClicksSelectTheRowAndScrollWhenTheLineIsCut) {
    QCList* list = MakeList(110, 20, 10);
    // Row 95 / 20 = 4 covers pixels 80 to 100 and shows wholly in 110, so selecting it scrolls
    // nothing.
    wm().HandleMouseMove(50, 95);
    wm().HandleMouseDown(50, 95, 1);
    wm().HandleMouseUp(50, 95, 1);
    EXPECT_EQ(list->GetSelectedIndex(), 4);
    EXPECT_EQ(list->TopLine(), 0);
    // Row 5 covers 100 to 120 but the list ends at 110, so the list moves down one line. Top line
    // and bar position change within the click, with no update between.
    wm().HandleMouseMove(50, 105);
    wm().HandleMouseDown(50, 105, 1);
    wm().HandleMouseUp(50, 105, 1);
    EXPECT_EQ(list->GetSelectedIndex(), 5);
    EXPECT_EQ(list->TopLine(), 1);
    EXPECT_EQ(list->ScrollBar()->position, 1);
    // A click below the last item keeps the selection.
    QCList* shortList = MakeList(100, 20, 2, false);
    // At y 70 the row would be 3 and there are two items, so the first selection, 0, stays.
    shortList->OnMouseButtonDown(5, 70, 0, 1);
    EXPECT_EQ(shortList->GetSelectedIndex(), 0);
}

TEST_F(ListsAndBars, ScrollingWithTheBarRendersTheLinesThatAClickThenSelects) {
    QCList* list = MakeList(100, 20, 10);
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_TRUE(list->TextImageValid());
    // The down arrow, once; the next update takes the new top line and renders again.
    QCScrollBar* bar = list->ScrollBar();
    // The scroll bar knows its arrows by number: 1 is up and 2 is down.
    bar->OnButtonPressed(2);
    Tick();
    EXPECT_EQ(list->TopLine(), 1);
    // The new top line has only marked the rendered text as out of date; the next draw renders it
    // again.
    EXPECT_FALSE(list->TextImageValid());
    DrawTree(board, screen);
    // Row 0 now shows item 1; a click there selects item 1, drawn on the selection bar.
    list->OnMouseButtonDown(5, 5, 0, 1);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    DrawTree(board, screen);
    // Item 1 sits in the first row because the top line is 1. The pixel at x 2 is left of the
    // text, which starts at 10, so it shows the selection bar and no glyph. The row below must
    // stay black.
    EXPECT_PIXEL(screen, 2, 2, 0xFF0000FFu);
    EXPECT_PIXEL(screen, 2, 22, 0xFF000000u);
}

TEST_F(ListsAndBars, TheScrollBarClampsAndPlacesItsSlider) {
    QCList* list = MakeList(100, 20, 10);
    QCScrollBar* bar = list->ScrollBar();
    bar->OnButtonPressed(1);
    EXPECT_EQ(bar->position, 0);
    // Writing `position` directly sets up the end of the range, where a further step down must
    // change nothing.
    bar->position = bar->maximum;
    bar->OnButtonPressed(2);
    EXPECT_EQ(bar->position, bar->maximum);
    // Fixed track ends make the sum easy to follow: 20 + 1 * (80 - 20) / 4 = 35. The slider is
    // moved by the update, not by the assignment.
    bar->trackY1 = 20;
    bar->trackY2 = 80;
    bar->SetMaximum(4);
    bar->position = 1;
    Tick();
    EXPECT_EQ(bar->sliderButton->boundsY, 35);
    // Holding the arrow down moves once: presses count, holds do not.
    bar->position = 0;
    // The bar starts at x 180 and its down arrow at y 80, so this point is on the arrow. The
    // maximum is 4 here, which leaves room for a repeated step to show up as a position above 1.
    wm().HandleMouseMove(185, 85);
    wm().HandleMouseDown(185, 85, 1);
    Tick(5);
    wm().HandleMouseUp(185, 85, 1);
    EXPECT_EQ(bar->position, 1);
}

// A list filled after it loaded, as a board fills its profiles: the range follows the lines and
// the position stays inside it.
TEST_F(ListsAndBars, TheScrollRangeFollowsLinesAddedOrClearedAfterLoading) {
    struct Step {
        const char* what;
        int clearFirst, add, positionBefore, maximum, position;
    };
    // The steps build on one another. Eleven lines in five whole rows give a maximum of 6, and
    // position 5 is still valid, so it stays. Four lines give 0 and pull position 6 back to 0.
    const Step steps[] = {
            {"ten lines into six rows", 0, 10, 0, 5, 0},
            {"one more, scrolled to the end", 0, 1, 5, 6, 5},
            {"cleared and four added", 1, 4, 6, 0, 0},
            {"nine again", 1, 9, 0, 4, 0},
    };
    // Uses Make and not MakeList because the list must start empty.
    auto* list = dynamic_cast<QCList*>(Make(ListElement(100, 20)));
    QCScrollBar* bar = list->ScrollBar();
    EXPECT_EQ(bar->maximum, 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bar->position = s.positionBefore;
        if (s.clearFirst != 0) list->ClearItems();
        for (int i = 0; i < s.add; ++i) list->AddItem(u"line");
        // Range, position and arrows must be right as soon as the lines change. The slider's
        // visibility and the list's top line are checked after an update, which is when they
        // follow.
        EXPECT_EQ(bar->maximum, s.maximum);
        EXPECT_EQ(bar->position, s.position);
        EXPECT_EQ(bar->downButton->disabled, s.maximum == 0);
        Tick();
        EXPECT_EQ(bar->sliderButton->visible, s.maximum > 0);
        EXPECT_EQ(list->TopLine(), s.position);
    }
}

// The wheel through the widget manager: the pointer over the list gives it the focus, each notch
// moves one line (away from the player: up), and the range holds it.
TEST_F(ListsAndBars, TheWheelOverTheListScrollsItLineByLine) {
    struct Turn {
        int notches, position;
    };
    // Starting from 0, a negative turn moves down and a positive one up. Nine notches from 3 stop
    // at the maximum of 5, and five notches up from 1 stop at 0.
    const Turn turns[] = {{-1, 1}, {-2, 3}, {-9, 5}, {1, 4}, {3, 1}, {5, 0}};
    QCList* list = MakeList(100, 20, 10);
    wm().HandleMouseMove(50, 50);
    EXPECT_EQ(wm().focusWidget, list);
    for (const Turn& t : turns) {
        wm().HandleMouseWheel(t.notches);
        // The bar moves at once, while the list takes the new top line in the following update.
        EXPECT_EQ(list->ScrollBar()->position, t.position) << t.notches;
        Tick();
        EXPECT_EQ(list->TopLine(), t.position) << t.notches;
    }
    // A press on the down arrow gives the list the focus too.
    wm().MoveFocusTo(nullptr);
    // The point is on the down arrow, so the bar steps to 1, yet it is the list that ends up with
    // the focus, and the next wheel turn reaches it.
    wm().HandleMouseMove(190, 90);
    wm().HandleMouseDown(190, 90, 1);
    wm().HandleMouseUp(190, 90, 1);
    EXPECT_EQ(list->ScrollBar()->position, 1);
    EXPECT_EQ(wm().focusWidget, list);
    wm().HandleMouseWheel(-1);
    EXPECT_EQ(list->ScrollBar()->position, 2);
}

// A name entry that shows keeps the focus while the pointer passes over the list beside it; a
// click on the list takes it.
TEST_F(ListsAndBars, APointerPassingOverTheListLeavesTheFocusWithAShownEntry) {
    // Two sibling elements go in through the single argument. Both are then looked up by name,
    // since Make returns just the one called "w".
    Make(ListElement(100, 20) + u"<element type=\"qcedit\" name=\"e\" x=\"300\" y=\"0\" "
                                u"width=\"100\" height=\"20\" visible=\"true\"/>");
    auto* list = dynamic_cast<QCList*>(board->FindChild("w"));
    QCCandyWidget* entry = board->FindChild("e");
    ASSERT_NE(entry, nullptr);
    wm().MoveFocusTo(entry);
    wm().HandleMouseMove(50, 50);
    EXPECT_EQ(wm().focusWidget, entry);
    wm().HandleMouseDown(50, 50, 1);
    wm().HandleMouseUp(50, 50, 1);
    EXPECT_EQ(wm().focusWidget, list);
    // A hidden entry keeps nothing.
    wm().MoveFocusTo(entry);
    entry->Hide();
    // The pointer leaves the list first, which is 200 wide, so the next move enters it anew;
    // entering is what may take the focus.
    wm().HandleMouseMove(350, 50);
    wm().HandleMouseMove(50, 50);
    EXPECT_EQ(wm().focusWidget, list);
}

TEST_F(ListsAndBars, SelectingALineScrollsItIntoView) {
    struct Case {
        int positionBefore, select, position;
    };
    // 100 pixels at 20: five lines show wholly, the sixth is cut.
    const Case cases[] = {{0, 4, 0}, {0, 5, 1}, {0, 9, 5}, {5, 2, 2}, {3, 5, 3}, {3, -1, 3}};
    for (const Case& c : cases) {
        QCList* list = MakeList(100, 20, 10);
        list->ScrollBar()->position = c.positionBefore;
        // The list picks up the bar's position in an update, so without this the selection would
        // be judged against the old top line.
        Tick();
        list->SetSelectedIndex(c.select);
        EXPECT_EQ(list->GetSelectedIndex(), c.select);
        EXPECT_EQ(list->ScrollBar()->position, c.position) << c.select;
        EXPECT_EQ(list->TopLine(), c.position) << c.select;
        wm().RemoveChild(board);
        delete board;
    }
}

// Working out a row divides by the line spacing, so 0 and negative values need their own answer:
// no lines, a click that changes nothing, and a draw that still finishes.
TEST_F(ListsAndBars, ANonPositiveLineSpacingGivesAListWithoutLines) {
    QCList* list = MakeList(100, 0, 5);
    EXPECT_EQ(list->VisibleLineCount(), 0);
    list->OnMouseButtonDown(5, 50, 0, 1);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    QCList* negative = MakeList(100, -3, 5, false);
    negative->OnMouseButtonDown(5, 50, 0, 1);
    DrawTree(board, screen);
    EXPECT_EQ(negative->VisibleLineCount(), 0);
}

TEST_F(ListsAndBars, TheCheckMarkTakesItsImageSizeAndDrawsOnTheCheckedLine) {
    QCList* list = MakeList(100, 20, 4);
    EXPECT_EQ(list->CheckTexture().sourceRect, Dovra::IntRect(0, 0, 6, 8));
    list->SetCheckedIndex(2);
    list->SetSelectedIndex(-1);
    list->AddItem(u"x"); // marks the lines for rendering
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 1, 40 + 6 + 1, 0xFFFFFF00u);
    EXPECT_PIXEL(screen, 1, 20 + 6 + 1, 0xFF000000u);
}

// Both faces are declared, so every whole segment is painted in one of two colours and a gap can
// be told from an empty segment.
std::u16string BarElement(int width, int segment) {
    return u"<element type=\"qcbar\" name=\"w\" x=\"0\" y=\"0\" height=\"10\" visible=\"true\" "
           u"width=\"" +
           Dovra::Widen(std::to_string(width)) + u"\" seg_width=\"" +
           Dovra::Widen(std::to_string(segment)) +
           u"\"><texture id=\"fill\" texture=\"fill\"/><texture id=\"empty\" "
           u"texture=\"empty\"/></element>";
}

TEST_F(ListsAndBars, BarSegmentsFillInProportion) {
    struct Case {
        int width, value, maximum;
        const char* segments; // F filled, E empty, . nothing
    };
    // A width of 95 holds nine whole segments of 10, and the remaining 5 pixels stay blank. With a
    // maximum of 0 there is no proportion to take, so a positive value fills the bar and 0 leaves
    // it empty.
    const Case cases[] = {
            {100, 5, 10, "FFFFFEEEEE"}, {100, 10, 10, "FFFFFFFFFF"}, {100, 0, 10, "EEEEEEEEEE"},
            {95, 9, 9, "FFFFFFFFF."},   {100, 3, 0, "FFFFFFFFFF"},   {100, 0, 0, "EEEEEEEEEE"},
    };
    for (const Case& c : cases) {
        auto* bar = dynamic_cast<QCBar*>(Make(BarElement(c.width, 10)));
        ASSERT_NE(bar, nullptr);
        bar->SetMaximum(c.maximum);
        bar->SetValue(c.value);
        Dovra::MemoryImage screen;
        DrawTree(board, screen);
        std::string got;
        for (int i = 0; i < 10; ++i) {
            // Samples the middle of each 10-pixel segment, away from the borders between them.
            uint32_t p = Pixel(screen, i * 10 + 5, 5);
            got += enginetest::SamePixel(p, 0xFF00FF00u)   ? 'F'
                   : enginetest::SamePixel(p, 0xFFFF0000u) ? 'E'
                                                           : '.';
        }
        EXPECT_EQ(got, c.segments) << c.width << " " << c.value << "/" << c.maximum;
        wm().RemoveChild(board);
        delete board;
    }
}

TEST_F(ListsAndBars, ABarFollowsTheScaleOfItsDialogs) {
    auto* bar = dynamic_cast<QCBar*>(Make(BarElement(100, 10)));
    bar->SetMaximum(10);
    bar->SetValue(1);
    // At half scale the 100 pixels become 50 and a segment 5. One of ten is filled, so x 2 is
    // green, 7 and 48 are red, and 52 lies past the end.
    board->scale = 0.5f;
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 2, 5, 0xFF00FF00u);
    EXPECT_PIXEL(screen, 7, 5, 0xFFFF0000u);
    EXPECT_PIXEL(screen, 48, 5, 0xFFFF0000u);
    EXPECT_PIXEL(screen, 52, 5, 0xFF000000u);
}

// The number of segments comes from dividing by their width, so a width of 0 has to mean no
// segments, and not even the empty face appears.
TEST_F(ListsAndBars, ABarWithoutSegmentWidthDrawsNothing) {
    auto* bar = dynamic_cast<QCBar*>(Make(BarElement(100, 0)));
    bar->SetMaximum(10);
    bar->SetValue(5);
    Dovra::MemoryImage screen;
    DrawTree(board, screen);
    EXPECT_PIXEL(screen, 5, 5, 0xFF000000u);
}

// The mouse zone spans the whole 200 by 20, with dead zones of 10 at either end. The bar runs from
// 10 for 180 pixels, and the thumb is 20 wide and starts at 10.
const char16_t* const kSlider =
        u"<element type=\"qcslider\" name=\"w\" x=\"0\" y=\"0\" width=\"200\" height=\"20\" "
        u"visible=\"true\" mz_x=\"0\" mz_y=\"0\" mz_width=\"200\" mz_height=\"20\" "
        u"mz_dz1=\"10\" mz_dz2=\"10\">"
        u"<element name=\"back\" width=\"200\" height=\"20\" visible=\"true\"/>"
        u"<element name=\"bar\" x=\"10\" width=\"180\" height=\"20\" seg_width=\"10\" "
        u"visible=\"true\"/>"
        u"<element name=\"thumb\" x=\"10\" width=\"20\" height=\"20\" visible=\"true\"/>"
        u"</element>";

TEST_F(ListsAndBars, TheSliderThumbAndClicks) {
    auto* slider = dynamic_cast<QCSlider*>(Make(kSlider));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->thumb, nullptr);
    ASSERT_NE(slider->bar, nullptr);
    EXPECT_EQ(slider->thumbStartX, 10);
    // The thumb takes no mouse input, so a press on it reaches the slider behind, which sets the
    // value.
    EXPECT_FALSE(slider->thumb->mouseVisible);
    slider->SetMaximum(100);
    slider->SetValue(50);
    Tick();
    // The thumb can travel the bar's 180 pixels less its own 20, so half way is 10 + 50 * 160 /
    // 100 = 90.
    EXPECT_EQ(slider->thumb->boundsX, 90);
    EXPECT_EQ(slider->bar->value, 50);
    struct Case {
        int x, value;
    };
    // Left of the first dead zone 0; exactly on the edge of the second proportional; beyond it
    // the maximum.
    for (const Case& c :
         {Case{5, 0}, Case{10, 5}, Case{190, 95}, Case{191, 100}, Case{100, 50}, Case{55, 27}}) {
        // Starting again from 50 keeps one case from passing on the value left by the one before.
        // The proportion covers the full zone, dead ends included: 10 * 100 / 200 = 5, and 55
        // gives 27.5, cut to 27.
        slider->SetValue(50);
        wm().HandleMouseMove(c.x, 10);
        wm().HandleMouseDown(c.x, 10, 1);
        wm().HandleMouseUp(c.x, 10, 1);
        EXPECT_EQ(slider->GetValue(), c.value) << c.x;
    }
    slider->SetValue(50);
    // Called directly because a pointer at y 25 would miss a slider 20 high; the slider's own
    // check of the zone is what must reject it.
    slider->OnMouseButtonDown(100, 25, 0, 1); // below the zone
    EXPECT_EQ(slider->GetValue(), 50);
    // A value above the maximum is brought back to 100, checked here once an update has run.
    slider->SetValue(250);
    Tick();
    EXPECT_EQ(slider->GetValue(), 100);
}

// With no zone width a click has no proportion to work out, so the value stays 40. A maximum of 0
// leaves no range for the thumb, and the value drops to 0. This slider also has neither a back nor
// a bar.
TEST_F(ListsAndBars, ASliderWithoutZoneWidthOrMaximumStaysDefined) {
    auto* slider = dynamic_cast<QCSlider*>(
            Make(u"<element type=\"qcslider\" name=\"w\" width=\"200\" height=\"20\" "
                 u"visible=\"true\" mz_height=\"20\"><element name=\"thumb\" x=\"10\" "
                 u"width=\"20\" height=\"20\"/></element>"));
    slider->SetMaximum(100);
    slider->SetValue(40);
    slider->OnMouseButtonDown(0, 10, 0, 1);
    EXPECT_EQ(slider->GetValue(), 40);
    slider->SetMaximum(0);
    Tick();
    EXPECT_EQ(slider->GetValue(), 0);
}

} // namespace
