// The rule of the first day's work times reads from the tutorial's script which step lets the work
// run and which awaits the first finished product. Copies of the day's script with the step that
// lets the work run moved are judged against the build's day 1 and café: moved before the clicks
// that start the workers, the script awaits those clicks while a product can be finished, and the
// rule names it; moved after them, the rule passes, as it does the game's own script.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "game/play/TutorialScript.h"
#include "game/play/TutorialStep.h"
#include "tests/tools/SampleArchives.h"
#include "tools/cafegen/TutorialRules.h"

namespace {

class TutorialWorkTimes : public toolstest::SampleArchivesTest {
protected:
    // The faults the rule finds in the build's day 1 against `script`, one "<file>: <element>:
    // <what>" each.
    static std::string Faults(const TutorialScriptData& script) {
        pugi::xml_document level;
        pugi::xml_document cfg;
        for (auto [document, name] :
             {std::pair{&level, "cfg\\l1.xml"}, std::pair{&cfg, "cfg\\cfg.xml"}}) {
            const Bytes* bytes = files_->Find(name);
            EXPECT_NE(bytes, nullptr) << name;
            if (bytes == nullptr ||
                !document->load_string(toolstest::DocumentText(*bytes).c_str())) {
                return std::string("unreadable ") + name;
            }
        }
        std::map<std::string, std::string> workers;
        for (pugi::xml_node object : level.child("level").child("objects").children("object")) {
            const std::string name = object.attribute("name").value();
            if (name.rfind("worker", 0) == 0) {
                workers[name] = object.attribute("skin").value();
            }
        }
        std::string faults;
        TutorialRules rules(
                [&](const std::string& file, const std::string& element, const std::string& what) {
                    faults += file + ": " + element + ": " + what + "\n";
                },
                &script);
        rules.CheckWorkTimes("cfg\\l1.xml", level.child("level"), workers, cfg.child("root"));
        return faults;
    }
};

bool UnblocksWork(const TutorialStep& step) {
    return std::find(std::begin(step.unblockEvents), std::end(step.unblockEvents),
                     TUTORIAL_CLIENT_READY) != std::end(step.unblockEvents);
}

// The day's script with "a client finished thinking" let through `by` steps later (earlier when
// negative) than the game's script lets it.
std::vector<TutorialStep> WorkLetThroughElsewhere(const TutorialScriptData& day, int by) {
    std::vector<TutorialStep> steps(day.steps, day.steps + day.stepCount);
    const auto from = std::find_if(steps.begin(), steps.end(), UnblocksWork);
    EXPECT_NE(from, steps.end());
    if (from == steps.end() || by == 0) {
        return steps;
    }
    int32_t* events = from->unblockEvents;
    std::remove(events, events + 4, TUTORIAL_CLIENT_READY)[0] = 0;
    int32_t* to = (from + by)->unblockEvents;
    *std::find(to, to + 4, 0) = TUTORIAL_CLIENT_READY;
    return steps;
}

TEST_F(TutorialWorkTimes, TheRuleFindsTheStepThatLetsTheWorkRunInTheScript) {
    const TutorialScriptData* day = FindTutorialScript(1);
    ASSERT_NE(day, nullptr);
    struct Case {
        const char* script;
        int by;
        const char* fault; // empty: the day passes
    };
    const Case cases[] = {
            {"the game's own", 0, ""},
            {"the work let through at the hint before the clicks that start it", -3,
             "cfg\\l1.xml: object \"worker01\": the tutorial lets the work run from its step 4, "
             "but its step 5 then awaits a click for as long as it takes: a product finished "
             "meanwhile reports its event while no step awaits it, so the event is lost and the "
             "hint \"tutorial8\" never comes\n"},
            {"the work let through when the hint that follows the clicks hides", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::vector<TutorialStep> steps = WorkLetThroughElsewhere(*day, c.by);
        TutorialScriptData script = *day;
        script.steps = steps.data();
        EXPECT_EQ(Faults(script), c.fault);
    }
}

} // namespace
