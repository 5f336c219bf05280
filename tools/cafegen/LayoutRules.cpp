/*
 * Checks the data of a user interface against its texts, fonts and pictures, and hands each
 * finding to a callback as a place and a message. The constructor indexes texts, fonts and
 * textures; Run then walks each screen's tree, checking boxes, text, pictures and drawing order on
 * the way. The walk also gathers the visible clickable widgets, whose overlaps are judged once it
 * is done. Font descriptors are parsed on first use and kept. The tables at the top hold what
 * boards do in code, which the data cannot show, so they have to follow changes there.
 */
#include "tools/cafegen/LayoutRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "tools/cafegen/FontCharacters.h"

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;
// The room a button's label leaves on either side.
constexpr int BUTTON_MARGIN = 8;

const std::set<std::string> CLICKABLE = {"qcbutton", "qccheckbox", "qcslider", "qclist", "qcedit"};

// The modes a screen is shown in, and the text variables its board has set by then in each. The
// play board sets the day's figures at the day start, and what the restart box restarts; the
// briefing its café, day and text; the menus what they show of the profile and the book's day.
// A message box's modes are its keys.
struct ScreenVariables {
    std::string mode;
    std::set<std::string> variables;
};
// A screen without an entry counts as setting no variable, so any variable in its labels is
// reported. When a board begins to set another variable, it has to be added here for each mode
// concerned.
const std::map<std::string, std::vector<ScreenVariables>>& VariablesByScreen() {
    static const std::map<std::string, std::vector<ScreenVariables>> table = {
            {"hud",
             {{"career", {"money", "normal", "expert", "cafe", "day"}},
              {"survival", {"money", "normal", "cafe", "day", "nextstage"}}}},
            {"briefing_dialog",
             {{"career",
               {"money", "normal", "expert", "cafe", "currentcafe", "day", "currentday",
                "level_briefing"}},
              {"survival",
               {"money", "normal", "cafe", "currentcafe", "day", "currentday", "level_briefing",
                "nextstage"}}}},
            {"main_menu", {{"menu", {"profile_name"}}}},
            {"dialogbox_1button",
             {{"nosave", {"savefolder", "savereason"}},
              {"damaged", {"damagedcopy"}},
              {"elsewhere", {"homefolder", "homereason", "savefolder"}},
              {"nosettings", {"settingsreason"}},
              {"nosaveorsettings", {"savefolder", "savereason"}}}},
            {"dialogbox_2button", {{"restlvl", {"played"}}}},
            {"career_menu",
             {{"menu",
               {"cafe", "day", "brief_debrief", "score", "selectedday", "brief_debrief_fake"}}}},
    };
    return table;
}

// Texts a board puts on its widgets by the mode, beside the labels the data names.
const std::map<std::string, std::map<std::string, std::vector<std::string>>>& CodeTexts() {
    static const std::map<std::string, std::map<std::string, std::vector<std::string>>> table = {
            {"briefing_dialog",
             {{"career", {"mn04_goal", "mn04_expert", "mn04_ready"}},
              {"survival", {"mn04_endless_goal", "mn04_endless_expert", "mn04_endless_ready"}}}},
            {"dialogbox_1button",
             {{"nosave", {"db01_text1_nosave", "db01_text2_nosave"}},
              {"damaged", {"db01_text1_damaged", "db01_text2_damaged"}},
              {"elsewhere", {"db01_text1_elsewhere", "db01_text2_elsewhere"}},
              {"nosettings", {"db01_text1_nosettings", "db01_text2_nosettings"}},
              {"nosaveorsettings",
               {"db01_text1_nosaveorsettings", "db01_text2_nosaveorsettings"}}}},
            {"dialogbox_2button", {{"restlvl", {"db01_text1_restlvl", "db01_text2_restlvl"}}}},
    };
    return table;
}

// Widgets whose data label shows in one mode only: the HUD's expert row shows on a career day
// alone, and the briefing replaces its expert line's text with its mode's own.
const std::map<std::string, std::string>& OneModeWidgets() {
    static const std::map<std::string, std::string> widgets = {
            {"hud/right_part/expert_value", "career"},
            {"briefing_dialog/expert_text", "career"},
    };
    return widgets;
}

// A value as wide as the widest the game gives each variable; text variables take the widest of
// the texts they are filled from (the id prefixes).
const std::map<std::string, std::string>& SampleValues() {
    static const std::map<std::string, std::string> values = {{"money", "9999"},
                                                              {"normal", "999"},
                                                              {"expert", "999"},
                                                              {"score", "9999"},
                                                              {"cafe", "3"},
                                                              {"currentcafe", "3"},
                                                              {"day", "20"},
                                                              {"currentday", "20"},
                                                              {"selectedday", "20"},
                                                              {"nextstage", "9"},
                                                              // A full name (15 characters) of
                                                              // the widest letter of the fonts.
                                                              {"profile_name",
                                                               "\u0152\u0152\u0152\u0152\u0152"
                                                               "\u0152\u0152\u0152\u0152\u0152"
                                                               "\u0152\u0152\u0152\u0152\u0152"}};
    return values;
}

// Text variables a board fills with whole texts of loc.xml, by the prefixes of their ids: the
// briefing's text of a career day or survival café, the career book's line of a day.
const std::map<std::string, std::vector<std::string>>& TextFilledVariables() {
    static const std::map<std::string, std::vector<std::string>> table = {
            {"level_briefing", {"breif_text_l", "ebreif_text_l"}},
            {"brief_debrief", {"breif_l", "breif_qq"}},
            {"brief_debrief_fake", {"breif_l", "breif_qq"}},
    };
    return table;
}

// A place or size of the data, kept within a range whose sums cannot overflow: a value that
// large lies off the screen either way.
int Clamped(int value) {
    // Two values at the limit add up to 2097152, far within an int.
    constexpr int LIMIT = 1 << 20;
    return std::clamp(value, -LIMIT, LIMIT);
}

// A missing attribute reads as 0, so an element without a width or height counts as unsized in
// Walk.
int Coordinate(const pugi::xml_node& node, const char* name) {
    return Clamped(node.attribute(name).as_int());
}

// Screens are a few levels deep; a document nested deeper is no screen, and walking it would
// only spend the stack.
constexpr int MAX_DEPTH = 64;

// The lead byte tells how many bytes follow, and each of those adds six bits: C5 92 gives 5 * 64 +
// 18 = 338, U+0152. A sequence cut off at the end of the text is decoded from the bytes there are.
std::u32string Utf32(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        for (int k = 1; k <= extra && i + static_cast<size_t>(k) < utf8.size(); ++k) {
            code = (code << 6) |
                   (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        }
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Writes at most three bytes for a character, which covers code points up to U+FFFF.
std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A font descriptor's text: UTF-16 little-endian, with or without its mark.
std::u32string DescriptorText(const Bytes& bytes) {
    std::u32string out;
    size_t i = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    for (; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return out;
}

// Reads the integers from behind the first `head` up to the next semicolon, taking brackets and
// spaces as separators. A minus counts only at the start of a number, so "(0 -2 )" gives 0 and -2.
// The list is empty when `head` is not found.
std::vector<int> NumbersAfter(const std::u32string& text, const std::u32string& head) {
    std::vector<int> numbers;
    size_t at = text.find(head);
    if (at == std::u32string::npos) {
        return numbers;
    }
    const size_t end = text.find(U';', at);
    std::string digits;
    for (size_t i = at + head.size(); i < end && i < text.size(); ++i) {
        const char32_t c = text[i];
        if ((c >= U'0' && c <= U'9') || (c == U'-' && digits.empty())) {
            digits.push_back(static_cast<char>(c));
        } else if (!digits.empty()) {
            numbers.push_back(std::atoi(digits.c_str()));
            digits.clear();
        }
    }
    return numbers;
}

// Takes the percent signs in pairs: "Day %day% of %cafe%" gives "day" and "cafe". An empty pair
// gives no name, and a lone sign at the end is ignored. A name used twice is listed twice.
std::vector<std::string> Variables(const std::u32string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = text.find(U'%', at)) != std::u32string::npos) {
        const size_t end = text.find(U'%', at + 1);
        if (end == std::u32string::npos) {
            break;
        }
        if (end > at + 1) {
            names.push_back(Utf8(text.substr(at + 1, end - at - 1)));
        }
        // Goes on behind the closing sign; otherwise it would open a pair with the text that
        // follows.
        at = end + 1;
    }
    return names;
}

// The name of what a back of this name lies under: "ach_1" of "ach_1_bg", "upgrade" of
// "upgrade_back", and nothing of a plain "back", which lies under whatever it shares its place
// with. False when the name is no back's.
bool BackOf(const std::string& name, std::string& backed) {
    for (const std::string suffix : {"bg", "bkg", "back"}) {
        if (name == suffix) {
            backed.clear();
            return true;
        }
        const std::string tail = "_" + suffix;
        // Something must stand before the suffix, so a widget named just "_bg" is not taken for a
        // back.
        if (name.size() > tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
            backed = name.substr(0, name.size() - tail.size());
            return true;
        }
    }
    return false;
}

// The words of a widget's name, split at its underscores.
std::vector<std::string> NameWords(const std::string& name) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('_', start), name.size());
        if (end > start) {
            words.push_back(name.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// `run` stands in `words` as consecutive words (an empty run stands everywhere).
bool HoldsRun(const std::vector<std::string>& words, const std::vector<std::string>& run) {
    return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

std::string Numbers(int a, int b, int c, int d) {
    return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " x " +
           std::to_string(d);
}

} // namespace

// Where an id occurs twice, the later entry replaces the earlier. Only fonts of type "Image" are
// indexed; others get no metrics, and the text checks pass over them.
LayoutRules::LayoutRules(const SampleFiles& files, const pugi::xml_node& uiRoot,
                         const pugi::xml_node& locRoot, Report report)
    : files_(files), ui_(uiRoot), report_(std::move(report)) {
    for (pugi::xml_node loc : locRoot.children("loc")) {
        texts_[loc.attribute("id").value()] = Utf32(loc.attribute("text").value());
    }
    for (pugi::xml_node font : ui_.children("font")) {
        if (std::string(font.attribute("type").value()) == "Image") {
            fontFaces_[font.attribute("name").value()] = font.attribute("face").value();
        }
    }
    for (pugi::xml_node texture : ui_.children("texture")) {
        textureFiles_[texture.attribute("id").value()] = texture.attribute("file").value();
    }
}

void LayoutRules::Run() {
    const Rect screen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    for (pugi::xml_node dialog : ui_.children("element")) {
        const std::string name = dialog.attribute("name").value();
        Walk(dialog, name, screen, screen, name, true, 0);
        // Texts a board sets in code stand in no label, so Walk cannot meet them and their
        // variables are checked here. A screen without such texts loops over an empty map.
        for (const auto& [mode, ids] :
             CodeTexts().count(name) ? CodeTexts().at(name)
                                     : std::map<std::string, std::vector<std::string>>{}) {
            for (const std::string& id : ids) {
                auto text = texts_.find(id);
                if (text != texts_.end()) {
                    CheckVariables(name + "@" + mode, name + " text " + id, text->second);
                }
            }
        }
    }
    // Must come last, since it compares the widgets that the walks above have gathered.
    CheckClickOverlaps();
}

// `parentOnScreen` is the parent's place on the screen, `parent` its box as the data gives it, of
// which only the size is used. `shownWithScreen` is false below any hidden element, so a hidden
// group hides its children's clicks too.
void LayoutRules::Walk(const pugi::xml_node& node, const std::string& path,
                       const Rect& parentOnScreen, const Rect& parent, const std::string& screen,
                       bool shownWithScreen, int depth) {
    const Rect box{Coordinate(node, "x"), Coordinate(node, "y"), Coordinate(node, "width"),
                   Coordinate(node, "height")};
    // Places in the data are relative to the parent: a child at (10, 20) of a parent at (300, 200)
    // stands at (310, 220). The sum is clamped again, so it cannot grow from level to level.
    const Rect onScreen{Clamped(parentOnScreen.x + box.x), Clamped(parentOnScreen.y + box.y), box.w,
                        box.h};
    const bool sized = box.w > 0 && box.h > 0;
    // A screen's own element is measured against the display only. The else keeps a widget that
    // leaves its parent from being reported a second time for leaving the screen. A parent without
    // a size sets no bounds.
    if (sized && parent.w > 0 && parent.h > 0 && path != screen &&
        (box.x < 0 || box.y < 0 || box.x + box.w > parent.w || box.y + box.h > parent.h)) {
        report_("element \"" + path + "\"",
                "lies outside its parent (" + Numbers(box.x, box.y, box.w, box.h) + " in " +
                        Numbers(0, 0, parent.w, parent.h) + "), so part of it is never seen");
    } else if (sized && (onScreen.x < 0 || onScreen.y < 0 || onScreen.x + box.w > SCREEN_WIDTH ||
                         onScreen.y + box.h > SCREEN_HEIGHT)) {
        report_("element \"" + path + "\"",
                "lies outside the screen (" + Numbers(onScreen.x, onScreen.y, box.w, box.h) + ")");
    }
    const std::string type = node.attribute("type").value();
    // A screen itself starts hidden until its board shows it; what shows with it counts.
    const bool shown =
            shownWithScreen && (path == screen || node.attribute("visible").as_bool(true));
    // An element without a size has nothing to fit or to click, but its label's variables and its
    // children are still checked below.
    if (sized) {
        CheckText(node, path, box);
        CheckPictures(node, path, box);
        CheckNameLetters(node, path);
        if (CLICKABLE.count(type) && shown) {
            clickables_[screen].push_back({path, onScreen});
        }
    }
    const std::string label = node.attribute("label").value();
    auto text = texts_.find(label);
    if (!label.empty() && text != texts_.end()) {
        auto modes = VariablesByScreen().find(screen);
        if (modes == VariablesByScreen().end()) {
            // An empty mode matches no entry of the table, so every variable in the label is
            // reported.
            CheckVariables(screen + "@", path, text->second);
        } else {
            auto only = OneModeWidgets().find(path);
            for (const ScreenVariables& mode : modes->second) {
                if (only == OneModeWidgets().end() || only->second == mode.mode) {
                    CheckVariables(screen + "@" + mode.mode, path, text->second);
                }
            }
        }
    }
    // At the limit the element itself has been checked; only its children are left out.
    if (depth >= MAX_DEPTH) {
        return;
    }
    CheckBacks(node, path);
    for (pugi::xml_node child : node.children("element")) {
        Walk(child, path + "/" + child.attribute("name").value(), onScreen, box, screen, shown,
             depth + 1);
    }
}

// Later children are drawn over earlier ones, so a back is at fault only when what it backs stands
// before it in the data. For each back the search therefore covers the siblings in front of it
// alone.
void LayoutRules::CheckBacks(const pugi::xml_node& parent, const std::string& path) {
    auto box = [](const pugi::xml_node& node) {
        return Rect{Coordinate(node, "x"), Coordinate(node, "y"), Coordinate(node, "width"),
                    Coordinate(node, "height")};
    };
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : parent.children("element")) {
        children.push_back(child);
    }
    for (size_t back = 0; back < children.size(); ++back) {
        const std::string backName = children[back].attribute("name").value();
        std::string backed;
        // A clickable widget named "back" is a control of its own, not a picture beneath another
        // widget.
        if (CLICKABLE.count(children[back].attribute("type").value()) ||
            !BackOf(backName, backed)) {
            continue;
        }
        // What it backs: the widget of the name it carries, wherever the data puts the two (the
        // board may move them together), or an overlapping widget whose name holds that name.
        for (size_t front = 0; front < back; ++front) {
            const std::string name = children[front].attribute("name").value();
            std::string ignored;
            // Two backs are not judged against each other.
            if (BackOf(name, ignored)) {
                continue;
            }
            // For "ach_1_bg" an earlier "ach_1" counts wherever it stands, and an earlier
            // "ach_1_icon" only where the boxes overlap. A plain "back" carries no name, so an
            // overlapping named widget is enough.
            const bool named = !backed.empty() && name == backed;
            const bool under = box(children[front]).Overlaps(box(children[back])) &&
                               HoldsRun(NameWords(name), NameWords(backed));
            if (named || under) {
                report_("element \"" + path + "/" + backName + "\"",
                        "comes after \"" + name +
                                "\", which it backs, so it is drawn over it and hides it (a "
                                "back comes before what it backs)");
                // One finding for a back is enough, as moving it forward settles the others only
                // if it goes before the first widget it hides, which is the one named.
                break;
            }
        }
    }
}

// `screenAndMode` is the screen, an "@" and the mode, which may be empty. The "@" is required:
// without it the whole string would be read as both screen and mode.
void LayoutRules::CheckVariables(const std::string& screenAndMode, const std::string& path,
                                 const std::u32string& text) {
    const size_t at = screenAndMode.find('@');
    const std::string screen = screenAndMode.substr(0, at);
    const std::string mode = screenAndMode.substr(at + 1);
    std::set<std::string> set;
    auto modes = VariablesByScreen().find(screen);
    if (modes != VariablesByScreen().end()) {
        for (const ScreenVariables& entry : modes->second) {
            if (entry.mode == mode) {
                set = entry.variables;
            }
        }
    }
    for (const std::string& name : Variables(text)) {
        if (!set.count(name)) {
            report_("element \"" + path + "\"",
                    "uses the text variable \"" + name + "\", which the board of \"" + screen +
                            "\" does not set" + (mode.empty() ? "" : " in " + mode) +
                            ", so it shows empty or a stale value");
        }
    }
}

// Returns the metrics of a font, parsing its descriptor on the first request. The entry is made
// before parsing, so a font without a usable descriptor is also remembered and not read again;
// callers must test `loaded` before measuring with it.
const LayoutRules::FontMetrics& LayoutRules::Font(const std::string& name) {
    auto cached = fonts_.find(name);
    if (cached != fonts_.end()) {
        return cached->second;
    }
    FontMetrics& font = fonts_[name];
    auto face = fontFaces_.find(name);
    const Bytes* bytes = face != fontFaces_.end() ? files_.Find(face->second) : nullptr;
    if (bytes == nullptr) {
        return font;
    }
    const std::u32string text = DescriptorText(*bytes);
    const std::u32string define = U"Define CHARS (";
    size_t at = text.find(define);
    if (at == std::u32string::npos) {
        return font;
    }
    std::vector<char32_t> chars;
    at += define.size();
    // Ends at the first closing bracket outside quotes. A quoted bracket is jumped over, because
    // the search moves on behind the closing quote each time.
    while (at < text.size() && text[at] != U')') {
        const char32_t quote = text[at];
        if (quote != U'\'' && quote != U'"') {
            ++at;
            continue;
        }
        const size_t end = text.find(quote, at + 1);
        if (end == std::u32string::npos) {
            break;
        }
        std::u32string one = text.substr(at + 1, end - at - 1);
        // Undoes the quoting of the font builder: two backslashes stand for one. Empty quotes
        // count as a space, and otherwise the first character is taken.
        chars.push_back(one == U"\\\\" ? U'\\' : one.empty() ? U' ' : one[0]);
        at = end + 1;
    }
    const std::vector<int> widths = NumbersAfter(text, U"LayerSetCharWidths MAIN CHARS (");
    const std::vector<int> rects = NumbersAfter(text, U"LayerSetImageMap MAIN CHARS (");
    const std::vector<int> spacing = NumbersAfter(text, U"LayerSetLineSpacingOffset MAIN");
    // Widths belong to characters by their position in the lists; when one list is longer, its
    // surplus is ignored.
    for (size_t i = 0; i < chars.size() && i < widths.size(); ++i) {
        font.advances[chars[i]] = widths[i];
    }
    if (rects.size() >= 4) {
        font.lineHeight = rects[3] + (spacing.empty() ? 0 : spacing[0]);
    }
    // Both widths and a height are needed to judge a fit, so a descriptor that yields only one of
    // them counts as not loaded.
    font.loaded = !font.advances.empty() && font.lineHeight > 0;
    return font;
}

// Puts the sample values in place of the variables, so "Day %day%" becomes "Day 20". A variable
// without a sample value vanishes, and text from an unpaired percent sign onwards is kept as it
// stands.
std::u32string LayoutRules::Resolved(const std::u32string& text) const {
    std::u32string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find(U'%', at);
        // Without an opening sign `end` becomes npos too, so the one test below covers both a
        // missing opening and a missing closing sign.
        const size_t end = start == std::u32string::npos ? start : text.find(U'%', start + 1);
        if (end == std::u32string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, start - at);
        const std::string name = Utf8(text.substr(start + 1, end - start - 1));
        auto value = SampleValues().find(name);
        if (value != SampleValues().end()) {
            out += Utf32(value->second);
        }
        at = end + 1;
    }
    return out;
}

// Counts lines by filling each with as many words as fit, and returns 0 when a single word is
// wider than `width`. Words of 40, 50 and 30 with a space of 5 in a width of 100 take two lines:
// 40 + 5 + 50 = 95 fits, another 35 does not. Empty text counts as one line, and a character the
// font lacks takes no width.
int LayoutRules::WrappedLines(const FontMetrics& font, const std::u32string& text,
                              int width) const {
    auto advance = [&](char32_t c) {
        auto found = font.advances.find(c);
        return found == font.advances.end() ? 0 : found->second;
    };
    int lines = 1;
    int lineWidth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U'\n') {
            ++lines;
            lineWidth = 0;
            ++i;
            continue;
        }
        size_t end = i;
        int word = 0;
        while (end < text.size() && text[end] != U' ' && text[end] != U'\n') {
            word += advance(text[end]);
            ++end;
        }
        if (word > width) {
            return 0;
        }
        // A space counts only between two words of a line, so neither the start of a line nor a
        // wrap adds one.
        const int space = lineWidth > 0 ? advance(U' ') : 0;
        if (lineWidth > 0 && lineWidth + space + word > width) {
            ++lines;
            lineWidth = word;
        } else {
            lineWidth += space + word;
        }
        i = end;
        // A run of spaces is skipped as a whole and counts as one.
        while (i < text.size() && text[i] == U' ') {
            ++i;
        }
    }
    return lines;
}

// Measures the label in the font of its "normal" state only. Nothing is checked when the label has
// no text, the state is missing or the font has no metrics.
void LayoutRules::CheckText(const pugi::xml_node& node, const std::string& path, const Rect& box) {
    const std::string label = node.attribute("label").value();
    pugi::xml_node attr = node.find_child_by_attribute("textattr", "id", "normal");
    auto text = texts_.find(label);
    if (label.empty() || !attr || text == texts_.end()) {
        return;
    }
    const FontMetrics& font = Font(attr.attribute("font").value());
    if (!font.loaded) {
        return;
    }
    // A variable filled with whole texts: each of them must fit.
    for (const std::string& name : Variables(text->second)) {
        auto filled = TextFilledVariables().find(name);
        if (filled == TextFilledVariables().end()) {
            continue;
        }
        const std::u32string marker = Utf32("%" + name + "%");
        for (const auto& [id, value] : texts_) {
            const std::string& textId = id; // a lambda may not capture a structured binding
            const bool fills = std::any_of(
                    filled->second.begin(), filled->second.end(),
                    [&](const std::string& prefix) { return textId.rfind(prefix, 0) == 0; });
            if (!fills) {
                continue;
            }
            std::u32string shown = text->second;
            // The search resumes behind the inserted text, so a value that itself holds the marker
            // is not expanded again and the loop ends.
            for (size_t at = shown.find(marker); at != std::u32string::npos;
                 at = shown.find(marker, at + value.size())) {
                shown.replace(at, marker.size(), value);
            }
            if (!CheckFits(node, path, box, font, Resolved(shown))) {
                return; // one text that does not fit is told; the others are alike
            }
        }
    }
    // Labels without such a variable reach their only check here; for the others it runs once more
    // with that variable left empty.
    CheckFits(node, path, box, font, Resolved(text->second));
}

// Returns true when the text fits and false after reporting the one reason found first: a word too
// wide, a button label of several lines, or too little height. A text exactly as high as its box
// fits.
bool LayoutRules::CheckFits(const pugi::xml_node& node, const std::string& path, const Rect& box,
                            const FontMetrics& font, const std::u32string& shown) {
    // A button's label keeps clear of the button's rim.
    const bool button = std::string(node.attribute("type").value()) == "qcbutton";
    // A button 120 wide leaves 104 for its label.
    const int width = button ? box.w - 2 * BUTTON_MARGIN : box.w;
    const int lines = WrappedLines(font, shown, width);
    if (lines == 0) {
        report_("element \"" + path + "\"",
                "a word of its text \"" + Utf8(shown) + "\" is wider than its box (" +
                        std::to_string(width) + " pixels" +
                        (button ? " inside the button's margins" : "") + "), so it is cut");
    } else if (button && lines > 1) {
        report_("element \"" + path + "\"",
                "its label \"" + Utf8(shown) + "\" takes " + std::to_string(lines) +
                        " lines inside the button's margins (" + std::to_string(width) +
                        " pixels), so it touches or leaves the button's edges");
    } else if (lines * font.lineHeight > box.h) {
        report_("element \"" + path + "\"",
                "its text \"" + Utf8(shown) + "\" takes " + std::to_string(lines) + " lines of " +
                        std::to_string(font.lineHeight) + " pixels, more than its " +
                        std::to_string(box.h) + "-pixel box, so it is cut");
    } else {
        return true;
    }
    return false;
}

// Covers edit fields, lists and labels that hold the player's name. Unlike the fit check it looks
// at the font of each state, as a letter missing in one state would disappear there.
void LayoutRules::CheckNameLetters(const pugi::xml_node& node, const std::string& path) {
    const std::string type = node.attribute("type").value();
    auto text = texts_.find(node.attribute("label").value());
    const bool showsName =
            type == "qcedit" || type == "qclist" ||
            (text != texts_.end() && text->second.find(U"%profile_name%") != std::u32string::npos);
    if (!showsName) {
        return;
    }
    for (pugi::xml_node attr : node.children("textattr")) {
        const std::string name = attr.attribute("font").value();
        const FontMetrics& font = Font(name);
        if (!font.loaded) {
            continue; // a system font draws every letter an installed face has
        }
        std::u32string missing;
        for (char32_t c : NameCharacters()) {
            auto found = font.advances.find(c);
            // A width of zero counts as missing too, since such a letter would take no room.
            if (found == font.advances.end() || found->second <= 0) {
                missing.push_back(c);
            }
        }
        // One finding names the number of missing letters and the first of them, instead of one
        // finding for each letter.
        if (!missing.empty()) {
            char first[16];
            std::snprintf(first, sizeof first, "U+%04X", static_cast<unsigned>(missing[0]));
            report_("element \"" + path + "\"",
                    "its font \"" + name + "\" lacks " + std::to_string(missing.size()) +
                            " of the letters a player's name may hold (first " + first + " \"" +
                            Utf8(missing.substr(0, 1)) +
                            "\"), so a name typed or shown here loses them");
        }
    }
}

// Reads the size from the file's bytes without decoding the picture. On false the two results are
// left untouched, as when the texture is unknown, its file is not found or it does not look like a
// PNG.
bool LayoutRules::ImageSize(const std::string& textureId, int& width, int& height) {
    auto file = textureFiles_.find(textureId);
    const Bytes* bytes = file != textureFiles_.end() ? files_.Find(file->second) : nullptr;
    // A PNG's size stands in its header chunk, right after the signature.
    if (bytes == nullptr || bytes->size() < 24 || (*bytes)[1] != 'P' || (*bytes)[2] != 'N') {
        return false;
    }
    // PNG stores its numbers with the highest byte first.
    auto word = [&](size_t at) {
        return static_cast<int>(((*bytes)[at] << 24) | ((*bytes)[at + 1] << 16) |
                                ((*bytes)[at + 2] << 8) | (*bytes)[at + 3]);
    };
    width = word(16);
    height = word(20);
    return true;
}

void LayoutRules::CheckPictures(const pugi::xml_node& node, const std::string& path,
                                const Rect& box) {
    for (pugi::xml_node texture : node.children("texture")) {
        const std::string id = texture.attribute("texture").value();
        // A picture marked as cut is meant to show in part; one with a frame rate is not measured
        // either.
        if (id.empty() || texture.attribute("cut").as_bool(false) ||
            texture.attribute("fps").as_float() != 0) {
            continue;
        }
        int width = 0, height = 0;
        // A size given in the data takes the place of the file's own size.
        if (texture.attribute("width")) {
            width = Coordinate(texture, "width");
            height = Coordinate(texture, "height");
        } else if (!ImageSize(id, width, height)) {
            continue;
        }
        // A dialog's panel smaller than the dialog: children beyond it stand on nothing.
        if (std::string(texture.attribute("id").value()) == "normal" && width > 0 && height > 0 &&
            !texture.attribute("width")) {
            for (pugi::xml_node child : node.children("element")) {
                const int right = Coordinate(child, "x") + Coordinate(child, "width");
                const int bottom = Coordinate(child, "y") + Coordinate(child, "height");
                // Only children inside the parent's box are told here, as Walk reports those
                // beyond it. With a box 400 wide and a picture 380 wide, a right edge at 390 is
                // reported here and one at 410 is not.
                if ((right > width && right <= box.w) || (bottom > height && bottom <= box.h)) {
                    report_("element \"" + path + "/" + child.attribute("name").value() + "\"",
                            "lies beyond its parent's picture \"" + id + "\" (" +
                                    std::to_string(width) + " x " + std::to_string(height) +
                                    "), so it stands outside the panel it belongs to");
                }
            }
        }
        // A back painted smaller than its widget leaves a strip of what it backs standing on
        // nothing, in another shade than the rest.
        std::string backed;
        // One short side is enough. A back that is narrower but also taller than its widget is
        // reported here and again by the test below.
        if (BackOf(node.attribute("name").value(), backed) && width > 0 && height > 0 &&
            (width < box.w || height < box.h)) {
            report_("element \"" + path + "\" texture \"" + texture.attribute("id").value() + "\"",
                    "its picture \"" + id + "\" (" + std::to_string(width) + " x " +
                            std::to_string(height) + ") is smaller than the back (" +
                            std::to_string(box.w) + " x " + std::to_string(box.h) +
                            "), so a strip of what it backs shows in another shade");
        }
        if (width > box.w || height > box.h) {
            report_("element \"" + path + "\" texture \"" + texture.attribute("id").value() + "\"",
                    "its picture \"" + id + "\" (" + std::to_string(width) + " x " +
                            std::to_string(height) + ") is larger than the widget (" +
                            std::to_string(box.w) + " x " + std::to_string(box.h) +
                            "), so only a part shows (say cut=\"true\" where that is meant)");
        }
    }
}

// Compares each pair of one screen's widgets once and names the later one as the place. Widgets of
// different screens are never compared.
void LayoutRules::CheckClickOverlaps() {
    for (const auto& [screen, widgets] : clickables_) {
        for (size_t i = 0; i < widgets.size(); ++i) {
            for (size_t j = i + 1; j < widgets.size(); ++j) {
                if (widgets[i].onScreen.Overlaps(widgets[j].onScreen)) {
                    report_("element \"" + widgets[j].path + "\"",
                            "overlaps the clickable \"" + widgets[i].path +
                                    "\" of the same screen, so one takes the other's clicks");
                }
            }
        }
    }
}
