#include "tools/cafegen/WishRules.h"
#include "tools/cafegen/RuleText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "engine/board/LevelEventTemplates.h"
#include "tools/cafegen/NameRules.h"

namespace {

// At least this many wishes can come first, none for more than this share of the clients.
constexpr size_t FIRST_WISHES = 3;
constexpr double MOST_OF_ONE = 0.5;
// Shares below this are rounding left over from the float weights, not a wish.
constexpr double TINY = 1e-9;

bool IsWish(const std::string& order) { return !order.empty() && order != "sit"; }

// The share of the interval [0, total] above `floor`: how often a value drawn there lies above it.
double ShareAbove(double floor, double total) {
    if (!(total > 0.0)) {
        return 0.0;
    }
    return std::clamp((total - std::max(floor, 0.0)) / total, 0.0, 1.0);
}

// The share of a list's draws that give `choice`: the draw r in [0, list total] gives the first
// choice whose prob is above what is left of r after the probs of the choices before it.
double ChoiceShare(const OrderList& list, size_t choice) {
    if (!(list.total > 0.0f)) {
        return 0.0;
    }
    double before = 0.0;  // the sum of the probs before the choice
    double highest = 0.0; // the largest such sum: r lies above it when every earlier choice failed
    for (size_t i = 0; i < choice; ++i) {
        before += list.choices[i].prob;
        highest = std::max(highest, before);
    }
    const double top = std::min<double>(before + list.choices[choice].prob, list.total);
    return std::max(0.0, top - highest) / list.total;
}

// The lists of a stand or sit element walked as the engine walks them: a value is drawn in
// [0, total], list i is visited while the value stays above the sum of the probs before it, and
// each visited list draws one choice of its own, apart from the walk. Adds to `shares` the share
// (times `weight`) of clients whose first wish these lists give; answers the share (times
// `weight`) to whom they give none.
double AddFirstWishes(const std::vector<OrderList>& lists, float total, double weight,
                      std::map<std::string, double>& shares) {
    double noWishYet = weight; // drew no wish from the lists before this one
    double none = weight;
    double sum = 0.0;
    double passed = 0.0; // the largest sum of the probs before this list
    for (const OrderList& list : lists) {
        const double reaching = noWishYet * ShareAbove(passed, total);
        double wish = 0.0;
        for (size_t i = 0; i < list.choices.size(); ++i) {
            const double share = ChoiceShare(list, i);
            if (IsWish(list.choices[i].name) && share > 0.0) {
                shares[list.choices[i].name] += reaching * share;
                wish += share;
            }
        }
        none -= reaching * wish;
        noWishYet *= 1.0 - wish;
        sum += list.prob;
        passed = std::max(passed, sum);
    }
    return none;
}

// The level document's text as the engine reads it: the byte-order mark dropped, UTF-16
// little-endian up to the first zero unit.
std::u16string EngineText(const Bytes& bytes) {
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

} // namespace

WishRules::WishRules(const SampleFiles& files, Report report)
    : files_(files), report_(std::move(report)) {}

std::map<std::string, double> WishRules::FirstWishShares(const OrderTemplate& orders) {
    std::map<std::string, double> shares;
    // The seat is decided before the stand lists are walked: a in [0, sit + stand] above stand.
    const double seated = ShareAbove(orders.standProb, orders.sitProb + orders.standProb);
    const double none = AddFirstWishes(orders.standLists, orders.standTotal, 1.0, shares);
    AddFirstWishes(orders.sitLists, orders.sitTotal, none * seated, shares);
    for (auto it = shares.begin(); it != shares.end();) {
        it = it->second > TINY ? std::next(it) : shares.erase(it);
    }
    return shares;
}

void WishRules::Run() {
    win32::CoInitialize(nullptr);
    for (const auto& [file, survival] : NameRules::LevelFiles()) {
        if (survival && files_.Has(file)) {
            CheckLevel(file);
        }
    }
    win32::CoUninitialize();
}

void WishRules::CheckLevel(const std::string& file) {
    std::unique_ptr<XmlDocument> document;
    if (!XmlCreateDocument(document) || !document->loadXML(EngineText(*files_.Find(file)))) {
        return; // the validator names a level that does not parse
    }
    // The templates and stages as the level's event queue reads them: the first template of a
    // name counts, and a stage names its templates by name.
    XmlNode queue = document->selectSingleNode(u"level/events_queue");
    if (!queue) {
        return;
    }
    std::map<std::string, std::unique_ptr<OrderTemplate>> templates;
    XmlNodeList nodes = queue.selectNodes(u"templates/order_template");
    for (long i = 0; i < nodes.length(); ++i) {
        std::unique_ptr<OrderTemplate> entry = ReadOrderTemplate(nodes.item(i));
        templates.emplace(entry->name, std::move(entry));
    }
    std::set<const OrderTemplate*> drawn;
    XmlNodeList stages = queue.selectNodes(u"stages/stage");
    for (long i = 0; i < stages.length(); ++i) {
        for (const TimePointTemplate& entry : ReadEventStage(stages.item(i), templates).templates) {
            if (entry.prob > 0.0f && entry.orderTemplate != nullptr) {
                drawn.insert(entry.orderTemplate);
            }
        }
    }
    for (const auto& [name, orders] : templates) {
        if (!drawn.count(orders.get())) {
            continue;
        }
        const std::string element = "order_template " + Quoted(name);
        const std::map<std::string, double> shares = FirstWishShares(*orders);
        if (shares.size() < FIRST_WISHES) {
            std::string wishes;
            for (const auto& [wish, share] : shares) {
                wishes += (wishes.empty() ? "" : ", ") + Quoted(wish);
            }
            report_(file, element,
                    (shares.empty() ? std::string("its clients wish nothing first")
                                    : std::string("its clients' first wish is always ") +
                                              (shares.size() > 1 ? "one of " : "") + wishes) +
                            ": at least " + std::to_string(FIRST_WISHES) +
                            " different wishes must be able to come first");
        }
        for (const auto& [wish, share] : shares) {
            if (share > MOST_OF_ONE + TINY) {
                report_(file, element,
                        Quoted(wish) + " is the first wish of " +
                                std::to_string(std::lround(share * 100)) +
                                " % of its clients: no wish may come first for more than half");
            }
        }
    }
}
