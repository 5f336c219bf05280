#pragma once
// The rules of what a career day's words say of the day (cfg\loc.xml against the day's level):
// - one crowd per day: the career book's title of the day ("breif_l<day>") reads
//   "Day <n>: <crowd>." and the card shown before the day starts ("breif_text_l%02d") begins
//   "Today: <crowd>." with the same crowd (letter case aside); the card names no crowd of another
//   day's title, unless one of the two crowds holds the other; and the crowd fits the day: a kind
//   of guest it names ("ladies", "gents", "students", ...) is a largest group of the day's guests,
//   a quiet word ("quiet", "calm", "slow", "lazy", "sleepy", "lull") calls a day whose pace is at
//   most the median of its café's days, a busy word ("rush", "busy", "packed", "full",
//   "crowded", "peak") one whose pace is at least that median. A day's pace is the products its
//   wishes ask for (a pair counts two) a minute until its last guest arrives.
// - the first day to bring a new thing says so on its card: walking the days from the second
//   (the first is taught by its tutorial's hints; a day whose level is missing ends the walk), the
//   card of the first day whose level shows a thing holds the thing's phrase (letter case aside):
//   coffee ("coffee machine"), a pair with coffee ("coffee first"), a pair ("trash bin", where a
//   wrong one is undone), a guest who sits down ("sit down"), a guest who orders again at the
//   counter ("order again"), a seated guest who orders again ("order again at the table"), a
//   worker the day's wishes for its product wear down to no tidiness, who cannot get through the
//   day without a wash ("breaks down"), and a second seated table ("second table").
// A day's wishes are the product orders (masks) of its time points' clients; its workers are its
// objects with a skin, as cfg\cfg.xml's "workers" describes them with the level's
// "override_workers". Each broken rule is reported with the text's id, the day and the fact.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

class DayRules {
public:
    using Report = std::function<void(const std::string& file, const std::string& element,
                                      const std::string& what)>;
    // The root element of a level document ("cfg\l4.xml"), or none when the data lacks it.
    using LevelRoot = std::function<pugi::xml_node(const std::string& file)>;

    // The new things, in the order the rule walks them for each day.
    enum Thing {
        COFFEE,
        COFFEE_PAIR,
        PAIR,
        SEATED,
        ORDERS_AGAIN,
        ORDERS_AGAIN_SEATED,
        BREAKDOWN,
        SECOND_TABLE,
        THING_COUNT
    };

    // What a career day's level shows, as the rules reckon it.
    struct DayFacts {
        int day = 0;
        int cafe = 0;
        bool level = false;                 // the data holds the day's level
        std::map<std::string, int> guests;  // clients by kind
        int products = 0;                   // products the wishes ask for, a pair counting two
        double lastArrival = 0;             // seconds
        double pace = 0;                    // products a minute; 0 without an arrival after 0 s
        std::map<Thing, std::string> shows; // each new thing the day shows, with the fact
    };

    // `cfgRoot` is the root of cfg\cfg.xml (its "workers").
    DayRules(const pugi::xml_node& locRoot, const pugi::xml_node& cfgRoot, LevelRoot levels,
             Report report);
    void Run();

    // The facts of career days 1..59 (a day without its level holds only its number and café).
    static std::vector<DayFacts> Facts(const pugi::xml_node& cfgRoot, const LevelRoot& levels);
    // The facts as a table of one line a day: café, guests by kind, products, last arrival,
    // pace and its café's median, and the new things the day shows (the first day of each
    // marked).
    static std::string FactsTable(const std::vector<DayFacts>& facts);

private:
    void CheckCrowds();
    // The card of `day` begins with the day's crowd and names no crowd of another day.
    void CheckCard(int day, const std::string& crowd, const std::string& title,
                   const std::string& cardId, const std::string& card,
                   const std::map<int, std::string>& crowds);
    // The crowd fits the day's guests and its pace among `cafePaces`, its café's days'.
    void CheckCrowdFits(const DayFacts& facts, const std::string& crowd, const std::string& titleId,
                        const std::vector<double>& cafePaces);
    void CheckNewThings();
    // The text `id` of loc.xml, or null.
    const std::string* Text(const std::string& id) const;

    std::map<std::string, std::string> texts_;
    std::vector<DayFacts> facts_;
    Report report_;
};
