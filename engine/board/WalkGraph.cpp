/*
 * Reads named points and undirected edges from XML, joins such graphs, and turns a pair of point
 * names into a line of segments to walk. Load, CopyFrom, Merge and AddPoint fill points_ and
 * edges_; FindRoute searches copies of them addressed by index and, on success, writes
 * routePoints_ and route_. FollowRoute reads route_ alone, so a search has to succeed before it
 * can give a position. As the segments hold their own coordinates and lengths, later changes to
 * the points do not move a walk already begun.
 */
#include "engine/board/WalkGraph.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "engine/scene/SceneXml.h"
#include "framework/render/PixelMath.h"

namespace {

// The child element, created empty in the document when the graph element lacks it.
XmlNode ChildOrCreated(const XmlNode& graph, const char16_t* name) {
    XmlNode child = graph.selectSingleNode(name);
    if (!child) {
        XmlNode parent = graph;
        child = XmlCreateChildElement(parent, name, XmlNode());
    }
    return child;
}

// The context must be the point map that Load passes in, because the cast is unchecked.
bool ReadPoint(const XmlNode& node, void* context, intptr_t) {
    auto& points = *static_cast<std::map<std::string, WalkPoint>*>(context);
    WalkPoint point;
    point.name = SceneAttrText(node, u"name");
    point.direction = SceneAttrText(node, u"direction");
    point.x = SceneAttrInt(node, u"x");
    point.y = SceneAttrInt(node, u"y");
    points.emplace(point.name, point); // the first point of a name counts
    return true;
}

// Edges keep names, not references to points, so they can be read without their points; FindRoute
// resolves the names on each search.
bool ReadEdge(const XmlNode& node, void* context, intptr_t) {
    auto& edges = *static_cast<std::vector<WalkEdge>*>(context);
    edges.push_back(WalkEdge{SceneAttrText(node, u"p1"), SceneAttrText(node, u"p2")});
    return true;
}

// The straight distance between two points in single precision; the differences are taken
// wide so that no coordinate pair can overflow.
float Distance(int x1, int y1, int x2, int y2) {
    const float dx = static_cast<float>(static_cast<int64_t>(x2) - x1);
    const float dy = static_cast<float>(static_cast<int64_t>(y2) - y1);
    return std::sqrt(dx * dx + dy * dy);
}

// Puts the smaller name first, so the edges "b"-"a" and "a"-"b" both give the key ("a", "b").
std::pair<std::string, std::string> EdgeKey(const std::string& a, const std::string& b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

} // namespace

// route_ is left alone: FollowRoute keeps giving positions after a Clear, although RoutePoints is
// already empty.
void WalkGraph::Clear() {
    points_.clear();
    edges_.clear();
    routePoints_.clear();
    composite_ = false;
}

void WalkGraph::Load(const XmlNode& graph) {
    Clear();
    if (!graph) {
        return;
    }
    XmlForEachNode(ChildOrCreated(graph, u"points"), u"point", ReadPoint, &points_, 0);
    XmlForEachNode(ChildOrCreated(graph, u"edges"), u"edge", ReadEdge, &edges_, 0);
}

void WalkGraph::CopyFrom(const WalkGraph& other) {
    // Going on to Clear would empty the very graph that is to be copied, so a self-copy keeps its
    // points and edges.
    if (&other == this) {
        composite_ = true;
        routePoints_.clear();
        return;
    }
    Clear();
    // Has to follow Clear, which resets the mark. The mark is not taken from the other graph, so a
    // copy of a plain graph accepts merges too.
    composite_ = true;
    points_ = other.points_;
    edges_ = other.edges_;
}

void WalkGraph::Merge(const WalkGraph& other) {
    if (!composite_ || &other == this) {
        return;
    }
    for (const auto& [name, point] : other.points_) {
        points_.emplace(name, point); // a point already present stays unchanged
    }
    std::set<std::pair<std::string, std::string>> present;
    for (const WalkEdge& edge : edges_) {
        present.insert(EdgeKey(edge.p1, edge.p2));
    }
    for (const WalkEdge& edge : other.edges_) {
        // insert also records the key of an edge just accepted, so a repeat within the other graph
        // is dropped as well. Duplicates already in edges_ stay.
        if (present.insert(EdgeKey(edge.p1, edge.p2)).second) {
            edges_.push_back(edge);
        }
    }
}

void WalkGraph::AddPoint(int x, int y, bool /*pickPoint*/, const std::string& name,
                         const std::string& direction) {
    if (!composite_) {
        return;
    }
    // Assignment replaces a point of the same name, whereas Merge keeps the one present.
    points_[name] = WalkPoint{x, y, name, direction};
}

bool WalkGraph::HasPoint(const std::string& name) const { return points_.count(name) != 0; }

bool WalkGraph::GetPointPos(const std::string& name, int& x, int& y) const {
    auto found = points_.find(name);
    if (found == points_.end()) {
        return false;
    }
    x = found->second.x;
    y = found->second.y;
    return true;
}

void WalkGraph::RelaxEdges(int index, std::vector<SearchPoint>& points,
                           const std::vector<SearchEdge>& edges, std::vector<int>& updated) {
    for (const SearchEdge& edge : edges) {
        if (edge.a != index && edge.b != index) {
            continue;
        }
        // For an edge from a point to itself, other is the point again; the length is 0, the
        // candidate equals its distance, and the test below refuses it.
        const int other = edge.a != index ? edge.a : edge.b;
        SearchPoint& from = points[size_t(index)];
        SearchPoint& to = points[size_t(other)];
        // The start ends the chain of predecessors that FindRoute walks back, so it must never get
        // one itself.
        if (to.predecessor == START) {
            continue;
        }
        const float candidate = edge.length + from.distance;
        // An equal candidate takes the point only through a step that adds distance; otherwise
        // two points could take each other as predecessor without end.
        const bool take = to.predecessor == NO_PREDECESSOR || candidate < to.distance ||
                          (candidate == to.distance && candidate > from.distance);
        // A point held at 10 is taken by a candidate of 8, and by a candidate of 10 from a point
        // at 6, but not by a candidate of 10 from a point at 10 over an edge of length 0.
        if (take) {
            to.predecessor = index;
            to.distance = candidate;
            // A point already visited may be improved again, so it is queued each time and its
            // neighbours get the new distance in the next pass.
            updated.push_back(other);
        }
    }
}

bool WalkGraph::FindRoute(const std::string& start, const std::string& destination) {
    // The copies: points in name order, so an index order is the name order.
    std::vector<SearchPoint> points;
    points.reserve(points_.size());
    std::map<std::string, int> indexOf;
    for (const auto& [name, point] : points_) {
        indexOf.emplace(name, int(points.size()));
        // The pointers refer into points_, which the search does not change, so they hold until
        // the function returns.
        points.push_back(SearchPoint{&point, 0.0f, NO_PREDECESSOR});
    }
    std::vector<SearchEdge> edges;
    edges.reserve(edges_.size());
    for (const WalkEdge& edge : edges_) {
        auto a = indexOf.find(edge.p1);
        auto b = indexOf.find(edge.p2);
        if (a == indexOf.end() || b == indexOf.end()) {
            return false;
        }
        const WalkPoint& pa = *points[size_t(a->second)].point;
        const WalkPoint& pb = *points[size_t(b->second)].point;
        edges.push_back(SearchEdge{a->second, b->second, Distance(pa.x, pa.y, pb.x, pb.y)});
    }
    auto startAt = indexOf.find(start);
    auto destinationAt = indexOf.find(destination);
    if (startAt == indexOf.end() || destinationAt == indexOf.end()) {
        return false;
    }
    points[size_t(startAt->second)].predecessor = START;

    std::vector<int> frontier{startAt->second};
    std::vector<int> updated;
    while (!frontier.empty()) {
        updated.clear();
        for (int index : frontier) {
            RelaxEdges(index, points, edges, updated);
        }
        std::sort(updated.begin(), updated.end());
        // A point improved through several edges in one pass is listed several times. unique
        // removes only neighbouring repeats, so it needs the sort, which also sets the visiting
        // order.
        updated.erase(std::unique(updated.begin(), updated.end()), updated.end());
        frontier.swap(updated);
    }

    int at = destinationAt->second;
    if (points[size_t(at)].predecessor == NO_PREDECESSOR) {
        return false;
    }
    // The predecessors lead back to the start without a cycle (see RelaxEdges); the count bounds
    // the walk all the same.
    std::vector<int> chain{at};
    while (points[size_t(at)].predecessor != START) {
        at = points[size_t(at)].predecessor;
        chain.push_back(at);
        if (chain.size() > points.size()) {
            return false;
        }
    }
    std::reverse(chain.begin(), chain.end());
    // Every failing return lies above this point, so a failed search leaves both the names and the
    // segments untouched. If start and destination are the same, the chain has one point:
    // routePoints_ gets that name, route_ stays empty and the result is still true.
    routePoints_.clear();
    route_.clear();
    for (size_t i = 0; i < chain.size(); ++i) {
        const WalkPoint& b = *points[size_t(chain[i])].point;
        routePoints_.push_back(b.name);
        if (i == 0) {
            continue;
        }
        const WalkPoint& a = *points[size_t(chain[i - 1])].point;
        route_.push_back(
                RouteSegment{a.x, a.y, b.x, b.y, Distance(a.x, a.y, b.x, b.y), b.direction});
    }
    return true;
}

// Screen y grows downward, so "t" is (0, -1).
bool WalkGraph::CompassStep(const std::string& direction, int& stepX, int& stepY) {
    static const std::map<std::string, std::pair<int, int>> steps = {
            {"t", {0, -1}}, {"tr", {1, -1}}, {"r", {1, 0}},  {"br", {1, 1}},
            {"b", {0, 1}},  {"bl", {-1, 1}}, {"l", {-1, 0}}, {"tl", {-1, -1}}};
    auto found = steps.find(direction);
    if (found == steps.end()) {
        return false;
    }
    stepX = found->second.first;
    stepY = found->second.second;
    return true;
}

bool WalkGraph::FollowRoute(float time, float speed, int& x, int& y, int& stepX, int& stepY) const {
    if (route_.empty()) {
        return false;
    }
    // Example: segments (0, 0) to (100, 0) and (100, 0) to (100, 50), time 1.25, speed 100. d is
    // 125, the first segment uses up 100, and the remaining 25 of 50 give f = 0.5 and the position
    // (100, 25).
    float d = time * speed;
    for (const RouteSegment& segment : route_) {
        // A distance that falls exactly on a joint still belongs to the segment ending there, so
        // the step does not change until the walker is past it.
        if (d <= segment.length) {
            const float dx = static_cast<float>(static_cast<int64_t>(segment.x2) - segment.x1);
            const float dy = static_cast<float>(static_cast<int64_t>(segment.y2) - segment.y1);
            // A segment of length 0 is stood on at its start.
            const float f = segment.length > 0.0f ? d / segment.length : 0.0f;
            // The step is the vector of the whole segment, not the movement of one frame, so it
            // keeps its bearing even when a frame moves less than a pixel.
            stepX = Dovra::pixel::Trunc(dx);
            stepY = Dovra::pixel::Trunc(dy);
            x = Dovra::pixel::SaturatedInt(int64_t(segment.x1) + Dovra::pixel::Trunc(dx * f));
            y = Dovra::pixel::SaturatedInt(int64_t(segment.y1) + Dovra::pixel::Trunc(dy * f));
            return true;
        }
        d -= segment.length;
    }
    const RouteSegment& last = route_.back();
    x = last.x2;
    y = last.y2;
    // An empty direction writes nothing, so the caller's own step values come back unchanged.
    CompassStep(last.direction, stepX, stepY);
    return false;
}
