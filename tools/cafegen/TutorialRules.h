#pragma once
// The rule of what a click reaches on the tutorial's day (career day 1): the day's script
// (game/play/TutorialStep.h) lets the player click only the objects its current step needs and
// ignores clicks on the ones it holds back, so it must know every object a click can reach. A
// click on one it never names sends the boss, counts as the click a step awaits and runs that step
// before its time; the next step then waits for ever. So every pickable object of the day's scene
// (a "pickable", "tray", "trash_bin" or "period_item" with a click region) is one the script names.
// Each broken rule is reported with the scene file and the object.
//
// The rule of the day's work times: the script holds the workers' work back until the step that
// lets "a client finished thinking" through (the work progresses only then), and later awaits "a
// worker finished a product", from any worker, to show the hint that names one table's product
// ready and let the player take it there. Both steps are read from the script. Every step between
// them must await no event: one that awaits the player (a click) can keep the script there for any
// time while a product is finished, and its event, finding no step awaiting it, is lost. Then the
// work of the workers started by then runs together from the first step, so the named product is
// the first finished, by half a second or more, whatever speed upgrades the player bought (a replay
// of the day from the book) and whatever the boss's walk: the boss reaches the tables in the order
// the script lets them be clicked, that table's first, so comparing the work times bounds every
// play. And it comes after the delays of the steps from the first up to the awaiting one: a product
// finished within them would report its event while no step awaits it, and the event would be
// lost. Its worker must not break down before that product either (tidiness falls only while
// working).

#include <functional>
#include <map>
#include <set>
#include <string>

#include <pugixml.hpp>

struct TutorialScriptData;

class TutorialRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    explicit TutorialRules(Report report);
    // The rules against another script than the game's own for the tutorial's day (null: none).
    TutorialRules(Report report, const TutorialScriptData* script);
    // The scene `file` whose root element is `scene`, played on the tutorial's day.
    void CheckScene(const std::string& file, const pugi::xml_node& scene);

    // The work times of the tutorial's day `level` (file `levelFile`, with its "override_workers")
    // against the script, for the day's workers (object name to skin) as `cfg` (the root of
    // cfg\cfg.xml, with its "workers" and "upgrade") describes them.
    void CheckWorkTimes(const std::string& levelFile, const pugi::xml_node& level,
                        const std::map<std::string, std::string>& workers,
                        const pugi::xml_node& cfg);

    // The objects the tutorial's script holds back, lets through or clicks itself, by name.
    static std::set<std::string> ScriptObjects();

private:
    Report report_;
    const TutorialScriptData* script_;
};
