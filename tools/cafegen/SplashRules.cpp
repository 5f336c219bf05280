/*
 * Lists the splash and text widgets of each board and reports each pair whose boxes overlap. The
 * constructor gathers the names of the stamping effects, which Collect later looks up to tell a
 * splash from other widgets. Run takes one top-level element at a time, with fresh lists, so
 * widgets of different boards are never compared.
 */
#include "tools/cafegen/SplashRules.h"

#include <algorithm>

#include "tools/cafegen/RuleText.h"

namespace {

// Screens are a few levels deep; a document nested deeper is no screen.
constexpr int MAX_DEPTH = 64;

// A place or size of the data, kept within a range whose sums cannot overflow: a value that
// large lies off the screen either way.
int Coordinate(const pugi::xml_node& node, const char* name) {
    // Collect adds up at most 65 levels, so a place stays within 65 * 1048576 = 68157440, far
    // below the limit of an int.
    constexpr int LIMIT = 1 << 20;
    return std::clamp(node.attribute(name).as_int(), -LIMIT, LIMIT);
}

} // namespace

std::string SplashRules::Box::Text() const {
    return std::to_string(place.x) + " " + std::to_string(place.y) + " " + std::to_string(place.w) +
           " x " + std::to_string(place.h);
}

SplashRules::SplashRules(const pugi::xml_node& uiRoot, const pugi::xml_node& effectRoot,
                         Report report)
    : ui_(uiRoot), report_(std::move(report)) {
    for (pugi::xml_node effect : effectRoot.children("effect")) {
        for (pugi::xml_node timer : effect.child("timers").children("timer")) {
            if (timer.find_child_by_attribute("control", "function", "DlgStampSplash")) {
                stamps_.insert(effect.attribute("name").value());
            }
        }
    }
}

void SplashRules::Run() {
    for (pugi::xml_node board : ui_.children("element")) {
        std::vector<Box> splashes;
        std::vector<Box> texts;
        // The board goes in at depth 0 with its own name as the path, so it can itself count as a
        // splash or a text.
        Collect(board, board.attribute("name").value(), 0, 0, 0, splashes, texts);
        for (const Box& splash : splashes) {
            for (const Box& text : texts) {
                if (splash.place.Overlaps(text.place)) {
                    report_("element " + Quoted(splash.path),
                            "rests over the text " + Quoted(text.path) + " (" + text.Text() +
                                    ") of its board (the splash's box: " + splash.Text() +
                                    "), whose words cannot be read while it shows");
                }
            }
        }
    }
}

void SplashRules::Collect(const pugi::xml_node& node, const std::string& path, int x, int y,
                          int depth, std::vector<Box>& splashes, std::vector<Box>& texts) const {
    if (depth > MAX_DEPTH) {
        return;
    }
    // Places in the data are relative to the parent: a child with x 20 in a widget at 100 lies at
    // 120. Sizes are taken as they are.
    const Box box{path,
                  {x + Coordinate(node, "x"), y + Coordinate(node, "y"), Coordinate(node, "width"),
                   Coordinate(node, "height")}};
    if (stamps_.count(node.attribute("effect").value())) {
        // What a splash holds shows with it, not under it.
        splashes.push_back(box);
        return;
    }
    if (*node.attribute("label").value() != '\0' || node.child("textattr")) {
        texts.push_back(box);
    }
    // A text does not end the walk as a splash does: widgets inside it are placed and listed too.
    for (pugi::xml_node child : node.children("element")) {
        Collect(child, path + "/" + child.attribute("name").value(), box.place.x, box.place.y,
                depth + 1, splashes, texts);
    }
}
