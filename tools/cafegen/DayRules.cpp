/*
 * Gathers facts about every career day from its level (guests by kind, products wished for, pace,
 * and each new thing with a sentence that proves it) and holds the day's book title and card
 * against them. The constructor does all the reading; Run then works from the stored facts and
 * texts and hands each broken rule to the report callback. A day without a level still has an
 * entry, marked as such, and the checks that need a level pass over it. The printed table is made
 * from the same facts, medians and first days as the checks, so it shows what they judge by.
 */
#include "tools/cafegen/DayRules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "framework/base/StringHelpers.h"
#include "game/screens/CareerCafes.h"
#include "tools/cafegen/LocTexts.h"
#include "tools/cafegen/RuleText.h"
#include "tools/cafegen/WordRules.h"
#include "tools/cafegen/WorkerTimes.h"

namespace {

const char* const LOC_FILE = "cfg\\loc.xml";

// Each new thing: how a message names it, the phrase the card of its first day holds, and its
// column name in the table of facts.
struct NewThing {
    const char* what;
    // Must be in lower case, because it is searched for in the lower-cased card.
    const char* phrase;
    const char* column;
};
// Indexed by DayRules::Thing, so the rows must keep the enum's order. A card that says "order
// again at the table" also satisfies the shorter "order again", since the phrase is looked for
// anywhere in the text.
const NewThing NEW_THINGS[DayRules::THING_COUNT] = {
        {"coffee", "coffee machine", "coffee"},
        {"a pair with coffee", "coffee first", "coffee-pair"},
        {"a pair", "trash bin", "pair"},
        {"a seated guest", "sit down", "sit"},
        {"a guest who orders again at the counter", "order again", "again"},
        {"a seated guest who orders again at the table", "order again at the table",
         "again-seated"},
        {"a forced breakdown", "breaks down", "breakdown"},
        {"a second seated table", "second table", "table2"},
};

const char* const QUIET_WORDS[] = {"quiet", "calm", "slow", "lazy", "sleepy", "lull"};
const char* const BUSY_WORDS[] = {"rush", "busy", "packed", "full", "crowded", "peak"};

// Coffee's bit in a mask ("0100").
constexpr unsigned COFFEE = 1u << 1;

// The tidiness a worker starts the day with: work that takes it all breaks the worker down.
constexpr double FULL_TIDINESS = 100;

// The seated place that only a café with a second table has.
const char* const SECOND_SIT_PLACE = "client_sit_place02";

// Case matters here, so callers that want to ignore it lower-case the text first.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Seconds(double seconds) { return Number(seconds) + " s"; }

// A pace or a median as a message shows it: at most two decimals.
std::string Rate(double value) { return Number(std::round(value * 100) / 100); }

// A wish as a guest asks for it: "coffee", "cake and juice on one plate" (coffee named first,
// as the boss fetches it first).
std::string WishText(unsigned bits) {
    std::string text;
    int named = 0;
    // `named` counts the products so far: the first goes in without " and ", and a count above one
    // adds the plate at the end.
    auto name = [&](int k) {
        text += (named++ == 0 ? "" : " and ") + std::string(WordRules::ProductName(k));
    };
    if ((bits & COFFEE) != 0) {
        name(1);
    }
    // The others follow in the order of their bits; coffee is passed over, as it has been named
    // already.
    for (int k = 0; k < WordRules::PRODUCT_COUNT; ++k) {
        if ((bits & (1u << k)) != 0 && (1u << k) != COFFEE) {
            name(k);
        }
    }
    return named > 1 ? text + " on one plate" : text;
}

std::string Ordinal(int n) {
    // The last two digits decide first, so 11, 12 and 13 take "th" while 21 takes "st"; 112 gives
    // 12 here and so "112th".
    const int tens = n % 100;
    const char* suffix = tens >= 11 && tens <= 13 ? "th"
                         : n % 10 == 1            ? "st"
                         : n % 10 == 2            ? "nd"
                         : n % 10 == 3            ? "rd"
                                                  : "th";
    return std::to_string(n) + suffix;
}

// "Day <n>: <crowd>." gives the crowd; any other form none.
std::string TitleCrowd(const std::string& title) {
    const std::string start = "Day ";
    if (title.rfind(start, 0) != 0) {
        return {};
    }
    // Finds the first character after the number. If that is right after "Day " there was no
    // number, and if there is none the title ends in digits.
    const size_t colon = title.find_first_not_of("0123456789", start.size());
    if (colon == start.size() || colon == std::string::npos || title.compare(colon, 2, ": ") != 0 ||
        title.back() != '.' || title.size() < colon + 4) {
        return {};
    }
    // For "Day 3: Rush." the colon is at 5 and the size is 12, so 4 characters from position 7 are
    // taken: "Rush". The size test above makes sure that at least one character lies between the
    // space and the full stop.
    return title.substr(colon + 2, title.size() - colon - 3);
}

// A worker of a level: its product and what its work costs, from cfg.xml's record of its skin
// with the level's overrides.
struct LevelWorker {
    std::string skin;
    unsigned product = 0;
    double workTime = 0;
    double tidinessDown = 0;
};

std::vector<LevelWorker> LevelWorkers(const pugi::xml_node& level, const pugi::xml_node& cfg) {
    // A set, so that a skin placed several times in the level counts as one worker, and the
    // workers come in a fixed order.
    std::set<std::string> skins;
    for (pugi::xml_node object : level.child("objects").children("object")) {
        if (*object.attribute("skin").value() != '\0') {
            skins.insert(object.attribute("skin").value());
        }
    }
    std::vector<LevelWorker> workers;
    for (const std::string& skin : skins) {
        const WorkerTimes times = ReadWorkerTimes(skin, level, cfg);
        // Objects that have a skin but no worker's record are left out.
        if (!times.record) {
            continue;
        }
        workers.push_back({skin, WordRules::MaskBits(times.record.attribute("product").value()),
                           times.workTime, times.tidinessDown});
    }
    return workers;
}

// Walks the level's queue once, filling the counts and collecting every wish, and then judges the
// things that need the whole day: the pace, the breakdown and the second table. The fact kept for
// a thing is the first in the file's order, which need not be the earliest in time.
void ReadDay(const pugi::xml_node& level, const pugi::xml_node& cfg, DayRules::DayFacts& facts) {
    facts.level = true;
    // A thing keeps the first fact that shows it.
    auto show = [&](DayRules::Thing thing, const std::string& fact) {
        facts.shows.emplace(thing, fact);
    };
    // One mask for each order, kept for the breakdown reckoning after the walk.
    std::vector<unsigned> wishes;
    for (pugi::xml_node point : level.child("events_queue").children("time_point")) {
        if (std::string(point.attribute("type").value()) != "client") {
            continue;
        }
        const std::string kind = point.attribute("event").value();
        const double time = point.attribute("time").as_double();
        ++facts.guests[kind];
        // Takes the largest time, so the queue need not be sorted.
        facts.lastArrival = std::max(facts.lastArrival, time);
        const std::string who = "the " + kind + " at " + Seconds(time);
        // The order list: product orders at the counter until the guest sits down, then at the
        // table.
        bool seated = false;
        // 0 means no order at the counter yet; a real order cannot be 0, as empty masks are
        // skipped below.
        unsigned firstWish = 0;
        for (pugi::xml_node param : point.children("param")) {
            const std::string name = param.attribute("name").value();
            if (name == "sit") {
                // Stays set for the rest of this guest's list, so the place of "sit" in the list
                // divides counter orders from table orders.
                seated = true;
                show(DayRules::SEATED, who + " sits down");
                continue;
            }
            const unsigned bits = WordRules::MaskBits(name);
            // A param that names no product is no order and must not enter the wishes or the
            // product count.
            if (bits == 0) {
                continue;
            }
            wishes.push_back(bits);
            // Each set bit is one product: "1100" counts as 2.
            const int count = std::popcount(bits);
            facts.products += count;
            const std::string wants = who + " wants " + WishText(bits);
            if ((bits & COFFEE) != 0) {
                show(DayRules::COFFEE, wants);
            }
            // Exactly two products make a pair. A pair with coffee shows three things at once:
            // coffee, the pair with coffee and the plain pair.
            if (count == 2) {
                if ((bits & COFFEE) != 0) {
                    show(DayRules::COFFEE_PAIR, wants);
                }
                show(DayRules::PAIR, wants);
            }
            if (seated) {
                show(DayRules::ORDERS_AGAIN_SEATED,
                     who + " sits down, then wants " + WishText(bits) + " at the table");
            } else if (firstWish != 0) {
                show(DayRules::ORDERS_AGAIN, who + " wants " + WishText(firstWish) + ", then " +
                                                     WishText(bits) + " at the counter");
            } else {
                // Remembers the guest's first counter order, so that a later one can be reported
                // as "wants this, then that".
                firstWish = bits;
            }
        }
    }
    // Products a minute up to the last arrival: 30 products with the last guest at 120 s make a
    // pace of 15. When no guest comes after time 0 there is nothing to divide by, and the users of
    // the pace test lastArrival for the same reason.
    if (facts.lastArrival > 0) {
        facts.pace = facts.products * 60.0 / facts.lastArrival;
    }
    for (const LevelWorker& worker : LevelWorkers(level, cfg)) {
        // Counts the wishes that hold this worker's product; a pair counts once for the worker of
        // each of its products.
        const auto made = std::count_if(wishes.begin(), wishes.end(), [&](unsigned wish) {
            return (wish & worker.product) != 0;
        });
        // Wishes times seconds each times points lost a second: 25 wishes of 2 s at 2 points a
        // second lose 100, which is just enough to count as a breakdown.
        const double worn = static_cast<double>(made) * worker.workTime * worker.tidinessDown;
        if (worker.product != 0 && worn >= FULL_TIDINESS) {
            show(DayRules::BREAKDOWN, "the " + worker.skin + " makes " + WishText(worker.product) +
                                              " for " + std::to_string(made) + " wishes, " +
                                              Seconds(worker.workTime) + " each, losing " +
                                              Number(worker.tidinessDown) +
                                              " tidiness points a second: " + Number(worn) +
                                              " of its " + Number(FULL_TIDINESS));
        }
    }
    // A level without an objects node gives an empty node here, and the search in it finds
    // nothing.
    if (level.child("objects").find_child_by_attribute("object", "name", SECOND_SIT_PLACE)) {
        show(DayRules::SECOND_TABLE, "its café has the seated place " + Quoted(SECOND_SIT_PLACE));
    }
}

// The paces of each café's days that have one.
std::map<int, std::vector<double>> CafePaces(const std::vector<DayRules::DayFacts>& facts) {
    std::map<int, std::vector<double>> paces;
    for (const DayRules::DayFacts& day : facts) {
        // Days without a pace are left out, as zeros would pull the median down. A café with no
        // paced day has no entry at all, so callers must look it up.
        if (day.level && day.lastArrival > 0) {
            paces[day.cafe].push_back(day.pace);
        }
    }
    return paces;
}

// Takes its own copy, because it sorts. An even count gives the mean of the middle two: 4, 6, 9
// and 20 give 7.5.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The first day from the second whose level shows each thing. A day whose level the data lacks
// yet (its levels still being made) ends the walk: a thing found after it may be its first.
std::map<DayRules::Thing, int> FirstDays(const std::vector<DayRules::DayFacts>& facts) {
    std::map<DayRules::Thing, int> first;
    for (const DayRules::DayFacts& day : facts) {
        // Day 1 is passed over altogether, so a thing it already shows still gets a first day
        // among the later ones.
        if (day.day < 2) {
            continue;
        }
        if (!day.level) {
            break;
        }
        for (const auto& shown : day.shows) {
            // An existing entry is kept, so with the facts in day order the earliest day stays.
            first.emplace(shown.first, day.day);
        }
    }
    return first;
}

} // namespace

// The level loader is needed during construction only, since Run works from the facts gathered
// here.
DayRules::DayRules(const pugi::xml_node& locRoot, const pugi::xml_node& cfgRoot, LevelRoot levels,
                   Report report)
    : texts_(LocTexts(locRoot)), facts_(Facts(cfgRoot, levels)), report_(std::move(report)) {}

std::vector<DayRules::DayFacts> DayRules::Facts(const pugi::xml_node& cfgRoot,
                                                const LevelRoot& levels) {
    std::vector<DayFacts> facts;
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        // Every day gets an entry, even without a level, so that day n is at index n - 1;
        // CheckNewThings and the table rely on that.
        DayFacts& entry = facts.emplace_back();
        entry.day = day;
        entry.cafe = career::CafeOfDay(day).cafe;
        const pugi::xml_node level = levels("cfg\\l" + std::to_string(day) + ".xml");
        if (level) {
            ReadDay(level, cfgRoot, entry);
        }
    }
    return facts;
}

// Gives a pointer into the stored texts, or null when the id is missing, so that a missing text
// can be told from an empty one.
const std::string* DayRules::Text(const std::string& id) const {
    auto found = texts_.find(id);
    return found == texts_.end() ? nullptr : &found->second;
}

void DayRules::Run() {
    // Neither check uses the other's results; their order sets only the order of the reports.
    CheckCrowds();
    CheckNewThings();
}

void DayRules::CheckCrowds() {
    // Gathered for all days before any card is checked, because a card is compared with the crowds
    // of later days as well as earlier ones.
    std::map<int, std::string> crowds; // the crowd of each day whose title has one
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        const std::string* title = Text(Numbered("breif_l%d", day));
        const std::string crowd = title != nullptr ? TitleCrowd(*title) : std::string();
        if (!crowd.empty()) {
            crowds[day] = crowd;
        }
    }
    const std::map<int, std::vector<double>> paces = CafePaces(facts_);
    for (const DayFacts& facts : facts_) {
        // The title's number has no leading zero and the card's has two digits: day 5 uses
        // "breif_l5" and "breif_text_l05".
        const std::string titleId = Numbered("breif_l%d", facts.day);
        const std::string cardId = Numbered("breif_text_l%02d", facts.day);
        const std::string* title = Text(titleId);
        const std::string* card = Text(cardId);
        if (title == nullptr || card == nullptr) {
            continue; // the name rules report a missing text
        }
        auto own = crowds.find(facts.day);
        if (own == crowds.end()) {
            report_(LOC_FILE, "loc " + Quoted(titleId),
                    "day " + std::to_string(facts.day) + "'s book title " + Quoted(*title) +
                            " does not read \"Day <n>: <crowd>.\", so its card " + Quoted(*card) +
                            " shares no crowd with it");
            // Without a crowd there is nothing to hold the card or the guests against, so the
            // day's other crowd checks are left out.
            continue;
        }
        CheckCard(facts.day, own->second, *title, cardId, *card, crowds);
        auto cafePaces = paces.find(facts.cafe);
        // The card is checked even for a day without a level; the fit needs the level's guests and
        // a median from the café's days.
        if (facts.level && cafePaces != paces.end()) {
            CheckCrowdFits(facts, own->second, titleId, cafePaces->second);
        }
    }
}

void DayRules::CheckCard(int day, const std::string& crowd, const std::string& title,
                         const std::string& cardId, const std::string& card,
                         const std::map<int, std::string>& crowds) {
    const std::string dayName = "day " + std::to_string(day);
    // For the crowd "Lunch rush" the card must open with "Today: Lunch rush.", in upper or lower
    // case. The full stop belongs to the match, so a card that goes on with a longer crowd does
    // not pass.
    const std::string opening = "Today: " + crowd + ".";
    if (Dovra::LowerCased(card).rfind(Dovra::LowerCased(opening), 0) != 0) {
        report_(LOC_FILE, "loc " + Quoted(cardId),
                dayName + "'s card " + Quoted(card) +
                        " does not begin with the crowd of its book " + "title " + Quoted(title) +
                        ": it must begin " + Quoted(opening));
    }
    // No other day's crowd, unless one of the two crowds holds the other.
    const std::string lowerCrowd = Dovra::LowerCased(crowd);
    const std::vector<std::string> cardWords = WordRules::Words(card);
    std::set<std::string> named;
    for (const auto& [otherDay, other] : crowds) {
        const std::string lowerOther = Dovra::LowerCased(other);
        // This also passes over the day's own crowd, since a text contains itself. The set lets a
        // crowd shared by several days be reported once, under the earliest of them, as the map
        // runs in day order.
        if (Contains(lowerOther, lowerCrowd) || Contains(lowerCrowd, lowerOther) ||
            !named.insert(lowerOther).second) {
            continue;
        }
        if (WordRules::HoldsPhrase(cardWords, other)) {
            report_(LOC_FILE, "loc " + Quoted(cardId),
                    dayName + "'s card " + Quoted(card) + " names the crowd " + Quoted(other) +
                            " of day " + std::to_string(otherDay) + ", but its own crowd is " +
                            Quoted(crowd));
        }
    }
}

// Makes two separate checks on the crowd's words: the guests it names against the day's counts,
// and its quiet or busy words against the café's median pace. The first also runs for a day that
// has no pace.
void DayRules::CheckCrowdFits(const DayFacts& facts, const std::string& crowd,
                              const std::string& titleId, const std::vector<double>& cafePaces) {
    const std::string element = "loc " + Quoted(titleId);
    const std::string dayName = "day " + std::to_string(facts.day);
    const std::vector<std::string> crowdWords = WordRules::Words(crowd);
    // Each kind of guest it names is a largest group.
    int most = 0;
    std::vector<std::pair<int, std::string>> groups; // largest first
    for (const auto& [guest, count] : facts.guests) {
        most = std::max(most, count);
        // Counts are negated so that the plain ascending sort puts the largest group first and
        // equal groups in name order; they are negated back for the message. Lady 5 and gent 3
        // read "lady 5, gent 3".
        groups.emplace_back(-count, guest);
    }
    std::sort(groups.begin(), groups.end());
    std::string counted;
    for (const auto& [count, guest] : groups) {
        counted += (counted.empty() ? "" : ", ") + guest + " " + std::to_string(-count);
    }
    std::set<std::string> kinds;
    for (const std::string& word : crowdWords) {
        const char* kind = WordRules::GuestOfWord(word);
        // Words that name no guest are passed over, and two words for the same kind are checked
        // once, so one mistake gives one report.
        if (kind == nullptr || !kinds.insert(kind).second) {
            continue;
        }
        auto mine = facts.guests.find(kind);
        // Ties are allowed: with lady 4, gent 4 and student 2 the crowd may name ladies or gents
        // but not students. A kind that does not come at all fails too.
        if (mine == facts.guests.end() || mine->second < most) {
            report_(LOC_FILE, element,
                    "the crowd " + Quoted(crowd) + " names " + Quoted(word) +
                            ", but no largest group of " + dayName +
                            "'s guests is of that kind: " + (counted.empty() ? "none" : counted));
        }
    }
    // A quiet word calls the day at most as busy as its café's median day, a busy word at least.
    if (facts.lastArrival <= 0) {
        return;
    }
    auto says = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const char* w) {
            // Compares a std::string with the listed word, so the text counts and not the pointer.
            return std::find(crowdWords.begin(), crowdWords.end(), w) != crowdWords.end();
        });
    };
    const double median = Median(cafePaces);
    // The day's place among its café's days: "café 1's busiest day", "café 1's 3rd busiest day
    // of 15", counting the days beyond it.
    auto place = [&](const char* most, long beyond) {
        // `beyond` counts the days strictly further out, so days with equal paces share a place.
        // The parameter `most` is the word for the message and hides the guest count of the same
        // name.
        const std::string cafe = "café " + std::to_string(facts.cafe) + "'s ";
        return beyond == 0 ? cafe + most + " day"
                           : cafe + Ordinal(static_cast<int>(beyond) + 1) + " " + most +
                                     " day of " + std::to_string(cafePaces.size());
    };
    const std::string rate =
            Rate(facts.pace) + " products a minute against a median of " + Rate(median);
    // Strictly above, and strictly below in the busy check, so a day right at the median may be
    // called either. With a median of 10, "quiet" is reported at a pace of 12 and accepted at 10.
    if (says(QUIET_WORDS) && facts.pace > median) {
        const long busier = std::count_if(cafePaces.begin(), cafePaces.end(),
                                          [&](double pace) { return pace > facts.pace; });
        report_(LOC_FILE, element,
                "the crowd " + Quoted(crowd) + " calls " + dayName + " quiet, but it is " +
                        place("busiest", busier) + ": " + rate);
    }
    if (says(BUSY_WORDS) && facts.pace < median) {
        const long quieter = std::count_if(cafePaces.begin(), cafePaces.end(),
                                           [&](double pace) { return pace < facts.pace; });
        report_(LOC_FILE, element,
                "the crowd " + Quoted(crowd) + " calls " + dayName + " busy, but it is " +
                        place("quietest", quieter) + ": " + rate);
    }
}

void DayRules::CheckNewThings() {
    // Several things may have the same first day; its card must then hold the phrase of each, and
    // every one it lacks is reported separately.
    for (const auto& [thing, day] : FirstDays(facts_)) {
        const std::string cardId = Numbered("breif_text_l%02d", day);
        const std::string* card = Text(cardId);
        const NewThing& what = NEW_THINGS[thing];
        if (card == nullptr || Contains(Dovra::LowerCased(*card), what.phrase)) {
            continue;
        }
        report_(LOC_FILE, "loc " + Quoted(cardId),
                "day " + std::to_string(day) + " is the first day with " + what.what + " (" +
                        facts_[static_cast<size_t>(day - 1)].shows.at(thing) +
                        "), but its card does not say " + Quoted(what.phrase));
    }
}

std::string DayRules::FactsTable(const std::vector<DayFacts>& facts) {
    // Reckoned once for each café before the rows are written; a café without paces is shown with
    // a median of 0.
    std::map<int, double> medians;
    for (const auto& [cafe, paces] : CafePaces(facts)) {
        medians[cafe] = Median(paces);
    }
    const std::map<Thing, int> first = FirstDays(facts);
    std::string table = "day café  lady gent student  products last(s) pace/min median  new things "
                        "(* the first day of it from day 2)\n";
    for (const DayFacts& day : facts) {
        // Rows go through a fixed buffer, and snprintf cuts off what does not fit. The new things,
        // whose number varies, are therefore added to the string directly.
        char line[160];
        if (!day.level) {
            std::snprintf(line, sizeof line, "%3d %4d   (no level)\n", day.day, day.cafe);
            table += line;
            continue;
        }
        // A kind that does not come that day has no entry and is shown as 0. The table has columns
        // for three kinds, while the product count covers the orders of all guests.
        auto guests = [&](const char* kind) {
            auto found = day.guests.find(kind);
            return found == day.guests.end() ? 0 : found->second;
        };
        std::snprintf(line, sizeof line, "%3d %4d  %4d %4d %7d  %8d %7s %8s %6s ", day.day,
                      day.cafe, guests("lady"), guests("gent"), guests("student"), day.products,
                      Number(day.lastArrival).c_str(), Rate(day.pace).c_str(),
                      Rate(medians[day.cafe]).c_str());
        table += line;
        for (const auto& shown : day.shows) {
            auto firstDay = first.find(shown.first);
            // Day 1 gets no star, because the first days are reckoned from day 2; the same thing
            // may therefore stand without a star on day 1 and with one later.
            const bool isFirst = firstDay != first.end() && firstDay->second == day.day;
            table += std::string(" ") + NEW_THINGS[shown.first].column + (isFirst ? "*" : "");
        }
        table += "\n";
    }
    // Closes with one line for each thing found, giving the same fact that a report about its card
    // would quote.
    for (const auto& [thing, day] : first) {
        table += "first " + std::string(NEW_THINGS[thing].what) + ": day " + std::to_string(day) +
                 " (" + facts[static_cast<size_t>(day - 1)].shows.at(thing) + ")\n";
    }
    return table;
}
