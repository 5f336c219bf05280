#include "tools/cafegen/TutorialRules.h"

#include <utility>

#include "game/play/TutorialStep.h"
#include "tools/cafegen/RuleText.h"

namespace {

// The scene classes whose objects take clicks (engine/scene/QCPickItem.h and the café's kinds).
const std::set<std::string> kPickClasses = {"pickable", "tray", "trash_bin", "period_item"};

// The career day that plays the tutorial.
constexpr int kTutorialDay = 1;

} // namespace

TutorialRules::TutorialRules(Report report) : report_(std::move(report)) {}

std::set<std::string> TutorialRules::ScriptObjects() {
    const TutorialScriptData* script = FindTutorialScript(kTutorialDay);
    return script != nullptr ? ::ScriptObjects(*script) : std::set<std::string>();
}

void TutorialRules::CheckScene(const std::string& file, const pugi::xml_node& scene) {
    const std::set<std::string> controlled = ScriptObjects();
    for (pugi::xml_node object : scene.child("objects").children("object")) {
        const std::string name = object.attribute("name").value();
        if (!kPickClasses.count(object.attribute("class").value()) || !object.attribute("rgn") ||
            controlled.count(name)) {
            continue;
        }
        report_(file, "object " + Quoted(name),
                "takes clicks on the first day, but the tutorial's script never holds it back: a "
                "click on it out of turn runs the step that awaits a click, and the tutorial "
                "then waits for ever");
    }
}
