#pragma once
// Where the sample café puts what a player clicks, read from its sources in data/sample: a widget
// of the UI document by its path of names ("main_menu/create_profile/create"), its rectangle
// summed through its parents; a scene object by name, the middle of its click region. Positions
// are in the program's 800 × 600 picture.
#include <map>
#include <string>

namespace tovina::test {

struct UiRect {
    int x = 0, y = 0, width = 0, height = 0;
    int MiddleX() const { return x + width / 2; }
    int MiddleY() const { return y + height / 2; }
};

class SampleUiPlaces {
public:
    // Reads cfg\ui.xml and cfg\scene.xml below `dataFolder`; false, with the reason in Why(),
    // when either cannot be read.
    bool Load(const std::string& dataFolder);
    const std::string& Why() const { return why_; }

    // False when the path names no widget.
    bool Widget(const std::string& path, UiRect& rect) const;
    // False when the scene has no such object or it has no click region.
    bool SceneObject(const std::string& name, UiRect& rect) const;

private:
    std::map<std::string, UiRect> widgets_;
    std::map<std::string, UiRect> objects_;
    std::string why_;
};

} // namespace tovina::test
