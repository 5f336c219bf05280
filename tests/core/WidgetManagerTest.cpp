// The widget manager: hit testing, hover, the pressed widget's capture, focus, keys, modal layers.
#include "WidgetProbe.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Dovra;
using namespace widgettest;

namespace {

// Holds a manager, its probes and the log they all write to. The manager has plain pointers to the
// probes, and members are destroyed in reverse order, owned first. The destructor therefore
// detaches the probes while they still exist, and the log outlives both, so events raised on the
// way out have somewhere to go.
struct Screen {
    Log log;
    WidgetManager mgr{nullptr};
    std::vector<std::unique_ptr<Probe>> owned;

    // Equal rectangles make window and logical coordinates the same, so the tests can use one set
    // of numbers.
    Screen() { mgr.SetScreenMapping(IntRect(0, 0, 800, 600), IntRect(0, 0, 800, 600)); }
    ~Screen() { mgr.RemoveAllChildren(false, true); }

    // The position is relative to the parent, or to the screen without one. A widget added later
    // lies above its earlier siblings. The returned pointer stays valid for the whole test, even
    // after the widget leaves the tree, because owned keeps it.
    Probe* Add(const std::string& name, int x, int y, int w, int h,
               WidgetContainer* parent = nullptr) {
        owned.push_back(std::make_unique<Probe>(&log, name, x, y, w, h));
        (parent ? parent : &mgr)->AddChild(owned.back().get());
        return owned.back().get();
    }
    // Returns the events so far and empties the log. Tests also call it without using the result,
    // to drop events from their setup.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }
};

// ---- Hit testing ------------------------------------------------------------------------------

TEST(WidgetManagerHitTest, ChildrenBeforeParentsWithLocalCoordinates) {
    // Screen positions are sums of the offsets: button starts at (110,110), so the point (115,115)
    // is (5,5) inside it. The outside widget runs from 290 to 340 although the panel ends at 300.
    Screen s;
    Probe* panel = s.Add("panel", 100, 100, 200, 200);
    Probe* button = s.Add("button", 10, 10, 50, 20, panel);
    Probe* outside = s.Add("outside", 190, 190, 50, 50, panel); // sticks out of the panel
    Probe* padded = s.Add("padded", 100, 100, 40, 40, panel);
    // Shrinks the area that takes the mouse to 210..230 on the screen. Local coordinates still
    // count from the widget's corner at 200, so 215 is reported as 15.
    padded->insets = Insets{10, 10, 10, 10};
    Probe* ghost = s.Add("ghost", 10, 100, 40, 40, panel);
    ghost->mouseVisible = false;
    Probe* ghostChild = s.Add("ghostChild", 5, 5, 10, 10, ghost);

    struct Case {
        int x, y;
        Widget* want;
        int lx, ly;
    } cases[] = {
            {115, 115, button, 5, 5},
            {150, 150, panel, 50, 50},
            {330, 330, outside, 40, 40}, // outside the parent, still the child's
            {205, 205, panel, 105, 105}, // in padded's bounds but inside its insets
            {215, 215, padded, 15, 15},
            {112, 202, panel, 12, 102},   // ghost's own area does not count...
            {116, 206, ghostChild, 1, 1}, // ...its children's does
            {50, 50, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        int lx = -1, ly = -1;
        Widget* got = s.mgr.TopWidgetAt(c.x, c.y, &lx, &ly);
        EXPECT_EQ(got, c.want) << c.x << "," << c.y;
        // Local coordinates mean something only for a hit, so a miss leaves them unchecked.
        if (c.want) {
            EXPECT_EQ(lx, c.lx) << c.x << "," << c.y;
            EXPECT_EQ(ly, c.ly) << c.x << "," << c.y;
        }
    }
}

TEST(WidgetManagerHitTest, DisabledOnTopHitsNothingAndHidesTheWidgetBelow) {
    Screen s;
    Probe* below = s.Add("below", 0, 0, 100, 100);
    Probe* top = s.Add("top", 0, 0, 50, 50);
    top->SetDisabled(true);
    // The two lookups differ on purpose: the first reports the disabled widget, while the second
    // finds nothing instead of falling through to the one below.
    EXPECT_EQ(s.mgr.TopWidgetAt(10, 10, nullptr, nullptr), top);
    EXPECT_EQ(s.mgr.EnabledWidgetAt(10, 10, nullptr, nullptr), nullptr);
    s.Take();
    s.mgr.HandleMouseMove(10, 10);
    s.mgr.HandleMouseDown(10, 10, 1);
    s.mgr.HandleMouseUp(10, 10, 1);
    EXPECT_EQ(s.Take(), Log{});
    EXPECT_FALSE(below->isOver);
    // Enabling it again under the mouse gives it the hover at once.
    top->SetDisabled(false);
    // No mouse call follows the enabling. The manager uses the position it remembers, which is why
    // a Move to (10,10) comes with the Enter.
    EXPECT_EQ(s.Take(), (Log{"top.Enter", "top.Move(10,10)"}));
}

TEST(WidgetManagerHitTest, WidgetFlagsWithoutMouseInputAreSkipped) {
    Screen s;
    Probe* below = s.Add("below", 0, 0, 100, 100);
    Probe* top = s.Add("top", 0, 0, 50, 50);
    // The second member of the override takes flags away, so top stays visible but lets the mouse
    // through.
    top->flagOverride = FlagOverride{0, WidgetFlag::MouseInput};
    EXPECT_EQ(s.mgr.TopWidgetAt(10, 10, nullptr, nullptr), below);
    // Clears the override first, so that the next check depends on visible alone.
    top->flagOverride = FlagOverride{};
    top->visible = false;
    EXPECT_EQ(s.mgr.TopWidgetAt(10, 10, nullptr, nullptr), below);
}

TEST(WidgetManagerHitTest, LostFocusOverrideAppliesWhileTheApplicationIsInactive) {
    Screen s;
    s.Add("w", 0, 0, 100, 100);
    // Set while the application is active; it takes effect between the loss and the return of the
    // application's focus.
    s.mgr.lostFocusOverride = FlagOverride{0, WidgetFlag::MouseInput};
    s.mgr.OnAppFocusLost();
    EXPECT_EQ(s.mgr.TopWidgetAt(10, 10, nullptr, nullptr), nullptr);
    s.mgr.OnAppFocusGained();
    EXPECT_NE(s.mgr.TopWidgetAt(10, 10, nullptr, nullptr), nullptr);
}

// ---- Mouse ------------------------------------------------------------------------------------

TEST(WidgetManagerMouse, HoverFollowsTheMouse) {
    Screen s;
    s.Add("a", 0, 0, 100, 100);
    s.Add("b", 200, 0, 100, 100);
    s.mgr.HandleMouseMove(10, 10);
    s.mgr.HandleMouseMove(12, 10);
    s.mgr.HandleMouseMove(12, 10); // no move, no event
    s.mgr.HandleMouseMove(210, 10);
    s.mgr.HandleMouseExit(210, 10);
    // Entering brings an Enter and then a Move, and the old widget's Leave comes before the new
    // one's Enter. The point (210,10) is (10,10) inside b, which starts at x = 200.
    EXPECT_EQ(s.Take(), (Log{"a.Enter", "a.Move(10,10)", "a.Move(12,10)", "a.Leave", "b.Enter",
                             "b.Move(10,10)", "b.Leave"}));
}

TEST(WidgetManagerMouse, SecondButtonGoesToThePressedWidgetWhichIsReleasedWhenBothAreUp) {
    Screen s;
    Probe* panel = s.Add("panel", 100, 100, 300, 300);
    Probe* a = s.Add("a", 10, 10, 50, 50, panel); // screen position (110, 110)
    s.Add("b", 200, 10, 50, 50, panel);
    s.mgr.HandleMouseMove(120, 120);
    s.mgr.HandleMouseDown(120, 120, 1);
    s.mgr.HandleMouseMove(320, 120); // drag onto b
    s.Take();
    s.mgr.HandleMouseDown(320, 120, -1);
    EXPECT_EQ(s.mgr.pressedWidget, a);
    // One bit for each held button: 1 for the left and 2 for the right, which is passed as -1.
    EXPECT_EQ(s.mgr.downButtons, 3);
    s.mgr.HandleMouseUp(320, 120, 1);
    EXPECT_EQ(s.mgr.pressedWidget, a); // the right button still holds it
    s.mgr.HandleMouseUp(320, 120, -1);
    EXPECT_EQ(s.mgr.pressedWidget, nullptr);
    EXPECT_FALSE(a->isDown);
    // The down tracks the mouse first (b gets the hover); coordinates are relative to a's place
    // on the screen, also for the second button.
    EXPECT_EQ(s.Take(), (Log{"b.Enter", "b.Move(20,10)", "a.Down(210,10,-1)", "a.Up(210,10,1)",
                             "a.Up(210,10,-1)"}));
}

// The press at (700,500) is over no widget, yet a receives it relative to its own corner at
// (100,100), hence (600,400).
TEST(WidgetManagerMouse, SecondButtonWithNothingUnderTheMouseStillReachesThePressedWidget) {
    Screen s;
    Probe* a = s.Add("a", 100, 100, 50, 50);
    s.mgr.HandleMouseDown(110, 110, 1);
    s.mgr.HandleMouseMove(700, 500);
    s.Take();
    s.mgr.HandleMouseDown(700, 500, 3);
    EXPECT_EQ(s.Take(), (Log{"a.Down(600,400,3)"}));
    // Button 3 sets bit 4, which joins the left button's bit 1.
    EXPECT_EQ(s.mgr.downButtons, 5);
    EXPECT_EQ(s.mgr.lastDownButton, 2);
    (void)a;
}

// While the button is held b gets no hover. The release goes to a first, at 260 - 60 = 200 from
// its corner, and b is entered after that.
TEST(WidgetManagerMouse, ReleaseOutsideStillReachesThePressedWidgetThenHoverMoves) {
    Screen s;
    Probe* panel = s.Add("panel", 50, 50, 400, 400);
    s.Add("a", 10, 10, 50, 50, panel);
    s.Add("b", 200, 200, 50, 50, panel);
    s.mgr.HandleMouseMove(70, 70);
    s.mgr.HandleMouseDown(70, 70, 1);
    s.mgr.HandleMouseMove(260, 260);
    s.Take();
    s.mgr.HandleMouseUp(260, 260, 1);
    EXPECT_EQ(s.Take(), (Log{"a.Up(200,200,1)", "b.Enter", "b.Move(10,10)"}));
}

TEST(WidgetManagerMouse, DuringADragOnlyThePressedWidgetHoversAndOnlyWhileOverIt) {
    Screen s;
    Probe* a = s.Add("a", 0, 0, 100, 100);
    Probe* b = s.Add("b", 200, 0, 100, 100);
    s.mgr.HandleMouseMove(10, 10);
    s.mgr.HandleMouseDown(10, 10, 1);
    s.Take();
    // Drag goes to the pressed widget wherever the mouse is, and comes before the change of hover
    // that the same move causes.
    s.mgr.HandleMouseMove(210, 10); // over b: a loses the hover, b gets none
    EXPECT_EQ(s.Take(), (Log{"a.Drag(210,10)", "a.Leave"}));
    EXPECT_FALSE(b->isOver);
    s.mgr.HandleMouseMove(20, 10); // back over a
    EXPECT_EQ(s.Take(), (Log{"a.Drag(20,10)", "a.Enter"}));
    EXPECT_TRUE(a->isOver);
    EXPECT_EQ(s.mgr.overWidget, a);
}

// A press on a widget that does not want the focus neither gives it the focus nor takes it from
// the present owner.
TEST(WidgetManagerMouse, ClickMovesFocusToWidgetsThatWantIt) {
    Screen s;
    Probe* edit = s.Add("edit", 0, 0, 100, 100);
    edit->wantsFocus = true;
    Probe* label = s.Add("label", 200, 0, 100, 100);
    s.mgr.HandleMouseDown(10, 10, 1);
    s.mgr.HandleMouseUp(10, 10, 1);
    EXPECT_EQ(s.mgr.focusWidget, edit);
    s.mgr.HandleMouseDown(210, 10, 1);
    EXPECT_EQ(s.mgr.focusWidget, edit); // label does not take it
    (void)label;
}

TEST(WidgetManagerMouse, WheelGoesToTheFocusWidgetOnly) {
    Screen s;
    Probe* a = s.Add("a", 0, 0, 100, 100);
    // The wheel call carries no position, so with no focus widget the event is dropped even if the
    // mouse is over something.
    s.mgr.HandleMouseWheel(1);
    EXPECT_EQ(s.Take(), Log{});
    s.mgr.MoveFocusTo(a);
    s.Take();
    s.mgr.HandleMouseWheel(-2);
    EXPECT_EQ(s.Take(), (Log{"a.Wheel(-2)"}));
}

// ---- Dropping widgets -------------------------------------------------------------------------

TEST(WidgetManagerDrop, DisablingThePressedHoveredFocusedWidgetDropsEveryReference) {
    Screen s;
    Probe* a = s.Add("a", 0, 0, 100, 100);
    a->wantsFocus = true;
    s.mgr.HandleMouseMove(10, 10);
    s.mgr.HandleMouseDown(10, 10, 1);
    s.mgr.HandleMouseDown(10, 10, -1);
    s.Take();
    // The widget is told of everything it loses: the hover, then one Up for each held button at
    // the last mouse position, then the focus. Its downs and ups therefore stay in balance, and
    // with downButtons back at 0 the real button-up finds no receiver.
    a->SetDisabled(true);
    EXPECT_EQ(s.Take(), (Log{"a.Leave", "a.Up(10,10,1)", "a.Up(10,10,-1)", "a.FocusLost"}));
    EXPECT_EQ(s.mgr.pressedWidget, nullptr);
    EXPECT_EQ(s.mgr.overWidget, nullptr);
    EXPECT_EQ(s.mgr.focusWidget, nullptr);
    EXPECT_EQ(s.mgr.downButtons, 0);
    s.mgr.HandleMouseUp(10, 10, 1); // the late button-up reaches nobody
    EXPECT_EQ(s.Take(), Log{});
}

TEST(WidgetManagerDrop, RemovingASubtreeDropsReferencesToItsChildren) {
    Screen s;
    Probe* panel = s.Add("panel", 0, 0, 300, 300);
    Probe* child = s.Add("child", 10, 10, 50, 50, panel);
    s.mgr.MoveFocusTo(child);
    s.mgr.HandleMouseMove(20, 20);
    s.mgr.HandleMouseDown(20, 20, 1);
    s.Take();
    // The manager's references point to child, but the widget removed is its parent, so the
    // clean-up has to cover the whole subtree.
    s.mgr.RemoveChild(panel);
    EXPECT_EQ(s.mgr.pressedWidget, nullptr);
    EXPECT_EQ(s.mgr.overWidget, nullptr);
    EXPECT_EQ(s.mgr.focusWidget, nullptr);
    // The manager is cleared throughout the subtree, while the parent link is cut only at its top.
    EXPECT_EQ(child->manager, nullptr);
    EXPECT_EQ(panel->parent, nullptr);
    EXPECT_EQ(child->parent, panel); // the subtree stays together
    // Looks for the one event that matters and leaves the order of the others open.
    Log log = s.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "child.Up(10,10,1)"), log.end());
    s.mgr.MoveFocusTo(child); // a widget outside the tree cannot take the focus
    EXPECT_EQ(s.mgr.focusWidget, nullptr);
}

// ---- Keyboard and focus ------------------------------------------------------------------------

TEST(WidgetManagerKeys, KeyUpsReachTheFocusWidgetBeforeItLosesTheFocus) {
    Screen s;
    Probe* a = s.Add("a", 0, 0, 100, 100);
    s.mgr.MoveFocusTo(a);
    s.mgr.HandleKeyDown(65);
    s.mgr.HandleKeyDown(66);
    s.mgr.HandleKeyUp(65);
    s.mgr.HandleKeyDown(300); // above the table: delivered, not recorded
    s.Take();
    // Of the recorded keys 66 alone is still down, since 65 was released and 300 never entered the
    // table. Its KeyUp is made up here and must come before FocusLost, or the widget would believe
    // the key is still held.
    s.mgr.OnAppFocusLost();
    EXPECT_EQ(s.Take(), (Log{"a.KeyUp(66)", "a.FocusLost"}));
    EXPECT_EQ(s.mgr.focusWidget, a); // the focus widget survives
    // A second loss in a row changes nothing and sends no events.
    s.mgr.OnAppFocusLost();
    EXPECT_EQ(s.Take(), Log{});
    s.mgr.OnAppFocusGained();
    EXPECT_EQ(s.Take(), (Log{"a.FocusGained"}));
    s.mgr.HandleKeyDown(13);
    s.mgr.HandleKeyChar(u'x');
    EXPECT_EQ(s.Take(), (Log{"a.KeyDown(13)", "a.Char(120)"}));
}

TEST(WidgetManagerKeys, CtrlTabGoesToTheDefaultTabWidgetOnlyAndItsKeyUpIsSwallowed) {
    Screen s;
    Probe* a = s.Add("a", 0, 0, 100, 100);
    s.mgr.MoveFocusTo(a);
    s.Take();
    s.mgr.HandleKeyDown(17);
    // Ctrl, key 17, is down, so this Tab is not offered to the focus widget. Without a default tab
    // widget it is dropped.
    s.mgr.HandleKeyChar(9);
    s.mgr.HandleKeyUp(9);
    EXPECT_EQ(s.Take(), (Log{"a.KeyDown(17)"}));
    Probe* tabTarget = s.Add("tabTarget", 0, 0, 1, 1);
    s.mgr.defaultTabWidget = tabTarget;
    s.Take();
    // Ctrl is still held from above, so the character goes to tabTarget although a has the focus.
    s.mgr.HandleKeyChar(9);
    EXPECT_EQ(s.Take(), (Log{"tabTarget.Char(9)"}));
}

TEST(WidgetManagerKeys, TabAndShiftTabFollowTheNeighbours) {
    Screen s;
    Probe* a = s.Add("a", 0, 0, 10, 10);
    Probe* b = s.Add("b", 20, 0, 10, 10);
    Probe* c = s.Add("c", 40, 0, 10, 10);
    b->tabNext = c;
    b->tabPrev = a;
    s.mgr.MoveFocusTo(b);
    s.mgr.HandleKeyDown(9);
    EXPECT_EQ(s.mgr.focusWidget, c);
    s.mgr.MoveFocusTo(b);
    // Key 16 is Shift, which turns Tab, key 9, to the previous neighbour. It stays down until the
    // KeyUp below.
    s.mgr.HandleKeyDown(16);
    s.mgr.HandleKeyDown(9);
    EXPECT_EQ(s.mgr.focusWidget, a);
    c->tabNext = nullptr;
    s.mgr.MoveFocusTo(c);
    // Without this release the Tab would still go backwards and would not test the missing
    // tabNext.
    s.mgr.HandleKeyUp(16);
    s.mgr.HandleKeyDown(9);
    EXPECT_EQ(s.mgr.focusWidget, c); // no neighbour: stays
}

// ---- Modal layers ------------------------------------------------------------------------------

TEST(WidgetManagerModal, PushEndsHoverPressAndFocusBelowAndPopGivesTheFocusBack) {
    Screen s;
    Probe* under = s.Add("under", 0, 0, 400, 400);
    Probe* field = s.Add("field", 500, 0, 50, 50);
    Probe* dialog = s.Add("dialog", 100, 100, 100, 100);
    Probe* ok = s.Add("ok", 10, 10, 20, 20, dialog);
    s.mgr.MoveFocusTo(field);
    s.mgr.HandleMouseMove(50, 50);
    s.mgr.HandleMouseDown(50, 50, 1);
    s.Take();
    // The dialog is already in the tree; the push makes it the lowest layer that takes input.
    // Whatever lies below loses hover, pressed button and focus in that order, and field is
    // remembered as the former focus.
    s.mgr.PushModalLayer(dialog);
    EXPECT_EQ(s.Take(), (Log{"under.Leave", "under.Up(50,50,1)", "field.FocusLost"}));
    EXPECT_EQ(s.mgr.TopWidgetAt(50, 50, nullptr, nullptr), nullptr); // below: no input
    EXPECT_EQ(s.mgr.TopWidgetAt(115, 115, nullptr, nullptr), ok);    // the dialog's still works
    EXPECT_EQ(s.mgr.TopWidgetAt(150, 150, nullptr, nullptr), dialog);
    s.mgr.MoveFocusTo(field);
    EXPECT_EQ(s.mgr.focusWidget, field); // MoveFocusTo itself is not filtered
    // The pop gives the focus back when nothing holds it, so it is cleared here first.
    s.mgr.MoveFocusTo(nullptr);
    s.Take();
    s.mgr.PopModalLayer(dialog);
    EXPECT_EQ(s.Take(), (Log{"field.FocusGained"}));
    EXPECT_EQ(s.mgr.baseModalWidget, nullptr);
    EXPECT_EQ(s.mgr.TopWidgetAt(50, 50, nullptr, nullptr), under);
}

TEST(WidgetManagerModal, PopKeepsAFocusTakenMeanwhile) {
    Screen s;
    Probe* field = s.Add("field", 500, 0, 50, 50);
    Probe* dialog = s.Add("dialog", 100, 100, 100, 100);
    Probe* edit = s.Add("edit", 10, 10, 20, 20, dialog);
    s.mgr.MoveFocusTo(field);
    s.mgr.PushModalLayer(dialog);
    // The focus now belongs to a widget inside the dialog, so the pop must not hand it back to
    // field, and no focus events are sent.
    s.mgr.MoveFocusTo(edit);
    s.Take();
    s.mgr.PopModalLayer(dialog);
    EXPECT_EQ(s.mgr.focusWidget, edit);
    EXPECT_EQ(s.Take(), Log{});
}

// Layers come off in reverse order. The pop compares its argument with the top layer and leaves
// the stack alone if they differ; baseModalWidget follows the top and is null once the stack is
// empty.
TEST(WidgetManagerModal, PopOfAWidgetNotOnTopDoesNothing) {
    Screen s;
    Probe* first = s.Add("first", 0, 0, 100, 100);
    Probe* second = s.Add("second", 200, 0, 100, 100);
    s.mgr.PushModalLayer(first);
    s.mgr.PushModalLayer(second);
    s.mgr.PopModalLayer(first);
    EXPECT_EQ(s.mgr.modalStack.size(), 2u);
    EXPECT_EQ(s.mgr.baseModalWidget, second);
    s.mgr.PopModalLayer(second);
    EXPECT_EQ(s.mgr.baseModalWidget, first);
    s.mgr.PopModalLayer(first);
    EXPECT_TRUE(s.mgr.modalStack.empty());
    EXPECT_EQ(s.mgr.baseModalWidget, nullptr);
}

TEST(WidgetManagerModal, LayerWhosePreviousModalLeftTheTreeIsPoppedWithTheOneAbove) {
    Screen s;
    Probe* first = s.Add("first", 0, 0, 100, 100);
    Probe* second = s.Add("second", 200, 0, 100, 100);
    s.mgr.PushModalLayer(first);
    s.mgr.PushModalLayer(second);
    // The layer of second remembers first as the modal to return to. With first out of the tree,
    // popping second must not make it the base again, or input would be limited to a widget that
    // cannot be reached. Its layer goes as well, and the stack ends empty.
    s.mgr.RemoveChild(first);
    s.mgr.PopModalLayer(second);
    EXPECT_TRUE(s.mgr.modalStack.empty());
    EXPECT_EQ(s.mgr.baseModalWidget, nullptr);
}

// A modal layer blocks input but not the rest: one Tick updates both widgets once, and painting
// runs from the bottom up.
TEST(WidgetManagerModal, WidgetsBelowTheModalStillUpdateAndDraw) {
    Screen s;
    Probe* under = s.Add("under", 0, 0, 100, 100);
    Probe* dialog = s.Add("dialog", 100, 100, 100, 100);
    s.mgr.PushModalLayer(dialog);
    s.mgr.Tick();
    EXPECT_EQ(under->updates, 1);
    EXPECT_EQ(dialog->updates, 1);
    s.Take();
    s.mgr.PaintFrame(nullptr);
    EXPECT_EQ(s.Take(), (Log{"under.Draw", "dialog.Draw"}));
}

// ---- Window to application mapping ------------------------------------------------------------

TEST(WidgetManagerMapping, WindowPositionsMapToTheLogicalScreen) {
    // The window's origin is subtracted, the rest scaled by app size over window size, and the
    // app's origin added. For x = 801 in a window 1600 wide that is 801 * 800 / 1600 = 400.5, cut
    // to 400. Positions outside the window are not clamped: 100 with an origin of 160 gives -60 *
    // 800 / 1280 = -37.5, cut to -37.
    struct Case {
        IntRect app, window;
        int x, y, wantX, wantY;
    } cases[] = {
            {{0, 0, 800, 600}, {0, 0, 800, 600}, 123, 456, 123, 456},
            {{0, 0, 800, 600}, {0, 0, 1600, 1200}, 801, 599, 400, 299},
            {{0, 0, 800, 600}, {160, 0, 1280, 960}, 160, 960, 0, 600},
            {{0, 0, 800, 600}, {160, 0, 1280, 960}, 100, 10, -37, 6}, // truncates toward zero
            {{10, 20, 800, 600}, {0, 0, 800, 600}, 5, 5, 15, 25},
            {{0, 0, 800, 600}, {0, 0, 0, 0}, 77, 88, 77, 88}, // no window yet: unchanged
    };
    for (const auto& c : cases) {
        WidgetManager mgr(nullptr);
        mgr.SetScreenMapping(c.app, c.window);
        // The mapping rewrites its arguments in place, so it works on copies and the row keeps its
        // values for the messages.
        int x = c.x, y = c.y;
        mgr.MapWindowToApp(x, y);
        EXPECT_EQ(x, c.wantX) << c.x;
        EXPECT_EQ(y, c.wantY) << c.y;
    }
}

} // namespace
