// The z-order manager: cover grid, below relations, the static order with parented parts, moving
// parts, attachments and overlays, and the parts it refuses to draw.
#include <gtest/gtest.h>

#include <deque>

#include "engine/scene/ZOrderManager.h"
#include "platform/win32/DebugOutput.h"

namespace {

// A part without an item behind it: the tests set line, parent and label directly, so the manager
// is checked without loading a scene.
struct TestPart final : ZOrderedPart {
    std::string label;
    Dovra::IntPoint points[3];
    TestPart* parent = nullptr;
    bool named = false; // "parent_z" given (even when it does not resolve)

    // Hands out the live array. A test can move a part after registering it, and the manager sees
    // the new line at its next build.
    const Dovra::IntPoint* OrderPoints() const override { return points; }
    ZOrderedPart* GetParentPart() const override { return parent; }
    bool HasParentName() const override { return named || parent != nullptr; }
    std::string OrderLabel() const override { return label; }
};

class ZOrder : public ::testing::Test {
protected:
    void SetUp() override { win32::ClearDebugOutputLog(); }

    TestPart* Part(const std::string& label, Dovra::IntPoint p0, Dovra::IntPoint p1,
                   Dovra::IntPoint p2) {
        parts.emplace_back();
        TestPart* part = &parts.back();
        part->label = label;
        part->points[0] = p0;
        part->points[1] = p1;
        part->points[2] = p2;
        return part;
    }
    // A horizontal order line from x0 to x1 at y.
    TestPart* Line(const std::string& label, int x0, int x1, int y) {
        // The middle point is halfway by integer division, so the line consists of two segments of
        // equal height.
        return Part(label, {x0, y}, {(x0 + x1) / 2, y}, {x1, y});
    }
    static std::string Labels(const std::vector<ZOrderedPart*>& list) {
        std::string text;
        for (ZOrderedPart* part : list) {
            if (!text.empty()) text += ' ';
            text += part->OrderLabel();
        }
        return text;
    }
    // Passing true forces a new build, so each call reflects the parts as they are now.
    std::string DrawList() { return Labels(manager.GetDrawList(true)); }
    static bool Logged(const std::string& text) {
        return win32::DebugOutputLog().find(text) != std::string::npos;
    }

    // A deque, because the manager and the tests keep pointers to the parts: adding at its end
    // leaves earlier elements where they are, which a growing vector would not.
    std::deque<TestPart> parts;
    ZOrderManager manager;
};

// Each cell knows the nearest line at or above it and the distance counted from 1, so 0 means
// there is none. At y 199 the upper line is 199 - 100 + 1 = 100 away; at y 200 the lower one takes
// over with 1.
TEST_F(ZOrder, TwoHorizontalLinesShareTheColumnsByDistance) {
    TestPart* lower = Line("lower", 100, 300, 200);
    TestPart* upper = Line("upper", 100, 300, 100);
    manager.AddPart(lower, false);
    manager.AddPart(upper, false);
    struct Expect {
        int y;
        int distance;
        const TestPart* part;
    } cells[] = {{99, 0, nullptr},
                 {100, 1, upper},
                 {199, 100, upper},
                 {200, 1, lower},
                 {599, 400, lower}};
    for (const Expect& e : cells) {
        EXPECT_EQ(manager.Cell(150, e.y).distance, e.distance) << e.y;
        EXPECT_EQ(manager.Cell(150, e.y).part, e.part) << e.y;
    }
    // The last column of a segment is its end x - 1; the end column itself is not marked.
    EXPECT_EQ(manager.Cell(299, 150).part, upper);
    EXPECT_EQ(manager.Cell(300, 150).part, nullptr);
    manager.Rebuild();
    // The higher line is drawn first although it was registered second.
    EXPECT_EQ(Labels(manager.StaticOrder()), "upper lower");
}

TEST_F(ZOrder, EqualDistancesStayWithThePartRegisteredFirst) {
    TestPart* first = Line("first", 0, 100, 50);
    TestPart* second = Line("second", 50, 150, 50);
    manager.AddPart(first, false);
    manager.AddPart(second, false);
    // Both lines cover column 60 at the same distance, 80 - 50 + 1 = 31, and the earlier one keeps
    // the cell. Column 120 is covered by the second line alone.
    EXPECT_EQ(manager.Cell(60, 80).part, first);
    EXPECT_EQ(manager.Cell(120, 80).part, second);
}

TEST_F(ZOrder, SlopedLinesAreRasterizedByTruncatedRows) {
    // From (0, 10) to (3, 12): rows trunc(2/3 * x + 10) = 10, 10, 11.
    TestPart* part = Part("slope", {0, 10}, {3, 12}, {3, 12});
    manager.AddPart(part, false);
    EXPECT_EQ(manager.Cell(0, 10).distance, 1);
    EXPECT_EQ(manager.Cell(1, 10).distance, 1);
    EXPECT_EQ(manager.Cell(2, 11).distance, 1);
    // Row 10 in column 2 lies above the line, which has dropped to row 11 there, so the cell stays
    // empty.
    EXPECT_EQ(manager.Cell(2, 10).distance, 0);
    // The vertical last segment marks nothing.
    EXPECT_EQ(manager.Cell(3, 12).distance, 0);
}

TEST_F(ZOrder, DegenerateAndRightToLeftLinesAreRootsInRegistrationOrder) {
    TestPart* bottom = Line("bottom", 100, 300, 300);
    TestPart* unset = Part("item:unset", {0, 0}, {0, 0}, {0, 0});
    // Given right to left: rasterized, but its own below relations are not searched.
    TestPart* backwards = Part("backwards", {300, 100}, {200, 100}, {100, 100});
    manager.AddPart(bottom, false);
    manager.AddPart(unset, false);
    manager.AddPart(backwards, false);
    EXPECT_EQ(manager.Cell(150, 150).part, backwards);
    manager.Rebuild();
    // "bottom" does lie under "backwards", but that relation is never recorded, so nothing holds
    // it back and all three come out as registered. The part without a line is reported, yet still
    // drawn.
    EXPECT_EQ(Labels(manager.StaticOrder()), "bottom item:unset backwards");
    EXPECT_TRUE(Logged("Invalid part (no zorder, no zparent): <item:unset>"));
}

TEST_F(ZOrder, APartWaitsUntilEveryPartAboveItIsPlaced) {
    // "low" lies below both "left" and "right"; "left" is a root before "right" is placed.
    TestPart* left = Line("left", 0, 100, 100);
    TestPart* right = Line("right", 100, 200, 150);
    TestPart* low = Line("low", 0, 200, 300);
    TestPart* top = Line("top", 100, 200, 50);
    // "low" is registered second and is under "left" in columns 0 to 99, but under "right" in 100
    // to 199. "right" itself waits for "top", so "low" comes last.
    for (TestPart* part : {left, low, right, top}) {
        manager.AddPart(part, false);
    }
    manager.Rebuild();
    EXPECT_EQ(Labels(manager.StaticOrder()), "left top right low");
}

TEST_F(ZOrder, CyclesAndPartsOutsideTheSceneAreNotDrawnAndReported) {
    // p is above q on the left, q above p on the right: a cycle under the root r.
    TestPart* r = Line("r", 0, 200, 50);
    // The second segment falls from y 100 to y 300 and crosses q's line at y 200 at x 150, which
    // turns the relation around.
    TestPart* p = Part("item:p", {0, 100}, {100, 100}, {200, 300});
    TestPart* q = Line("item:q", 0, 200, 200);
    // One point outside is enough to refuse the whole part: here x 800, in the next part x -1.
    TestPart* outside = Part("item:outside", {10, 10}, {20, 10}, {800, 10});
    TestPart* negative = Part("item:negative", {-1, 10}, {20, 10}, {30, 10});
    for (TestPart* part : {r, p, q, outside, negative}) {
        manager.AddPart(part, false);
    }
    manager.Rebuild();
    EXPECT_EQ(Labels(manager.StaticOrder()), "r");
    EXPECT_EQ(DrawList(), "r");
    EXPECT_TRUE(Logged("cycle of the z-order (not drawn): <item:p>"));
    EXPECT_TRUE(Logged("cycle of the z-order (not drawn): <item:q>"));
    EXPECT_TRUE(Logged("outside the scene (no zorder): <item:outside>"));
    EXPECT_TRUE(Logged("outside the scene (no zorder): <item:negative>"));
    // The root "r" was found, so the message for a scene without one must not appear.
    EXPECT_FALSE(Logged("Can't find root"));
}

// The same crossing pair as in the cycle test, but with no third line above it: each part waits
// for the other, so there is nothing to start from.
TEST_F(ZOrder, WithoutARootNothingStaticIsDrawn) {
    TestPart* p = Part("p", {0, 100}, {100, 100}, {200, 300});
    TestPart* q = Line("q", 0, 200, 200);
    manager.AddPart(p, false);
    manager.AddPart(q, false);
    manager.Rebuild();
    EXPECT_TRUE(manager.StaticOrder().empty());
    EXPECT_TRUE(Logged("!!!Critical Error: Can't find root object, remake z-order"));
}

TEST_F(ZOrder, ParentedPartsFollowTheirTopLevelParentWhereverItIsPlaced) {
    TestPart* counter = Line("counter", 0, 400, 300);
    TestPart* shelf = Line("shelf", 0, 400, 100);
    // A part of another item ordered with the counter, and one ordered with that part.
    TestPart* cup = Part("cups:cup", {0, 0}, {0, 0}, {0, 0});
    cup->parent = counter;
    TestPart* steam = Part("cups:steam", {0, 0}, {0, 0}, {0, 0});
    steam->parent = cup;
    TestPart* sign = Part("counter:sign", {0, 0}, {0, 0}, {0, 0});
    sign->parent = counter;
    // "steam" is registered before the parent it depends on. The followers still come level by
    // level: first "cup" and "sign", which hang on the counter itself, then "steam", which hangs
    // on the cup.
    for (TestPart* part : {counter, steam, cup, shelf, sign}) {
        manager.AddPart(part, false);
    }
    manager.Rebuild();
    EXPECT_EQ(Labels(manager.StaticOrder()), "shelf counter cups:cup counter:sign cups:steam");
}

TEST_F(ZOrder, PartsWhoseParentCannotBePlacedAreReported) {
    TestPart* floor = Line("floor", 0, 400, 100);
    TestPart* a = Part("x:a", {0, 0}, {0, 0}, {0, 0});
    TestPart* b = Part("x:b", {0, 0}, {0, 0}, {0, 0});
    // The two name each other as parent, so following the parents never leads to a part that has a
    // place. Only these two are lost; the floor is still drawn.
    a->parent = b;
    b->parent = a;
    manager.AddPart(floor, false);
    manager.AddPart(a, false);
    manager.AddPart(b, false);
    manager.Rebuild();
    EXPECT_EQ(Labels(manager.StaticOrder()), "floor");
    EXPECT_TRUE(Logged("Error! Isolated parts (no zorder, no zparent):"));
    EXPECT_TRUE(Logged("<x:a>"));
    EXPECT_TRUE(Logged("<x:b>"));
}

// A moving part goes behind the nearest static line above it and that line's parented parts. The
// boss at y 200 follows "back", while the walkers at 350 and 450 follow "counter" and its top, the
// higher one first.
TEST_F(ZOrder, MovingPartsGoAfterTheLineNearestAboveThemAndItsFollowers) {
    TestPart* back = Line("back", 0, 799, 100);
    TestPart* counter = Line("counter", 0, 799, 300);
    TestPart* counterTop = Part("counter:top", {0, 0}, {0, 0}, {0, 0});
    counterTop->parent = counter;
    TestPart* front = Line("front", 0, 799, 500);
    TestPart* overlay = Part("overlay", {0, 0}, {0, 0}, {0, 0});
    // Two walkers between the counter and the front, and a boss of two parts behind them.
    TestPart* near = Line("near", 380, 420, 450);
    TestPart* far = Line("far", 380, 420, 350);
    TestPart* bossBody = Line("boss:body", 100, 140, 200);
    TestPart* bossHead = Line("boss:head", 100, 140, 200);
    TestPart* tray = Part("boss:tray", {0, 0}, {0, 0}, {0, 0});
    TestPart* shadow = Part("boss:shadow", {0, 0}, {0, 0}, {0, 0});
    for (TestPart* part : {back, counter, counterTop, front}) {
        manager.AddPart(part, false);
    }
    for (TestPart* part : {far, bossBody, near, bossHead}) {
        manager.AddPart(part, true);
    }
    manager.AddOverlayPart(overlay);
    manager.Rebuild();
    manager.AttachInFront(bossBody, tray);
    // Attaching the same part again has no further effect: the tray appears once in the list.
    manager.AttachInFront(bossBody, tray);
    manager.AttachBehind(bossBody, shadow);
    // The shadow stands directly before the body and the tray directly after it. Head and body
    // share one line, and the head, registered later, comes earlier in the list.
    EXPECT_EQ(DrawList(), "back boss:head boss:shadow boss:body boss:tray counter counter:top far "
                          "near front overlay");
    // Attachments last for one build.
    EXPECT_EQ(DrawList(), "back boss:head boss:body counter counter:top far near front overlay");
}

TEST_F(ZOrder, AMovingLineOverAColumnWithoutALineGoesToTheEnd) {
    TestPart* table = Line("table", 100, 200, 100);
    TestPart* overlay = Part("marker", {0, 0}, {0, 0}, {0, 0});
    // The left end, x 150, is under the table, but the middle, x 200, is the table's end column,
    // which is not marked.
    TestPart* walker = Line("walker", 150, 250, 300);
    // Unlike a static part, a moving one with points outside the scene is still drawn.
    TestPart* outside = Part("ghost", {-50, 900}, {-40, 900}, {-30, 900});
    manager.AddPart(table, false);
    manager.AddPart(walker, true);
    manager.AddPart(outside, true);
    manager.AddOverlayPart(overlay);
    manager.Rebuild();
    // Taken from the lowest p0 up, each to the end.
    EXPECT_EQ(DrawList(), "table ghost walker marker");
}

TEST_F(ZOrder, TheListIsBuiltOnlyWhenAskedOrEmptyAndClearEmptiesEverything) {
    TestPart* top = Line("top", 100, 200, 100);
    TestPart* bottom = Line("bottom", 100, 200, 300);
    TestPart* walker = Line("walker", 100, 200, 150);
    manager.AddPart(top, false);
    manager.AddPart(bottom, false);
    manager.AddPart(walker, true);
    manager.Rebuild();
    // Nothing has been built yet, so the list is made even though false is passed.
    EXPECT_EQ(Labels(manager.GetDrawList(false)), "top walker bottom");
    // Moves the walker from between the two lines to below both. The next call with false still
    // returns the old order; only the call with true picks up the change.
    walker->points[0].y = walker->points[1].y = walker->points[2].y = 350;
    EXPECT_EQ(Labels(manager.GetDrawList(false)), "top walker bottom");
    EXPECT_EQ(Labels(manager.GetDrawList(true)), "top bottom walker");
    // Clears the cover grid as well as the registered parts, so a rebuild afterwards has nothing
    // to order.
    manager.Clear();
    EXPECT_EQ(manager.Cell(150, 150).part, nullptr);
    manager.Rebuild();
    EXPECT_TRUE(manager.GetDrawList(true).empty());
}

} // namespace
