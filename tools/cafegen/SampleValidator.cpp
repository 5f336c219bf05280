#include "tools/cafegen/SampleValidator.h"
#include "tools/cafegen/RuleText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "engine/scene/AnmSet.h"
#include "engine/scene/PolygonRegion.h"
#include "engine/scene/QCPickItem.h"
#include "game/screens/PageTurn.h"
#include "tools/cafegen/CafeRules.h"
#include "tools/cafegen/DayRules.h"
#include "tools/cafegen/EntryRules.h"
#include "tools/cafegen/LayoutRules.h"
#include "tools/cafegen/NameRules.h"
#include "tools/cafegen/PictureRules.h"
#include "tools/cafegen/PopupRules.h"
#include "tools/cafegen/SplashRules.h"
#include "tools/cafegen/TutorialRules.h"
#include "tools/cafegen/UpgradeRules.h"
#include "tools/cafegen/WishRules.h"
#include "tools/cafegen/WordRules.h"

namespace {

const std::set<std::string> CLASS_KEYS = {"item",
                                          "pickable",
                                          "boss",
                                          "worker",
                                          "tray",
                                          "status_bubble",
                                          "trash_bin",
                                          "status_hp_worker",
                                          "status_hp_client",
                                          "period_item",
                                          "client",
                                          "client_sit",
                                          "item_bonus"};

const char* const FACINGS[8] = {"t", "tr", "r", "br", "b", "bl", "l", "tl"};

const std::vector<std::string> BOSS_ANIMS = {
        "boss_move_empty",       "boss_move_second", "boss_move_full",
        "boss_move_full_second", "boss_idle_empty1", "boss_idle_empty2",
        "boss_idle_second",      "boss_idle_full",   "boss_idle_full_second"};
const std::vector<std::string> CLIENT_ANIMS = {
        "direct_green",  "direct_yellow",  "idle_green", "idle_yellow", "discontent", "scandal",
        "idle_thinking", "eating_process", "go_happy",   "go_unhappy",  "go_sitting"};
const std::vector<std::string> WORKER_ANIMS = {
        "idle_green",      "idle_red",           "idle_broken_workplace", "switch_idle",
        "switch_work",     "ready_green_begin",  "ready_green_end",       "ready_green_action",
        "cooking_idle",    "cooking_process_01", "cooking_process_02",    "cooking_process_03",
        "direct_character"};
const std::vector<std::string> MARKER_PARTS = {"cash", "bonus", "checkmark"};

// The career's first day, played with the tutorial's script and hint pages.
const std::string TUTORIAL_LEVEL = "cfg\\l1.xml";

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsMask(const std::string& text) {
    return text.size() == 4 && text.find_first_not_of("01") == std::string::npos;
}

std::string Unmirrored(const std::string& orient) {
    static const std::map<std::string, std::string> mirrored = {
            {"mbr", "br"}, {"mtr", "tr"}, {"mtl", "tl"}, {"mbl", "bl"}, {"mr", "r"}};
    auto found = mirrored.find(orient);
    return found == mirrored.end() ? orient : found->second;
}

class Checker {
public:
    Checker(const SampleFiles& files, std::vector<std::string>& problems,
            std::vector<std::string>& missingLevels)
        : files_(files), problems_(problems), missingLevels_(missingLevels) {}

    void Run();

private:
    // Levels share their scene, so a problem found twice is listed once.
    void Problem(const std::string& file, const std::string& element, const std::string& what) {
        std::string text = file + ": " + element + ": " + what;
        if (reported_.insert(text).second) {
            problems_.push_back(text);
        }
    }
    pugi::xml_node Root(const std::string& file, const std::string& top);
    const AnmSet* Anm(const std::string& part, const std::string& file, const std::string& element);
    void NeedAnim(const std::string& part, const std::string& fullName, const std::string& file,
                  const std::string& element);
    void NeedFile(const std::string& name, const std::string& file, const std::string& element);

    void CheckLoc();
    void CheckCfg();
    void CheckUi();
    void CheckStartsHidden(const std::string& file, const pugi::xml_node& board,
                           const std::vector<std::pair<std::string, const char*>>& shownByGame);
    void CheckHudStartsHidden(const std::string& file, const pugi::xml_node& hud);
    void CheckScorePages(const std::string& file, const pugi::xml_node& hiscores);
    void CheckEffects();
    void CheckManifest();
    void CheckLevel(const std::string& file, bool survival);
    void CheckTutorialEvents(const std::string& file, const pugi::xml_node& level,
                             std::map<std::string, std::string>& skins);

    const SampleFiles& files_;
    std::vector<std::string>& problems_;
    std::vector<std::string>& missingLevels_;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> documents_;
    std::map<std::string, std::unique_ptr<AnmSet>> sets_;
    std::set<std::string> reported_;
    std::set<std::string> locIds_;
    std::set<std::string> textureIds_;
    // The bottom of the HUD's bar over the top of the scene (its "top" picture); 0 without one.
    int hudBarBottom_ = 0;
    std::set<std::string> effectNames_;
    std::set<std::string> clientTypes_;
    std::map<std::string, std::string> workerProducts_;
    std::set<std::string> periodItems_;
};

pugi::xml_node Checker::Root(const std::string& file, const std::string& top) {
    auto cached = documents_.find(file);
    if (cached == documents_.end()) {
        auto document = std::make_unique<pugi::xml_document>();
        const Bytes* bytes = files_.Find(file);
        if (!bytes) {
            Problem(file, "document", "missing");
        } else if (bytes->size() < 2 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xFE) {
            Problem(file, "document", "not UTF-16 little-endian text with a byte-order mark");
        } else {
            pugi::xml_parse_result parsed = document->load_buffer(
                    bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_utf16_le);
            if (!parsed) {
                Problem(file, "document",
                        std::string("not well-formed XML: ") + parsed.description());
                document->reset();
            }
        }
        cached = documents_.emplace(file, std::move(document)).first;
    }
    pugi::xml_node root = cached->second->document_element();
    if (root && top != root.name()) {
        Problem(file, "document",
                "the top element is " + Quoted(root.name()) + ", not " + Quoted(top));
        return {};
    }
    return root;
}

void Checker::NeedFile(const std::string& name, const std::string& file,
                       const std::string& element) {
    if (!files_.Has(name)) {
        Problem(file, element, "names the file " + Quoted(name) + ", which no archive holds");
    }
}

const AnmSet* Checker::Anm(const std::string& part, const std::string& file,
                           const std::string& element) {
    std::string name = "anm\\" + part + ".anm";
    auto cached = sets_.find(name);
    if (cached == sets_.end()) {
        std::unique_ptr<AnmSet> set;
        const Bytes* bytes = files_.Find(name);
        if (!bytes) {
            Problem(file, element,
                    "part " + Quoted(part) + " has no animation set " + Quoted(name));
        } else {
            set = std::make_unique<AnmSet>();
            if (!set->Parse(bytes->data(), bytes->size())) {
                Problem(name, "animation set", set->ErrorText());
                set.reset();
            } else {
                std::set<std::string> images;
                for (int i = 0; i < set->Count(); ++i) {
                    images.insert(set->Animation(i).imageFile);
                }
                for (const std::string& image : images) {
                    NeedFile(image, name, "animation image");
                }
            }
        }
        cached = sets_.emplace(name, std::move(set)).first;
    }
    return cached->second.get();
}

void Checker::NeedAnim(const std::string& part, const std::string& fullName,
                       const std::string& file, const std::string& element) {
    const AnmSet* set = Anm(part, file, element);
    if (set && set->Find(fullName) < 0) {
        Problem(file, element,
                "animation " + Quoted(fullName) + " is missing from " +
                        Quoted("anm\\" + part + ".anm"));
    }
}

void Checker::CheckLoc() {
    const std::string file = "cfg\\loc.xml";
    pugi::xml_node root = Root(file, "root");
    for (pugi::xml_node loc : root.children("loc")) {
        locIds_.insert(loc.attribute("id").value());
        if (std::string(loc.attribute("text").value()).empty()) {
            Problem(file, "loc " + Quoted(loc.attribute("id").value()), "has no text");
        }
    }
    std::vector<std::string> needed = {"app_title"};
    for (const char* table : {"survival", "career"}) {
        for (const char* field : {"name", "value"}) {
            for (int i = 1; i <= 10; ++i) {
                char id[64];
                std::snprintf(id, sizeof id, "record_%s_%s_%02d", table, field, i);
                needed.push_back(id);
            }
        }
    }
    for (const char* key : {"delprof", "delcareer", "restlvl", "exitmenu", "upgrade", "nosave",
                            "damaged", "elsewhere", "nosettings", "nosaveorsettings"}) {
        for (const char* field : {"text1", "text2", "btnyes"}) {
            needed.push_back(std::string("db01_") + field + "_" + key);
        }
    }
    for (const std::string& id : needed) {
        if (root && !locIds_.count(id)) {
            Problem(file, "loc " + Quoted(id), "missing");
        }
    }
}

void Checker::CheckCfg() {
    const std::string file = "cfg\\cfg.xml";
    pugi::xml_node root = Root(file, "root");
    if (!root) {
        return;
    }
    std::set<std::string> streams;
    for (pugi::xml_node stream : root.child("music").children("stream")) {
        std::string name = stream.attribute("name").value();
        streams.insert(name);
        NeedFile(stream.attribute("path").value(), file, "music stream " + Quoted(name));
    }
    for (const char* name : {"main_menu", "level1", "level2", "level3"}) {
        if (!streams.count(name)) {
            Problem(file, "music stream " + Quoted(name), "missing");
        }
    }
    std::set<std::string> sounds;
    for (pugi::xml_node sound : root.child("sounds").children("sound")) {
        std::string name = sound.attribute("name").value();
        sounds.insert(name);
        NeedFile(sound.attribute("path").value(), file, "sound " + Quoted(name));
    }
    for (const char* name :
         {"window_open", "goal", "expert", "click", "boss_steps", "boss_take_item", "make_trash",
          "client_spawn", "client_ready", "client_scandal", "client_positiv", "client_negativ",
          "worker_broke", "worker_finish", "worker_clean", "minigame_coin", "minigame_hit",
          "briefing_show", "debriefing_money"}) {
        if (!sounds.count(name)) {
            Problem(file, "sound " + Quoted(name), "missing");
        }
    }
    pugi::xml_node boss = root.child("perses").find_child_by_attribute("pers", "name", "boss");
    if (!boss) {
        Problem(file, "perses/pers " + Quoted("boss"), "missing");
    } else if (boss.attribute("move_speed").as_float() <= 0) {
        Problem(file, "perses/pers " + Quoted("boss"), "move_speed must be above 0");
    }
    pugi::xml_node clients = root.child("clients");
    for (const char* level : {"patience_g_level", "patience_y_level", "patience_r_level"}) {
        if (!clients.attribute(level)) {
            Problem(file, "clients", std::string("needs ") + level);
        }
    }
    for (pugi::xml_node client : clients.children("client")) {
        std::string name = client.attribute("name").value();
        clientTypes_.insert(name);
        if (client.attribute("client_decision_timeout").as_float() <= 0) {
            Problem(file, "clients/client " + Quoted(name),
                    "client_decision_timeout must be above 0");
        }
        for (const char* money : {"client_money01_g", "client_money01_y", "client_money01_r"}) {
            if (!client.attribute(money)) {
                Problem(file, "clients/client " + Quoted(name), std::string("needs ") + money);
            }
        }
        for (const char* name2 : {"idle_restart_time_min", "idle_restart_time_max"}) {
            if (!client.attribute(name2)) {
                Problem(file, "clients/client " + Quoted(name), std::string("needs ") + name2);
            }
        }
    }
    for (pugi::xml_node worker : root.child("workers").children("worker")) {
        std::string name = worker.attribute("name").value();
        std::string product = worker.attribute("product").value();
        workerProducts_[name] = product;
        if (worker.attribute("work_time").as_float() <= 0) {
            Problem(file, "workers/worker " + Quoted(name), "work_time must be above 0");
        }
        if (!IsMask(product)) {
            Problem(file, "workers/worker " + Quoted(name),
                    "product " + Quoted(product) + " is not a mask of four 0/1 characters");
        }
    }
    for (pugi::xml_node item : root.child("period_items").children("period_item")) {
        periodItems_.insert(item.attribute("name").value());
    }
    if (!root.child("level")) {
        Problem(file, "level", "missing");
    }
    if (!root.child("bonus_config")) {
        Problem(file, "bonus_config", "missing");
    }
}

void Checker::CheckUi() {
    const std::string file = "cfg\\ui.xml";
    pugi::xml_node root = Root(file, "root");
    if (!root) {
        return;
    }
    std::set<std::string> fonts;
    for (pugi::xml_node texture : root.children("texture")) {
        std::string id = texture.attribute("id").value();
        textureIds_.insert(id);
        NeedFile(texture.attribute("file").value(), file, "texture " + Quoted(id));
    }
    // The HUD's clocks move through the frames "<prefix>00", "<prefix>01", ... up to the first
    // missing one: with fewer than two, a clock never moves.
    const std::pair<const char*, const char*> clocks[] = {
            {"hud_watch", "the career day clock"}, {"hud_upgrade_", "the survival stage clock"}};
    for (const auto& [prefix, clock] : clocks) {
        int frames = 0;
        while (frames < 100 && textureIds_.count(prefix + std::string(frames < 10 ? "0" : "") +
                                                 std::to_string(frames))) {
            ++frames;
        }
        if (frames < 2) {
            Problem(file, std::string("textures \"") + prefix + "00\", ...",
                    std::string(clock) + " has fewer than two frames, so it never moves");
        }
    }
    for (pugi::xml_node font : root.children("font")) {
        fonts.insert(font.attribute("name").value());
        if (std::string(font.attribute("type").value()) == "Image") {
            NeedFile(font.attribute("face").value(), file,
                     "font " + Quoted(font.attribute("name").value()));
        }
    }
    std::set<std::string> modes;
    for (pugi::xml_node cursor : root.children("cursors")) {
        std::string mode = cursor.attribute("mode").value();
        modes.insert(mode);
        if (!textureIds_.count(cursor.attribute("image").value())) {
            Problem(file, "cursors " + Quoted(mode),
                    "image " + Quoted(cursor.attribute("image").value()) + " is no texture");
        }
    }
    for (const char* mode : {"normal", "active", "text"}) {
        if (!modes.count(mode)) {
            Problem(file, "cursors " + Quoted(mode), "missing");
        }
    }
    std::map<std::string, pugi::xml_node> dialogs;
    for (pugi::xml_node element : root.children("element")) {
        if (std::string(element.attribute("type").value()) == "qcdialog") {
            dialogs.emplace(element.attribute("name").value(), element);
        }
    }
    for (const char* name :
         {"hiscores", "hud", "minigame", "briefing_dialog", "upgrade_menu", "escape_menu",
          "options", "splash", "load_screen", "global_bkg", "menu_bg", "main_menu", "career_menu",
          "survival_menu", "help", "dialogbox_2button", "dialogbox_1button"}) {
        if (!dialogs.count(name)) {
            Problem(file, "dialog " + Quoted(name), "missing");
        }
    }
    // Every widget: its textures, fonts, labels and effect must exist.
    std::vector<std::pair<pugi::xml_node, std::string>> stack;
    for (auto& [name, dialog] : dialogs) {
        stack.push_back({dialog, name});
    }
    while (!stack.empty()) {
        auto [node, path] = stack.back();
        stack.pop_back();
        for (pugi::xml_node texture : node.children("texture")) {
            std::string id = texture.attribute("texture").value();
            if (id.empty()) {
                continue;
            }
            bool animated = texture.attribute("fps").as_float() != 0;
            if (!textureIds_.count(animated ? id + "00" : id)) {
                Problem(file,
                        "element " + Quoted(path) + " texture " +
                                Quoted(texture.attribute("id").value()),
                        "names " + Quoted(animated ? id + "00" : id) + ", which is no texture");
            }
        }
        for (pugi::xml_node attr : node.children("textattr")) {
            std::string font = attr.attribute("font").value();
            if (!font.empty() && !fonts.count(font)) {
                Problem(file, "element " + Quoted(path),
                        "font " + Quoted(font) + " is not defined");
            }
        }
        std::string label = node.attribute("label").value();
        if (!label.empty() && !locIds_.count(label)) {
            Problem(file, "element " + Quoted(path),
                    "label " + Quoted(label) + " is no text of cfg\\loc.xml");
        }
        std::string effect = node.attribute("effect").value();
        if (!effect.empty() && !effectNames_.count(effect)) {
            Problem(file, "element " + Quoted(path),
                    "effect " + Quoted(effect) + " is not defined");
        }
        // The HUD and the mini-game lie over the scene while it plays: a part of them that covers
        // the whole screen and takes the mouse would keep every click from the café.
        const std::string board = path.substr(0, path.find('/'));
        if ((board == "hud" || board == "minigame") && node.attribute("x").as_int() <= 0 &&
            node.attribute("y").as_int() <= 0 && node.attribute("width").as_int() >= 800 &&
            node.attribute("height").as_int() >= 600 &&
            node.attribute("mousevisible").as_bool(true)) {
            Problem(file, "element " + Quoted(path),
                    "covers the scene and takes the mouse (needs mousevisible=\"false\"), so no "
                    "click reaches the café");
        }
        // A picture the game shows over the café while it plays (a splash, an effect, an icon)
        // must let clicks through, or the café under it stops answering while it shows.
        if ((board == "hud" || board == "minigame") &&
            std::string(node.attribute("type").value()) == "qctext" &&
            !node.attribute("visible").as_bool(true) && !node.child("element") &&
            node.attribute("mousevisible").as_bool(true)) {
            Problem(file, "element " + Quoted(path),
                    "is shown over the café while it plays and takes the mouse (needs "
                    "mousevisible=\"false\"), so clicks on the café under it are lost");
        }
        // The page turn shows its sheet by replacing the picture of the sheet's texture: without
        // one the sheet never shows.
        if (std::string(node.attribute("name").value()) == "f_pages" &&
            !node.find_child_by_attribute("texture", "id", "normal")) {
            Problem(file, "element " + Quoted(path),
                    "the turning sheet needs a \"normal\" texture, or it never shows");
        }
        // A book spread (a dialog with a left and a right page) is laid out as the page turn
        // sets it: 732 x 565 with two pages of 366 x 565 side by side.
        pugi::xml_node leftPage = node.find_child_by_attribute("element", "name", "left_page");
        pugi::xml_node rightPage = node.find_child_by_attribute("element", "name", "right_page");
        if (leftPage && rightPage) {
            auto text = [](int x, int y, int w, int h) {
                return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
                       " x " + std::to_string(h);
            };
            auto rect = [&](const pugi::xml_node& e) {
                return text(e.attribute("x").as_int(), e.attribute("y").as_int(),
                            e.attribute("width").as_int(), e.attribute("height").as_int());
            };
            using namespace pageturn;
            const std::string left = text(0, 0, PAGE_WIDTH, PAGE_HEIGHT);
            const std::string right = text(PAGE_WIDTH, 0, PAGE_WIDTH, PAGE_HEIGHT);
            if (node.attribute("width").as_int() != BOOK_WIDTH ||
                node.attribute("height").as_int() != PAGE_HEIGHT || rect(leftPage) != left ||
                rect(rightPage) != right) {
                Problem(file, "element " + Quoted(path),
                        "a book spread must be " + std::to_string(BOOK_WIDTH) + " x " +
                                std::to_string(PAGE_HEIGHT) + " with pages at " + left + " and " +
                                right + ", where a page turn leaves them (left page " +
                                rect(leftPage) + ", right page " + rect(rightPage) + ")");
            }
            // While it turns in only its pages show, each as far as the turn has opened it; a
            // picture of the spread's own would cover the spread it turns in over at once.
            if (node.child("texture")) {
                Problem(file, "element " + Quoted(path),
                        "a book spread draws its paper on its two pages: a picture of its own "
                        "covers the spread it turns in over from the turn's first step");
            }
        }
        for (pugi::xml_node child : node.children("element")) {
            stack.push_back({child, path + "/" + child.attribute("name").value()});
        }
    }
    if (dialogs.count("options")) {
        for (const char* child : {"mute_checkbox", "fullscreen_checkbox", "cancel", "apply",
                                  "sndvol_slider", "musvol_slider"}) {
            if (!dialogs["options"].find_child_by_attribute("element", "name", child)) {
                Problem(file, "dialog \"options\"",
                        std::string("needs the child \"") + child + "\"");
            }
        }
    }
    if (dialogs.count("upgrade_menu")) {
        CheckStartsHidden(file, dialogs["upgrade_menu"],
                          {{"upgrade_tray*",
                            "the screen shows the trays of the upgrades it offers and leaves the "
                            "others as they are, so a tray declared shown would show, with no "
                            "upgrade of its own, on the first screen that offers fewer"}});
    }
    if (dialogs.count("hud")) {
        CheckHudStartsHidden(file, dialogs["hud"]);
        pugi::xml_node bar = dialogs["hud"].find_child_by_attribute("element", "name", "top");
        if (bar && bar.attribute("visible").as_bool(true)) {
            hudBarBottom_ = bar.attribute("y").as_int() + bar.attribute("height").as_int();
        }
    }
    // The comic pages turn in like the book's spreads: a page without its two halves shows whole
    // at the turn's first step, before the sheet has moved.
    if (dialogs.count("career_menu")) {
        pugi::xml_node comic =
                dialogs["career_menu"].find_child_by_attribute("element", "name", "comix");
        for (pugi::xml_node page : comic.children("element")) {
            const std::string name = page.attribute("name").value();
            if (name.rfind("comix", 0) == 0 &&
                (!page.find_child_by_attribute("element", "name", "left_page") ||
                 !page.find_child_by_attribute("element", "name", "right_page"))) {
                Problem(file, "element \"career_menu/comix/" + name + "\"",
                        "a comic page turns in as a book spread and needs a \"left_page\" and a "
                        "\"right_page\"");
            }
        }
    }
    if (dialogs.count("hiscores")) {
        CheckScorePages(file, dialogs["hiscores"]);
    }
    // No code shows the mini-game's row: it shows and hides with the HUD.
    if (dialogs.count("minigame") &&
        std::string(dialogs["minigame"].attribute("visible").value()) == "false") {
        Problem(file, "dialog \"minigame\"", "must be visible: it shows with the HUD");
    }
    if (dialogs.count("splash")) {
        int pages = 0;
        for (pugi::xml_node child : dialogs["splash"].children("element")) {
            pugi::xml_node normal = child.find_child_by_attribute("texture", "id", "normal");
            pages += normal && textureIds_.count(normal.attribute("texture").value());
        }
        if (pages == 0) {
            Problem(file, "dialog \"splash\"", "needs a page with a normal texture");
        }
    }
    LayoutRules(files_, root, Root("cfg\\loc.xml", "root"),
                [&](const std::string& element, const std::string& what) {
                    Problem(file, element, what);
                })
            .Run();
    SplashRules(root, Root("cfg\\effect.xml", "effects"),
                [&](const std::string& element, const std::string& what) {
                    Problem(file, element, what);
                })
            .Run();
    if (dialogs.count("minigame")) {
        int trays = 0, effects = 0;
        for (pugi::xml_node child : dialogs["minigame"].children("element")) {
            std::string name = child.attribute("name").value();
            trays += StartsWith(name, "tray");
            effects += StartsWith(name, "effect_ele");
        }
        if (trays < 16 || effects < 16) {
            Problem(file, "dialog \"minigame\"",
                    "needs 16 \"tray*\" buttons and 16 \"effect_ele*\" texts");
        }
    }
}

// Widgets the game shows itself, by the mode played and by what happens in play; shown from
// the start, they would show where the game never shows them. Each of `shownByGame` is a name, or
// a name's beginning ending in '*', with the reason; `board` is the board's name in ui.xml.
void Checker::CheckStartsHidden(
        const std::string& file, const pugi::xml_node& board,
        const std::vector<std::pair<std::string, const char*>>& shownByGame) {
    for (const auto& [pattern, why] : shownByGame) {
        const bool prefix = !pattern.empty() && pattern.back() == '*';
        const std::string stem = prefix ? pattern.substr(0, pattern.size() - 1) : pattern;
        std::vector<pugi::xml_node> widgets;
        board.find_node([&](const pugi::xml_node& node) {
            const std::string name = node.attribute("name").value();
            if (std::string(node.name()) == "element" &&
                (prefix ? StartsWith(name, stem) : name == stem) &&
                node.attribute("visible").as_bool(true)) {
                widgets.push_back(node);
            }
            return false;
        });
        for (const pugi::xml_node& widget : widgets) {
            // The widget's path from the board down, as the other problems name widgets.
            std::vector<const char*> names;
            for (pugi::xml_node up = widget; up && up != board.parent(); up = up.parent()) {
                names.push_back(up.attribute("name").value());
            }
            std::string path;
            for (auto name = names.rbegin(); name != names.rend(); ++name) {
                path += path.empty() ? "" : "/";
                path += *name;
            }
            Problem(file, "element " + Quoted(path), std::string("must start hidden: ") + why);
        }
    }
}

// The HUD's widgets the game shows itself, and its lives pictures.
void Checker::CheckHudStartsHidden(const std::string& file, const pugi::xml_node& hud) {
    const char* const modeParts = "the game shows the part of the mode it plays, and the other "
                                  "would show through";
    const char* const expertRow = "the game shows the expert row once a career day's goal is "
                                  "reached, and survival has no expert figure";
    const char* const lives = "the game shows the one picture of the lives left, and the others "
                              "would show with it";
    const char* const upgradeButton =
            "the game shows the survival upgrade button when a stage brings an upgrade, and "
            "until play first stops the HUD shows what its document declares, so a first run "
            "would offer one at stage 1";
    CheckStartsHidden(file, hud,
                      {{"left_part", modeParts},
                       {"left_survival_part", modeParts},
                       {"expert_text", expertRow},
                       {"expert_value", expertRow},
                       {"expert_bkg", expertRow},
                       {"money_expert_value", expertRow},
                       {"money_expert_value_ghost", expertRow},
                       {"life_0", lives},
                       {"life_1", lives},
                       {"life_2", lives},
                       {"life_3", lives},
                       {"upgrade_btn", upgradeButton},
                       {"upgrade_back", upgradeButton}});
    // One lives picture shows at a time, so they all lie at one place; side by side, each count
    // would show a single picture somewhere along the row.
    pugi::xml_node livesDisplay = hud.find_child_by_attribute("element", "name", "survival_life");
    std::set<std::string> places;
    for (pugi::xml_node life : livesDisplay.children("element")) {
        if (StartsWith(life.attribute("name").value(), "life_")) {
            places.insert(std::string(life.attribute("x").value()) + " " +
                          life.attribute("y").value());
        }
    }
    if (places.size() > 1) {
        Problem(file, "element \"hud/survival_life\"",
                "its life_0 to life_3 lie at different places, but the game shows only the one "
                "picture of the lives left (each must show that many lives at one place)");
    }
}

// The score tables' pages: each says which table it shows, and the current player's names stand
// out (the game draws them with their labels' normal colour and disables the other names).
void Checker::CheckScorePages(const std::string& file, const pugi::xml_node& hiscores) {
    pugi::xml_node book = hiscores.find_child_by_attribute("element", "name", "hiscores_dlg");
    for (const char* side : {"left_page", "right_page"}) {
        pugi::xml_node page = book.find_child_by_attribute("element", "name", side);
        if (!page) {
            continue;
        }
        const std::string path = std::string("hiscores/hiscores_dlg/") + side;
        bool heading = false;
        std::string unmarked;
        for (pugi::xml_node label : page.children("element")) {
            const std::string name = label.attribute("name").value();
            if (StartsWith(name, "score")) {
                continue;
            }
            if (!StartsWith(name, "line")) {
                // A picture over the whole page (its paper) covers what comes before it.
                const bool covers =
                        label.child("texture") &&
                        label.attribute("width").as_int() >= page.attribute("width").as_int() &&
                        label.attribute("height").as_int() >= page.attribute("height").as_int();
                heading = !covers &&
                          (heading || !std::string(label.attribute("label").value()).empty());
                continue;
            }
            pugi::xml_node normal = label.find_child_by_attribute("textattr", "id", "normal");
            const char* colour = normal.attribute("color").value();
            const char* disabled = normal.attribute("dcolor").value();
            if (unmarked.empty() &&
                (*disabled == 0 ||
                 std::strtoul(colour, nullptr, 16) == std::strtoul(disabled, nullptr, 16))) {
                unmarked = name;
            }
        }
        if (!heading) {
            Problem(file, "element " + Quoted(path),
                    "has no heading (a text with a label, after the page's own picture), so "
                    "nothing says which table it shows");
        }
        if (!unmarked.empty()) {
            Problem(file, "element " + Quoted(path + "/" + unmarked),
                    "its disabled colour is its normal colour, so the player's own names do not "
                    "stand out from the others");
        }
    }
}

void Checker::CheckEffects() {
    const std::string file = "cfg\\effect.xml";
    pugi::xml_node root = Root(file, "effects");
    for (pugi::xml_node effect : root.children("effect")) {
        std::string name = effect.attribute("name").value();
        effectNames_.insert(name);
        // Each timer with the functions its active controls call.
        std::map<std::string, std::set<std::string>> timers;
        for (pugi::xml_node timer : effect.child("timers").children("timer")) {
            std::set<std::string>& functions = timers[timer.attribute("name").value()];
            for (pugi::xml_node control : timer.children("control")) {
                if (std::string(control.attribute("active").value()) != "false") {
                    functions.insert(control.attribute("function").value());
                }
            }
        }
        for (pugi::xml_node message : effect.child("messages").children("message")) {
            std::string command = message.attribute("command").value();
            std::string timer = message.attribute("timer_id").value();
            std::string messageName = message.attribute("name").value();
            std::string where = "effect " + Quoted(name) + " message " + Quoted(messageName);
            auto found = timers.find(timer);
            if (command != "call" && found == timers.end()) {
                Problem(file, where,
                        "timer " + Quoted(timer) + " is not one of the effect's timers");
                continue;
            }
            // A widget with an effect that answers "onshow" or "onhide" leaves its visibility to
            // the effect: without a show (or hide) function it would never appear (or go).
            auto calls = [&](std::initializer_list<const char*> names) {
                for (const char* function : names) {
                    if (found->second.count(function)) {
                        return true;
                    }
                }
                return false;
            };
            if (command == "start" && messageName == "onshow" &&
                !calls({"DlgShow", "EffectItemShow"})) {
                Problem(file, where,
                        "timer " + Quoted(timer) +
                                " never shows the owner (no DlgShow or EffectItemShow)");
            }
            // A show that ends at another size leaves the widget (and where its buttons
            // take clicks) scaled for good.
            static const std::map<std::string, const char*> kEndScales = {
                    {"DlgScaleUpEaseOut", "2"}, {"DlgSmallScaleDownAccel", "0.9"}};
            for (const auto& [function, scale] : kEndScales) {
                if (command == "start" && messageName == "onshow" && calls({function.c_str()}) &&
                    !calls({"DlgReset"})) {
                    Problem(file, where,
                            "timer " + Quoted(timer) + " leaves the owner at scale " + scale +
                                    " (" + function + ")");
                }
            }
            if (command == "start" && messageName == "onhide" &&
                !calls({"DlgHide", "EffectItemHide", "WindowFadeOut"})) {
                Problem(file, where,
                        "timer " + Quoted(timer) +
                                " never hides the owner (no DlgHide, EffectItemHide or "
                                "WindowFadeOut)");
            }
        }
    }
}

void Checker::CheckManifest() {
    const std::string file = "properties\\resources.xml";
    pugi::xml_node root = Root(file, "ResourceManifest");
    if (!root) {
        return;
    }
    std::set<std::string> ids;
    for (pugi::xml_node group : root.children("Resources")) {
        for (pugi::xml_node item : group.children()) {
            std::string kind = item.name();
            std::string path = item.attribute("path").value();
            ids.insert(item.attribute("id").value());
            if (kind == "Image" && !files_.Has(path + ".png") && !files_.Has(path + ".jpg") &&
                !files_.Has(path)) {
                Problem(file, "Image " + Quoted(item.attribute("id").value()),
                        "no image file " + Quoted(path));
            }
            if (kind == "Font" && !StartsWith(path, "!")) {
                NeedFile(path, file, "Font " + Quoted(item.attribute("id").value()));
            }
        }
    }
    for (const char* id :
         {"FONT_ARIAL10", "FONT_DEFAULT", "FONT_ARIAL8", "FONT_ARIAL6", "GFX_GAME_GROUND"}) {
        if (!ids.count(id)) {
            Problem(file, std::string("resource \"") + id + "\"", "missing from the manifest");
        }
    }
}

struct SceneItem {
    pugi::xml_node node;
    std::string cls;
    std::string orient;
    std::vector<std::string> parts;
    int Count(const std::string& part) const {
        int n = 0;
        for (const std::string& p : parts) {
            n += p == part;
        }
        return n;
    }
};

void Checker::CheckLevel(const std::string& file, bool survival) {
    pugi::xml_node level = Root(file, "level");
    if (!level) {
        return;
    }
    std::string sceneFile = level.attribute("doc").value();
    if (sceneFile.empty()) {
        Problem(file, "level", "has no \"doc\" naming its scene");
        return;
    }
    pugi::xml_node scene = Root(sceneFile, "root");
    if (!scene) {
        return;
    }
    PopupRules(files_, Root("cfg\\effect.xml", "effects"), Root("cfg\\ui.xml", "root"),
               [&](const std::string& f, const std::string& element, const std::string& what) {
                   Problem(f, element, what);
               })
            .CheckScene(sceneFile, scene, file == TUTORIAL_LEVEL);
    // Items of the scene, by name.
    std::map<std::string, SceneItem> items;
    for (pugi::xml_node object : scene.child("objects").children("object")) {
        std::string name = object.attribute("name").value();
        std::string element = "object " + Quoted(name);
        SceneItem item{object,
                       object.attribute("class").value(),
                       Unmirrored(object.attribute("orient").value()),
                       {}};
        if (!CLASS_KEYS.count(item.cls)) {
            Problem(sceneFile, element, "class " + Quoted(item.cls) + " is not a scene class");
        }
        for (pugi::xml_node part : object.children("part")) {
            std::string partName = part.attribute("name").value();
            item.parts.push_back(partName);
            Anm(partName, sceneFile, element);
            std::string effect = part.attribute("effect").value();
            if (!effect.empty() && !effectNames_.count(effect)) {
                Problem(sceneFile, element, "effect " + Quoted(effect) + " is not defined");
            }
            // A picture placed above the person or thing (a status bubble, a bar, a popup) that
            // starts under the HUD's bar is covered by it while the café plays.
            const int top = object.attribute("pos_y").as_int() + part.attribute("offs_y").as_int();
            if (part.attribute("offs_y") && top < hudBarBottom_) {
                Problem(sceneFile, element,
                        "part " + Quoted(partName) + " starts at y " + std::to_string(top) +
                                ", under the HUD's bar (y 0 to " + std::to_string(hudBarBottom_) +
                                "), which covers it while the café plays");
            }
            // The draw order places a part by its three order points, and draws none that lies
            // outside the 800 x 600 scene.
            if (!part.attribute("zover").as_bool() && part.attribute("parent_z").empty()) {
                for (int i = 0; i < 3; ++i) {
                    const std::string n = "order" + std::to_string(i);
                    const int x = part.attribute((n + "_x").c_str()).as_int();
                    const int y = part.attribute((n + "_y").c_str()).as_int();
                    if (x < 0 || x >= 800 || y < 0 || y >= 600) {
                        Problem(sceneFile, element,
                                "part " + Quoted(partName) + " has its " + n + " point (" +
                                        std::to_string(x) + ", " + std::to_string(y) +
                                        ") outside the 800 x 600 scene, so it is never drawn");
                    }
                }
            }
        }
        if (!items.emplace(name, item).second) {
            Problem(sceneFile, element, "a second object of that name");
        }
    }
    // The level's settings per object: skins, and which objects take part.
    std::map<std::string, std::string> skins;
    std::set<std::string> settled;
    std::vector<pugi::xml_node> levelObjects;
    for (pugi::xpath_node found : level.select_nodes(".//object")) {
        levelObjects.push_back(found.node());
    }
    for (pugi::xml_node object : levelObjects) {
        std::string name = object.attribute("name").value();
        if (!items.count(name)) {
            Problem(file, "object " + Quoted(name), "names no object of " + Quoted(sceneFile));
            continue;
        }
        settled.insert(name);
        // A plain item has no behaviour that starts an animation: without the level's "anim" its
        // parts never show.
        const SceneItem& item = items.at(name);
        if (item.cls == "item" && !item.parts.empty() && !object.attribute("anim")) {
            Problem(file, "object " + Quoted(name),
                    "is a plain item without \"anim\", so its parts never show");
        }
        if (object.attribute("skin")) {
            skins[name] = object.attribute("skin").value();
        }
    }
    for (const auto& [name, item] : items) {
        if (!settled.count(name)) {
            Problem(file, "object " + Quoted(name),
                    "has no settings in the level, so it would stay hidden");
        }
    }
    auto find = [&](const std::string& name) -> const SceneItem* {
        auto found = items.find(name);
        return found == items.end() ? nullptr : &found->second;
    };
    // Walk graph: scene graph, then the level's.
    std::map<std::string, std::pair<int, int>> points;
    std::set<std::string> reached;
    for (pugi::xml_node root : {scene, level}) {
        pugi::xml_node graph =
                root.child("graphs").find_child_by_attribute("graph", "name", "boss");
        std::string where = (root == scene ? sceneFile : file);
        for (pugi::xml_node point : graph.child("points").children("point")) {
            std::string name = point.attribute("name").value();
            if (name == "self") {
                Problem(where, "graph point \"self\"", "the name is reserved");
            }
            points[name] = {point.attribute("x").as_int(), point.attribute("y").as_int()};
        }
        for (pugi::xml_node edge : graph.child("edges").children("edge")) {
            std::string p1 = edge.attribute("p1").value(), p2 = edge.attribute("p2").value();
            std::string element = "graph edge " + Quoted(p1) + "-" + Quoted(p2);
            if (!points.count(p1) || !points.count(p2)) {
                Problem(where, element, "joins a point the graph does not have");
                continue;
            }
            if (points[p1] == points[p2]) {
                Problem(where, element, "has no length");
            }
            reached.insert(p1);
            reached.insert(p2);
        }
    }
    // The boss and the popup item.
    const SceneItem* boss = find("boss");
    if (!boss || boss->cls != "boss") {
        Problem(sceneFile, "object \"boss\"", "missing, or not of class \"boss\"");
    } else {
        std::string start = boss->node.attribute("start_point").value();
        if (!points.count(start)) {
            Problem(sceneFile, "object \"boss\"",
                    "start_point " + Quoted(start) + " is no point of the walk graph");
        }
        if (boss->Count("boss") != 1 || boss->Count("held_items") != 4) {
            Problem(sceneFile, "object \"boss\"",
                    "needs one part \"boss\" and four parts \"held_items\"");
        }
        for (int f = 0; f < 8; ++f) {
            for (const std::string& anim : BOSS_ANIMS) {
                NeedAnim("boss", "boss" + skins["boss"] + FACINGS[f] + anim, sceneFile,
                         "object \"boss\"");
            }
        }
    }
    const SceneItem* bonus = find("bonus");
    if (!bonus || bonus->cls != "item_bonus" || !bonus->Count("cash") || !bonus->Count("bonus")) {
        Problem(sceneFile, "object \"bonus\"",
                "missing, not of class \"item_bonus\", or without parts \"cash\" and \"bonus\"");
    }
    // Client types the level's events bring, and the orders they give.
    std::set<std::string> types;
    std::set<std::string> orders;
    pugi::xml_node queue = level.child("events_queue");
    if (!survival) {
        int events = 0;
        for (pugi::xml_node point : queue.children("time_point")) {
            ++events;
            std::string type = point.attribute("event").value();
            types.insert(type);
            std::string element = "time_point at " + std::string(point.attribute("time").value());
            if (std::string(point.attribute("type").value()) != "client") {
                Problem(file, element, "type must be \"client\"");
            }
            for (pugi::xml_node param : point.children("param")) {
                orders.insert(param.attribute("name").value());
            }
        }
        if (events == 0) {
            Problem(file, "events_queue", "has no time_point");
        }
        pugi::xml_node params = level.child("params");
        if (!params.attribute("normal") || !params.attribute("expert")) {
            Problem(file, "params", "needs \"normal\" and \"expert\"");
        }
    } else {
        std::set<std::string> templates;
        for (pugi::xml_node t : queue.child("templates").children("order_template")) {
            templates.insert(t.attribute("name").value());
            for (pugi::xpath_node order : t.select_nodes(".//order")) {
                orders.insert(order.node().attribute("name").value());
            }
        }
        int stages = 0;
        for (pugi::xml_node stage : queue.child("stages").children("stage")) {
            ++stages;
            std::string element = "events_queue stage " + std::to_string(stages);
            if (stage.attribute("points").as_int() <= 0) {
                Problem(file, element, "points must be above 0");
            }
            for (pugi::xml_node t : stage.children("time_point_template")) {
                types.insert(t.attribute("event").value());
                if (t.attribute("prob").as_float() <= 0) {
                    Problem(file, element, "a time_point_template needs prob above 0");
                }
                if (!templates.count(t.attribute("order_template").value())) {
                    Problem(file, element,
                            "order_template " + Quoted(t.attribute("order_template").value()) +
                                    " is not defined");
                }
            }
        }
        if (stages == 0) {
            Problem(file, "events_queue", "has no stages");
        }
    }
    for (const std::string& type : types) {
        if (!clientTypes_.count(type)) {
            Problem(file, "event " + Quoted(type),
                    "client type has no cfg\\cfg.xml clients/client record");
        }
    }
    for (const std::string& order : orders) {
        if (!IsMask(order) && order != "sit" && order != "super") {
            Problem(file, "order " + Quoted(order), "is not a product mask, \"sit\" or \"super\"");
        }
    }
    // Each object by its class.
    std::set<std::string> heldMasks = {"0000", "wash"};
    for (const auto& entry : items) {
        // Named references, not a structured binding: the lambdas below capture them.
        const std::string& name = entry.first;
        const SceneItem& item = entry.second;
        std::string element = "object " + Quoted(name);
        std::string skin = skins.count(name) ? skins[name] : "";
        std::string o = item.orient;
        bool pick = item.node.attribute("rgn");
        if (pick) {
            std::istringstream rgn(item.node.attribute("rgn").value());
            int count = 0;
            double value;
            while (rgn >> value) {
                ++count;
            }
            if (count < 6 || count % 2) {
                Problem(sceneFile, element, "rgn needs at least three x y pairs");
            }
            pugi::xml_node spot = item.node.find_child_by_attribute("point", "owner", "boss");
            if (!spot) {
                Problem(sceneFile, element, "has no pick point with owner \"boss\"");
            } else {
                // The boss stands at its spot drawn over what lies there: never on another
                // object's click region.
                const int sx = spot.attribute("offs_x").as_int();
                const int sy = spot.attribute("offs_y").as_int();
                for (const auto& [other, otherItem] : items) {
                    if (other != name && otherItem.node.attribute("rgn") &&
                        PolygonRegion(ParseRegionText(otherItem.node.attribute("rgn").value()))
                                .Contains(sx, sy)) {
                        Problem(sceneFile, element,
                                "its boss spot (" + std::to_string(sx) + ", " + std::to_string(sy) +
                                        ") lies on the click region of " + Quoted(other) +
                                        ", so the boss stands in front of it");
                    }
                }
            }
            if (!points.count(name)) {
                Problem(sceneFile, element, "the walk graph has no point of its name");
            } else if (!reached.count(name)) {
                Problem(sceneFile, element, "no walk-graph edge reaches its pick point");
            }
            if (item.Count("checkmark")) {
                NeedAnim("checkmark", "checkmark" + skin + "idle", sceneFile, element);
            }
        }
        auto suffix = [&](const std::string& prefix) { return name.substr(prefix.size()); };
        auto bodyParts = [&](const std::vector<std::string>& anims, const std::string& s) {
            for (const std::string& part : item.parts) {
                if (std::find(MARKER_PARTS.begin(), MARKER_PARTS.end(), part) !=
                    MARKER_PARTS.end()) {
                    continue;
                }
                for (const std::string& anim : anims) {
                    NeedAnim(part, part + s + o + anim, sceneFile, element);
                }
            }
        };
        if (item.cls == "client" || item.cls == "client_sit") {
            std::string own = item.cls == "client" ? "client" : "client_sit";
            std::string place =
                    (item.cls == "client" ? "client_place" : "client_sit_place") + suffix(own);
            const SceneItem* placeItem = find(place);
            if (!StartsWith(name, own) || !placeItem) {
                Problem(sceneFile, element, "has no place " + Quoted(place));
            } else if (item.cls == "client" &&
                       (!placeItem->Count("client_money") || !placeItem->Count("bar"))) {
                Problem(sceneFile, "object " + Quoted(place),
                        "needs parts \"client_money\" and \"bar\"");
            }
            for (const std::string& type : types) {
                bodyParts(CLIENT_ANIMS, type);
            }
        } else if (item.cls == "worker") {
            std::string s = StartsWith(name, "worker") ? suffix("worker") : name;
            const SceneItem* table = find("table" + s);
            if (!table) {
                Problem(sceneFile, element, "has no table " + Quoted("table" + s));
            } else if (!table->Count("soiling_table" + s) ||
                       (!table->Count("soiling_floor01") && !table->Count("soiling_floor02")) ||
                       !table->Count("cleaning")) {
                Problem(sceneFile, "object " + Quoted("table" + s),
                        "needs parts \"soiling_table" + s +
                                "\", \"soiling_floor01\" and \"cleaning\"");
            }
            for (const char* part : {"worker_up", "worker_upgrade_1", "worker_upgrade_2"}) {
                if (!item.Count(part)) {
                    Problem(sceneFile, element, std::string("needs the part \"") + part + "\"");
                }
            }
            if (!workerProducts_.count(skin)) {
                Problem(file, element,
                        "skin " + Quoted(skin) + " has no cfg\\cfg.xml workers/worker record");
            } else {
                heldMasks.insert(workerProducts_[skin]);
            }
            for (const std::string& anim : WORKER_ANIMS) {
                NeedAnim("worker_up", "worker_up" + skin + o + anim, sceneFile, element);
            }
        } else if (item.cls == "tray" || item.cls == "trash_bin") {
            bodyParts({"idle", "activation"}, skin);
            if (item.node.attribute("thing")) {
                heldMasks.insert(item.node.attribute("thing").value());
            }
        } else if (item.cls == "period_item") {
            bodyParts({"idle", "activation", "ready", "deactivation"}, skin);
            if (!periodItems_.count(name)) {
                Problem(sceneFile, element, "has no cfg\\cfg.xml period_items record");
            }
        } else if (item.cls == "status_bubble" || item.cls == "status_hp_client" ||
                   item.cls == "status_hp_worker") {
            std::string person;
            for (const char* prefix : {"status_bubble_worker", "status_bubble_client",
                                       "status_hp_client", "status_hp_worker"}) {
                if (StartsWith(name, prefix)) {
                    std::string kind = std::string(prefix).find("worker") != std::string::npos
                                               ? "worker"
                                               : "client";
                    person = kind + suffix(prefix);
                    break;
                }
            }
            if (person.empty() || !find(person)) {
                Problem(sceneFile, element,
                        "its person " + Quoted(person) + " is not in the scene");
            }
        }
    }
    if (boss) {
        for (const std::string& mask : heldMasks) {
            for (int f = 0; f < 8; ++f) {
                for (const char* s :
                     {"boss_move_full", "boss_idle_full", "boss_move_second", "boss_idle_second"}) {
                    NeedAnim("held_items", std::string("held_items") + FACINGS[f] + mask + s,
                             sceneFile, "object \"boss\"");
                }
            }
        }
    }
    if (file == TUTORIAL_LEVEL) {
        for (const std::string& name : TutorialRules::ScriptObjects()) {
            if (!find(name)) {
                Problem(sceneFile, "object " + Quoted(name),
                        "missing: the first day's tutorial points at it");
            }
        }
        TutorialRules tutorial([&](const std::string& f, const std::string& element,
                                   const std::string& what) { Problem(f, element, what); });
        tutorial.CheckScene(sceneFile, scene);
        std::map<std::string, std::string> workers;
        for (const auto& [name, item] : items) {
            if (item.cls == "worker") {
                workers[name] = skins[name];
            }
        }
        tutorial.CheckWorkTimes(file, level, workers, Root("cfg\\cfg.xml", "root"));
        CheckTutorialEvents(file, level, skins);
    }
}

void Checker::CheckTutorialEvents(const std::string& file, const pugi::xml_node& level,
                                  std::map<std::string, std::string>& skins) {
    // The tutorial's script has the first client served with worker01's product from table01,
    // the second with the pair of worker04's and worker03's products, three more arriving
    // together and one more after its last step: other orders leave a step waiting for ever.
    auto product = [&](const char* worker) {
        auto found = workerProducts_.find(skins[worker]);
        return found != workerProducts_.end() ? found->second : std::string();
    };
    std::string pair = "0000";
    const std::string fourth = product("worker04");
    const std::string third = product("worker03");
    for (size_t i = 0; i < pair.size() && i < fourth.size() && i < third.size(); ++i) {
        pair[i] = fourth[i] == '1' || third[i] == '1' ? '1' : '0';
    }
    const std::string wanted[] = {product("worker01"), pair};
    int events = 0;
    for (pugi::xml_node point : level.child("events_queue").children("time_point")) {
        if (events < 2) {
            std::string first = point.child("param").attribute("name").value();
            if (first != wanted[events]) {
                Problem(file, "time_point at " + std::string(point.attribute("time").value()),
                        "the tutorial's client " + std::to_string(events + 1) + " must order " +
                                Quoted(wanted[events]) + ", not " + Quoted(first));
            }
        }
        ++events;
    }
    if (events < 6) {
        Problem(file, "events_queue",
                "the tutorial needs 6 clients, the level brings " + std::to_string(events));
    }
}

void Checker::Run() {
    CheckLoc();
    CheckEffects();
    CheckCfg();
    CheckUi();
    CheckManifest();
    NameRules(
            files_, Root("cfg\\ui.xml", "root"), Root("cfg\\loc.xml", "root"),
            Root("cfg\\cfg.xml", "root"),
            [&](const std::string& file, const std::string& element, const std::string& what) {
                Problem(file, element, what);
            },
            [&](const std::string& file, const std::string& element, const std::string& what) {
                missingLevels_.push_back(file + ": " + element + ": " + what);
            })
            .Run();
    CafeRules(files_, Root("cfg\\ui.xml", "root"), Root("cfg\\loc.xml", "root"),
              [&](const std::string& file, const std::string& element, const std::string& what) {
                  Problem(file, element, what);
              })
            .Run();
    PictureRules(files_, [&](const std::string& file, const std::string& element,
                             const std::string& what) {
        Problem(file, element, what);
    }).Run();
    WishRules(files_, [&](const std::string& file, const std::string& element,
                          const std::string& what) {
        Problem(file, element, what);
    }).Run();
    for (const auto& [level, survival] : NameRules::LevelFiles()) {
        if (files_.Has(level)) {
            CheckLevel(level, survival);
        }
    }
    auto level = [&](const std::string& file) {
        return files_.Has(file) ? Root(file, "level") : pugi::xml_node();
    };
    auto report = [&](const std::string& file, const std::string& element,
                      const std::string& what) { Problem(file, element, what); };
    WordRules(Root("cfg\\loc.xml", "root"), level, report).Run();
    DayRules(Root("cfg\\loc.xml", "root"), Root("cfg\\cfg.xml", "root"), level, report).Run();
    UpgradeRules(Root("cfg\\cfg.xml", "root"), level, report).Run();
    EntryRules(files_, Root("cfg\\ui.xml", "root"),
               [&](const std::string& element, const std::string& what) {
                   Problem("cfg\\ui.xml", element, what);
               })
            .Run();
}

} // namespace

bool SampleValidator::Check(const SampleFiles& files) {
    problems_.clear();
    notes_.clear();
    std::vector<std::string> missingLevels;
    Checker checker(files, problems_, missingLevels);
    checker.Run();
    std::vector<std::string>& missingTo = missingLevelsNoted_ ? notes_ : problems_;
    missingTo.insert(missingTo.end(), missingLevels.begin(), missingLevels.end());
    return problems_.empty();
}
