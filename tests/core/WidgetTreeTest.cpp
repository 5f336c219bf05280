// The widget tree: ordering, invalidation, the update walk while the tree changes, the draw walk.
#include "WidgetProbe.h"

#include "framework/render/Font.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Dovra;
using namespace widgettest;

namespace {

// A tree under a manager; probes are owned here and removed before destruction.
struct Tree {
    // Members are destroyed in reverse order: the probes first, then the manager, then the log.
    // The log has to stay first because the probes keep a pointer to it.
    Log log;
    WidgetManager mgr{nullptr};
    std::vector<std::unique_ptr<Probe>> owned;

    // Both rectangles are equal, so widget coordinates and image coordinates coincide unless a
    // test sets another mapping.
    Tree() { mgr.SetScreenMapping(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100)); }
    // Detaches every level without deleting, since the unique_ptrs own the probes. This body runs
    // before the members are destroyed; otherwise the manager would still hold pointers to probes
    // that are already freed.
    ~Tree() { mgr.RemoveAllChildren(false, true); }

    // Creates a probe that belongs to no container, which is how tests get a stranger. The
    // returned pointer stays valid when the vector grows, because only the unique_ptrs move.
    Probe* Make(const std::string& name, int x = 0, int y = 0, int w = 10, int h = 10, int z = 0) {
        owned.push_back(std::make_unique<Probe>(&log, name, x, y, w, h, z));
        return owned.back().get();
    }
    // A null parent means the manager itself. Probes enter the owned list in call order, so
    // owned[0] is the first one added.
    Probe* Add(const std::string& name, int x = 0, int y = 0, int w = 10, int h = 10, int z = 0,
               WidgetContainer* parent = nullptr) {
        Probe* p = Make(name, x, y, w, h, z);
        (parent ? parent : &mgr)->AddChild(p);
        return p;
    }
    // Writes the marks directly instead of going through a widget call, so clearing has no side
    // effects on neighbours or parents. Tests call it after building the tree to start from a
    // clean state.
    void ClearDirty() {
        mgr.dirty = false;
        // The lambda needs a named std::function because it calls itself for each child's own
        // children.
        std::function<void(WidgetContainer*)> clear = [&](WidgetContainer* c) {
            for (Widget* w : c->Children()) {
                w->dirty = false;
                clear(w);
            }
        };
        clear(&mgr);
    }
};

// ---- Ordering --------------------------------------------------------------------------------

struct OrderCase {
    const char* what;
    // Widgets of equal zOrder form a band; the order of adds decides the order inside a band.
    std::vector<std::pair<std::string, int>> adds; // name, zOrder, added in this order
    std::function<void(Tree&, std::map<std::string, Probe*>&)> op;
    std::vector<std::string> expected;
};

// Expected lists run from bottom to top. In the raise case, c is added after x but sorts below it,
// giving a, b, c, x; raising a then moves it past b and c but not past x, giving b, c, a, x.
// Placing next to a reference obeys the same limit: a asked to go above h, two bands up, ends at
// the top of its own band.
TEST(WidgetTreeOrder, ChildrenStaySortedByZOrderWhateverTheCalls) {
    auto none = [](Tree&, std::map<std::string, Probe*>&) {};
    std::vector<OrderCase> cases = {
            {"equal zOrder: later added on top",
             {{"a", 0}, {"b", 0}, {"c", 0}},
             none,
             {"a", "b", "c"}},
            {"zOrder sorts across adds",
             {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 0}, {"e", -1}},
             none,
             {"e", "b", "d", "a", "c"}},
            {"raise goes to the top of its band only",
             {{"a", 0}, {"b", 0}, {"x", 1}, {"c", 0}},
             [](Tree& t, auto& p) { t.mgr.RaiseChild(p["a"]); },
             {"b", "c", "a", "x"}},
            {"lower goes to the bottom of its band only",
             {{"l", -1}, {"a", 0}, {"b", 0}},
             [](Tree& t, auto& p) { t.mgr.LowerChild(p["b"]); },
             {"l", "b", "a"}},
            {"place below a reference",
             {{"a", 0}, {"b", 0}, {"c", 0}},
             [](Tree& t, auto& p) { t.mgr.PlaceChildBelow(p["c"], p["a"]); },
             {"c", "a", "b"}},
            {"place above a reference",
             {{"a", 0}, {"b", 0}, {"c", 0}},
             [](Tree& t, auto& p) { t.mgr.PlaceChildAbove(p["a"], p["b"]); },
             {"b", "a", "c"}},
            {"place below a lower band stops at the band",
             {{"a", 0}, {"b", 1}},
             [](Tree& t, auto& p) { t.mgr.PlaceChildBelow(p["b"], p["a"]); },
             {"a", "b"}},
            {"place above a higher band stays below it",
             {{"a", 0}, {"b", 0}, {"h", 2}},
             [](Tree& t, auto& p) { t.mgr.PlaceChildAbove(p["a"], p["h"]); },
             {"b", "a", "h"}},
            {"reference that is not a child acts as raise",
             {{"a", 0}, {"b", 0}, {"c", 0}},
             [](Tree& t, auto& p) { t.mgr.PlaceChildBelow(p["a"], t.Make("stranger")); },
             {"b", "c", "a"}},
            {"reordering a stranger does nothing",
             {{"a", 0}, {"b", 0}},
             [](Tree& t, auto&) { t.mgr.RaiseChild(t.Make("stranger")); },
             {"a", "b"}},
            {"adding twice keeps one entry",
             {{"a", 0}, {"b", 0}},
             [](Tree& t, auto& p) { t.mgr.AddChild(p["a"]); },
             {"a", "b"}},
    };
    for (const auto& c : cases) {
        // Each case gets a new tree, so a reorder in one cannot affect the next.
        Tree t;
        std::map<std::string, Probe*> p;
        for (const auto& [name, z] : c.adds) p[name] = t.Add(name, 0, 0, 10, 10, z);
        c.op(t, p);
        EXPECT_EQ(Names(t.mgr), c.expected) << c.what;
    }
}

TEST(WidgetTreeOrder, ReorderingTellsTheChild) {
    Tree t;
    Probe* a = t.Add("a");
    t.Add("b");
    // Dropping what was logged during setup leaves only the notices caused by the two raises.
    t.log.clear();
    t.mgr.RaiseChild(a);
    // The stranger writes to the same log, so an unwanted notice would appear as an extra entry.
    // The widget b, which shifts down when a is raised, gets no notice either.
    t.mgr.RaiseChild(t.Make("stranger"));
    EXPECT_EQ(t.log, (Log{"a.Order"}));
}

// The walk order here is a, a1, b: a widget, then its whole subtree, then the next sibling.
TEST(WidgetTreeOrder, IsDrawnBeforeFollowsPreOrder) {
    Tree t;
    Probe* a = t.Add("a");
    Probe* a1 = t.Add("a1", 0, 0, 10, 10, 0, a);
    Probe* b = t.Add("b");
    EXPECT_TRUE(t.mgr.IsDrawnBefore(a, a1)); // a parent comes before its children
    EXPECT_TRUE(t.mgr.IsDrawnBefore(a1, b));
    EXPECT_FALSE(t.mgr.IsDrawnBefore(b, a1));
    EXPECT_FALSE(t.mgr.IsDrawnBefore(t.Make("x"), t.Make("y"))); // neither met
}

TEST(WidgetTreeOrder, RemoveAllChildrenCanDeleteRecursively) {
    Log log;
    WidgetManager mgr(nullptr);
    // Plain new is used instead of the Tree helper, because the manager deletes these probes and a
    // unique_ptr would delete them a second time.
    auto* a = new Probe(&log, "a");
    auto* a1 = new Probe(&log, "a1");
    a->AddChild(a1);
    mgr.AddChild(a);
    mgr.RemoveAllChildren(true,
                          true); // deletes both; the sanitizer build catches leaks or double frees
    EXPECT_TRUE(mgr.Children().empty());
}

// ---- Invalidation ----------------------------------------------------------------------------

TEST(WidgetTreeInvalidation, OpaqueWidgetRedrawsOnlyOverlappingWidgetsAbove) {
    Tree t;
    Probe* below = t.Add("below", 0, 0, 50, 50);
    // w spans 10 to 30 on both axes. aboveOverlap starts at 25 and shares a 5 by 5 corner with it,
    // while aboveApart starts at x 30, where w has already ended, so it shares no pixels.
    Probe* w = t.Add("w", 10, 10, 20, 20);
    Probe* aboveOverlap = t.Add("aboveOverlap", 25, 25, 20, 20);
    Probe* aboveApart = t.Add("aboveApart", 30, 10, 10, 10); // touches w's right edge only
    // Same bounds as w, so visibility is the only thing that can keep it clean.
    Probe* hidden = t.Add("hidden", 10, 10, 20, 20);
    hidden->visible = false;
    t.ClearDirty();
    w->Invalidate();
    EXPECT_TRUE(w->dirty);
    EXPECT_TRUE(aboveOverlap->dirty);
    EXPECT_FALSE(aboveApart->dirty);
    EXPECT_FALSE(hidden->dirty);
    EXPECT_FALSE(below->dirty);
    // The mark also travels up to the root, which is what Tick reports.
    EXPECT_TRUE(t.mgr.dirty);
}

TEST(WidgetTreeInvalidation, InvalidatingADirtyChildChangesNothing) {
    Tree t;
    Probe* w = t.Add("w", 10, 10, 20, 20);
    Probe* above = t.Add("above", 15, 15, 20, 20);
    t.ClearDirty();
    // Set by hand so that the neighbours are not marked along with it. Invalidate then finds the
    // widget already dirty and stops before it reaches the widget above or the manager.
    w->dirty = true;
    w->Invalidate();
    EXPECT_FALSE(above->dirty);
    EXPECT_FALSE(t.mgr.dirty);
}

// One layout of three stacked widgets, bottom, middle and glass, where only the middle one varies.
struct CoverCase {
    const char* what;
    bool middleAlpha;         // the widget directly beneath has hasAlpha
    bool middleCovers;        // ... and covers the see-through widget entirely
    bool expectBottomRedrawn; // the backward walk went on past it
};

// The walk goes down from the see-through widget and marks what it overlaps. It may stop only at a
// widget that is opaque and covers the whole area, since anything lower cannot show through there.
TEST(WidgetTreeInvalidation, SeeThroughWidgetRedrawsBeneathDownToTheFirstFullOpaqueCover) {
    std::vector<CoverCase> cases = {
            {"opaque full cover ends the walk", false, true, false},
            {"a widget with alpha never ends it", true, true, true},
            {"an opaque widget that covers only part does not end it", false, false, true},
    };
    for (const auto& c : cases) {
        Tree t;
        Probe* bottom = t.Add("bottom", 0, 0, 100, 100);
        // The glass spans 10 to 30. A middle from 5 to 45 covers it fully; one from 15 to 55
        // leaves a strip on the left and top where the bottom still shows.
        Probe* middle =
                c.middleCovers ? t.Add("middle", 5, 5, 40, 40) : t.Add("middle", 15, 15, 40, 40);
        middle->hasAlpha = c.middleAlpha;
        Probe* glass = t.Add("glass", 10, 10, 20, 20);
        glass->hasTransparencies = true;
        t.ClearDirty();
        glass->Invalidate();
        EXPECT_TRUE(glass->dirty) << c.what;
        // The middle widget is redrawn in each case, even when it is the one that ends the walk.
        EXPECT_TRUE(middle->dirty) << c.what;
        EXPECT_EQ(bottom->dirty, c.expectBottomRedrawn) << c.what;
    }
}

TEST(WidgetTreeInvalidation, HidingRedrawsWhatLayBeneath) {
    Tree t;
    Probe* bottom = t.Add("bottom", 0, 0, 100, 100);
    Probe* top = t.Add("top", 10, 10, 20, 20);
    t.ClearDirty();
    // An opaque widget that is merely invalidated leaves the widgets below it alone, as an earlier
    // test shows. Hiding has to mark them, because the pixels it covered become visible.
    top->SetVisible(false);
    EXPECT_TRUE(bottom->dirty);
}

TEST(WidgetTreeInvalidation, SetBoundsWithSameValuesInvalidatesNothing) {
    Tree t;
    Probe* w = t.Add("w", 10, 10, 20, 20);
    t.ClearDirty();
    w->SetBounds(10, 10, 20, 20);
    EXPECT_FALSE(w->dirty);
    EXPECT_FALSE(t.mgr.dirty);
    // A change of one pixel is enough to invalidate, which shows that the call before it was
    // skipped because the values were equal.
    w->MoveTo(11, 10);
    EXPECT_TRUE(w->dirty);
}

TEST(WidgetTreeInvalidation, TickReportsDirtyFromTheFirstInvalidationOn) {
    Tree t;
    t.Add("w");
    t.ClearDirty();
    EXPECT_FALSE(t.mgr.Tick());
    t.owned[0]->Invalidate();
    // With the child's own mark cleared, the result of Tick can only come from the mark left on
    // the root.
    t.owned[0]->dirty = false;
    EXPECT_TRUE(t.mgr.Tick());
    EXPECT_TRUE(t.mgr.Tick()); // nothing clears the root's mark
}

// ---- Update walk ------------------------------------------------------------------------------

struct WalkCase {
    const char* what;
    // Runs inside b's first Update; the tree is a, b, c under the manager.
    std::function<void(Tree&, Probe* a, Probe* b, Probe* c)> duringB;
    // Update counts after one tick, by probe name. A count of 0 means the widget was removed
    // before the walk reached it.
    std::map<std::string, int> expectedUpdates;
};

// The hard cases are those where b moves ahead of the walk or shifts its siblings. Raised above c,
// b is met again in the list but must not update twice; lowered below a, it changes the positions
// in the list, and c must still run exactly once. A child added on top during the walk is updated
// in the same tick.
TEST(WidgetTreeUpdateWalk, ChildrenChangedDuringUpdateAreNeitherSkippedNorRunTwice) {
    std::vector<WalkCase> cases = {
            {"b removes itself",
             [](Tree& t, Probe*, Probe* b, Probe*) { t.mgr.RemoveChild(b); },
             {{"a", 1}, {"b", 1}, {"c", 1}}},
            {"b removes the next child",
             [](Tree& t, Probe*, Probe*, Probe* c) { t.mgr.RemoveChild(c); },
             {{"a", 1}, {"b", 1}, {"c", 0}}},
            {"b removes the previous child",
             [](Tree& t, Probe* a, Probe*, Probe*) { t.mgr.RemoveChild(a); },
             {{"a", 1}, {"b", 1}, {"c", 1}}},
            {"b removes itself and is added again on top",
             [](Tree& t, Probe*, Probe* b, Probe*) {
                 t.mgr.RemoveChild(b);
                 t.mgr.AddChild(b);
             },
             {{"a", 1}, {"b", 1}, {"c", 1}}},
            {"b raises itself above c",
             [](Tree& t, Probe*, Probe* b, Probe*) { t.mgr.RaiseChild(b); },
             {{"a", 1}, {"b", 1}, {"c", 1}}},
            {"b lowers itself below a",
             [](Tree& t, Probe*, Probe* b, Probe*) { t.mgr.LowerChild(b); },
             {{"a", 1}, {"b", 1}, {"c", 1}}},
            {"b adds a new child on top",
             [](Tree& t, Probe*, Probe*, Probe*) { t.Add("d"); },
             {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}},
            {"b removes c and itself",
             [](Tree& t, Probe*, Probe* b, Probe* c) {
                 t.mgr.RemoveChild(c);
                 t.mgr.RemoveChild(b);
             },
             {{"a", 1}, {"b", 1}, {"c", 0}}},
    };
    for (const auto& wc : cases) {
        Tree t;
        Probe* a = t.Add("a");
        Probe* b = t.Add("b");
        Probe* c = t.Add("c");
        // The edit runs once per case. Without this flag the second tick would repeat it, for
        // instance adding another probe named d.
        bool done = false;
        b->onUpdate = [&](Probe*) {
            if (done) return;
            done = true;
            wc.duringB(t, a, b, c);
        };
        t.mgr.Tick();
        for (const auto& [name, n] : wc.expectedUpdates) {
            Probe* p = nullptr;
            // The search goes through the owned probes, not the tree, because a removed probe must
            // still be checked and stays alive here.
            for (auto& o : t.owned)
                if (o->Name() == name) p = o.get();
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->updates, n) << wc.what << ": " << name;
        }
        // The next tick runs whatever is still in the tree exactly once more.
        std::map<std::string, int> before;
        for (auto& o : t.owned) before[o->Name()] = o->updates;
        t.mgr.Tick();
        for (auto& o : t.owned) {
            // A removed probe has no manager, so its count must stay put. In the case where b
            // removes c, c stays at 0 while a and b go from 1 to 2.
            bool inTree = o->manager != nullptr;
            EXPECT_EQ(o->updates, before[o->Name()] + (inTree ? 1 : 0))
                    << wc.what << ": next tick " << o->Name();
        }
    }
}

// The removal happens one level down: the walk has to carry on with a2 inside a, then return to
// the manager's list and reach b.
TEST(WidgetTreeUpdateWalk, GrandchildRemovedDuringItsUpdateKeepsTheWalkGoing) {
    Tree t;
    Probe* a = t.Add("a");
    Probe* a1 = t.Add("a1", 0, 0, 10, 10, 0, a);
    Probe* a2 = t.Add("a2", 0, 0, 10, 10, 0, a);
    Probe* b = t.Add("b");
    // Removal only detaches a1; the tree fixture still owns it, so the probe whose callback is
    // running is not destroyed.
    a1->onUpdate = [&](Probe*) { a->RemoveChild(a1); };
    t.mgr.Tick();
    EXPECT_EQ(a2->updates, 1);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(Names(*a), (std::vector<std::string>{"a2"}));
}

TEST(WidgetTreeUpdateWalk, FlagsChooseWhatUpdatesButTheWalkStillDescends) {
    Tree t;
    Probe* a = t.Add("a");
    Probe* a1 = t.Add("a1", 0, 0, 10, 10, 0, a);
    Probe* hidden = t.Add("hidden");
    hidden->visible = false;
    // The first member of the override adds flags and the second takes them away. Here a loses
    // Update and a1 gains it, so a1 must run below a parent that does not.
    a->flagOverride = FlagOverride{0, WidgetFlag::Update};
    a1->flagOverride = FlagOverride{WidgetFlag::Update, 0};
    t.mgr.Tick();
    // Fractional updates obey the same Update flag as full ones.
    t.mgr.TickFraction(0.5f);
    EXPECT_EQ(a->updates, 0);
    EXPECT_EQ(a->fractions, 0);
    EXPECT_EQ(a1->updates, 1);
    EXPECT_EQ(a1->fractions, 1);
    EXPECT_EQ(hidden->updates, 1); // invisible widgets update
}

TEST(WidgetTreeUpdateWalk, RedrawAlwaysInvalidatesOnEveryTick) {
    Tree t;
    Probe* w = t.Add("w");
    w->flagOverride = FlagOverride{WidgetFlag::RedrawAlways, 0};
    // The marks from setup are cleared first, so a dirty widget after the tick can only come from
    // the flag.
    t.ClearDirty();
    t.mgr.Tick();
    EXPECT_TRUE(w->dirty);
}

// ---- Draw walk --------------------------------------------------------------------------------

TEST(WidgetTreeDraw, DrawsInListOrderClippedToEachWidget) {
    Tree t;
    FillRecorder screen(100, 100);
    t.mgr.screenImage = &screen;
    Probe* a = t.Add("a", 10, 10, 30, 30);
    a->drawTag = 1;
    Probe* a1 = t.Add("a1", 20, 20, 30, 30, 0, a); // sticks out of a: clipped to it
    a1->drawTag = 2;
    Probe* a0 = t.Add("a0", 5, 5, 5, 5, -1, a); // lower zOrder: drawn first among a's children
    a0->drawTag = 3;
    Probe* ahidden = t.Add("ahidden", 0, 0, 5, 5, 0, a);
    ahidden->visible = false;
    // Tag 9 is missing from the expected list, so any drawing by the hidden child would make the
    // comparison fail.
    ahidden->drawTag = 9;
    Probe* free = t.Add("free", 60, 60, 10, 10);
    free->clip = false; // unclipped: only the screen limits it
    free->drawTag = 4;

    EXPECT_TRUE(t.mgr.PaintFrame(nullptr));
    std::vector<std::pair<int, IntRect>> got;
    for (auto& f : screen.fills) got.push_back({f.tag, f.rect});
    std::vector<std::pair<int, IntRect>> want = {
            {1, IntRect(10, 10, 30, 30)},
            {3, IntRect(15, 15, 5, 5)},
            {2, IntRect(30, 30, 10, 10)},
            {4, IntRect(0, 0, 100, 100)},
    };
    EXPECT_EQ(got, want);
    // Painting clears the marks of nested widgets too, not only those of the top level.
    EXPECT_FALSE(a1->dirty);
}

TEST(WidgetTreeDraw, PaintFrameDrawsOnlyDirtyVisibleTopLevelWidgets) {
    Tree t;
    FillRecorder screen(100, 100);
    t.mgr.screenImage = &screen;
    Probe* a = t.Add("a", 0, 0, 10, 10);
    Probe* b = t.Add("b", 50, 50, 10, 10);
    Probe* hidden = t.Add("hidden", 70, 70, 10, 10);
    hidden->visible = false;
    // The first frame draws the newly added widgets and clears their marks, so that the next call
    // has nothing to do and returns false.
    t.mgr.PaintFrame(nullptr);
    t.log.clear();
    EXPECT_FALSE(t.mgr.PaintFrame(nullptr)); // nothing dirty
    // b lies apart from a, so invalidating it does not mark a, and a stays out of the log.
    b->Invalidate();
    // Marked directly, so that visibility alone decides whether it is drawn.
    hidden->dirty = true;
    EXPECT_TRUE(t.mgr.PaintFrame(nullptr));
    EXPECT_EQ(t.log, (Log{"b.Draw"}));
    EXPECT_TRUE(hidden->dirty); // an invisible widget keeps its mark
    EXPECT_FALSE(a->dirty);
}

TEST(WidgetTreeDraw, DrawFlagClearedSkipsTheWidgetButNotItsChildren) {
    Tree t;
    FillRecorder screen(100, 100);
    t.mgr.screenImage = &screen;
    Probe* a = t.Add("a", 0, 0, 50, 50);
    t.Add("a1", 0, 0, 10, 10, 0, a);
    a->flagOverride = FlagOverride{0, WidgetFlag::Draw};
    // owned[1] is a1, the second probe added. It gets the Draw flag explicitly, so it is drawn
    // whatever its parent lost.
    t.owned[1]->flagOverride = FlagOverride{WidgetFlag::Draw, 0};
    t.log.clear();
    t.mgr.PaintFrame(nullptr);
    EXPECT_EQ(t.log, (Log{"a1.Draw"}));
}

TEST(WidgetTreeDraw, ScreenMappingOffsetsTheDrawing) {
    Tree t;
    FillRecorder screen(120, 120);
    t.mgr.screenImage = &screen;
    // The origin of the first rectangle is subtracted from widget positions, so (20, 30) lands at
    // (10, 20). The second rectangle gives the manager its size. Nothing is scaled: the fill stays
    // 5 by 5.
    t.mgr.SetScreenMapping(IntRect(10, 10, 100, 100), IntRect(0, 0, 120, 120));
    EXPECT_EQ(t.mgr.width, 120);
    EXPECT_EQ(t.mgr.height, 120);
    Probe* a = t.Add("a", 20, 30, 5, 5);
    a->drawTag = 7;
    t.mgr.PaintFrame(nullptr);
    // An assertion that ends the test here keeps the next line from indexing an empty vector.
    ASSERT_EQ(screen.fills.size(), 1u);
    EXPECT_EQ(screen.fills[0].rect, IntRect(10, 20, 5, 5));
}

// ---- Widget state and helpers ------------------------------------------------------------------

TEST(WidgetColors, TableGrowsWithOpaqueBlackAndOutOfRangeReadsFallBack) {
    Widget w;
    int rgb[2][3] = {{1, 2, 3}, {4, 5, 6}};
    w.SetColorsRGB(rgb, 2);
    EXPECT_EQ(w.ColorAt(1), RgbaColor(4, 5, 6, 255));
    EXPECT_EQ(w.ColorAt(5), RgbaColor(0, 0, 0, 255));
    EXPECT_EQ(w.ColorAt(-1), RgbaColor(0, 0, 0, 255));
    EXPECT_EQ(w.ColorAtOr(5, RgbaColor(9, 9, 9, 9)), RgbaColor(9, 9, 9, 9));
    w.SetColorAt(5, RgbaColor(7, 7, 7, 7));
    ASSERT_EQ(w.colors.size(), 6u);
    EXPECT_EQ(w.colors[3], RgbaColor(0, 0, 0, 255));
    EXPECT_EQ(w.colors[5], RgbaColor(7, 7, 7, 7));
    w.SetColorAt(-3, RgbaColor(1, 1, 1, 1)); // ignored, no growth, no crash
    EXPECT_EQ(w.colors.size(), 6u);
    int rgba[1][4] = {{1, 2, 3, 4}};
    w.SetColorsRGBA(rgba, 1);
    ASSERT_EQ(w.colors.size(), 1u);
    EXPECT_EQ(w.colors[0], RgbaColor(1, 2, 3, 4));
}

// Zero counts as one digit. The last value is the largest 32-bit int; the next power of ten above
// it does not fit in an int, so a count that multiplies up to it would overflow.
TEST(WidgetHelpers, CountDigits) {
    std::vector<std::pair<int, int>> cases = {{0, 1},           {9, 1},          {10, 2},
                                              {999, 3},         {1000, 4},       {999999999, 9},
                                              {1000000000, 10}, {2147483647, 10}};
    Widget w;
    for (auto [n, digits] : cases) EXPECT_EQ(w.CountDigits(n), digits) << n;
}

// Records where each image was drawn and which part of the source was used; the vertical position,
// colour and mode are dropped.
class CountingImage : public Image {
public:
    CountingImage(int w, int h) {
        width = w;
        height = h;
    }
    struct Draw {
        int x, srcX, srcW;
    };
    std::vector<Draw> draws;
    void DrawImage(Image*, int px, int, const IntRect& src, const RgbaColor&, DrawMode) override {
        draws.push_back({px, src.x, src.width});
    }
};

TEST(WidgetHelpers, DigitStripDrawsEachDigitFromItsCell) {
    CountingImage screen(200, 50);
    CountingImage strip(100, 12); // cells of 10 pixels
    Graphics g(&screen);
    Widget w;
    // A strip 100 wide holds ten cells, one per digit, so digit 3 starts at 30 and digit 5 at 50.
    // Each step on screen is the cell width plus the gap of 2, which puts the digits of 305 at 20,
    // 32 and 44.
    w.DrawDigitStripNumber(&g, 305, 20, 5, &strip, 2);
    ASSERT_EQ(screen.draws.size(), 3u);
    EXPECT_EQ(screen.draws[0].x, 20);
    EXPECT_EQ(screen.draws[0].srcX, 30);
    EXPECT_EQ(screen.draws[1].x, 32);
    EXPECT_EQ(screen.draws[1].srcX, 0);
    EXPECT_EQ(screen.draws[2].x, 44);
    EXPECT_EQ(screen.draws[2].srcX, 50);
    for (auto& d : screen.draws) EXPECT_EQ(d.srcW, 10);
    screen.draws.clear();
    w.DrawDigitStripNumber(&g, 2147483647, 0, 0, &strip, 0); // ten digits, no overflow
    EXPECT_EQ(screen.draws.size(), 10u);
    EXPECT_EQ(screen.draws[0].srcX, 20);
}

// Fixed metrics make the expected rectangles computable by hand: 7 pixels per character, ascent 8,
// height 12.
class FixedFont : public Font {
public:
    FixedFont() {
        ascent = 8;
        height = 12;
    }
    int MeasureString(const std::u16string& t) override { return static_cast<int>(t.size()) * 7; }
    Font* Clone() override { return new FixedFont(*this); }
};

TEST(WidgetHelpers, CenteredTextMayStartLeftOfTheWidget) {
    Widget w;
    w.width = 10;
    FixedFont font;
    CountingImage screen(100, 100);
    Graphics g(&screen);
    g.SetFont(&font);
    // The y argument is the baseline, so the top is 20 - 8 = 12. The negative start is kept, not
    // clamped to 0.
    EXPECT_EQ(w.DrawCenteredText(&g, 20, u"abc"), IntRect(-5, 12, 21, 12)); // (10 - 21) / 2 = -5
    IntRect r = w.DrawCenteredTextShadowed(&g, 20, u"abc", RgbaColor::White, RgbaColor::Black,
                                           IntPoint(-2, 3));
    // The result encloses both text and shadow. The text spans -5 to 16 and the shadow -7 to 14,
    // so the union is 23 wide; vertically 12 to 24 joins 15 to 27, giving 15.
    EXPECT_EQ(r, IntRect(-7, 12, 23, 15));
}

TEST(WidgetHelpers, ContentBoundsAndClickTranslation) {
    Widget w;
    w.x = 10;
    w.y = 20;
    w.width = 50;
    w.height = 40;
    w.insets = Insets{1, 2, 3, 4};
    // The insets are left, top, right, bottom: 10 + 1 and 20 + 2 give the corner, 50 - 1 - 3 and
    // 40 - 2 - 4 the size. The position includes the widget's own x and y.
    EXPECT_EQ(w.GetContentBounds(), IntRect(11, 22, 46, 34));
    EXPECT_TRUE(w.ContainsPoint(10, 20));
    // The right edge is exclusive: x 60 is 10 + 50, the first column outside.
    EXPECT_FALSE(w.ContainsPoint(60, 20));

    // The sign of the code picks button 0 or 1 and its size gives the clicks, so -2 is a double
    // click of button 1. Code 3 is the exception: button 2 with a single click.
    struct {
        int code, button, clicks;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {-1, 1, 1}, {-2, 1, 2}, {3, 2, 1}};
    for (auto c : cases) {
        // A new probe for each code starts with -9 in both fields, so a missing call cannot pass
        // on values from the previous case.
        Probe p(nullptr, "p");
        p.OnMouseDown(0, 0, c.code);
        EXPECT_EQ(p.lastButton, c.button) << c.code;
        EXPECT_EQ(p.lastClicks, c.clicks) << c.code;
    }
}

TEST(WidgetTreeDisplayChange, BroadcastReachesEveryWidget) {
    Tree t;
    Probe* a = t.Add("a");
    t.Add("a1", 0, 0, 10, 10, 0, a);
    t.Add("b");
    t.log.clear();
    t.mgr.BroadcastDisplayChange();
    // The broadcast visits a parent, then its children, then the next sibling.
    EXPECT_EQ(t.log, (Log{"a.DisplayChange", "a1.DisplayChange", "b.DisplayChange"}));
}

} // namespace
