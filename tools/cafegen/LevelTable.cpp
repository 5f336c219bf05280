#include "tools/cafegen/LevelTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include <pugixml.hpp>

#include "tools/cafegen/ArtSets.h"
#include "tools/cafegen/CafeLooks.h"
#include "tools/cafegen/RuleText.h"
#include "tools/cafegen/WideXml.h"

namespace {

// A stretch of days that share a menu; clients and gaps move evenly from its first day's values to
// its last day's.
struct Stretch {
    int firstDay;
    int lastDay;
    int clientsFirst;
    int clientsLast;
    double gapFirst;
    double gapLast;
    const char* menu;
    double sitShare;
    double secondShare;
};

// Wishes are single products or pairs: the boss joins a product into the hand that holds another
// only when a client wants that very pair, so three products could never be put together.
const Stretch kStretches[] = {
        // Café 1: single products and the first pairs, then every pair.
        {4, 8, 8, 10, 7.0, 6.5, "0100 1000 0010 0001 1100 0101", 0.2, 0.0},
        {9, 15, 10, 13, 6.5, 6.0, "0100 1000 0010 0001 1100 0101 0110 1001 0011 1010", 0.25, 0.1},
        // Café 2: mostly pairs, and more clients who wish again.
        {16, 25, 11, 14, 6.5, 6.0, "0100 1000 0010 0001 1100 0101 0110 1001 0011 1010", 0.3, 0.2},
        {26, 35, 13, 16, 6.0, 5.5, "0100 0001 1100 0101 0110 1001 0011 1010", 0.3, 0.3},
        // Café 3: mostly pairs, closer together, most clients wish twice.
        {36, 45, 14, 17, 6.0, 5.5, "0100 1000 1100 0101 0110 1001 0011 1010", 0.35, 0.35},
        {46, 59, 17, 20, 5.5, 5.0, "0100 1100 0101 0110 1001 0011 1010", 0.35, 0.45},
};

// Survival clients wish again this much more often than the clients of the career days whose
// menu they share: the café is busier the longer a run lasts.
constexpr double kSurvivalAgainMore = 0.15;

// Days after the third that offer a functional upgrade: two more in café 1 (besides days 2 and 3),
// three in café 2 and one in café 3, no more than the catalogue holds for each café.
const int kUpgradeDays[] = {7, 12, 18, 25, 32, 40};

// The clients of the café and the money a served wish brings at full patience (cfg.xml).
struct ClientKind {
    const char* name;
    int money;
};
const ClientKind kClients[] = {{"lady", 25}, {"gent", 30}, {"student", 20}};

// Workers and the skins (their parameters) every café has.
const char* const kWorkerSkins[][2] = {
        {"worker01", "baker"}, {"worker03", "cook"}, {"worker04", "juicer"}};

// A small deterministic generator: the same day gives the same clients on every run.
class DayRandom {
public:
    explicit DayRandom(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    double Unit() { return (Next() & 0xFFFF) / 65536.0; }

private:
    uint32_t state_;
};

// The level's settings for every object of the café's scene: plain things start with their
// "idle" animation, workers get their skin.
bool AppendObjects(pugi::xml_node level, int cafe, const std::string& sceneText,
                   std::string& error) {
    std::string text;
    if (!CafeSceneText(cafe, sceneText, text, error)) {
        return false;
    }
    pugi::xml_document scene;
    if (!scene.load_string(text.c_str())) {
        error = CafeSceneMember(cafe) + ": not well-formed XML";
        return false;
    }
    pugi::xml_node objects = level.append_child("objects");
    for (pugi::xml_node object : scene.child("root").child("objects").children("object")) {
        const std::string name = object.attribute("name").value();
        const std::string kind = object.attribute("class").value();
        pugi::xml_node entry = objects.append_child("object");
        entry.append_attribute("name") = name.c_str();
        if (kind == "item" || name.rfind("table", 0) == 0 ||
            name.rfind("client_sit_place", 0) == 0) {
            entry.append_attribute("anim") = "idle";
        }
        for (const auto& worker : kWorkerSkins) {
            if (name == worker[0]) {
                entry.append_attribute("skin") = worker[1];
            }
        }
    }
    return true;
}

void AppendMiniGame(pugi::xml_node level, int cafe) {
    pugi::xml_node part = level.append_child("partparams");
    part.append_attribute("bonus0101") = 3;
    part.append_attribute("bonus0201") = 2;
    part.append_attribute("bonus0301") = 2;
    part.append_attribute("bonus0401") = 1;
    part.append_attribute("bonus0501") = 1;
    part.append_attribute("speed") = 130 + 10 * cafe;
}

pugi::xml_node StartDocument(pugi::xml_document& document, const std::string& comment) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-16";
    document.append_child(pugi::node_comment).set_value((" " + comment + " ").c_str());
    return document.append_child("level");
}

// The prob of the order list after which `wishes` wishes stop, in percent of the clients, when
// each wish is followed by another with the share `again` up to the last list.
int SurvivalWishPercent(double again, int wishes) {
    const double reached = std::pow(again, wishes - 1);
    const double share = wishes < kMostSurvivalWishes ? reached * (1 - again) : reached;
    return static_cast<int>(std::lround(share * 100));
}

} // namespace

int CafeOfDay(int day) { return day <= 15 ? 1 : (day <= 35 ? 2 : 3); }

DayPlan PlanOfDay(int day) {
    DayPlan plan;
    plan.day = day;
    plan.cafe = CafeOfDay(day);
    for (const Stretch& s : kStretches) {
        if (day < s.firstDay || day > s.lastDay) {
            continue;
        }
        const double t = s.lastDay == s.firstDay
                                 ? 0
                                 : static_cast<double>(day - s.firstDay) / (s.lastDay - s.firstDay);
        plan.clients = static_cast<int>(
                std::lround(s.clientsFirst + t * (s.clientsLast - s.clientsFirst)));
        plan.gap = std::round((s.gapFirst + t * (s.gapLast - s.gapFirst)) * 10) / 10;
        plan.menu = Words(s.menu);
        plan.sitShare = s.sitShare;
        plan.secondShare = s.secondShare;
    }
    for (int upgradeDay : kUpgradeDays) {
        plan.upgrade = plan.upgrade || upgradeDay == day;
    }
    return plan;
}

bool CareerLevelText(int day, const std::string& sceneText, std::string& out, std::string& error) {
    const DayPlan plan = PlanOfDay(day);
    if (plan.clients == 0) {
        error = "career day " + std::to_string(day) + " has no plan";
        return false;
    }
    pugi::xml_document document;
    std::ostringstream about;
    about << "Day " << day << " (café " << plan.cafe << "): " << plan.clients
          << " clients; made by cafegen from its table of days.";
    pugi::xml_node level = StartDocument(document, about.str());
    level.append_attribute("doc") = CafeSceneMember(plan.cafe).c_str();
    if (plan.upgrade) {
        level.append_attribute("upgrade") = "func";
    }
    if (!AppendObjects(level, plan.cafe, sceneText, error)) {
        return false;
    }
    pugi::xml_node params = level.append_child("params");
    pugi::xml_node queue = level.append_child("events_queue");
    DayRandom random(static_cast<uint32_t>(day));
    double time = 2;
    int money = 0;
    bool sitting = false;
    for (int i = 0; i < plan.clients; ++i) {
        const ClientKind& client = kClients[random.Below(3)];
        pugi::xml_node point = queue.append_child("time_point");
        point.append_attribute("time") = Number(time).c_str();
        point.append_attribute("type") = "client";
        point.append_attribute("event") = client.name;
        const std::string& wish = plan.menu[random.Below(static_cast<int>(plan.menu.size()))];
        point.append_child("param").append_attribute("name") = wish.c_str();
        money += client.money;
        // No two guests in a row sit down, so a table is mostly free for the next.
        const bool sit = !sitting && random.Unit() < plan.sitShare;
        sitting = sit;
        if (sit) {
            point.append_child("param").append_attribute("name") = "sit";
        }
        if (random.Unit() < plan.secondShare) {
            const std::string& second = plan.menu[random.Below(static_cast<int>(plan.menu.size()))];
            point.append_child("param").append_attribute("name") = second.c_str();
            money += client.money;
        }
        // A pair takes longer to make: the next client comes a little later.
        const int products = static_cast<int>(std::count(wish.begin(), wish.end(), '1'));
        time += plan.gap + (products > 1 ? 2.5 : 0);
    }
    // What the day can pay at full patience: the goal asks for two fifths of it (clients wait
    // while others are served, and pay less), the expert for seven tenths.
    params.append_attribute("normal") = (money * 40 / 100) / 5 * 5;
    params.append_attribute("expert") = (money * 70 / 100) / 5 * 5;
    AppendMiniGame(level, plan.cafe);
    pugi::xml_node ach = level.append_child("achparams");
    ach.append_attribute("freeze") = 5;
    ach.append_attribute("candy") = 5;
    ach.append_attribute("clean") = 5;
    ach.append_attribute("no_broke") = 1;
    ach.append_attribute("bonus_cash") = 50 + 25 * (plan.cafe - 1);
    ach.append_attribute("bonus_super") = 4;
    ach.append_attribute("bonus_super_cash") = 100 + 50 * (plan.cafe - 1);
    out = XmlDocumentText(document);
    return true;
}

bool SurvivalLevelText(int cafe, const std::string& sceneText, std::string& out,
                       std::string& error) {
    pugi::xml_document document;
    pugi::xml_node level = StartDocument(
            document, std::string("The survival café of ") + CafeLookOf(cafe).sign +
                              ": clients come without end in three stages, each offering an "
                              "upgrade; made by cafegen.");
    level.append_attribute("doc") = CafeSceneMember(cafe).c_str();
    if (!AppendObjects(level, cafe, sceneText, error)) {
        return false;
    }
    pugi::xml_node stages = level.append_child("stages");
    for (int stage = 2; stage <= 3; ++stage) {
        pugi::xml_node entry = stages.append_child("stage");
        entry.append_attribute("num") = stage;
        entry.append_attribute("upgrade") = "func";
    }
    pugi::xml_node queue = level.append_child("events_queue");
    pugi::xml_node templates = queue.append_child("templates");
    // The menus of the café's two stretches of career days.
    const DayPlan early = PlanOfDay(cafe == 2 ? 16 : 36);
    const DayPlan late = PlanOfDay(cafe == 2 ? 35 : 59);
    const char* const names[] = {"early", "late"};
    for (const DayPlan* plan : {&early, &late}) {
        pugi::xml_node tpl = templates.append_child("order_template");
        tpl.append_attribute("name") = names[plan == &early ? 0 : 1];
        pugi::xml_node stand = tpl.append_child("stand");
        stand.append_attribute("prob") = 1;
        for (int wishes = 1; wishes <= kMostSurvivalWishes; ++wishes) {
            pugi::xml_node list = stand.append_child("order_list");
            list.append_attribute("prob") =
                    SurvivalWishPercent(plan->secondShare + kSurvivalAgainMore, wishes);
            for (const std::string& wish : plan->menu) {
                pugi::xml_node order = list.append_child("order");
                order.append_attribute("name") = wish.c_str();
                order.append_attribute("prob") = 1;
            }
        }
        pugi::xml_node sit = tpl.append_child("sit");
        sit.append_attribute("prob") = Number(plan->sitShare).c_str();
        pugi::xml_node list = sit.append_child("order_list");
        list.append_attribute("prob") = 1;
        pugi::xml_node order = list.append_child("order");
        order.append_attribute("name") = "sit";
        order.append_attribute("prob") = 1;
    }
    pugi::xml_node stageList = queue.append_child("stages");
    const int points[] = {150 + 50 * cafe, 400 + 150 * cafe, 900 + 300 * cafe};
    for (int stage = 0; stage < 3; ++stage) {
        pugi::xml_node entry = stageList.append_child("stage");
        entry.append_attribute("points") = points[stage];
        // Clients come faster with each stage and in the later café.
        const double slow = 10 - 1.5 * stage - 0.5 * (cafe - 1);
        const double fast = std::max(3.0, slow - 4);
        for (int k = 0; k < 2; ++k) {
            pugi::xml_node tpl = entry.append_child("time_point_template");
            tpl.append_attribute("type") = "client";
            tpl.append_attribute("event") = kClients[(stage + k) % 3].name;
            tpl.append_attribute("prob") = 1;
            tpl.append_attribute("time_min") = Number(fast).c_str();
            tpl.append_attribute("time_max") = Number(slow).c_str();
            tpl.append_attribute("order_template") = stage == 0 ? "early" : "late";
        }
    }
    // In survival an angry client costs a life and no money, so no loss is shown.
    pugi::xml_node overrides = level.append_child("override_clients");
    for (const ClientKind& client : kClients) {
        pugi::xml_node entry = overrides.append_child("client");
        entry.append_attribute("name") = client.name;
        entry.append_attribute("client_losses_money") = 0;
    }
    AppendMiniGame(level, cafe);
    out = XmlDocumentText(document);
    return true;
}

bool BuildLevels(const std::string& sceneText, SampleFiles& out, std::string& error) {
    std::string text;
    for (int day = kFirstTableDay; day <= kLastCareerDay; ++day) {
        if (!CareerLevelText(day, sceneText, text, error)) {
            return false;
        }
        out.Put("data", "cfg\\l" + std::to_string(day) + ".xml", WidenXmlText(text));
    }
    for (int cafe = 2; cafe <= 3; ++cafe) {
        if (!SurvivalLevelText(cafe, sceneText, text, error)) {
            return false;
        }
        out.Put("data", "cfg\\e" + std::to_string(cafe) + ".xml", WidenXmlText(text));
    }
    return true;
}
