// Moving items: the person definitions, the eight-way orientation, walks along the navigator's
// route, the target queue with its click markers and the arrival handshake, and the trail.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/board/PersonDef.h"
#include "engine/board/QCBoard_Game.h"
#include "engine/board/QCMoveItem.h"
#include "engine/scene/ItemClassTable.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCPickItem.h"
#include "framework/base/StringHelpers.h"
#include "platform/win32/Threads.h"
#include "tests/engine/board/StubGameBoard.h"
#include "tests/engine/scene/SceneTestKit.h"

using namespace enginetest;

namespace {

using Log = std::vector<std::string>;
Log journal;
// Advanced by hand next to UpdateItems, not by it. Frames run without the increment keep the
// previous number in their journal tags.
int frameNumber = 0;

// The tag ends at the first space, which Untagged and the frame check in the queue test rely on:
// in frame 2 the line reads "f2 boss event 3".
void Note(const std::string& line) {
    journal.push_back("f" + std::to_string(frameNumber) + " " + line);
}

// A walker that writes its events and handshakes to the journal; the handshake's shared value
// grows with every call, so the journal shows that all four calls share it.
class JournalWalker : public QCMoveItem {
public:
    void OnEvent(int code) override { Note(name + " event " + std::to_string(code)); }
    bool Interact(QCItem* other, bool testOnly, void* context) override {
        // The context must point to an int that outlives the whole handshake. The value is written
        // before it is increased, so the first call logs 0 and the fourth logs 3.
        int& shared = *static_cast<int*>(context);
        Note(name + (testOnly ? " test " : " do ") + other->name + " " + std::to_string(shared++));
        return true;
    }
};

// A target that refuses when its name starts with "no".
class JournalTarget : public QCPickItem {
public:
    bool Interact(QCItem* other, bool testOnly, void* context) override {
        int& shared = *static_cast<int*>(context);
        Note(name + (testOnly ? " test " : " do ") + other->name + " " + std::to_string(shared++));
        // The answer is the same for the test call and the real one. A refusal at the test stage
        // leaves a single "test" line in the journal, as the "noA" case below expects.
        return !NameStartsWith("no");
    }
};

// An item has two markers, so the result runs from 0 to 2 and tells one queued click from two.
int MarkersShown(const QCPickItem* item) {
    return int(item->markerShown[0]) + int(item->markerShown[1]);
}

// Lines of the journal without their frame tags.
Log Untagged() {
    Log lines;
    // Cuts after the first space only, so "f12 boss event 3" becomes "boss event 3" with its inner
    // spaces intact.
    for (const std::string& line : journal) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

class MoveItems : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        journal.clear();
        frameNumber = 0;
        // These are the class names used by the scene text below. LoadWalkScene and the tests cast
        // or call through the resulting items, so the classes must be set before a scene is
        // loaded.
        ASSERT_TRUE(SetItemClass(
                "boss", [] { return std::unique_ptr<QCItem>(std::make_unique<JournalWalker>()); }));
        ASSERT_TRUE(SetItemClass("client", [] {
            return std::unique_ptr<QCItem>(std::make_unique<JournalTarget>());
        }));
        SaveTestSet("checkmark", {SheetAnimation("checkmarkidle", 2, 10, 0)});
        SaveTestSet("body", {SheetAnimation("bodybidle", 4, 10, 0)});
        board = std::make_unique<StubGameBoard>();
        // Only "boss" gets a definition here. At speed 100 and the 0.01 s step the tests count on,
        // a walker covers one unit per frame.
        XmlNode config = OpenDocument("scene/cfg.xml",
                                      u"<root><perses><pers name=\"boss\" move_speed=\"100\"/>"
                                      u"</perses></root>",
                                      u"root");
        LoadPersonDefs(config);
    }
    void TearDown() override {
        // Items are deactivated while the board still exists, because an active walker holds a
        // pointer to a navigator obtained from the board. Deactivation sets that pointer to null.
        DeactivateItems();
        ClearPersonDefs();
        board.reset();
        SceneTest::TearDown();
    }

    // A scene with the walker (starting at `start`) and targets on a walk graph: S (0, 0), the
    // targets' standing spots A (5, 0), B (5, 5) and C (0, 5), "noA" on A's spot, and D (30, 30)
    // with no edge. Edges S-A, A-B, B-C, A-noA.
    void LoadWalkScene(const std::u16string& walker = u"boss", const std::u16string& start = u"S") {
        // Builds one target whose "point" element is the standing spot for "boss". The object has
        // no position of its own, so the offsets are the spot's coordinates. The two "checkmark"
        // parts match the two markers counted by MarkersShown.
        auto target = [](const char16_t* name, int x, int y, const char16_t* direction) {
            return u"<object class=\"client\" name=\"" + std::u16string(name) +
                   u"\"><point owner=\"boss\" offs_x=\"" + Dovra::Widen(std::to_string(x)) +
                   u"\" offs_y=\"" + Dovra::Widen(std::to_string(y)) + u"\" direction=\"" +
                   direction + u"\"/><part name=\"checkmark\"/><part name=\"checkmark\"/></object>";
        };
        // The graph's own point list holds just S. The other names in its edges are standing spots
        // that come from the targets, which is why pick points are added to the navigator further
        // down.
        LoadScene(u"<root><objects><object class=\"boss\" name=\"" + walker +
                          u"\" orient=\"b\" start_point=\"" + start +
                          u"\"><part name=\"body\"/></object>" + target(u"A", 5, 0, u"r") +
                          target(u"B", 5, 5, u"") + target(u"C", 0, 5, u"tl") +
                          target(u"noA", 5, 0, u"") + target(u"D", 30, 30, u"") +
                          u"</objects><graphs><graph name=\"boss\"><points>"
                          u"<point name=\"S\" x=\"0\" y=\"0\"/></points><edges>"
                          u"<edge p1=\"S\" p2=\"A\"/><edge p1=\"A\" p2=\"B\"/>"
                          u"<edge p1=\"B\" p2=\"C\"/><edge p1=\"A\" p2=\"noA\"/>"
                          u"</edges></graph></graphs></root>",
                  u"<level><objects><object name=\"" + walker +
                          u"\" anim=\"idle\"/><object name=\"A\"/><object name=\"B\"/>"
                          u"<object name=\"C\"/><object name=\"noA\"/><object name=\"D\"/>"
                          u"</objects></level>");
        // Looked up as "boss" whatever the walker is called, since the graph and the spots belong
        // to that name.
        WalkNavigator* navigator = board->FindNavigator("boss");
        ASSERT_NE(navigator, nullptr);
        // The board lives for the whole test while scenes may be loaded several times, so what an
        // earlier load left in the navigator is dropped first.
        navigator->ClearSceneGraph();
        navigator->ClearLevelGraph();
        navigator->ClearPickPoints();
        // LoadScene opened the scene, then the level.
        navigator->LoadSceneGraph(documents[documents.size() - 2]->selectSingleNode(u"root"));
        navigator->AddPickPoints("boss");
        navigator->LoadLevelGraph(documents.back()->selectSingleNode(u"level"));
        // Activation puts the walker on its start point, and that can be a target's spot such as
        // A. The graph and the pick points therefore have to be in place by now.
        ActivateItems();
        walker_ = static_cast<QCMoveItem*>(FindItem(Dovra::Narrow(walker)));
        ASSERT_NE(walker_, nullptr);
        // The definition is found by the walker's name, so a walker called "cook" has no speed in
        // this fixture.
        walker_->BindPersonDef();
    }
    QCPickItem* Target(const char* name) { return FindPickItem(name); }
    // Play frames until the walker is idle with no targets (at most `limit`).
    void PlayOut(int limit = 200) {
        // Both conditions are needed: a walker can be idle between two targets while the queue
        // still holds some. Reaching the limit is not reported here; the checks after the call
        // have to notice it.
        for (int i = 0; i < limit && (walker_->IsBusy() || !walker_->targets.empty()); ++i) {
            ++frameNumber;
            UpdateItems();
        }
    }

    std::unique_ptr<StubGameBoard> board;
    // Not owned. It points into the loaded scene and dangles after DeleteItems until LoadWalkScene
    // sets it again.
    QCMoveItem* walker_ = nullptr;
};

TEST(PersonDefs, FirstOfANameCountsAndEntriesNeedAnOrientation) {
    // This test has no fixture, so it starts COM itself. The document is reset before
    // CoUninitialize because it must not outlive COM.
    win32::CoInitialize(nullptr);
    std::unique_ptr<XmlDocument> document;
    ASSERT_TRUE(XmlCreateDocument(document));
    ASSERT_TRUE(document->loadXML(
            u"<root><perses>"
            u"<pers name=\"boss\" move_speed=\"120.5\">"
            u"<orientations orientation=\"tl\" actual_orientation=\"mtr\" ofs_x=\"-3\" "
            u"ofs_y=\"4\"/>"
            u"<orientations orientation=\"tl\" actual_orientation=\"second\"/>"
            u"<orientations actual_orientation=\"nameless\"/></pers>"
            u"<pers name=\"boss\" move_speed=\"999\"/><pers name=\"cook\"/></perses></root>"));
    LoadPersonDefs(document->selectSingleNode(u"root"));
    const PersonDef* boss = FindPersonDef("boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->moveSpeed, 120.5f);
    // One entry remains of three elements: the second "tl" is ignored as a duplicate, and the last
    // is skipped because it has no "orientation" attribute.
    ASSERT_EQ(boss->orientations.size(), 1u);
    const PersonOrientation& tl = boss->orientations.at("tl");
    EXPECT_EQ(tl.actualOrientation, "mtr");
    EXPECT_EQ(std::make_pair(tl.ofsX, tl.ofsY), std::make_pair(-3, 4));
    ASSERT_NE(FindPersonDef("cook"), nullptr);
    // A definition without "move_speed" still exists, with speed 0.
    EXPECT_EQ(FindPersonDef("cook")->moveSpeed, 0.0f);
    EXPECT_EQ(FindPersonDef("nobody"), nullptr);

    // A name without a definition gives speed 0 rather than an error, and binding again after a
    // rename picks up the new definition.
    QCMoveItem walker;
    walker.name = "nobody";
    walker.BindPersonDef();
    EXPECT_EQ(walker.GetMoveSpeed(), 0.0f);
    walker.name = "boss";
    walker.BindPersonDef();
    EXPECT_FLOAT_EQ(walker.GetMoveSpeed(), 120.5f);

    LoadPersonDefs(XmlNode());
    EXPECT_EQ(FindPersonDef("boss"), nullptr) << "loading empties the map first";
    document.reset();
    win32::CoUninitialize();
}

TEST(MoveItemOrientation, EightWaysFromTheBearing) {
    struct Case {
        int dx, dy;
        const char* orientation;
    };
    // Y grows downwards, so a negative dy means up. The straight directions cover narrow sectors:
    // (1, -10) is about 6 degrees off vertical and gives "t", while (1, -5) is about 11 degrees
    // off and already gives "tr". The last two cases are so large that doubling a value, or
    // subtracting one from the other, would overflow 32 bits.
    for (const Case& c : {Case{3, -3, "tr"},
                          Case{1, -10, "t"},
                          Case{10, -1, "r"},
                          Case{-3, 3, "bl"},
                          Case{0, 0, ""},
                          Case{0, -7, "t"},
                          Case{0, 2, "b"},
                          Case{4, 0, "r"},
                          Case{-4, 0, "l"},
                          Case{-1, -10, "t"},
                          Case{-10, -1, "l"},
                          Case{-3, -3, "tl"},
                          Case{3, 3, "br"},
                          Case{1, 10, "b"},
                          Case{10, 1, "r"},
                          Case{-1, 10, "b"},
                          Case{-10, 1, "l"},
                          Case{1, -5, "tr"},
                          Case{5, -1, "tr"},
                          Case{2000000000, -1, "r"},
                          Case{-2000000000, 2000000000, "bl"}}) {
        EXPECT_EQ(QCMoveItem::OrientationOf(c.dx, c.dy), c.orientation) << c.dx << "," << c.dy;
    }
    QCMoveItem walker;
    walker.orientation = "l";
    // OrientationOf gives an empty string for a zero step; OrientTo must not store it, or the
    // walker would lose its facing.
    walker.OrientTo(0, 0);
    EXPECT_EQ(walker.orientation, "l") << "no step, no turn";
    walker.OrientTo(3, -3);
    EXPECT_EQ(walker.orientation, "tr");
}

TEST_F(MoveItems, ActivationPlacesTheWalkerOnItsStartFacingDown) {
    LoadWalkScene();
    EXPECT_EQ(walker_->navigator, board->FindNavigator("boss"));
    EXPECT_EQ(walker_->currentPoint, "S");
    EXPECT_EQ(walker_->orientation, "b");
    walker_->PlaceAt("B");
    EXPECT_EQ(std::make_pair(walker_->posX, walker_->posY), std::make_pair(5, 5));
    // The order points form a horizontal line centred on the walker: at (5, 5) the ends lie 20
    // units to either side, at x = -15 and x = 25.
    EXPECT_EQ(walker_->parts[0]->orderPoints[0], Dovra::IntPoint(-15, 5));
    EXPECT_EQ(walker_->parts[0]->orderPoints[2], Dovra::IntPoint(25, 5));
    walker_->PlaceAt("nowhere");
    EXPECT_EQ(walker_->currentPoint, "B") << "an unknown point changes nothing";
    EXPECT_EQ(std::make_pair(walker_->posX, walker_->posY), std::make_pair(5, 5));

    // Switching off must drop the queue together with its marker. Switching on again returns the
    // walker to S, its start point, and not to B where it stood.
    walker_->QueueTarget(Target("C"));
    walker_->Activate(false);
    EXPECT_EQ(walker_->navigator, nullptr);
    EXPECT_TRUE(walker_->targets.empty());
    EXPECT_EQ(MarkersShown(Target("C")), 0);
    walker_->Activate(true);
    EXPECT_EQ(walker_->currentPoint, "S");
    EXPECT_EQ(std::make_pair(walker_->posX, walker_->posY), std::make_pair(0, 0));
}

TEST_F(MoveItems, QueuedTargetsAreServedOneAfterTheOtherWithTheHandshake) {
    LoadWalkScene();
    walker_->QueueTarget(Target("A"));
    walker_->QueueTarget(Target("B"));
    walker_->QueueTarget(Target("C"));
    walker_->QueueTarget(nullptr);
    EXPECT_EQ(walker_->targets.size(), 3u);
    EXPECT_EQ(MarkersShown(Target("B")), 1);
    // Gives A a click count to lose, so that the zero checked after the walk means something.
    Target("A")->AddClick();
    PlayOut();

    // The order for one target is fixed: event 3 on arrival, the target's test, the walker's test,
    // then the target's and the walker's real calls. The shared value starts again at 0 for the
    // next target.
    EXPECT_EQ(Untagged(), (Log{"boss event 3", "A test boss 0", "boss test A 1", "A do boss 2",
                               "boss do A 3", "boss event 3", "B test boss 0", "boss test B 1",
                               "B do boss 2", "boss do B 3", "boss event 3", "C test boss 0",
                               "boss test C 1", "C do boss 2", "boss do C 3"}));
    for (const char* name : {"A", "B", "C"}) EXPECT_EQ(MarkersShown(Target(name)), 0) << name;
    EXPECT_EQ(Target("A")->clickCount, 0);
    EXPECT_EQ(walker_->currentPoint, "C");
    EXPECT_EQ(std::make_pair(walker_->posX, walker_->posY), std::make_pair(0, 5));
    // The last segment runs from B (5, 5) to C (0, 5), which alone would leave the walker facing
    // "l". The "tl" comes from C's own direction.
    EXPECT_EQ(walker_->orientation, "tl") << "the destination's direction at the end";
    EXPECT_TRUE(board->zOrderDirty);

    // One target per frame at most: each handshake has a frame of its own, and arrival is seen
    // in the frame after the walk ended.
    std::vector<std::string> eventFrames;
    for (const std::string& line : journal)
        if (line.find("event") != std::string::npos)
            eventFrames.push_back(line.substr(0, line.find(' ')));
    ASSERT_EQ(eventFrames.size(), 3u);
    EXPECT_NE(eventFrames[0], eventFrames[1]);
    EXPECT_NE(eventFrames[1], eventFrames[2]);
}

TEST_F(MoveItems, WalkingMovesAlongTheRouteAndTurnsWithTheSegment) {
    LoadWalkScene();
    // The route is S-A-B, 5 units right and then 5 down, so at one unit per frame it takes about
    // 10 frames.
    ASSERT_TRUE(walker_->WalkTo("B", 100.0f));
    EXPECT_EQ(walker_->currentPoint, "B") << "the destination counts at once";
    EXPECT_TRUE(walker_->IsMoving());
    // Cleared so that the check below sees the flag set by the coming frame and not by loading or
    // by starting the walk.
    board->zOrderDirty = false;
    UpdateItems();
    EXPECT_EQ(std::make_pair(walker_->posX, walker_->posY), std::make_pair(1, 0));
    EXPECT_EQ(walker_->orientation, "r");
    EXPECT_EQ(walker_->parts[0]->orientation, "r") << "the parts turn with the walker";
    EXPECT_EQ(walker_->parts[0]->orderPoints[1], Dovra::IntPoint(1, 0));
    EXPECT_TRUE(board->zOrderDirty);
    // Seven frames in all: 5 units bring the walker to A and the other 2 take it down towards B,
    // so x stays at 5.
    for (int i = 0; i < 6; ++i) UpdateItems();
    EXPECT_EQ(walker_->posX, 5);
    EXPECT_EQ(walker_->orientation, "b") << "on the segment down to B";
    for (int i = 0; i < 10; ++i) UpdateItems();
    EXPECT_FALSE(walker_->IsMoving());
    EXPECT_EQ(std::make_pair(walker_->posX, walker_->posY), std::make_pair(5, 5));
    EXPECT_EQ(walker_->orientation, "b") << "B has no direction: the last segment's stays";

    EXPECT_FALSE(walker_->WalkTo("B", 100.0f)) << "already there";
    EXPECT_FALSE(walker_->WalkTo("D", 100.0f)) << "no edge leads there";
    EXPECT_FALSE(walker_->WalkTo("nowhere", 100.0f));
    EXPECT_EQ(walker_->currentPoint, "B");
    // Set directly because Activate(false) would also remove the navigator, and the refusal could
    // then come from that instead of the flag.
    walker_->active = false;
    EXPECT_FALSE(walker_->WalkTo("A", 100.0f)) << "an inactive walker stays";
}

TEST_F(MoveItems, ARefusalOrAnUnreachableTargetCancelsEveryQueuedClick) {
    struct Case {
        const char* what;
        std::vector<const char*> queue;
        Log journal;
        const char* point;
    };
    // In the first case the walker has already reached noA and stays there. In the second it does
    // not move, so the journal is empty. In the third A is served in full before D fails, and B is
    // dropped with D although a route to B exists.
    const Case cases[] = {
            {"the target refuses", {"noA", "B", "C"}, {"boss event 3", "noA test boss 0"}, "noA"},
            {"no route leads to the first target", {"D", "B"}, {}, "S"},
            {"the second target is unreachable",
             {"A", "D", "B"},
             {"boss event 3", "A test boss 0", "boss test A 1", "A do boss 2", "boss do A 3"},
             "A"},
    };
    for (const Case& c : cases) {
        LoadWalkScene();
        // Frame numbers run on from case to case, which does no harm because Untagged removes them
        // before the comparison.
        journal.clear();
        for (const char* name : c.queue) {
            walker_->QueueTarget(Target(name));
            Target(name)->AddClick();
        }
        PlayOut();
        EXPECT_EQ(Untagged(), c.journal) << c.what;
        EXPECT_TRUE(walker_->targets.empty()) << c.what;
        EXPECT_EQ(walker_->currentPoint, c.point) << c.what;
        for (const char* name : c.queue) {
            EXPECT_EQ(MarkersShown(Target(name)), 0) << c.what << " " << name;
        }
        if (std::string(c.what) == "the target refuses") {
            for (const char* name : c.queue) EXPECT_EQ(Target(name)->clickCount, 0) << name;
        }
        // The next case loads objects with the same names, so this scene's items have to go first.
        DeactivateItems();
        DeleteItems();
    }
}

TEST_F(MoveItems, ATargetWhereTheWalkerStandsIsServedAtOnceAndTwiceWhenQueuedTwice) {
    LoadWalkScene(u"boss", u"A");
    walker_->QueueTarget(Target("A"));
    walker_->QueueTarget(Target("A"));
    // A target queued twice holds two queue entries with a marker each; serving one entry takes
    // away one marker.
    EXPECT_EQ(MarkersShown(Target("A")), 2);
    ++frameNumber;
    UpdateItems();
    EXPECT_FALSE(walker_->IsMoving());
    EXPECT_EQ(journal.front(), "f1 boss event 3");
    EXPECT_EQ(MarkersShown(Target("A")), 1);
    PlayOut();
    // The second entry is served in the very next frame, since one frame serves one target even
    // when no walk is needed.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "f2 boss event 3"), 1);
    EXPECT_EQ(MarkersShown(Target("A")), 0);
}

TEST_F(MoveItems, AWalkerWithoutANavigatorDropsItsTargets) {
    // The object's class is still "boss", but it is named "cook", and the board has no navigator
    // under that name.
    LoadWalkScene(u"cook");
    EXPECT_EQ(walker_->navigator, nullptr);
    walker_->QueueTarget(Target("A"));
    ++frameNumber;
    UpdateItems();
    EXPECT_TRUE(walker_->targets.empty());
    EXPECT_EQ(MarkersShown(Target("A")), 0);
    // The target is dropped without an arrival event or a handshake.
    EXPECT_TRUE(journal.empty());
}

TEST_F(MoveItems, TrailTimerRestartsOnlyWhenSwitchedOnFromOff) {
    LoadWalkScene();
    const QCItemPart& body = *walker_->parts[0];
    walker_->SetTrail(true, 10.0f, 0.05f);
    // Three frames of 0.01 s bring the timer to 0.03, short of the 0.05 interval.
    for (int i = 0; i < 3; ++i) UpdateItems();
    EXPECT_TRUE(body.Trail().empty());
    walker_->SetTrail(true, 20.0f, 0.035f);
    EXPECT_GT(walker_->trailTimer, 0.0f) << "on while on keeps the timer";
    EXPECT_EQ(walker_->trailFadeRate, 20.0f);
    // The fourth frame brings the timer to 0.04, past the new interval of 0.035. Had the second
    // call restarted the timer, it would stand at 0.01 and nothing would be dropped. After a drop
    // the timer goes to 0; the extra 0.005 is not carried over.
    UpdateItems();
    ASSERT_EQ(body.Trail().size(), 1u) << "the new interval counts";
    EXPECT_EQ(walker_->trailTimer, 0.0f);
    UpdateItems();
    // One frame takes off 20 * 0.01 = 0.2, and the frame that drops an afterimage does not fade it
    // yet.
    EXPECT_FLOAT_EQ(body.Trail()[0].life, QCItemPart::TRAIL_LIFE - 0.2f);

    walker_->SetTrail(true, 20.0f, 0.0f);
    UpdateItems();
    UpdateItems();
    EXPECT_EQ(body.Trail().size(), 3u) << "interval 0 drops one every frame";
    // The rate of 5000 would take off 50 in a single frame, so the three afterimages still present
    // show that it was ignored.
    walker_->SetTrail(false, 5000.0f, 1.0f);
    UpdateItems();
    EXPECT_EQ(body.Trail().size(), 3u) << "off drops nothing";
    EXPECT_EQ(walker_->trailFadeRate, 20.0f) << "off keeps the old fade rate";
    // The limit allows 400 * 0.2 = 80 of life to fade and keeps a trail that does not fade from
    // hanging the test.
    for (int i = 0; i < 400 && !body.Trail().empty(); ++i) UpdateItems();
    EXPECT_TRUE(body.Trail().empty()) << "afterimages fade out while the trail is off";

    // A leftover value is planted while the trail is off, so that the zero below can only come
    // from the restart.
    walker_->trailTimer = 0.5f;
    walker_->SetTrail(true, 20.0f, 10.0f);
    EXPECT_EQ(walker_->trailTimer, 0.0f) << "on from off restarts the timer";
}

} // namespace
