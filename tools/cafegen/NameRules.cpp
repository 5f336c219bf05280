/*
 * Checks that the pictures, texts, widgets and level files the game asks for by name exist, and
 * that nothing lies over a clickable widget and takes its clicks. The constructor collects the ids
 * of usable textures and of texts into two sets; the checks build the ids they expect from day,
 * café, upgrade and box names and look them up there through NeedImage and NeedText. Widgets are
 * instead followed by name through the tree of the UI document. Run starts the checks, and
 * findings leave through the two report callbacks, so a check goes on after a finding wherever it
 * still has something to look at.
 */
#include "tools/cafegen/NameRules.h"
#include "tools/cafegen/RuleText.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Counts here must match the generator's table: its last career day, kLastCareerDay, is also 59.
// If only one of the two is raised, the new days either go unchecked or are reported as missing.
constexpr int CAREER_DAYS = 59;
constexpr int SURVIVAL_CAFES = 3;
constexpr int CAFES = 3;
// The most days one café has: the career book's day widgets and the number texts go this far.
constexpr int MOST_DAYS_IN_CAFE = 24;
constexpr int HUD_ACHIEVEMENT_ICONS = 4;
// Only achievements 1 to 3 have step widgets, so the fourth of the icons above is looked up
// without any.
constexpr int HUD_STEP_ACHIEVEMENTS = 3;
constexpr int HUD_ACHIEVEMENT_STEPS = 5;
constexpr int CAREER_ACHIEVEMENTS = 4;

const char* const UI_FILE = "cfg\\ui.xml";
const char* const LOC_FILE = "cfg\\loc.xml";
const char* const CFG_FILE = "cfg\\cfg.xml";

// Matched against a widget's "type" attribute. A type left out here is neither tested for covers
// nor makes its group count as a page of its own in ShowsOnly.
const std::set<std::string> CLICKABLE = {"qcbutton", "qccheckbox", "qcslider", "qclist", "qcedit"};

// The comic pages of the career book, in the order the career shows them.
const char* const COMIC_PAGES[] = {"comix00a", "comix00b", "comix00c", "comix05", "comix15",
                                   "comix25",  "comix35",  "comix45",  "comix60"};

// The keys of the game's message boxes.
const char* const BOX_KEYS[] = {"delprof", "delcareer",  "restlvl",          "exitmenu", "upgrade",
                                "nosave",  "nosettings", "nosaveorsettings", "levelfail"};

// Widgets the game shows in place of a clickable one at the same spot, never with it: the
// career book's café title and the survival choice's café text stand where the chosen café's
// button was.
const std::map<std::string, std::string>& ShownInsteadOf() {
    // The key is the widget on top and the value the button it may cover. Only that pair is
    // excused: "cafe1_text" over "cafe1_button" passes, over "cafe2_button" it is still reported.
    static const std::map<std::string, std::string> pairs = {
            {"cafe1_text_big", "cafe1_button"}, {"cafe2_text_big", "cafe2_button"},
            {"cafe3_text_big", "cafe3_button"}, {"cafe1_text", "cafe1_button"},
            {"cafe2_text", "cafe2_button"},     {"cafe3_text", "cafe3_button"},
    };
    return pairs;
}

// The page turn's sheets cover the book only while a page turns, when its buttons wait anyway.
const std::set<std::string>& TurnSheets() {
    static const std::set<std::string> names = {"f_pages", "f_cover", "b_pages", "b_cover"};
    return names;
}

// A picture or text, or a group of them with nothing clickable inside (the career book's row of
// achievements): what covers a button for the eye alone. A group that holds buttons is a page of
// its own, shown instead of what lies under it.
bool ShowsOnly(const pugi::xml_node& node) {
    const std::string type = node.attribute("type").value();
    if (type == "qctext") {
        return true;
    }
    if (type != "qcdialog") {
        return false;
    }
    // The search goes to any depth, so a button nested several groups down still makes the outer
    // group a page. An empty group has nothing clickable and counts as show-only.
    for (pugi::xpath_node inside : node.select_nodes(".//element")) {
        if (CLICKABLE.count(inside.node().attribute("type").value())) {
            return false;
        }
    }
    return true;
}

// Looks at direct children only. With no match, or with a null node given, the result is a null
// node, so calls can be chained and tested once at the end.
pugi::xml_node Child(const pugi::xml_node& node, const std::string& name) {
    return node.find_child_by_attribute("element", "name", name.c_str());
}

// The widget at a path of names below `node` ("career_dlg/left_page/day_mark").
pugi::xml_node AtPath(pugi::xml_node node, const std::string& path) {
    // Takes one name per turn: for "left_page/goal_01" the slash is at 9, so the first step finds
    // "left_page" and the next starts at 10. The last name has no slash and runs to the end of the
    // string. A name that isn't found makes the node null, which ends the loop and is returned.
    size_t start = 0;
    while (node && start <= path.size()) {
        const size_t end = path.find('/', start);
        node = Child(node, path.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return node;
}

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // Edges that merely touch do not overlap: a box at x 0 with width 10 and one at x 10 share no
    // pixel. The size tests come first because a box with no area could otherwise count as lying
    // inside another.
    bool Overlaps(const Box& o) const {
        return w > 0 && h > 0 && o.w > 0 && o.h > 0 && x < o.x + o.w && o.x < x + w &&
               y < o.y + o.h && o.y < y + h;
    }
};

// A missing attribute reads as 0, so a widget without a width or height never overlaps anything.
Box BoxOf(const pugi::xml_node& node) {
    return {node.attribute("x").as_int(), node.attribute("y").as_int(),
            node.attribute("width").as_int(), node.attribute("height").as_int()};
}

} // namespace

NameRules::NameRules(const SampleFiles& files, const pugi::xml_node& uiRoot,
                     const pugi::xml_node& locRoot, const pugi::xml_node& cfgRoot, Report report,
                     Report missingLevel)
    : files_(files), ui_(uiRoot), cfg_(cfgRoot), report_(std::move(report)),
      missingLevel_(std::move(missingLevel)) {
    for (pugi::xml_node texture : ui_.children("texture")) {
        // An id whose file is missing is not registered by the game either.
        if (files_.Has(texture.attribute("file").value())) {
            images_.insert(texture.attribute("id").value());
        }
    }
    for (pugi::xml_node loc : locRoot.children("loc")) {
        texts_.insert(loc.attribute("id").value());
    }
}

// Gives 62 entries, the 59 career days and then the 3 survival cafés; the flag is true for
// survival.
std::vector<std::pair<std::string, bool>> NameRules::LevelFiles() {
    std::vector<std::pair<std::string, bool>> levels;
    for (int day = 1; day <= CAREER_DAYS; ++day) {
        levels.emplace_back(Numbered("cfg\\l%d.xml", day), false);
    }
    for (int cafe = 1; cafe <= SURVIVAL_CAFES; ++cafe) {
        levels.emplace_back(Numbered("cfg\\e%d.xml", cafe), true);
    }
    return levels;
}

// The level check needs only the file list, so it runs even without a UI document. The others
// would report nearly every name as missing if the UI were absent, so they are left out then.
void NameRules::Run() {
    CheckLevels();
    if (!ui_) {
        return;
    }
    CheckDays();
    CheckComics();
    CheckUpgrades();
    CheckWidgets();
    CheckBoxes();
    CheckClickCovers();
}

// Reports at each use, not once per id: a picture needed in two places gives two findings, each
// naming its own user.
void NameRules::NeedImage(const std::string& id, const std::string& user) {
    if (!images_.count(id)) {
        report_(UI_FILE, "texture " + Quoted(id),
                "missing: " + user + " shows it, and without it shows another picture or none");
    }
}

void NameRules::NeedText(const std::string& id, const std::string& user) {
    if (!texts_.count(id)) {
        report_(LOC_FILE, "loc " + Quoted(id), "missing: " + user + " shows it, and shows nothing");
    }
}

// Goes to a callback of its own, so the caller can treat an absent level differently from the
// other findings.
void NameRules::CheckLevels() {
    for (const auto& [file, survival] : LevelFiles()) {
        if (!files_.Has(file)) {
            missingLevel_(file, "document",
                          std::string("missing: ") +
                                  (survival ? "the survival café" : "the career day") +
                                  " cannot be played");
        }
    }
}

// The number formats differ on purpose between ids: day 7 needs "briefing_07" and
// "breif_text_l07", but "breif_l7" without the zero. The spelling "breif" is part of the ids
// looked up and must match the text file.
void NameRules::CheckDays() {
    for (int day = 1; day <= CAREER_DAYS; ++day) {
        const std::string which = "career day " + std::to_string(day) + "'s ";
        NeedImage(Numbered("briefing_%02d", day), which + "briefing");
        NeedText(Numbered("breif_text_l%02d", day), which + "briefing");
        NeedText(Numbered("breif_l%d", day), which + "page of the career book");
    }
    for (int cafe = 1; cafe <= SURVIVAL_CAFES; ++cafe) {
        const std::string which = "survival café " + std::to_string(cafe) + "'s briefing";
        NeedImage(Numbered("ebriefing_%02d", cafe), which);
        NeedText(Numbered("ebreif_text_l%02d", cafe), which);
    }
    NeedImage("briefing_00", "a day without a picture of its own");
    NeedImage("briefing_qq", "the career book's current day");
    NeedText("breif_qq", "the career book's current day");
    // The ids are the bare numbers "1" to "24". Café numbers 1 to 3 use the same texts, so they
    // need no loop of their own.
    for (int n = 1; n <= MOST_DAYS_IN_CAFE; ++n) {
        NeedText(std::to_string(n), "the briefing's café and day number");
    }
    for (int cafe = 1; cafe <= CAFES; ++cafe) {
        NeedImage(Numbered("cafe_%d", cafe), "the career book's café page");
    }
    NeedImage("cafe_01", "the career book before a café is chosen");
}

void NameRules::CheckComics() {
    pugi::xml_node career;
    for (pugi::xml_node dialog : ui_.children("element")) {
        if (std::string(dialog.attribute("name").value()) == "career_menu") {
            career = dialog;
        }
    }
    // If there is no career menu, the null node passes through Child and ends in the same report
    // as a menu without comics.
    pugi::xml_node comic = Child(career, "comix");
    if (!comic) {
        report_(UI_FILE, "element \"career_menu/comix\"", "missing: the career's comics");
        return;
    }
    // Each page's pictures; a page that shows only pictures another page shows tells nothing.
    std::map<std::string, std::string> shownBy;
    // The order of the pages matters: a shared picture belongs to the first page that shows it. If
    // the first page shows a, the second a and b, and the third a and b again, only the third is
    // reported.
    for (const char* name : COMIC_PAGES) {
        pugi::xml_node page = Child(comic, name);
        const std::string path = std::string("career_menu/comix/") + name;
        if (!page) {
            report_(UI_FILE, "element " + Quoted(path), "missing: a comic page of the career");
            continue;
        }
        std::set<std::string> pictures;
        // Only textures with the id "normal" count as a page's pictures. The set drops repeats, so
        // a picture used twice on one page is looked up once.
        for (pugi::xpath_node texture : page.select_nodes(".//texture[@id='normal']")) {
            const std::string id = texture.node().attribute("texture").value();
            if (id != "book") {
                pictures.insert(id);
            }
        }
        // Stays false for a page with no pictures besides the book, so such a page is reported
        // too.
        bool own = false;
        for (const std::string& id : pictures) {
            own = own || !shownBy.count(id);
        }
        if (!own) {
            report_(UI_FILE, "element " + Quoted(path),
                    "shows no picture of its own (only the book or pictures of "
                    "other pages), so the comic tells nothing new");
        }
        // Must come after the test above: a page's pictures entered earlier would be found as
        // already shown, and no page would have one of its own.
        for (const std::string& id : pictures) {
            shownBy.emplace(id, name);
            NeedImage(id, std::string("the comic page ") + Quoted(name));
        }
    }
}

// The ids are joined from both attributes: object "oven" with name "speed" needs
// "mn09_char_small_oven_speed", "mn09_char_oven", "mn09_medal_speed" and "mn09_desc_oven_speed".
// Entries for one object thus share a photo, and entries with one name share a medal.
void NameRules::CheckUpgrades() {
    pugi::xml_node catalogue = cfg_.child("upgrade");
    for (pugi::xml_node entry : catalogue.children()) {
        if (entry.type() != pugi::node_element) {
            continue;
        }
        const std::string object = entry.attribute("object").value();
        const std::string name = entry.attribute("name").value();
        const std::string which = "the upgrade screen's " + Quoted(object + "/" + name);
        NeedImage("mn09_char_small_" + object + "_" + name, which + " button");
        NeedImage("mn09_char_" + object, which + " photo");
        NeedImage("mn09_medal_" + name, which + " medal");
        NeedText("mn09_desc_" + object + "_" + name, which + " description");
    }
    // A null node has no first child, so an absent section and an empty one end in the same
    // report.
    if (!catalogue.first_child()) {
        report_(CFG_FILE, "upgrade", "has no upgrades, so the upgrade screen offers nothing");
    }
}

void NameRules::CheckWidgets() {
    std::map<std::string, pugi::xml_node> dialogs;
    for (pugi::xml_node dialog : ui_.children("element")) {
        dialogs.emplace(dialog.attribute("name").value(), dialog);
    }
    // Does nothing when the whole dialog is absent, so one missing dialog does not bring a finding
    // for every widget in it. The count test also keeps the map's [] from adding an empty entry.
    auto need = [&](const std::string& dialog, const std::string& path, const std::string& user) {
        if (dialogs.count(dialog) && !AtPath(dialogs[dialog], path)) {
            report_(UI_FILE, "element " + Quoted(dialog + "/" + path), "missing: " + user);
        }
    };
    for (int a = 1; a <= HUD_ACHIEVEMENT_ICONS; ++a) {
        need("hud", Numbered("achievments/ach_%d", a), "the HUD's achievement icon");
    }
    for (int a = 1; a <= HUD_STEP_ACHIEVEMENTS; ++a) {
        // The two parts are joined into paths from "achievments/ach_1_01" to
        // "achievments/ach_3_05".
        for (int s = 1; s <= HUD_ACHIEVEMENT_STEPS; ++s) {
            need("hud", "achievments/ach_" + std::to_string(a) + Numbered("_%02d", s),
                 "the HUD's achievement step");
        }
    }
    for (int n = 1; n <= CAREER_ACHIEVEMENTS; ++n) {
        for (const char* format : {"career_dlg/right_page/achievment_bg/ach_%d",
                                   "career_dlg/right_page/achievment_bg/ach_%d_bg"}) {
            need("career_menu", Numbered(format, n), "the career book's achievement");
        }
    }
    // The widgets are numbered within a café, not by career day. The longest café is the third,
    // with days 36 to 59, which makes 24.
    for (int n = 1; n <= MOST_DAYS_IN_CAFE; ++n) {
        for (const char* format :
             {"career_dlg/left_page/day_button_%02d", "career_dlg/left_page/day_text_%02d",
              "career_dlg/left_page/goal_%02d", "career_dlg/left_page/expert_%02d"}) {
            need("career_menu", Numbered(format, n), "the career book's day");
        }
    }
}

void NameRules::CheckBoxes() {
    for (const char* key : BOX_KEYS) {
        const std::string which = std::string("the message box ") + Quoted(key);
        for (const char* field : {"db01_text1_", "db01_text2_", "db01_btnyes_"}) {
            // One of the two parts has to be a std::string, since two C strings cannot be added.
            NeedText(field + std::string(key), which);
        }
        NeedImage("db01_icon_" + std::string(key), which);
    }
}

// Walks the widget tree with a stack instead of recursion, carrying each widget's path for the
// reports. At each level it compares a clickable widget with the siblings after it, so covers from
// other branches of the tree are not looked for.
void NameRules::CheckClickCovers() {
    // Siblings are drawn in document order and the mouse finds the last one drawn first.
    std::vector<std::pair<pugi::xml_node, std::string>> open;
    for (pugi::xml_node dialog : ui_.children("element")) {
        open.emplace_back(dialog, dialog.attribute("name").value());
    }
    // Bounds the walk: from the 100000th widget on, nothing more is visited, and no report says
    // so.
    int walked = 0;
    while (!open.empty() && ++walked < 100000) {
        // The entry is copied before it is popped, because adding the children below may move the
        // stack's storage and would leave a reference dangling.
        auto [node, path] = open.back();
        open.pop_back();
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node child : node.children("element")) {
            children.push_back(child);
            open.emplace_back(child, path + "/" + child.attribute("name").value());
        }
        for (size_t c = 0; c < children.size(); ++c) {
            const pugi::xml_node clickable = children[c];
            if (!CLICKABLE.count(clickable.attribute("type").value())) {
                continue;
            }
            const std::string clickName = clickable.attribute("name").value();
            // Starts behind the clickable widget, since an earlier sibling is drawn below it and
            // cannot take its clicks.
            for (size_t over = c + 1; over < children.size(); ++over) {
                const pugi::xml_node cover = children[over];
                const std::string coverName = cover.attribute("name").value();
                auto instead = ShownInsteadOf().find(coverName);
                // Any one of these excuses the cover. A missing "mousevisible" counts as true, so
                // a plain text with no such attribute is reported as soon as it overlaps the
                // button by a single pixel.
                if (!ShowsOnly(cover) || !cover.attribute("mousevisible").as_bool(true) ||
                    TurnSheets().count(coverName) ||
                    (instead != ShownInsteadOf().end() && instead->second == clickName) ||
                    !BoxOf(cover).Overlaps(BoxOf(clickable))) {
                    continue;
                }
                report_(UI_FILE, "element " + Quoted(path + "/" + coverName),
                        "lies over the clickable " + Quoted(path + "/" + clickName) +
                                " and takes its clicks (needs mousevisible=\"false\")");
            }
        }
    }
}
