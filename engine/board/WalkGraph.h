#pragma once
// A graph of named points joined by undirected edges, along which a walker moves, with the last
// route found on it.
//
// Rules kept here:
// - Points are kept by name in byte order; edges in the order they were added. Load reads a
//   "graph" element: "points/point" ("name", "direction", "x", "y"; the first point of a name
//   counts) and "edges/edge" ("p1", "p2"; not tested against the points). A missing "points" or
//   "edges" element is created empty in the document and read as empty.
// - Only a composite graph (made by CopyFrom or MakeComposite) takes merges and pick points.
//   Merge adds the other's points whose names are new and its edges that join two points no edge
//   joins yet (in either order).
// - FindRoute is a label-correcting search in passes on copies of the points and edges: the
//   frontier is taken in name order, a point takes a candidate distance that is lower than or
//   equal to its own (so ties go to the later candidate) and the start is never taken. A step
//   that adds no distance (an edge of length 0, or one too short to change a float sum) takes a
//   point only when it lowers its distance: the predecessors never form a cycle and the search
//   always ends. It fails when an edge names a missing point or nothing reaches the destination;
//   the route then stays as it was.
// - FollowRoute turns the distance walked (time x speed) into a position on the route's segments,
//   truncated toward zero, and a step: the walked segment's vector, or after the end the compass
//   step of the destination's direction.
// - Loaded and merged on the level-loading thread, searched and followed on the main thread.

#include <map>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"

struct WalkPoint {
    int x = 0;
    int y = 0;
    std::string name;
    // "t", "tr", "r", "br", "b", "bl", "l", "tl" or empty: the way a walker faces when it stops.
    std::string direction;
};

struct WalkEdge {
    std::string p1;
    std::string p2;
};

struct RouteSegment {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    float length = 0.0f;
    // The direction of the segment's end point.
    std::string direction;
};

class WalkGraph {
public:
    // Removes points, edges and route points and the composite mark; the route stays.
    void Clear();
    // Clear, then the graph element's points and edges.
    void Load(const XmlNode& graph);
    // Clear, composite, then copies of the other's points and edges.
    void CopyFrom(const WalkGraph& other);
    // Composite graphs only: the other's new points (by name), then its edges that are no
    // duplicates of an edge present.
    void Merge(const WalkGraph& other);
    // Marks the graph composite (the pick-point graph).
    void MakeComposite() { composite_ = true; }
    // Composite graphs only: stores the point under its name, replacing one of that name.
    void AddPoint(int x, int y, bool pickPoint, const std::string& name,
                  const std::string& direction);

    bool HasPoint(const std::string& name) const;
    bool GetPointPos(const std::string& name, int& x, int& y) const;
    // The shortest route from start to destination by straight edge lengths; see the rules above.
    bool FindRoute(const std::string& start, const std::string& destination);
    // The position and step after `time` seconds at `speed` pixels per second along the route;
    // true while on the route (also exactly at its end), false past it or without segments (then
    // position and step stay as they were when the route is empty).
    bool FollowRoute(float time, float speed, int& x, int& y, int& stepX, int& stepY) const;

    bool IsComposite() const { return composite_; }
    const std::map<std::string, WalkPoint>& Points() const { return points_; }
    const std::vector<WalkEdge>& Edges() const { return edges_; }
    const std::vector<std::string>& RoutePoints() const { return routePoints_; }
    const std::vector<RouteSegment>& Route() const { return route_; }

    // The unit step of a compass direction; false (step unchanged) for any other text.
    static bool CompassStep(const std::string& direction, int& stepX, int& stepY);

private:
    // One point of the search's copy: its distance and predecessor (an index into the copy).
    struct SearchPoint {
        const WalkPoint* point = nullptr;
        float distance = 0.0f;
        int predecessor = NO_PREDECESSOR;
    };
    struct SearchEdge {
        int a = 0;
        int b = 0;
        float length = 0.0f;
    };
    static constexpr int NO_PREDECESSOR = -1;
    static constexpr int START = -2;

    // One step of the search: relaxes the edges at `index`; appends the points it updated.
    static void RelaxEdges(int index, std::vector<SearchPoint>& points,
                           const std::vector<SearchEdge>& edges, std::vector<int>& updated);

    std::map<std::string, WalkPoint> points_;
    std::vector<WalkEdge> edges_;
    std::vector<std::string> routePoints_;
    std::vector<RouteSegment> route_;
    bool composite_ = false;
};
