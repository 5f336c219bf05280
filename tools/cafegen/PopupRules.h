#pragma once
// The rules of where a scene's popups show, checked against its scene document: the "bonus"
// popup of each object (the chain bonus's text, drawn from the object's "bonus" marker in a box
// of a fixed size and grown by its effect, cfg\effect.xml) stays inside the 800 x 600 picture at
// its largest, and clear of every guest's status bubble ("status_bubble_client..."), whose order
// the player must see while the popup shows.
// Each broken rule is reported with the scene file and the object.

#include <functional>
#include <string>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

class PopupRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    PopupRules(const SampleFiles& files, const pugi::xml_node& effectRoot, Report report);
    // The scene `file` whose root element is `scene`.
    void CheckScene(const std::string& file, const pugi::xml_node& scene);

    // The largest scale the effect `name` of cfg\effect.xml gives a part (1 when it scales
    // nothing up).
    double LargestScale(const std::string& name) const;

private:
    const SampleFiles& files_;
    pugi::xml_node effects_;
    Report report_;
};
