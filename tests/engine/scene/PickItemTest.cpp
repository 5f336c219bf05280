// Pick items: the "rgn" text, hit tests where a child region takes the click and where the
// winding rule decides, click markers, pick points, the registry by name and hover that spreads to
// the linked person and the pair items.
#include <gtest/gtest.h>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "tests/engine/scene/SceneTestKit.h"

using namespace enginetest;

namespace {

// Exercises pick items from the text of their region up to the hover they pass on. The region text
// is parsed on its own first; the other tests build small scenes from XML, fetch items by name
// with Pick and question them directly. Names in the XML (picks, select_block) become pointers
// between items, so several tests include an unknown name or an item that refers to itself. Tests
// that depend on child picks or click markers call ActivateItems before looking at them.
TEST(RegionText, PairsUpToTheFirstTokenThatIsNotAnInteger) {
    using V = std::vector<Dovra::IntPoint>;
    struct Case {
        const char* text;
        V vertices;
    };
    // Numbers are taken two at a time, so the 3 of "1 2 3" is dropped for want of a partner.
    // Parsing stops for good at "x", "3.5" or "3-", and the valid numbers after them are not used.
    // Spaces, tabs and line breaks all separate, and a number too large for an int becomes
    // 2147483647 instead of ending the list.
    for (const Case& c :
         {Case{"100 200 150 200 150 260", V{{100, 200}, {150, 200}, {150, 260}}},
          Case{"1 2 3", V{{1, 2}}}, Case{"", V{}}, Case{"  -5\t7\n 8 9  ", V{{-5, 7}, {8, 9}}},
          Case{"1 2 x 4 5 6", V{{1, 2}}}, Case{"1 2 3.5 4", V{{1, 2}}}, Case{"1 2 3- 4", V{{1, 2}}},
          Case{"99999999999 1", V{{2147483647, 1}}}}) {
        EXPECT_EQ(ParseRegionText(c.text), c.vertices) << '"' << c.text << '"';
    }
}

class PickItemsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The click marker test needs this set: its items have parts named "checkmark".
        SaveTestSet("checkmark", {SheetAnimation("checkmarkidle", 2, 10, 0)});
    }
    // Gives null for a name that is not registered, so tests use the result unchecked only for
    // items they have just loaded.
    QCPickItem* Pick(const char* name) { return FindPickItem(name); }
};

TEST_F(PickItemsTest, AChildRegionTakesTheClickWhileItIsActiveAndVisible) {
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"table\" rgn=\"100 100 200 100 200 200 100 200\">"
              u"<picks pick=\"plate\"/><picks pick=\"nosuch\"/><picks pick=\"\"/></object>"
              u"<object class=\"pickable\" name=\"plate\" rgn=\"130 130 170 130 170 170 130 170\"/>"
              u"</objects></root>",
              u"<level><objects><object name=\"table\"/><object name=\"plate\"/></objects>"
              u"</level>");
    ActivateItems();
    QCPickItem* table = Pick("table");
    QCPickItem* plate = Pick("plate");
    // Of the three picks entries only "plate" leads to an item; the unknown and the empty name
    // leave no null behind in the list.
    ASSERT_EQ(table->childPicks, std::vector<QCPickItem*>{plate});
    const Dovra::IntPoint onPlate(150, 150);
    const Dovra::IntPoint onTable(110, 110);
    // The point lies in both squares. The table asks its children first and gives up the click
    // when one of them is hit, so only one of the two answers yes.
    EXPECT_FALSE(table->HitTest(onPlate));
    EXPECT_TRUE(plate->HitTest(onPlate));
    EXPECT_TRUE(table->HitTest(onTable));
    // At y = 150 the table holds x = 100 to 199. Both edge points lie outside the plate's 130 to
    // 169, so the plate has no say in them.
    EXPECT_FALSE(table->HitTest(Dovra::IntPoint(200, 150))) << "right edge outside";
    EXPECT_TRUE(table->HitTest(Dovra::IntPoint(100, 150))) << "left edge inside";
    plate->SetVisible(false);
    EXPECT_TRUE(table->HitTest(onPlate)) << "a hidden plate takes nothing";
    // Shown again before active is cleared, so each flag is tested alone.
    plate->SetVisible(true);
    plate->active = false;
    EXPECT_TRUE(table->HitTest(onPlate)) << "nor does an inactive one";

    UnloadLevelItems();
    // The children are plain pointers to other items and would dangle once those are gone, so
    // unloading has to empty the list. The table object itself still exists here.
    EXPECT_TRUE(table->childPicks.empty());
    EXPECT_TRUE(table->pickNames.empty());
}

TEST_F(PickItemsTest, ASelfCrossingRegionFollowsTheWindingRule) {
    // A five-pointed star drawn in one stroke: its centre is wound twice, inside by winding.
    LoadScene(u"<root><objects><object class=\"pickable\" name=\"star\" "
              u"rgn=\"100 10 160 190 10 80 190 80 40 190\"/></objects></root>",
              u"<level><objects><object name=\"star\"/></objects></level>");
    QCPickItem* star = Pick("star");
    // A ray to the right from here crosses two edges, near x = 133 and x = 148, both running
    // downwards, so the winding number is 2. Counting crossings as odd or even would call this
    // point outside.
    EXPECT_TRUE(star->HitTest(Dovra::IntPoint(100, 110)));
    // In the top tip, wound once.
    EXPECT_TRUE(star->HitTest(Dovra::IntPoint(100, 30)));
    EXPECT_FALSE(star->HitTest(Dovra::IntPoint(20, 20)));
}

TEST_F(PickItemsTest, ItemsWithoutARegionAreNeverHitAndLoopingChildrenEndTheirAnswer) {
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"none\"/>"
              u"<object class=\"pickable\" name=\"one\" rgn=\"1 2 3\"/>"
              u"<object class=\"pickable\" name=\"a\" rgn=\"0 0 50 0 50 50 0 50\">"
              u"<picks pick=\"b\"/><picks pick=\"a\"/></object>"
              u"<object class=\"pickable\" name=\"b\" rgn=\"0 0 50 0 50 50 0 50\">"
              u"<picks pick=\"a\"/></object>"
              u"</objects></root>",
              u"<level><objects><object name=\"none\"/><object name=\"one\"/>"
              u"<object name=\"a\"/><object name=\"b\"/></objects></level>");
    ActivateItems();
    EXPECT_EQ(Pick("none")->Region(), nullptr);
    // "1 2 3" yields the single vertex (1, 2), too few for an area, so no region is made, and a
    // click exactly on that vertex misses too.
    EXPECT_EQ(Pick("one")->Region(), nullptr);
    EXPECT_FALSE(Pick("none")->HitTest(Dovra::IntPoint(0, 0)));
    EXPECT_FALSE(Pick("one")->HitTest(Dovra::IntPoint(1, 2)));
    // a asks b, b asks a (already answering: no click of its own to give), so b takes it.
    EXPECT_FALSE(Pick("a")->HitTest(Dovra::IntPoint(10, 10)));
    // The same from the other end: b asks a, a finds b already answering and takes the click, so b
    // says no. Without that guard the two would call each other without end. Item a also lists
    // itself, which must not loop either.
    EXPECT_FALSE(Pick("b")->HitTest(Dovra::IntPoint(10, 10)));
}

TEST_F(PickItemsTest, ClickMarkersShowOnePerPendingClickAndHideTheLastShownFirst) {
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"one\"><part name=\"checkmark\"/></object>"
              u"<object class=\"pickable\" name=\"two\"><part name=\"checkmark\"/>"
              u"<part name=\"checkmark\"/></object>"
              u"</objects></root>",
              u"<level><objects><object name=\"one\"/><object name=\"two\"/></objects></level>");
    ActivateItems();
    QCPickItem* one = Pick("one");
    // Each part named "checkmark" fills one slot in order; with a single such part the second slot
    // stays null.
    ASSERT_NE(one->clickMarkers[0], nullptr);
    EXPECT_EQ(one->clickMarkers[1], nullptr);
    EXPECT_FALSE(one->clickMarkers[0]->IsShown()) << "markers start hidden";
    EXPECT_EQ(one->clickMarkers[0]->currentAnim, "idle");
    one->ShowClickMarker();
    EXPECT_TRUE(one->clickMarkers[0]->IsShown());
    // The only marker is already in use, so this click just logs the warning. It is not
    // remembered: one hide afterwards is enough to clear the marker.
    one->ShowClickMarker();
    EXPECT_TRUE(Logged("Warning: object <one> is over clicked... oh... slowly, please!"));
    one->HideClickMarker();
    EXPECT_FALSE(one->clickMarkers[0]->IsShown());
    // Hiding with nothing shown has to be harmless; getting past this call is the whole check.
    one->HideClickMarker();

    QCPickItem* two = Pick("two");
    two->ShowClickMarker();
    two->ShowClickMarker();
    EXPECT_TRUE(two->markerShown[0] && two->markerShown[1]);
    // Hiding searches from the last slot down, so slot 0 stays shown while slot 1 is cleared, in
    // the flag as well as in the part.
    two->HideClickMarker();
    EXPECT_TRUE(two->markerShown[0]);
    EXPECT_FALSE(two->markerShown[1]) << "the second goes first";
    EXPECT_FALSE(two->clickMarkers[1]->IsShown());
}

TEST_F(PickItemsTest, PickPointsClicksAndPickability) {
    LoadScene(u"<root><objects><object class=\"pickable\" name=\"bin\" rgn=\"0 0 9 0 9 9\">"
              u"<point owner=\"boss\" direction=\"bl\" offs_x=\"260\" offs_y=\"360\"/>"
              u"<point owner=\"boss\" direction=\"r\" offs_x=\"1\" offs_y=\"1\"/>"
              u"<point owner=\"worker\"/></object></objects></root>",
              u"<level><objects><object name=\"bin\"/></objects></level>");
    QCPickItem* bin = Pick("bin");
    Dovra::IntPoint at;
    std::string direction;
    // Two points belong to "boss"; the first in XML order wins, so (1, 1) is not returned.
    ASSERT_TRUE(bin->GetPickPoint("boss", at, direction));
    EXPECT_EQ(at, Dovra::IntPoint(260, 360));
    EXPECT_EQ(direction, "bl");
    EXPECT_TRUE(bin->GetPickPoint("worker", at, direction));
    // The variable still held "bl" from the call before, so a point without a direction must
    // overwrite it with an empty string.
    EXPECT_EQ(direction, "");
    // Owner names are compared with regard to case.
    EXPECT_FALSE(bin->GetPickPoint("Boss", at, direction));
    bin->AddClick();
    bin->AddClick();
    EXPECT_EQ(bin->clickCount, 2);
    bin->ResetClicks();
    EXPECT_EQ(bin->clickCount, 0);

    ActivateItems();
    struct Case {
        bool active;
        bool visible;
        bool under;
        bool pickable;
    };
    // Pickable needs all three conditions; after the first case each one has exactly one of them
    // false.
    for (Case c : {Case{true, true, true, true}, Case{false, true, true, false},
                   Case{true, false, true, false}, Case{true, true, false, false}}) {
        bin->active = c.active;
        // Sets the field directly, without going through SetVisible, so only the flag changes.
        bin->visible = c.visible;
        EXPECT_EQ(bin->IsPickable(c.under), c.pickable);
    }
}

TEST_F(PickItemsTest, TheRegistryKeepsTheFirstOfANameUntilItUnloads) {
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"twin\" rgn=\"0 0 10 0 10 10\"/>"
              u"<object class=\"pickable\" name=\"twin\" rgn=\"50 50 60 50 60 60\"/>"
              u"</objects></root>",
              u"<level><objects><object name=\"twin\"/></objects></level>");
    // Both objects become items, but the lookup by name has room for one entry, which the first
    // keeps.
    ASSERT_EQ(Items().items.size(), 2u);
    QCItem* first = Items().items[0].get();
    EXPECT_EQ(FindPickItem("twin"), first);
    EXPECT_EQ(::PickItems().size(), 1u);
    // An item may remove the entry only if it points to itself. Erasing by name alone would lose
    // the first twin here while it is still loaded.
    Items().items[1]->Unload();
    EXPECT_EQ(FindPickItem("twin"), first) << "the second unloading keeps the first's entry";
    first->Unload();
    EXPECT_EQ(FindPickItem("twin"), nullptr);
    EXPECT_EQ(FindPickItem("nosuch"), nullptr);
}

// At namespace scope because the lookup lambda below has no captures and can reach only variables
// with static storage.
QCItem* linkedPerson = nullptr;

TEST_F(PickItemsTest, HoverSpreadsToTheLinkedPersonAndThePairItems) {
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"table\"><select_block pair_item=\"lamp\"/>"
              u"<select_block pair_item=\"table\"/><select_block pair_item=\"worker\"/>"
              u"<select_block pair_item=\"nosuch\"/></object>"
              u"<object class=\"item\" name=\"lamp\"/>"
              u"<object class=\"item\" name=\"worker\"/>"
              u"</objects></root>",
              u"<level><objects><object name=\"table\"/><object name=\"lamp\"/>"
              u"<object name=\"worker\"/></objects></level>");
    QCPickItem* table = Pick("table");
    // Four select_block entries give three pairs, so valid indexes are 0 to 2 and anything outside
    // gives null.
    ASSERT_EQ(table->GetPairCount(), 3);
    EXPECT_EQ(table->GetPair(0), FindItem("lamp"));
    EXPECT_EQ(table->GetPair(3), nullptr);
    EXPECT_EQ(table->GetPair(-1), nullptr);
    linkedPerson = FindItem("worker");
    // The lookup is global state. The ASSERT comes before it is installed, so an early return
    // there cannot leave it set for later tests.
    SetPlaceOwnerLookup(
            [](const QCItem* place) { return place->name == "table" ? linkedPerson : nullptr; });
    // The worker is reached twice, as the linked person and as a pair item, and one call with
    // false must still clear it. The table also names itself as a pair, so spreading the hover
    // must not call back into it without end.
    table->SetHovered(Dovra::IntPoint(1, 1), true);
    EXPECT_TRUE(table->IsHovered());
    EXPECT_TRUE(FindItem("lamp")->IsHovered());
    EXPECT_TRUE(FindItem("worker")->IsHovered());
    table->SetHovered(Dovra::IntPoint(1, 1), false);
    EXPECT_FALSE(FindItem("lamp")->IsHovered());
    EXPECT_FALSE(FindItem("worker")->IsHovered());
    EXPECT_FALSE(table->Interact(nullptr, true, nullptr)) << "a plain person says no";
    // Removes the lookup again, so tests that run later do not get this test's worker, which
    // belongs to a scene of its own.
    SetPlaceOwnerLookup(nullptr);
}

} // namespace
