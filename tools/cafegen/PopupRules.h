#pragma once
// The rules of where a scene's popups show, checked against its scene document: the "bonus"
// popup of each object (the chain bonus's text, drawn from the object's "bonus" marker in a box
// of a fixed size and grown by its effect, cfg\effect.xml) stays inside the 800 x 600 picture at
// its largest, clear of every status bubble (a guest's order, a worker's product: the objects of
// class "status_bubble"), which the player must see while the popup shows, and, on the tutorial's
// day, clear of the panels the HUD shows over the café then (the hint pages, "tutorial*", and the
// caption "tutor_bg" of cfg\ui.xml), which would cut it.
// Each broken rule is reported with the scene file and the object.

#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

class PopupRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    // `uiRoot` is cfg\ui.xml's root, where the HUD's tutorial panels are read.
    PopupRules(const SampleFiles& files, const pugi::xml_node& effectRoot,
               const pugi::xml_node& uiRoot, Report report);
    // The scene `file` whose root element is `scene`; `tutorial` when the tutorial's day plays in
    // it, so its panels show over the scene.
    void CheckScene(const std::string& file, const pugi::xml_node& scene, bool tutorial);

    // The largest scale the effect `name` of cfg\effect.xml gives a part (1 when it scales
    // nothing up).
    double LargestScale(const std::string& name) const;

private:
    struct Area {
        std::string name;
        double x = 0;
        double y = 0;
        double w = 0;
        double h = 0;
        bool Overlaps(const Area& o) const {
            return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
        }
        std::string Text() const;
    };
    std::vector<Area> Bubbles(const pugi::xml_node& objects) const;

    const SampleFiles& files_;
    pugi::xml_node effects_;
    // The HUD's panels over the café on the tutorial's day, each place once.
    std::vector<Area> tutorialPanels_;
    Report report_;
};
