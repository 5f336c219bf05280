#pragma once
// The rule of what an upgrade offer holds: every career day and survival stage that offers an
// upgrade kind ("func" or "vis") finds at least one entry of that kind left for its café,
// whatever the player chose at every offer before it. The upgrade screen would otherwise open
// with no tray and nothing to choose.
// - Entries are those of the game configuration's catalogue ("upgrade/functional",
//   "upgrade/visual") that have a byte in the record of bought levels: "boss"/"speed",
//   "bonus"/"money", a worker of the configuration with "tidiness" or "speed", and a visual entry
//   whose object starts with "floor", "bar", "client_table", "worker_table" or "decor" with
//   min_level 1 to 3. Entries that share a byte are bought together.
// - An offer lists the first four unbought entries of its kind whose min_level..max_level holds the
//   café, in catalogue order; the player buys one of them.
// - Career: one profile plays the days 1 to 59 in order (days up to 15 are café 1's, up to 35
//   café 2's, the rest café 3's), and each upgrade day's offer comes once, with every entry bought
//   before it still bought. Survival: each run starts with nothing bought, and its stages' offers
//   come in document order while their numbers grow (a smaller number is never reached).
// Each broken rule is reported with the level file and the choices that leave nothing. The choices
// are walked through at most 200000 states of a run.

#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

class UpgradeRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;
    using LevelRoot = std::function<pugi::xml_node(const std::string& file)>;

    UpgradeRules(const pugi::xml_node& cfgRoot, LevelRoot levels, Report report);
    void Run();

    struct Entry {
        int kind = 0;     // 1 functional, 2 visual
        std::string name; // object/name, as the player sees it named
        int slot = 0;     // index into the slots the catalogue's entries use
        int minLevel = 0;
        int maxLevel = 0;
    };
    // An offer that comes in a run: the level file, the element that asks it, its kind and café.
    struct Offer {
        std::string file;
        std::string element;
        int kind = 0;
        int cafe = 0;
    };

private:
    void LoadCatalogue();
    // Walks every choice of the player through `offers`; reports the first offer that some
    // earlier choices leave empty.
    void CheckRun(const std::vector<Offer>& offers);

    pugi::xml_node cfg_;
    LevelRoot levels_;
    Report report_;
    std::vector<Entry> entries_;
    int slots_ = 0;
};
