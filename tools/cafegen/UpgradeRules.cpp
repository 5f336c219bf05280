/*
 * Loads the catalogue's upgrade entries, gives each a slot in a 64-bit mask, then searches for a
 * sequence of player choices that leaves some later offer empty. The offers of the career form one
 * run and each survival café forms a run of its own, and both kinds go through the same search.
 * The mask is the only thing a choice changes, so a state is just the position in the run and the
 * bits bought so far. The catalogue has to be loaded before a run is checked, because the search
 * reads the entries and their slots.
 */
#include "tools/cafegen/UpgradeRules.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "game/screens/CareerCafes.h"
#include "tools/cafegen/RuleText.h"

namespace {

constexpr int MAX_OFFERED = 4;
// The record of bought levels has 29 bytes; a mask of 64 holds every slot the catalogue can use.
constexpr int MAX_SLOTS = 64;
// The choices of a run are walked through at most this many different states (offer, entries
// bought); a catalogue and days as large as would need more are not judged past them.
constexpr size_t MAX_STATES = 200000;

// "func" and "vis" name the two kinds; anything else offers nothing.
int KindOf(const std::string& text) { return text == "func" ? 1 : text == "vis" ? 2 : 0; }

// The article is part of the word because the message continues with "upgrade". Kind 0 must not
// get here; Run drops such offers first.
std::string KindWord(int kind) { return kind == 1 ? "a functional" : "a visual"; }

// The byte a visual entry is bought in: its row by the start of its object, and its min_level.
std::string VisualByte(const std::string& object, int minLevel) {
    // An empty answer means that the entry has no byte, and LoadCatalogue then leaves it out. A
    // missing min_level reads as 0 and ends here too.
    if (minLevel < 1 || minLevel > 3) {
        return "";
    }
    // Only the start of the object is compared, so "floor_a" and "floor_b" with min_level 2 both
    // give "visual floor 2" and share one slot.
    for (const char* row : {"floor", "bar", "client_table", "worker_table", "decor"}) {
        if (object.rfind(row, 0) == 0) {
            return "visual " + std::string(row) + " " + std::to_string(minLevel);
        }
    }
    return "";
}

} // namespace

UpgradeRules::UpgradeRules(const pugi::xml_node& cfgRoot, LevelRoot levels, Report report)
    : cfg_(cfgRoot), levels_(std::move(levels)), report_(std::move(report)) {}

void UpgradeRules::LoadCatalogue() {
    // Functional entries name a worker by object, so the workers' names are needed before the
    // entries are judged.
    std::set<std::string> workers;
    for (pugi::xml_node worker : cfg_.child("workers").children("worker")) {
        workers.insert(worker.attribute("name").value());
    }
    std::map<std::string, int> slotOfByte;
    for (const auto& [section, kind] :
         {std::pair<const char*, int>{"functional", 1}, {"visual", 2}}) {
        for (pugi::xml_node node : cfg_.child("upgrade").children(section)) {
            const std::string object = node.attribute("object").value();
            const std::string name = node.attribute("name").value();
            const int minLevel = node.attribute("min_level").as_int();
            std::string byte;
            if (kind == 2) {
                byte = VisualByte(object, minLevel);
            } else if ((object == "boss" && name == "speed") ||
                       (object == "bonus" && name == "money") ||
                       (workers.count(object) != 0 && (name == "speed" || name == "tidiness"))) {
                byte = object + " " + name;
            }
            // An entry without a byte is never offered.
            if (byte.empty()) {
                continue;
            }
            // A new byte gets the next free index, while a known byte keeps its slot, as emplace
            // changes nothing then. Entries with the same byte thus disappear from later offers
            // together.
            auto slot = slotOfByte.emplace(byte, static_cast<int>(slotOfByte.size())).first;
            // Shifting a 64-bit value by 64 or more is undefined, so no entry may carry such a
            // slot into CheckRun.
            if (slot->second >= MAX_SLOTS) {
                continue;
            }
            // A missing max_level reads as 0, and no café is numbered that low, so such an entry
            // is never offered.
            entries_.push_back({kind, object + "/" + name, slot->second, minLevel,
                                node.attribute("max_level").as_int()});
        }
    }
    slots_ = static_cast<int>(slotOfByte.size());
}

void UpgradeRules::Run() {
    LoadCatalogue();
    std::vector<Offer> career;
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        const std::string file = Numbered("cfg\\l%d.xml", day);
        pugi::xml_node level = levels_(file);
        const int kind = KindOf(level.attribute("upgrade").value());
        // A level that is not there gives an empty node; its day is passed over without a report.
        if (level && kind != 0) {
            career.push_back({file, "level", kind, career::CafeOfDay(day).cafe});
        }
    }
    CheckRun(career);
    for (int cafe = 1; cafe <= career::CAFES; ++cafe) {
        const std::string file = Numbered("cfg\\e%d.xml", cafe);
        pugi::xml_node level = levels_(file);
        std::vector<Offer> run;
        int reached = 0;
        for (pugi::xml_node stage : level.child("stages").children("stage")) {
            const int kind = KindOf(stage.attribute("upgrade").value());
            const int number = stage.attribute("num").as_int();
            // With offers on stages numbered 1, 3, 2, 5 the run holds 1, 3 and 5. A stage without
            // a number reads as 0 and is skipped as well.
            if (kind == 0 || number <= reached) {
                continue;
            }
            reached = number;
            run.push_back({file, "stages/stage " + Quoted(std::to_string(number)), kind, cafe});
        }
        CheckRun(run);
    }
}

void UpgradeRules::CheckRun(const std::vector<Offer>& offers) {
    std::set<std::pair<size_t, uint64_t>> seen;
    std::set<size_t> reported;
    std::vector<std::string> taken;
    std::function<void(size_t, uint64_t)> walk = [&](size_t at, uint64_t bought) {
        // What can still happen depends only on the position and the mask, not on the order of
        // buying. Taking slot 0 then 2, or 2 then 0, gives mask 5 at the same offer, and the
        // second arrival stops here.
        if (at == offers.size() || seen.size() >= MAX_STATES || !seen.insert({at, bought}).second) {
            return;
        }
        const Offer& offer = offers[at];
        std::vector<const Entry*> offered;
        // The catalogue order decides which entries fill the four places, so entries_ must keep
        // it. With mask 5, entries in slots 0 and 2 are passed over and later ones move up.
        for (const Entry& entry : entries_) {
            if (offered.size() < MAX_OFFERED && entry.kind == offer.kind &&
                (bought & (uint64_t{1} << entry.slot)) == 0 && entry.minLevel <= offer.cafe &&
                offer.cafe <= entry.maxLevel) {
                offered.push_back(&entry);
            }
        }
        if (offered.empty()) {
            // Many paths can empty the same offer; only the first one found is reported, with its
            // choices as the example.
            if (reported.insert(at).second) {
                std::string before;
                for (const std::string& name : taken) {
                    before += (before.empty() ? "" : ", ") + Quoted(name);
                }
                report_(offer.file, offer.element,
                        "offers " + KindWord(offer.kind) + " upgrade, but café " +
                                std::to_string(offer.cafe) + " has none left" +
                                (before.empty() ? std::string(" in the catalogue")
                                                : " when the earlier offers took " + before) +
                                ", so the upgrade screen shows nothing to choose");
            }
            return;
        }
        // The name is taken back after each branch, so `taken` holds exactly the choices that lead
        // to the current offer.
        for (const Entry* choice : offered) {
            taken.push_back(choice->name);
            walk(at + 1, bought | (uint64_t{1} << choice->slot));
            taken.pop_back();
        }
    };
    walk(0, 0);
}
