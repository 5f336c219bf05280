#pragma once
// The rule of what a click reaches on the tutorial's day (career day 1): the day's script
// (game/play/TutorialStep.h) lets the player click only the objects its current step needs and
// ignores clicks on the ones it holds back, so it must know every object a click can reach. A
// click on one it never names sends the boss, counts as the click a step awaits and runs that step
// before its time; the next step then waits for ever. So every pickable object of the day's scene
// (a "pickable", "tray", "trash_bin" or "period_item" with a click region) is one the script names.
// Each broken rule is reported with the scene file and the object.

#include <functional>
#include <set>
#include <string>

#include <pugixml.hpp>

class TutorialRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    explicit TutorialRules(Report report);
    // The scene `file` whose root element is `scene`, played on the tutorial's day.
    void CheckScene(const std::string& file, const pugi::xml_node& scene);

    // The objects the tutorial's script holds back, lets through or clicks itself, by name.
    static std::set<std::string> ScriptObjects();

private:
    Report report_;
};
