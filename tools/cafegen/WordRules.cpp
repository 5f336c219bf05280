/*
 * Checks the wording of the game's texts, both on its own and against what the level files
 * contain. Some checks look at the texts alone: one word for one thing, and no career or survival
 * words in boxes both modes share. Others compare a text with levels: the help page with the bonus
 * row's items, and briefings and hints with the guests and products of their day or café. All of
 * them split text into lower-case words first and compare whole words. Products travel as bit
 * masks, so what a guest type wants over a whole level is the OR of its orders.
 */
#include "tools/cafegen/WordRules.h"
#include "tools/cafegen/RuleText.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "game/screens/CareerCafes.h"
#include "tools/cafegen/LocTexts.h"

namespace {

// Every report is filed under the text file, even when a level disagrees with it; the level is
// then named in the message.
const char* const LOC_FILE = "cfg\\loc.xml";

// The products by the characters of an order's mask: "1000" a cake, "0100" a coffee, "0010" a
// sandwich, "0001" a juice.
const char* const PRODUCTS[WordRules::PRODUCT_COUNT] = {"cake", "coffee", "sandwich", "juice"};

// The words that name a kind of guest (the client types of the levels' events) or a product.
struct Name {
    const char* word;
    const char* guest; // the client type, or null for a product
    int product;       // the product's place in a mask, or -1 for a guest
};
// Words are compared whole, so each singular and plural needs its own row. The guest column must
// match the "event" values of the levels' client points exactly, as it is used as a key into
// GuestWishes' result.
const Name NAMES[] = {
        {"lady", "lady", -1},       {"ladies", "lady", -1},      {"gent", "gent", -1},
        {"gents", "gent", -1},      {"gentleman", "gent", -1},   {"gentlemen", "gent", -1},
        {"student", "student", -1}, {"students", "student", -1}, {"cake", nullptr, 0},
        {"cakes", nullptr, 0},      {"coffee", nullptr, 1},      {"coffees", nullptr, 1},
        {"sandwich", nullptr, 2},   {"sandwiches", nullptr, 2},  {"juice", nullptr, 3},
        {"juices", nullptr, 3},
};

// One word for one thing: the word the texts use, and the words that must not stand for it.
struct OneWord {
    const char* word;
    std::vector<const char*> others;
};
// The other words may be phrases of several words, matched by HoldsPhrase. Each form is listed
// apart: "cloth" does not match "cloths" or "clothes".
const OneWord ONE_WORD[] = {
        {"guest", {"client", "clients", "customer", "customers"}},
        {"bucket", {"cloth", "cloths", "rag", "rags", "mop"}},
        {"bonus row", {"top row"}},
        {"product", {"thing", "things"}},
};

// The items the bonus row brings, by their type number in a level's weights ("bonus<tt><ss>",
// tt from 1), each with the words that name it as the row draws it.
struct RowItem {
    const char* what;
    std::vector<const char*> words;
};
// The order is the type number less one: type 1 is "coin" at index 0, type 5 the lightning bolt at
// index 4. CheckRowHelp indexes this table with that number, so rows must not be reordered.
const RowItem ROW_ITEMS[] = {
        {"coin", {"coin", "coins"}},
        {"sponge", {"sponge", "sponges"}},
        {"snowflake", {"snowflake", "snowflakes"}},
        {"heart", {"heart", "hearts"}},
        {"lightning bolt", {"lightning bolt", "lightning bolts", "bolt", "bolts"}},
};
// Has to equal the number of rows above; a larger count would let CheckRowHelp index past the
// table.
constexpr int ROW_ITEM_COUNT = 5;
constexpr int ROW_STEPS = 40;

// The message boxes the escape menu asks with, in a career day and in a survival run alike
// ("db01_<part>_<key>"), and the words that speak of one of the two only.
const char* const BOTH_MODES_BOXES[] = {"restlvl", "exitmenu"};
const char* const ONE_MODE_WORDS[] = {"day", "days", "today", "run", "runs", "stage", "stages"};

// The sentences of a text, each ending at ". ; : ! ?", without their spaces around.
std::vector<std::string> Sentences(const std::string& text) {
    std::vector<std::string> sentences;
    size_t start = 0;
    while (start < text.size()) {
        // Without a closing mark find_first_of gives npos, and the minimum turns that into the end
        // of the text, so the last sentence is kept.
        const size_t end = std::min(text.find_first_of(".;:!?", start), text.size());
        const size_t first = text.find_first_not_of(' ', start);
        // Drops pieces with nothing in them. In "Hurry!! Cakes" the piece between the two marks is
        // empty, and after trailing spaces `first` is npos, which is never below `end`.
        if (first < end) {
            sentences.push_back(text.substr(first, end - first));
        }
        start = end + 1;
    }
    return sentences;
}

// The products of every order below `node` (an order template holds its orders three levels
// down; deeper documents are no template).
unsigned OrderBits(const pugi::xml_node& node, int depth) {
    unsigned bits = 0;
    for (pugi::xml_node child : node.children()) {
        if (std::string(child.name()) == "order") {
            // A name that is no product mask, such as "sit", adds no bits. The search does not go
            // below an order element.
            bits |= WordRules::MaskBits(child.attribute("name").value());
        } else if (depth < 4) {
            // The caller starts at depth 0, so orders are found from one to five levels below the
            // template, and the recursion is bounded whatever the document's shape.
            bits |= OrderBits(child, depth + 1);
        }
    }
    return bits;
}

// A set keeps the words sorted and free of duplicates, so the same findings always give the same
// message: {"lady", "gent"} joined by " or " reads "gent or lady".
std::string Joined(const std::set<std::string>& words, const char* between) {
    std::string all;
    for (const std::string& word : words) {
        all += (all.empty() ? "" : between) + word;
    }
    return all;
}

bool IsClient(const pugi::xml_node& point) {
    return std::string(point.attribute("type").value()) == "client";
}

} // namespace

std::vector<std::string> WordRules::Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to UTF-8 characters beyond ASCII and are kept, so "café" stays
        // one word. They are not lower-cased; only A to Z are.
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u >= 0x80) {
            word.push_back(c);
        } else if (u >= 'A' && u <= 'Z') {
            word.push_back(static_cast<char>(u - 'A' + 'a'));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // A text that ends in a letter or digit has no separator to close its last word.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

unsigned WordRules::MaskBits(const std::string& name) {
    // Anything but exactly four characters of 0 and 1 gives 0, the same answer as "0000", so
    // callers can OR the result of any name.
    if (name.size() != PRODUCT_COUNT) {
        return 0;
    }
    unsigned bits = 0;
    for (int k = 0; k < PRODUCT_COUNT; ++k) {
        if (name[static_cast<size_t>(k)] == '1') {
            // The leftmost character is the lowest bit: "1000" gives 1 and "0110" gives 2 + 4 = 6.
            // The bit number is thus also the index into PRODUCTS.
            bits |= 1u << k;
        } else if (name[static_cast<size_t>(k)] != '0') {
            return 0;
        }
    }
    return bits;
}

bool WordRules::HoldsPhrase(const std::vector<std::string>& words, const std::string& phrase) {
    // The phrase is split the same way as the text, so case and punctuation do not matter, and its
    // words must follow each other directly. "Top-row" holds "top row", but "top of the row" does
    // not. A phrase without words would be found in any text that has some.
    const std::vector<std::string> run = Words(phrase);
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

const char* WordRules::ProductName(int bit) {
    return bit >= 0 && bit < PRODUCT_COUNT ? PRODUCTS[bit] : "";
}

const char* WordRules::GuestOfWord(const std::string& word) {
    // Product words and unknown words both answer null, as only rows with a guest are compared.
    for (const Name& name : NAMES) {
        if (name.guest != nullptr && word == name.word) {
            return name.guest;
        }
    }
    return nullptr;
}

WordRules::WordRules(const pugi::xml_node& locRoot, LevelRoot levels, Report report)
    : texts_(LocTexts(locRoot)), levels_(std::move(levels)), report_(std::move(report)) {}

std::map<std::string, unsigned> WordRules::GuestWishes(const pugi::xml_node& level) {
    std::map<std::string, unsigned> wishes;
    const pugi::xml_node queue = level.child("events_queue");
    for (pugi::xml_node point : queue.children("time_point")) {
        if (IsClient(point)) {
            // The lookup itself enters the guest type, with no bits. A guest who comes but orders
            // no product is therefore in the map with 0, which CheckDayWords tells apart from a
            // guest who never comes.
            unsigned& bits = wishes[point.attribute("event").value()];
            for (pugi::xml_node param : point.children("param")) {
                bits |= MaskBits(param.attribute("name").value());
            }
        }
    }
    // Survival: each stage's clients take their orders from the order template they name.
    std::map<std::string, unsigned> templates;
    // Templates are gathered before the stages because the stages refer to them by name. Templates
    // with the same name have their products merged.
    for (pugi::xml_node tpl : queue.child("templates").children("order_template")) {
        templates[tpl.attribute("name").value()] |= OrderBits(tpl, 0);
    }
    for (pugi::xml_node stage : queue.child("stages").children("stage")) {
        for (pugi::xml_node point : stage.children("time_point_template")) {
            if (IsClient(point)) {
                unsigned& bits = wishes[point.attribute("event").value()];
                auto found = templates.find(point.attribute("order_template").value());
                // A stage that names an unknown template still counts its guest as coming, just
                // without wishes from there.
                if (found != templates.end()) {
                    bits |= found->second;
                }
            }
        }
    }
    return wishes;
}

void WordRules::Run() {
    CheckOneWord();
    CheckBothModes();
    CheckRowHelp();
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        const std::string level = "cfg\\l" + std::to_string(day) + ".xml";
        // A day has two texts under differently padded ids: day 7 looks up "breif_l7" and
        // "breif_text_l07". An id without a text is passed over in CheckDayWords.
        CheckDayWords(Numbered("breif_l%d", day), level);
        CheckDayWords(Numbered("breif_text_l%02d", day), level);
    }
    // The tutorial's hints show on day 1 alone.
    for (const auto& entry : texts_) {
        const std::string& id = entry.first;
        // "tutorial" is eight characters long, so the rest must be at least one character and
        // digits only: "tutorial12" is checked, "tutorial" and "tutorial_end" are not.
        if (id.rfind("tutorial", 0) == 0 && id.size() > 8 &&
            id.find_first_not_of("0123456789", 8) == std::string::npos) {
            CheckDayWords(id, "cfg\\l1.xml");
        }
    }
    for (int cafe = 1; cafe <= career::CAFES; ++cafe) {
        CheckDayWords(Numbered("ebreif_text_l%02d", cafe),
                      "cfg\\e" + std::to_string(cafe) + ".xml");
    }
}

// The kinds of item (bit t - 1 for type t) a level's bonus row can bring: those with a weight
// above 0 at some step.
unsigned RowItemsBrought(const pugi::xml_node& level) {
    const pugi::xml_node weights = level.child("partparams");
    unsigned bits = 0;
    for (int type = 1; type <= ROW_ITEM_COUNT; ++type) {
        for (int step = 1; step <= ROW_STEPS; ++step) {
            char name[16];
            // Type 3 at step 12 reads "bonus0312". Nine characters and the closing zero fit the
            // buffer.
            std::snprintf(name, sizeof name, "bonus%02d%02d", type, step);
            // A missing attribute counts as weight 0, so a level without "partparams" brings
            // nothing.
            if (weights.attribute(name).as_float(0) > 0) {
                bits |= 1u << (type - 1);
            }
        }
    }
    return bits;
}

void WordRules::CheckRowHelp() {
    std::map<int, std::string> bringers; // type to the first level whose row brings it
    auto look = [&](const std::string& file) {
        const pugi::xml_node level = levels_(file);
        if (!level) {
            return;
        }
        const unsigned bits = RowItemsBrought(level);
        for (int t = 0; t < ROW_ITEM_COUNT; ++t) {
            if ((bits & (1u << t)) != 0) {
                // emplace keeps the first file for a type. Days are looked at before the survival
                // cafés, so a message names the earliest day that brings the item, and a café only
                // when no day does.
                bringers.emplace(t, file);
            }
        }
    };
    for (int day = 1; day <= career::LAST_DAY; ++day) {
        look("cfg\\l" + std::to_string(day) + ".xml");
    }
    for (int cafe = 1; cafe <= career::CAFES; ++cafe) {
        look("cfg\\e" + std::to_string(cafe) + ".xml");
    }
    // When no level fills the row, no help page has to explain it.
    if (bringers.empty()) {
        return;
    }
    // The help page of the bonus row: the page ("lbl_help<n>") that names it.
    for (const auto& [id, text] : texts_) {
        // "lbl_help" is eight characters long too; ids with nothing or with more than digits after
        // it are not pages.
        if (id.rfind("lbl_help", 0) != 0 || id.size() == 8 ||
            id.find_first_not_of("0123456789", 8) != std::string::npos) {
            continue;
        }
        const std::vector<std::string> words = Words(text);
        if (!HoldsPhrase(words, "bonus row")) {
            continue;
        }
        for (const auto& [type, file] : bringers) {
            const RowItem& item = ROW_ITEMS[type];
            // One of the item's words is enough, so "bolts" alone names the lightning bolt.
            const bool named = std::any_of(item.words.begin(), item.words.end(),
                                           [&](const char* w) { return HoldsPhrase(words, w); });
            if (!named) {
                report_(LOC_FILE, "loc " + Quoted(id),
                        "explains the bonus row but not the " + std::string(item.what) +
                                ", which the row of " + file + " brings");
            }
        }
        // Only the first page that mentions the bonus row is judged, so the explanation cannot be
        // spread over several pages. Getting past the loop means that no page mentions it.
        return;
    }
    report_(LOC_FILE, "help pages \"lbl_help<n>\"",
            "no page explains the bonus row, which the row of " + bringers.begin()->second +
                    " fills");
}

void WordRules::CheckBothModes() {
    for (const char* key : BOTH_MODES_BOXES) {
        for (const char* part : {"text1", "text2", "btnyes", "btnno"}) {
            const std::string id = std::string("db01_") + part + "_" + key;
            auto text = texts_.find(id);
            // Not every box needs all four parts, so an id without a text is no error here.
            if (text == texts_.end()) {
                continue;
            }
            for (const std::string& word : Words(text->second)) {
                for (const char* one : ONE_MODE_WORDS) {
                    // Every occurrence is reported, so a text that says "day" twice gives two
                    // reports.
                    if (word == one) {
                        report_(LOC_FILE, "loc " + Quoted(id),
                                "speaks of a " + Quoted(word) +
                                        ", but the escape menu asks it in a career day and in a "
                                        "survival run alike");
                    }
                }
            }
        }
    }
}

void WordRules::CheckOneWord() {
    for (const auto& [id, text] : texts_) {
        const std::vector<std::string> words = Words(text);
        for (const OneWord& thing : ONE_WORD) {
            for (const char* other : thing.others) {
                // Asks only whether the phrase occurs, so a text gets one report for each listed
                // word it uses, however often it uses it.
                if (HoldsPhrase(words, other)) {
                    report_(LOC_FILE, "loc " + Quoted(id),
                            "calls the " + std::string(thing.word) + " " + Quoted(other) +
                                    ", but the texts call it " + Quoted(thing.word) +
                                    ": one thing has one word");
                }
            }
        }
    }
}

void WordRules::CheckDayWords(const std::string& id, const std::string& file) {
    auto text = texts_.find(id);
    if (text == texts_.end()) {
        return;
    }
    const pugi::xml_node level = levels_(file);
    // The words cannot be judged without the level, so nothing is reported here.
    if (!level) {
        return;
    }
    const std::map<std::string, unsigned> wishes = GuestWishes(level);
    // All products that any guest of the level wants, used to judge a product word on its own
    // before it is paired with guests.
    unsigned brought = 0;
    for (const auto& kind : wishes) {
        brought |= kind.second;
    }
    const std::string element = "loc " + Quoted(id);
    // Pairs are judged within a sentence, so a guest in one sentence is never matched with a
    // product in the next.
    for (const std::string& sentence : Sentences(text->second)) {
        std::set<std::string> guests;
        unsigned products = 0;
        for (const std::string& word : Words(sentence)) {
            for (const Name& name : NAMES) {
                if (word != name.word) {
                    continue;
                }
                if (name.guest != nullptr && !wishes.count(name.guest)) {
                    report_(LOC_FILE, element,
                            "names " + Quoted(word) + ", but " + file + " brings no " + name.guest +
                                    " among its guests");
                } else if (name.guest != nullptr) {
                    // Only guests found in `wishes` get in, which is why the calls of wishes.at
                    // below cannot throw.
                    guests.insert(name.guest);
                } else if ((brought & (1u << name.product)) == 0) {
                    report_(LOC_FILE, element,
                            "names " + Quoted(word) + ", but no guest of " + file + " wants " +
                                    PRODUCTS[name.product]);
                } else {
                    // A product nobody wants has been reported above and stays out of the pairing,
                    // so it is not reported again as a mismatch.
                    products |= 1u << name.product;
                }
            }
        }
        if (guests.empty() || products == 0) {
            continue;
        }
        // Guests and products named together: each product is wanted by a guest named, and
        // each guest named wants one of the products.
        std::set<std::string> named;
        for (int k = 0; k < PRODUCT_COUNT; ++k) {
            if (products & (1u << k)) {
                named.insert(PRODUCTS[k]);
            }
        }
        // Both checks below can word the same finding: when "ladies" stands with "coffee" and no
        // lady wants any, each gives "no lady wants coffee", and the set keeps one.
        std::set<std::string> mismatches;
        for (int k = 0; k < PRODUCT_COUNT; ++k) {
            const bool wanted = std::any_of(guests.begin(), guests.end(), [&](const auto& guest) {
                return (wishes.at(guest) & (1u << k)) != 0;
            });
            if ((products & (1u << k)) != 0 && !wanted) {
                mismatches.insert("no " + Joined(guests, " or ") + " wants " + PRODUCTS[k]);
            }
        }
        // Catches what the product check lets through. If ladies want cake (1) and gents coffee
        // (2), "Ladies and gents love cake" has a taker for the cake, but 2 & 1 is 0, so "no gent
        // wants cake" is added.
        for (const std::string& guest : guests) {
            if ((wishes.at(guest) & products) == 0) {
                mismatches.insert("no " + guest + " wants " + Joined(named, " or "));
            }
        }
        // All mismatches of a sentence go into one report.
        if (!mismatches.empty()) {
            report_(LOC_FILE, element,
                    "its sentence " + Quoted(sentence) + " pairs guests and products as " + file +
                            " does not: " + Joined(mismatches, "; "));
        }
    }
}
