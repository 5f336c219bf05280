// Walk graphs: loading, the route search (ties, corrections, duplicate and zero-length edges,
// failures), following a route, and the navigator's working graph built from the scene, the level
// and the pick points.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/board/WalkGraph.h"
#include "engine/board/WalkNavigator.h"
#include "engine/scene/ItemRegistry.h"
#include "framework/base/StringHelpers.h"
#include "platform/win32/Threads.h"
#include "tests/engine/scene/SceneTestKit.h"

using namespace enginetest;

namespace {

using Names = std::vector<std::string>;

// A graph element from a compact text: "S 0 0, A 10 0 r" (name, x, y, optional direction) and
// "S-A, A-D".
std::string GraphText(const std::string& points, const std::string& edges,
                      const std::string& walker = "boss") {
    // Points are split at commas and each item is read field by field, so blanks around the fields
    // don't matter. Nothing is escaped and names may hold no blank, comma or dash, because the
    // text goes straight into the XML and the edges are cut at the dash.
    std::string text = "<graph name=\"" + walker + "\"><points>";
    std::stringstream pointList(points);
    for (std::string item; std::getline(pointList, item, ',');) {
        std::stringstream fields(item);
        std::string name, x, y, direction;
        fields >> name >> x >> y >> direction;
        text += "<point name=\"" + name + "\" x=\"" + x + "\" y=\"" + y + "\"";
        // The attribute is left out altogether when the item has no fourth field, so "A 10 0"
        // tests a point without a direction and not one with an empty direction.
        if (!direction.empty()) text += " direction=\"" + direction + "\"";
        text += "/>";
    }
    text += "</points><edges>";
    std::stringstream edgeList(edges);
    for (std::string item; std::getline(edgeList, item, ',');) {
        std::stringstream fields(item);
        std::string pair;
        fields >> pair;
        // The first dash is the cut: "S-A" gives p1 "S" and p2 "A". A pair with no dash would name
        // one point twice, because npos + 1 wraps round to 0 and both substrings take the whole
        // text.
        const size_t dash = pair.find('-');
        text += "<edge p1=\"" + pair.substr(0, dash) + "\" p2=\"" + pair.substr(dash + 1) + "\"/>";
    }
    return text + "</edges></graph>";
}

// Documents made in memory; the thread's component library is started for their lifetime.
class Documents {
public:
    Documents() { win32::CoInitialize(nullptr); }
    // The documents must be released in the body, before CoUninitialize. Left to the member's own
    // destruction they would go after the body, when the component library has already been closed
    // for the thread.
    ~Documents() {
        documents_.clear();
        win32::CoUninitialize();
    }
    // Parses the text and hands out its top node. The document itself moves into documents_, so it
    // lives as long as this object and the caller may keep using nodes from it.
    XmlNode Open(const std::string& text, const char16_t* top) {
        std::unique_ptr<XmlDocument> document;
        EXPECT_TRUE(XmlCreateDocument(document));
        EXPECT_TRUE(document->loadXML(Dovra::Widen(text))) << text;
        documents_.push_back(std::move(document));
        return documents_.back()->selectSingleNode(top);
    }

private:
    std::vector<std::unique_ptr<XmlDocument>> documents_;
};

// Loads a graph straight from a graph element, without the scene's graphs list or the choice by
// walker name that WalkNavigator adds.
WalkGraph Graph(Documents& documents, const std::string& points, const std::string& edges) {
    WalkGraph graph;
    graph.Load(documents.Open(GraphText(points, edges), u"graph"));
    return graph;
}

// Each case is searched on a fresh graph, so no route left over from the case before can make a
// failing search look right.
TEST(WalkGraphRoute, FindsTheRouteOrFailsAndAlwaysEnds) {
    struct Case {
        const char* what;
        const char* points;
        const char* edges;
        const char* start;
        const char* destination;
        Names route; // empty: the search fails
    };
    // The expected routes follow from the sums of edge lengths. In the tie cases both ways add up
    // to 20. In the correction case S-X-D is 100 + 10 = 110, while S-Y-Z-D is about 30.4 + 30.1 +
    // 40.0 = 100.6 and wins despite its extra hop. In the float case neighbouring floats near
    // 100000000 are 8 apart, so adding a step of 1 leaves the sum unchanged and the search must
    // still end.
    const Case cases[] = {
            {"a tie goes to the later name in one pass",
             "S 0 0, A 10 0, B 0 10, D 10 10",
             "S-A, S-B, A-D, B-D",
             "S",
             "D",
             {"S", "B", "D"}},
            {"the tie is the same with the edges listed the other way round",
             "S 0 0, A 10 0, B 0 10, D 10 10",
             "B-D, A-D, S-B, S-A",
             "S",
             "D",
             {"S", "B", "D"}},
            {"fewer hops lose to a shorter sum",
             "S 0 0, A 10 0, D 20 0, B 0 30",
             "S-B, B-D, S-A, A-D",
             "S",
             "D",
             {"S", "A", "D"}},
            {"a later pass corrects an earlier, longer find",
             "S 0 0, X 0 100, D 10 100, Y 5 30, Z 8 60",
             "S-X, X-D, S-Y, Y-Z, Z-D",
             "S",
             "D",
             {"S", "Y", "Z", "D"}},
            {"edges are undirected", "S 0 0, A 10 0", "A-S", "S", "A", {"S", "A"}},
            {"duplicate edges in both orders",
             "S 0 0, A 10 0, D 20 0",
             "S-A, A-S, S-A, A-D, D-A",
             "S",
             "D",
             {"S", "A", "D"}},
            {"an edge from a point to itself",
             "S 0 0, A 10 0, D 20 0",
             "S-S, S-A, A-A, A-D, D-D",
             "S",
             "D",
             {"S", "A", "D"}},
            {"two points on the same spot, joined both ways",
             "S 0 0, A 10 0, B 10 0, D 20 0",
             "S-A, A-B, B-A, B-D, A-B",
             "S",
             "D",
             {"S", "A", "B", "D"}},
            {"a ring of points on one spot",
             "S 0 0, A 5 5, B 5 5, C 5 5, D 9 9",
             "S-A, A-B, B-C, C-A, C-B, A-C, C-D",
             "S",
             "D",
             {"S", "A", "C", "D"}},
            {"steps too short to change a float sum",
             "S 0 0, F 100000000 0, G 100000001 0, "
             "H 100000000 1",
             "S-F, F-G, G-H, H-F",
             "S",
             "H",
             {"S", "F", "H"}},
            {"a point may be called self",
             "S 0 0, self 10 0, D 20 0",
             "S-self, self-D",
             "S",
             "D",
             {"S", "self", "D"}},
            {"the start itself gives a route of one point",
             "S 0 0, A 10 0",
             "S-A",
             "S",
             "S",
             {"S"}},
            {"an edge to a missing point fails every search",
             "S 0 0, A 10 0",
             "S-A, A-Q",
             "S",
             "A",
             {}},
            {"an unreachable destination fails", "S 0 0, A 10 0, D 20 0", "S-A", "S", "D", {}},
            {"a missing destination fails", "S 0 0, A 10 0", "S-A", "S", "Q", {}},
            {"a missing start fails", "S 0 0, A 10 0", "S-A", "Q", "A", {}},
    };
    for (const Case& c : cases) {
        Documents documents;
        WalkGraph graph = Graph(documents, c.points, c.edges);
        const bool found = graph.FindRoute(c.start, c.destination);
        EXPECT_EQ(found, !c.route.empty()) << c.what;
        // The route is compared only after a successful search. A failed one leaves the route as
        // it was, and size() - 1 would wrap round for the empty list that marks an expected
        // failure.
        if (found) {
            EXPECT_EQ(graph.RoutePoints(), c.route) << c.what;
            // There is one segment between two neighbouring points, so a route of four points has
            // three segments and the route from a point to itself has none.
            EXPECT_EQ(graph.Route().size(), c.route.size() - 1) << c.what;
        }
    }
}

// The lengths are easy to check by hand: S to A is a 30-40-50 triangle, and A to D runs 60
// straight along y. The direction "t" of the start appears in no segment, since a segment takes
// the direction of the point it leads to.
TEST(WalkGraphRoute, SegmentsCarryEndsLengthsAndTheEndPointsDirections) {
    Documents documents;
    WalkGraph graph = Graph(documents, "S 0 0 t, A 30 40 br, D 30 100", "S-A, A-D");
    ASSERT_TRUE(graph.FindRoute("S", "D"));
    // A fatal check, because the lines below index both segments and would read past the end of a
    // shorter route.
    ASSERT_EQ(graph.Route().size(), 2u);
    const RouteSegment& first = graph.Route()[0];
    EXPECT_EQ((std::vector<int>{first.x1, first.y1, first.x2, first.y2}),
              (std::vector<int>{0, 0, 30, 40}));
    EXPECT_FLOAT_EQ(first.length, 50.0f);
    EXPECT_EQ(first.direction, "br");
    EXPECT_FLOAT_EQ(graph.Route()[1].length, 60.0f);
    EXPECT_EQ(graph.Route()[1].direction, "");
    EXPECT_EQ(graph.Points().at("S").x, 0) << "the search leaves the graph's points alone";

    // A failed search keeps the last route.
    EXPECT_FALSE(graph.FindRoute("S", "nowhere"));
    // A caller therefore has to look at the result of FindRoute: the size alone can't tell a new
    // route from the one found before.
    EXPECT_EQ(graph.Route().size(), 2u);
}

TEST(WalkGraphLoad, FirstPointOfANameLastGraphOfTheWalkerMissingPartsCreated) {
    Documents documents;
    // The text from GraphText is itself a graph element named "boss", so here it sits one level
    // deeper, inside the cook's graph. Its points C and D must not turn up, which also shows that
    // a graph nested in another walker's graph is not picked by its name.
    XmlNode scene =
            documents.Open("<root><graphs>"
                           "<graph name=\"boss\"><points><point name=\"old\"/></points></graph>"
                           "<graph name=\"boss\"><points>"
                           "<point name=\"A\" x=\"1\" y=\"2\" direction=\"tl\"/><point name=\"A\" "
                           "x=\"9\" y=\"9\"/>"
                           "<point name=\"B\"/></points></graph>"
                           "<graph name=\"cook\">" +
                                   GraphText("C 0 0, D 1 1", "C-D") +
                                   "</graph>"
                                   "</graphs></root>",
                           u"root");
    WalkNavigator navigator("boss");
    navigator.LoadSceneGraph(scene);
    const WalkGraph& graph = navigator.SceneGraph();
    EXPECT_EQ(graph.Points().size(), 2u);
    EXPECT_FALSE(graph.HasPoint("old")) << "the last graph of the walker counts";
    EXPECT_FALSE(graph.HasPoint("C")) << "graphs of other walkers are ignored";
    // The values start at -1 so that a lookup which reports success without writing anything can't
    // pass for a coordinate.
    int x = -1, y = -1;
    ASSERT_TRUE(graph.GetPointPos("A", x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 2)) << "the first point of a name counts";
    EXPECT_EQ(graph.Points().at("A").direction, "tl");
    // x and y still hold 1 and 2 from point A here, so the zeros expected below must really have
    // been written for B.
    ASSERT_TRUE(graph.GetPointPos("B", x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0)) << "missing coordinates are 0";
    EXPECT_TRUE(graph.Edges().empty());
    EXPECT_FALSE(graph.IsComposite());
    // This looks at the document and not at the loaded graph: loading changes the XML it reads,
    // and whoever uses the same document afterwards sees the added element.
    EXPECT_TRUE(scene.selectSingleNode(u"graphs/graph[2]/edges"))
            << "a missing edges element is created in the document";
    EXPECT_TRUE(scene.selectSingleNode(u"graphs/graph[1]/edges"));
}

// The first half shows a plain graph ignoring both calls without any error. The second half makes
// a composite graph with CopyFrom and repeats the calls, which now take effect.
TEST(WalkGraphMerge, OnlyACompositeGraphTakesMergesAndPickPoints) {
    Documents documents;
    WalkGraph other = Graph(documents, "A 1 1, B 2 2", "A-B");
    WalkGraph plain;
    plain.Merge(other);
    plain.AddPoint(5, 5, true, "P", "b");
    EXPECT_TRUE(plain.Points().empty());
    EXPECT_TRUE(plain.Edges().empty());

    WalkGraph working;
    // CopyFrom turns the target into a composite graph even though the source is plain and empty.
    // It has to come before Merge and AddPoint, which would otherwise do nothing.
    working.CopyFrom(plain);
    EXPECT_TRUE(working.IsComposite());
    working.Merge(other);
    // Merge has just brought in A at (1, 1), so the 5 expected below can only come from this call.
    working.AddPoint(5, 5, true, "A", "b");
    EXPECT_EQ(working.Points().at("A").x, 5) << "a pick point replaces a point of its name";
    // Clearing also takes the composite state away, so the graph needs another CopyFrom before it
    // accepts merges again.
    working.Clear();
    EXPECT_FALSE(working.IsComposite());
}

TEST(WalkGraphFollow, PositionAndStepAlongTheRoute) {
    Documents documents;
    // The route runs 100 to the right from S to A and then 10 up to B, 110 in all. N and M have no
    // edges and so lie on no route. The blank after B's coordinates adds no direction.
    WalkGraph graph =
            Graph(documents, "S 0 0, A 100 0 bl, B 100 -10 , N 90 -20 tl, M 10 10", "S-A, A-B");
    struct Case {
        const char* what;
        const char* start;
        const char* destination;
        float time;
        float speed;
        bool on;
        int x, y, stepX, stepY; // stepX, stepY: 7 means "left as it was"
    };
    // The distance walked is time times speed. On the second segment 2.125 x 50 = 106.25, which is
    // 6.25 past A, so y is -6.25 cut to -6. At 2.01 the distance is 100.5, just past the 100 of S
    // to A, and the walk is over. While walking, the step is the whole difference between the
    // segment's ends; after the end it is the compass step of the last point, where "bl" means -1,
    // 1.
    const Case cases[] = {
            {"time 0 stands on the start", "S", "A", 0.0f, 50.0f, true, 0, 0, 100, 0},
            {"halfway after a second", "S", "A", 1.0f, 50.0f, true, 50, 0, 100, 0},
            {"exactly at the end still walks", "S", "A", 2.0f, 50.0f, true, 100, 0, 100, 0},
            {"past the end: the end's compass step", "S", "A", 2.01f, 50.0f, false, 100, 0, -1, 1},
            {"on the second segment", "S", "B", 2.125f, 50.0f, true, 100, -6, 0, -10},
            {"an end without direction keeps the step", "S", "B", 9.0f, 50.0f, false, 100, -10, 7,
             7},
            {"speed 0 never leaves the start", "S", "B", 100.0f, 0.0f, true, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(graph.FindRoute(c.start, c.destination)) << c.what;
        // The start values differ from the results that are meant to be written, so an output that
        // FollowRoute fails to set shows up. The 7s must survive where the last point has no
        // direction.
        int x = -99, y = -99, stepX = 7, stepY = 7;
        EXPECT_EQ(graph.FollowRoute(c.time, c.speed, x, y, stepX, stepY), c.on) << c.what;
        EXPECT_EQ((std::vector<int>{x, y, stepX, stepY}),
                  (std::vector<int>{c.x, c.y, c.stepX, c.stepY}))
                << c.what;
    }
}

TEST(WalkGraphFollow, TruncatesTowardZeroAndHandlesEmptyAndZeroLengthRoutes) {
    Documents documents;
    WalkGraph graph = Graph(documents, "S 10 10, D 0 0, T 10 10", "S-D, S-T");
    ASSERT_TRUE(graph.FindRoute("S", "D"));
    int x = 0, y = 0, stepX = 0, stepY = 0;
    // One pixel along a diagonal of length 14.14: -0.7 truncates to 0, not -1.
    ASSERT_TRUE(graph.FollowRoute(1.0f, 1.0f, x, y, stepX, stepY));
    // The offset is cut before the start is added: 10 + 0 = 10. Cutting the finished coordinate
    // instead would turn 9.29 into 9 and shift walks towards smaller coordinates by a pixel.
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10));
    // The step is not scaled to a unit length; it is the full way from (10, 10) to (0, 0).
    EXPECT_EQ(std::make_pair(stepX, stepY), std::make_pair(-10, -10));

    // S and T share one spot, so the segment has length 0. At time 0 the distance 0 is not beyond
    // that length and the walker still counts as on the route; a second later the distance is 10
    // and the route is over.
    ASSERT_TRUE(graph.FindRoute("S", "T"));
    x = y = -1;
    EXPECT_TRUE(graph.FollowRoute(0.0f, 10.0f, x, y, stepX, stepY)) << "a zero-length segment";
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10));
    EXPECT_FALSE(graph.FollowRoute(1.0f, 10.0f, x, y, stepX, stepY));

    // A route from a point to itself is found but has no segments. FollowRoute then reports the
    // end at once and must leave all four outputs alone, which the 3s prove.
    ASSERT_TRUE(graph.FindRoute("S", "S"));
    x = y = stepX = stepY = 3;
    EXPECT_FALSE(graph.FollowRoute(1.0f, 10.0f, x, y, stepX, stepY)) << "a route without segments";
    EXPECT_EQ((std::vector<int>{x, y, stepX, stepY}), (std::vector<int>{3, 3, 3, 3}));
}

// Takes the scene loading and the document handling from SceneTest; the separate class gives the
// navigator tests their own suite name.
class WalkNavigatorTest : public SceneTest {};

// The same names appear in several sources with different coordinates, so the position found for a
// point tells which source won. The test then walks a route over edges from the scene and the
// level together, and finally takes the sources away one by one.
TEST_F(WalkNavigatorTest, WorkingGraphKeepsSceneThenLevelThenPickPointsAndDropsDuplicateEdges) {
    // The table lists the cook's point before the boss's, so a lookup that took the first point
    // without comparing the owner would give x = 1 instead of 70. The door and the sink get pick
    // points at 500 and 600, which must lose to the graphs.
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"door\"><point owner=\"boss\" offs_x=\"500\"/>"
              u"</object>"
              u"<object class=\"pickable\" name=\"sink\"><point owner=\"boss\" offs_x=\"600\"/>"
              u"</object>"
              u"<object class=\"pickable\" name=\"table\"><point owner=\"cook\" offs_x=\"1\"/>"
              u"<point owner=\"boss\" offs_x=\"70\" offs_y=\"80\" direction=\"r\"/></object>"
              u"<object class=\"pickable\" name=\"lamp\"/>"
              u"</objects>"
              u"<graphs>" +
                      Dovra::Widen(GraphText("door 1 1, hall 2 2", "door-hall, hall-door")) +
                      u"</graphs></root>",
              u"<level><objects/></level>");
    XmlNode scene = documents.front()->selectSingleNode(u"root");
    XmlNode level = OpenDocument("scene/graph-level.xml",
                                 u"<level><graphs>" +
                                         Dovra::Widen(GraphText("door 9 9, sink 3 3",
                                                                "hall-door, sink-hall, table-sink, "
                                                                "door-hall, sink-table")) +
                                         u"</graphs></level>",
                                 u"level");

    WalkNavigator navigator("boss");
    navigator.LoadSceneGraph(scene);
    // The pick points are added before the level graph is loaded, yet the level's point still wins
    // for the sink. The rank of the sources must not depend on the order of these calls.
    navigator.AddPickPoints("boss");
    navigator.LoadLevelGraph(level);
    // The reference is kept to the end of the test, so the checks after ClearPickPoints see the
    // navigator's graph as it is then.
    const WalkGraph& working = navigator.WorkingGraph();
    EXPECT_TRUE(working.IsComposite());
    EXPECT_TRUE(navigator.PickGraph().IsComposite());
    EXPECT_EQ(navigator.PickGraph().Points().size(), 3u) << "lamp has no spot for the walker";
    // A missing point is reported by name and comes back as (-1, -1), so the comparison that
    // called it fails as well.
    auto at = [&](const char* name) {
        int x = -1, y = -1;
        EXPECT_TRUE(working.GetPointPos(name, x, y)) << name;
        return std::make_pair(x, y);
    };
    EXPECT_EQ(at("door"), std::make_pair(1, 1)) << "the scene's point wins";
    EXPECT_EQ(at("sink"), std::make_pair(3, 3)) << "the level's point wins over a pick point";
    EXPECT_EQ(at("table"), std::make_pair(70, 80)) << "the pick point, at its spot";
    EXPECT_EQ(working.Points().at("table").direction, "r");
    std::vector<std::string> edges;
    // Writing the edges as text compares their order and the order of their ends too. Of the
    // level's five edges only sink-hall and table-sink are new: hall-door and door-hall repeat the
    // scene's, and sink-table is table-sink turned round.
    for (const WalkEdge& edge : working.Edges()) edges.push_back(edge.p1 + "-" + edge.p2);
    EXPECT_EQ(edges, (Names{"door-hall", "hall-door", "sink-hall", "table-sink"}))
            << "the scene's edges are copied as they are; merged ones are dropped when any edge "
               "joins the same two points";

    EXPECT_TRUE(navigator.SetCurrentPoint("door"));
    // A refused point leaves the current one in place, so the routes below still start from the
    // door.
    EXPECT_FALSE(navigator.SetCurrentPoint("nowhere"));
    EXPECT_EQ(navigator.CurrentPoint(), "door");
    EXPECT_FALSE(navigator.StartRoute("nowhere", 10.0f));
    ASSERT_TRUE(navigator.StartRoute("table", 10.0f));
    EXPECT_EQ(working.RoutePoints(), (Names{"door", "hall", "sink", "table"}));
    int x = 0, y = 0, stepX = 0, stepY = 0;
    // Two calls add up: 0.05 + 0.05 = 0.1 seconds, which is what Travelled reports, and at speed
    // 10 that is a way of 1. From the door at (1, 1) towards the hall at (2, 2) this gives an
    // offset of 0.71 on each axis, cut to 0, so the position is still (1, 1).
    navigator.Advance(0.05f, x, y, stepX, stepY);
    navigator.Advance(0.05f, x, y, stepX, stepY);
    EXPECT_FLOAT_EQ(navigator.Travelled(), 0.1f);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(stepX, stepY), std::make_pair(1, 1));

    // Dropping the pick points empties the working graph and forgets the current point, but the
    // scene's own graph keeps its door and hall. A walker has to be given a current point again
    // before its next route.
    navigator.ClearPickPoints();
    EXPECT_EQ(navigator.CurrentPoint(), "");
    EXPECT_TRUE(working.Points().empty());
    EXPECT_TRUE(navigator.PickGraph().Points().empty());
    EXPECT_EQ(navigator.SceneGraph().Points().size(), 2u);
    navigator.ClearSceneGraph();
    navigator.ClearLevelGraph();
    EXPECT_TRUE(navigator.SceneGraph().Points().empty());
    EXPECT_TRUE(navigator.LevelGraph().Points().empty());
}

// Being a point of the working graph is not enough to be reached. The shelf comes only from the
// pick points, which bring no edges of their own, and the level's single edge joins A and B.
TEST_F(WalkNavigatorTest, APickPointNamedNowhereIsUnreachable) {
    LoadScene(u"<root><objects>"
              u"<object class=\"pickable\" name=\"shelf\"><point owner=\"boss\" offs_x=\"5\"/>"
              u"</object></objects></root>",
              u"<level/>");
    XmlNode level =
            OpenDocument("scene/graph-level.xml",
                         u"<level><graphs>" + Dovra::Widen(GraphText("A 0 0, B 1 0", "A-B")) +
                                 u"</graphs></level>",
                         u"level");
    WalkNavigator navigator("boss");
    navigator.AddPickPoints("boss");
    navigator.LoadLevelGraph(level);
    ASSERT_TRUE(navigator.SetCurrentPoint("A"));
    EXPECT_TRUE(navigator.WorkingGraph().HasPoint("shelf"));
    EXPECT_FALSE(navigator.StartRoute("shelf", 10.0f)) << "no edge names the pick point";
    // The refused start has not disturbed the current point, so a route from A to B still begins.
    EXPECT_TRUE(navigator.StartRoute("B", 10.0f));
}

} // namespace
