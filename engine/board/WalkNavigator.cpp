/*
 * Keeps three source graphs for one walker and joins them into working_, on which points are
 * looked up and routes walked. LoadLevelGraph does the joining, so LoadSceneGraph and
 * AddPickPoints must run before it for their points to count. SetCurrentPoint then has to name a
 * point before StartRoute can find a route, and Advance follows that route by elapsed time.
 */
#include "engine/board/WalkNavigator.h"

#include "engine/scene/QCPickItem.h"
#include "engine/scene/SceneXml.h"

WalkNavigator::WalkNavigator(const std::string& walkerName) : walkerName_(walkerName) {}

void WalkNavigator::LoadMatching(const XmlNode& root, WalkGraph& graph) const {
    if (!root) {
        return;
    }
    XmlNodeList list = root.selectNodes(u"graphs/graph");
    if (!list) {
        return;
    }
    // Each matching graph replaces the whole graph: the last one counts.
    for (long i = 0; i < list.length(); ++i) {
        XmlNode node = list.item(i);
        if (SceneAttrText(node, u"name") == walkerName_) {
            graph.Load(node);
        }
    }
}

void WalkNavigator::LoadSceneGraph(const XmlNode& sceneRoot) { LoadMatching(sceneRoot, scene_); }

void WalkNavigator::AddPickPoints(const std::string& walkerName) {
    // AddPoint ignores a graph without this mark, and ClearPickPoints removes it, so it is set on
    // each call.
    picks_.MakeComposite();
    for (const auto& [name, item] : PickItems()) {
        Dovra::IntPoint spot;
        std::string direction;
        if (item != nullptr && item->GetPickPoint(walkerName, spot, direction)) {
            picks_.AddPoint(spot.x, spot.y, true, name, direction);
        }
    }
}

void WalkNavigator::LoadLevelGraph(const XmlNode& level) {
    LoadMatching(level, level_);
    // CopyFrom must come first: it empties the old working graph and sets the mark without which
    // Merge does nothing.
    working_.CopyFrom(scene_);
    working_.Merge(level_);
    working_.Merge(picks_);
}

// Clearing one source empties working_ too; until LoadLevelGraph rebuilds it, SetCurrentPoint and
// StartRoute return false.
void WalkNavigator::ClearSceneGraph() {
    working_.Clear();
    scene_.Clear();
    currentPoint_.clear();
}

void WalkNavigator::ClearLevelGraph() {
    working_.Clear();
    level_.Clear();
    currentPoint_.clear();
}

void WalkNavigator::ClearPickPoints() {
    working_.Clear();
    picks_.Clear();
    currentPoint_.clear();
}

bool WalkNavigator::SetCurrentPoint(const std::string& name) {
    if (!working_.HasPoint(name)) {
        return false;
    }
    currentPoint_ = name;
    return true;
}

bool WalkNavigator::StartRoute(const std::string& destination, float speed) {
    if (!working_.HasPoint(destination) || !working_.FindRoute(currentPoint_, destination)) {
        return false;
    }
    // Set only after the search succeeds, so a refused destination leaves a walk in progress at
    // its speed and time.
    speed_ = speed;
    travelled_ = 0.0f;
    return true;
}

bool WalkNavigator::Advance(float frameSeconds, int& x, int& y, int& stepX, int& stepY) {
    // The position is worked out anew from the total time, so truncation to whole pixels does not
    // add up over frames.
    travelled_ += frameSeconds;
    return working_.FollowRoute(travelled_, speed_, x, y, stepX, stepY);
}

bool WalkNavigator::GetPointPos(const std::string& name, int& x, int& y) const {
    return working_.GetPointPos(name, x, y);
}
