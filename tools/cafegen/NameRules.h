#pragma once
// The rules of the names the game's code builds from numbers and catalogue entries, checked for
// every value the game can use:
// - levels: the level of each career day 1 to 59 ("cfg\l<day>.xml") and of each survival café 1
//   to 3 ("cfg\e<café>.xml");
// - briefings: each day's and survival café's picture ("briefing_%02d", "ebriefing_%02d", and
//   "briefing_00", "briefing_qq") and texts ("breif_l<day>", "breif_text_l%02d",
//   "ebreif_text_l%02d", "breif_qq"), and the number texts "1" to "24" the café and day show;
// - comics: each comic page of the career book, each with a picture no other page shows;
// - cafés: the photos "cafe_1" to "cafe_3" and "cafe_01";
// - upgrades: for each entry of the game configuration's catalogue its button face
//   ("mn09_char_small_<object>_<name>"), photo ("mn09_char_<object>"), medal ("mn09_medal_<name>")
//   and description ("mn09_desc_<object>_<name>");
// - achievements: the HUD's icons and steps and the career book's achievements and day widgets;
// - message boxes: the texts and icon of each box the game runs, "levelfail" among them.
// And the rule of what takes a click: no text or picture of a screen (nor a group of them with
// nothing clickable inside) lies over a clickable widget of its parent and after it (drawn over
// it) while it takes the mouse, unless the game never shows the two at once.
//
// Pictures are ids of the image registry ("texture" of cfg\ui.xml); texts are ids of cfg\loc.xml.

#include <functional>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

class NameRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;

    // `missingLevel` hears of a level document that is missing; `report` of everything else.
    NameRules(const SampleFiles& files, const pugi::xml_node& uiRoot, const pugi::xml_node& locRoot,
              const pugi::xml_node& cfgRoot, Report report, Report missingLevel);
    void Run();

    // The level documents of every career day and survival café.
    static std::vector<std::pair<std::string, bool>> LevelFiles();

private:
    void CheckLevels();
    void CheckDays();
    void CheckComics();
    void CheckUpgrades();
    void CheckWidgets();
    void CheckBoxes();
    void CheckClickCovers();
    void NeedImage(const std::string& id, const std::string& user);
    void NeedText(const std::string& id, const std::string& user);

    const SampleFiles& files_;
    pugi::xml_node ui_;
    pugi::xml_node cfg_;
    Report report_;
    Report missingLevel_;
    std::set<std::string> images_;
    std::set<std::string> texts_;
};
