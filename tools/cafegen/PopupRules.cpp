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

struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool Overlaps(const Box& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    std::string Text() const {
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
               " " + std::to_string(static_cast<int>(w + 0.5)) + " x " +
               std::to_string(static_cast<int>(h + 0.5));
    }
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

PopupRules::PopupRules(const SampleFiles& files, const pugi::xml_node& effectRoot, Report report)
    : files_(files), effects_(effectRoot), report_(std::move(report)) {}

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

void PopupRules::CheckScene(const std::string& file, const pugi::xml_node& scene) {
    const pugi::xml_node objects = scene.child("objects");
    // How the popup grows: the effect of the popup item's "bonus" parts.
    double scale = 1;
    for (pugi::xml_node object : objects.children("object")) {
        if (std::string(object.attribute("class").value()) != "item_bonus") {
            continue;
        }
        for (pugi::xml_node part : object.children("part")) {
            if (std::string(part.attribute("name").value()) == "bonus") {
                scale = std::max(scale, LargestScale(part.attribute("effect").value()));
            }
        }
    }
    // The guests' bubbles, each where its picture's first frame lies.
    AnmSet bubbleSet;
    const Bytes* bytes = files_.Find("anm\\status_bubble.anm");
    const bool bubbles = bytes != nullptr && bubbleSet.Parse(bytes->data(), bytes->size()) &&
                         bubbleSet.Count() > 0 && bubbleSet.Animation(0).frames.count > 0;
    std::vector<std::pair<std::string, Box>> bubbleBoxes;
    if (bubbles) {
        const AnmFrame frame = bubbleSet.Frame(bubbleSet.Animation(0), 0);
        for (pugi::xml_node object : objects.children("object")) {
            const std::string name = object.attribute("name").value();
            if (!StartsWith(name, "status_bubble_client")) {
                continue;
            }
            for (pugi::xml_node part : object.children("part")) {
                if (std::string(part.attribute("name").value()) != "status_bubble") {
                    continue;
                }
                Box box;
                box.x = object.attribute("pos_x").as_int() + part.attribute("offs_x").as_int() +
                        frame.offsetX;
                box.y = object.attribute("pos_y").as_int() + part.attribute("offs_y").as_int() +
                        frame.offsetY;
                box.w = frame.width;
                box.h = frame.height;
                bubbleBoxes.emplace_back(name, box);
            }
        }
    }
    for (pugi::xml_node object : objects.children("object")) {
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
            Box popup;
            popup.x = x + px - px * scale;
            popup.y = y + py - py * scale;
            popup.w = POPUP_TEXT_WIDTH * scale;
            popup.h = POPUP_TEXT_HEIGHT * scale;
            if (popup.x < 0 || popup.y < 0 || popup.x + popup.w > SCENE_WIDTH ||
                popup.y + popup.h > SCENE_HEIGHT) {
                report_(file, element,
                        "its \"bonus\" popup's text box (" + popup.Text() +
                                " at its largest) runs past the 800 x 600 picture");
            }
            for (const auto& [bubble, box] : bubbleBoxes) {
                if (popup.Overlaps(box)) {
                    report_(file, element,
                            "its \"bonus\" popup's text box (" + popup.Text() +
                                    " at its largest) covers the guest's bubble " + Quoted(bubble) +
                                    " (" + box.Text() + ")");
                }
            }
        }
    }
}
