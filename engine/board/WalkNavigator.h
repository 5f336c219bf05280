#pragma once
// One walker's way through a level: the scene's walk graph, the level's, the pick points where
// the walker stands at pick items, and the working graph that joins them, with the walker's
// current point and the route it walks.
//
// Rules kept here:
// - The working graph is the scene graph, then the level graph merged in, then the pick points:
//   a name already present keeps its point, so a scene point wins over a level point or pick
//   point of that name and a level point over a pick point. Duplicate edges are dropped.
// - A route's position depends only on the time walked since StartRoute and the speed.
// - The play board owns one navigator per walker name; loaded on the level-loading thread, walked
//   on the main thread.

#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/board/WalkGraph.h"

class WalkNavigator {
public:
    explicit WalkNavigator(const std::string& walkerName);

    // Every "graphs/graph" of the scene root named after the walker, into the scene graph.
    void LoadSceneGraph(const XmlNode& sceneRoot);
    // The standing spot of every pick item for that walker, in name order, named after the item.
    void AddPickPoints(const std::string& walkerName);
    // Every matching "graphs/graph" of the level, into the level graph; then the working graph.
    void LoadLevelGraph(const XmlNode& level);
    void ClearSceneGraph();
    void ClearLevelGraph();
    void ClearPickPoints();

    // False (and no change) when the working graph lacks the point.
    bool SetCurrentPoint(const std::string& name);
    // A route from the current point; false when the working graph lacks the destination or no
    // route reaches it.
    bool StartRoute(const std::string& destination, float speed);
    // Walks on by the frame's seconds; true while the route continues (see WalkGraph::FollowRoute).
    bool Advance(float frameSeconds, int& x, int& y, int& stepX, int& stepY);
    bool GetPointPos(const std::string& name, int& x, int& y) const;

    const std::string& WalkerName() const { return walkerName_; }
    const std::string& CurrentPoint() const { return currentPoint_; }
    const WalkGraph& SceneGraph() const { return scene_; }
    const WalkGraph& LevelGraph() const { return level_; }
    const WalkGraph& WorkingGraph() const { return working_; }
    const WalkGraph& PickGraph() const { return picks_; }
    float Speed() const { return speed_; }
    float Travelled() const { return travelled_; }

private:
    void LoadMatching(const XmlNode& root, WalkGraph& graph) const;

    std::string walkerName_;
    std::string currentPoint_;
    WalkGraph scene_;
    WalkGraph level_;
    WalkGraph working_;
    WalkGraph picks_;
    float speed_ = 0.0f;
    float travelled_ = 0.0f;
};
