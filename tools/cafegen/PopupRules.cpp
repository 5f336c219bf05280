/*
 * Works out where the bonus popups of a scene lie at their largest and reports those that leave
 * the picture or cover something the player needs. The constructor collects the HUD's tutorial
 * panels once; CheckScene then takes the growth from the popup item's effect, the bubbles from the
 * scene's objects, and tests the grown box of each marker against them. All areas are compared in
 * the coordinates of the 800 x 600 picture.
 */
#include "tools/cafegen/PopupRules.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/scene/AnmSet.h"
#include "game/cafe/QCItemBonus.h"
#include "tools/cafegen/RuleText.h"

namespace {

constexpr int SCENE_WIDTH = 800;
constexpr int SCENE_HEIGHT = 600;

// The largest scale the game's part effect functions reach (game/effects/EffectFuncsParts.cpp):
// the recoil's parabola peaks at 1.168 at 0.725 of its time.
const std::map<std::string, double> SCALE_PEAKS = {
        {"EffectScaleUpRecoil", 1.17},
        {"EffectScaleDownToOne", 2.5},
        {"EffectScalePulse", 1.2},
};

// With the start position 0, rfind can match only at the beginning, so it doesn't search the rest
// of the text.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

// The position is cut to whole pixels and the size rounded: 91.5 is shown as 91 and a width of
// 116.6 as 117. The constructor also compares panels by this text, so its form decides which of
// them count as the same place.
std::string PopupRules::Area::Text() const {
    return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) + " " +
           std::to_string(static_cast<int>(w + 0.5)) + " x " +
           std::to_string(static_cast<int>(h + 0.5));
}

// Of the arguments, `files` is kept as a reference and `effectRoot` as a handle into its document,
// so both must outlive this object. `uiRoot` is read only here. Without a "hud" element the loop
// finds no children and there are no panels to check.
PopupRules::PopupRules(const SampleFiles& files, const pugi::xml_node& effectRoot,
                       const pugi::xml_node& uiRoot, Report report)
    : files_(files), effects_(effectRoot), report_(std::move(report)) {
    // The HUD binds every child whose name starts with "tutorial" as a hint page; "tutor_bg" is
    // the caption shown while the tutorial's script plays for the player.
    const pugi::xml_node hud = uiRoot.find_child_by_attribute("element", "name", "hud");
    for (pugi::xml_node child : hud.children("element")) {
        const std::string name = child.attribute("name").value();
        if (!StartsWith(name, "tutorial") && name != "tutor_bg") {
            continue;
        }
        // A child's position is relative to the HUD, so the HUD's own is added to get picture
        // coordinates.
        Area panel{"hud/" + name,
                   static_cast<double>(hud.attribute("x").as_int() + child.attribute("x").as_int()),
                   static_cast<double>(hud.attribute("y").as_int() + child.attribute("y").as_int()),
                   static_cast<double>(child.attribute("width").as_int()),
                   static_cast<double>(child.attribute("height").as_int())};
        // Hint pages often share one place. Keeping only the first stops a popup from being
        // reported once for each page; the report then names that first page.
        const bool known =
                std::any_of(tutorialPanels_.begin(), tutorialPanels_.end(),
                            [&](const Area& other) { return other.Text() == panel.Text(); });
        if (!known) {
            tutorialPanels_.push_back(panel);
        }
    }
}

// Takes the largest peak among all controls of all timers of the effects with this name; peaks are
// not multiplied. An effect with a pulse (1.2) and a recoil (1.17) gives 1.2. A function that
// SCALE_PEAKS doesn't list counts as no growth, so a new function that enlarges a part needs a row
// there.
double PopupRules::LargestScale(const std::string& name) const {
    double largest = 1;
    for (pugi::xml_node effect : effects_.children("effect")) {
        if (name != effect.attribute("name").value()) {
            continue;
        }
        for (pugi::xml_node timer : effect.child("timers").children("timer")) {
            for (pugi::xml_node control : timer.children("control")) {
                auto peak = SCALE_PEAKS.find(control.attribute("function").value());
                if (peak != SCALE_PEAKS.end()) {
                    largest = std::max(largest, peak->second);
                }
            }
        }
    }
    return largest;
}

// Every status bubble, where its picture's first frame lies.
std::vector<PopupRules::Area> PopupRules::Bubbles(const pugi::xml_node& objects) const {
    std::vector<Area> bubbles;
    AnmSet bubbleSet;
    const Bytes* bytes = files_.Find("anm\\status_bubble.anm");
    // The order matters: the file must be found and parsed before its animations are counted, and
    // counted before the first is used. If a step fails the list is empty and CheckScene tests no
    // bubbles.
    if (bytes == nullptr || !bubbleSet.Parse(bytes->data(), bytes->size()) ||
        bubbleSet.Count() == 0 || bubbleSet.Animation(0).frames.count == 0) {
        return bubbles;
    }
    // One frame gives the size and offset for all bubbles, so the check takes the first picture of
    // the set to stand for the others.
    const AnmFrame frame = bubbleSet.Frame(bubbleSet.Animation(0), 0);
    for (pugi::xml_node object : objects.children("object")) {
        if (std::string(object.attribute("class").value()) != "status_bubble") {
            continue;
        }
        for (pugi::xml_node part : object.children("part")) {
            if (std::string(part.attribute("name").value()) != "status_bubble") {
                continue;
            }
            bubbles.push_back(
                    {object.attribute("name").value(),
                     static_cast<double>(object.attribute("pos_x").as_int() +
                                         part.attribute("offs_x").as_int() + frame.offsetX),
                     static_cast<double>(object.attribute("pos_y").as_int() +
                                         part.attribute("offs_y").as_int() + frame.offsetY),
                     static_cast<double>(frame.width), static_cast<double>(frame.height)});
        }
    }
    return bubbles;
}

// Needs two passes over the objects, because the item that holds the growing effect may come after
// the objects whose markers depend on it.
void PopupRules::CheckScene(const std::string& file, const pugi::xml_node& scene, bool tutorial) {
    const pugi::xml_node objects = scene.child("objects");
    // How the popup grows: the effect of the popup item's "bonus" parts.
    double scale = 1;
    for (pugi::xml_node object : objects.children("object")) {
        if (std::string(object.attribute("class").value()) != "item_bonus") {
            continue;
        }
        for (pugi::xml_node part : object.children("part")) {
            if (std::string(part.attribute("name").value()) == "bonus") {
                // With several popup items or parts the strongest growth counts for every marker
                // in the scene.
                scale = std::max(scale, LargestScale(part.attribute("effect").value()));
            }
        }
    }
    const std::vector<Area> bubbles = Bubbles(objects);
    const std::vector<Area> noPanels;
    // `noPanels` is a named vector so that both choices are objects that outlive the reference,
    // and no panel list is copied.
    const std::vector<Area>& panels = tutorial ? tutorialPanels_ : noPanels;
    for (pugi::xml_node object : objects.children("object")) {
        // The "bonus" parts of the popup item itself are the popup, not a marker for one; they
        // were used for the scale above.
        if (std::string(object.attribute("class").value()) == "item_bonus") {
            continue;
        }
        const std::string element = "object " + Quoted(object.attribute("name").value());
        for (pugi::xml_node part : object.children("part")) {
            if (std::string(part.attribute("name").value()) != "bonus") {
                continue;
            }
            // The text box is drawn from the marker, grown about the marker's scale point.
            const double x = object.attribute("pos_x").as_int() + part.attribute("offs_x").as_int();
            const double y = object.attribute("pos_y").as_int() + part.attribute("offs_y").as_int();
            const double px = part.attribute("scale_point_x").as_int();
            const double py = part.attribute("scale_point_y").as_int();
            Area popup;
            // The scale point stays where it is while the box grows round it. With x 100, scale
            // point 50 and scale 1.17 the left edge moves to 100 + 50 - 58.5 = 91.5. At scale 1
            // the box starts at the marker.
            popup.x = x + px - px * scale;
            popup.y = y + py - py * scale;
            popup.w = POPUP_TEXT_WIDTH * scale;
            popup.h = POPUP_TEXT_HEIGHT * scale;
            // A box that ends exactly at 800 or 600 still fits.
            if (popup.x < 0 || popup.y < 0 || popup.x + popup.w > SCENE_WIDTH ||
                popup.y + popup.h > SCENE_HEIGHT) {
                report_(file, element,
                        "its \"bonus\" popup's text box (" + popup.Text() +
                                " at its largest) runs past the 800 x 600 picture");
            }
            for (const Area& bubble : bubbles) {
                // Areas that only share an edge don't overlap. Each covered bubble gets its own
                // report, so one popup can be reported several times.
                if (popup.Overlaps(bubble)) {
                    report_(file, element,
                            "its \"bonus\" popup's text box (" + popup.Text() +
                                    " at its largest) covers the bubble " + Quoted(bubble.name) +
                                    " (" + bubble.Text() + ")");
                }
            }
            for (const Area& panel : panels) {
                if (popup.Overlaps(panel)) {
                    report_(file, element,
                            "its \"bonus\" popup's text box (" + popup.Text() +
                                    " at its largest) lies under the tutorial's panel " +
                                    Quoted(panel.name) + " (" + panel.Text() +
                                    "), which cuts it on the tutorial's day");
                }
            }
        }
    }
}
