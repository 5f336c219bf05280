/*
 * Turns the sample's two XML documents into lookup tables of rectangles, widgets by slash-joined
 * path and scene objects by name. Load fills both tables and comes before any lookup. The lookups
 * only read them, and leave `rect` untouched when the key is missing.
 */
#include "tests/xvfb/SampleUiPlaces.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <sstream>
#include <vector>

namespace tovina::test {

namespace {

// The sources are written as UTF-8 whatever their declaration says (the build widens them).
bool ReadDocument(const std::string& path, pugi::xml_document& document, std::string& why) {
    const pugi::xml_parse_result result =
            document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        why = path + ": " + result.description();
        return false;
    }
    return true;
}

void AddWidgets(const pugi::xml_node& node, const std::string& prefix, int x, int y,
                std::map<std::string, UiRect>& widgets) {
    // Positions in the document are relative to the parent: a child at (20, 10) in a parent at
    // (100, 50) is stored at (120, 60). An attribute that is absent reads as 0.
    for (pugi::xml_node child : node.children("element")) {
        const std::string path = prefix + child.attribute("name").value();
        const UiRect rect{x + child.attribute("x").as_int(), y + child.attribute("y").as_int(),
                          child.attribute("width").as_int(), child.attribute("height").as_int()};
        // With a repeated path the first widget keeps the entry, as emplace does not overwrite.
        widgets.emplace(path, rect);
        AddWidgets(child, path + "/", rect.x, rect.y, widgets);
    }
}

// The bounding box of a region written as "x1 y1 x2 y2 …".
bool RegionBox(const std::string& points, UiRect& rect) {
    std::istringstream in(points);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int px = 0, py = 0, count = 0;
    // Numbers are taken in pairs, so an odd one at the end is dropped. "10 20 50 20 50 60" gives
    // left 10, top 20, width 40 and height 40.
    while (in >> px >> py) {
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
        ++count;
    }
    if (count < 3) {
        return false;
    }
    rect = UiRect{left, top, right - left, bottom - top};
    return true;
}

} // namespace

bool SampleUiPlaces::Load(const std::string& dataFolder) {
    pugi::xml_document ui, scene;
    // Both documents are parsed before either table is touched, so a failed Load adds no entries.
    if (!ReadDocument(dataFolder + "/cfg/ui.xml", ui, why_) ||
        !ReadDocument(dataFolder + "/cfg/scene.xml", scene, why_)) {
        return false;
    }
    AddWidgets(ui.child("root"), "", 0, 0, widgets_);
    for (pugi::xml_node object : scene.child("root").child("objects").children("object")) {
        UiRect rect;
        if (RegionBox(object.attribute("rgn").value(), rect)) {
            objects_.emplace(object.attribute("name").value(), rect);
        }
    }
    return true;
}

bool SampleUiPlaces::Widget(const std::string& path, UiRect& rect) const {
    auto found = widgets_.find(path);
    if (found == widgets_.end()) {
        return false;
    }
    rect = found->second;
    return true;
}

bool SampleUiPlaces::SceneObject(const std::string& name, UiRect& rect) const {
    auto found = objects_.find(name);
    if (found == objects_.end()) {
        return false;
    }
    rect = found->second;
    return true;
}

} // namespace tovina::test
