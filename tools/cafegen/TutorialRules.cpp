#include "tools/cafegen/TutorialRules.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "game/play/TutorialScript.h"
#include "game/play/TutorialStep.h"
#include "tools/cafegen/RuleText.h"
#include "tools/cafegen/WorkerTimes.h"

namespace {

// The scene classes whose objects take clicks (engine/scene/QCPickItem.h and the café's kinds).
const std::set<std::string> kPickClasses = {"pickable", "tray", "trash_bin", "period_item"};

// The career day that plays the tutorial.
constexpr int kTutorialDay = 1;

// Seconds by which the awaited product comes first, and after the delay that would lose its event:
// a margin a player can see, and far above a frame's difference in when the boss reaches a table.
constexpr float kLead = 0.5f;

// Tidiness a worker starts the day with unless the day overrides it.
constexpr float kFullTidiness = 100.0f;

std::string Seconds(float seconds) { return Number(seconds) + " s"; }

// What a step awaits, by the event's number (game/play/TutorialScript.h).
std::string Awaited(int32_t event) {
    static const char* const kEvents[] = {"",
                                          "a guest's arrival",
                                          "a click",
                                          "a payment",
                                          "a guest ready to order",
                                          "the tray's use",
                                          "a bonus row chain",
                                          "a work's start",
                                          "a finished product"};
    if (event > 0 && event < static_cast<int32_t>(std::size(kEvents))) {
        return kEvents[event];
    }
    return "event " + std::to_string(event);
}

bool Unblocks(const TutorialStep& step, int32_t event) {
    for (int32_t e : step.unblockEvents) {
        if (e == 0) {
            break;
        }
        if (e == event) {
            return true;
        }
    }
    return false;
}

// A worker of the day as the day's data makes it: its work time without and with every speed
// upgrade it can have, how fast its tidiness falls at the most, and the tidiness it starts with.
struct DayWorker {
    std::string skin;
    float slowest = 0.0f;
    float fastest = 0.0f;
    float tidinessDown = 0.0f;
    float startTidiness = kFullTidiness;
};

bool HasUpgrade(const pugi::xml_node& cfg, const std::string& object, const char* name) {
    for (pugi::xml_node entry : cfg.child("upgrade").children("functional")) {
        if (object == entry.attribute("object").value() &&
            std::string(name) == entry.attribute("name").value()) {
            return true;
        }
    }
    return false;
}

DayWorker ReadDayWorker(const std::string& skin, const pugi::xml_node& level,
                        const pugi::xml_node& cfg) {
    DayWorker worker;
    worker.skin = skin;
    const WorkerTimes times = ReadWorkerTimes(skin, level, cfg);
    const pugi::xml_node record = times.record;
    const float workTime = static_cast<float>(times.workTime);
    worker.tidinessDown = static_cast<float>(times.tidinessDown);
    if (times.override) {
        worker.startTidiness =
                times.override.attribute("worker_start_stamina").as_float(kFullTidiness);
    }
    const float speed = HasUpgrade(cfg, skin, "speed")
                                ? record.attribute("upgrade_work_speed").as_float()
                                : 1.0f;
    worker.slowest = workTime * std::max(1.0f, speed);
    worker.fastest = workTime * std::min(1.0f, speed);
    if (HasUpgrade(cfg, skin, "tidiness")) {
        worker.tidinessDown *= std::max(1.0f, record.attribute("upgrade_tidiness_down").as_float());
    }
    return worker;
}

} // namespace

TutorialRules::TutorialRules(Report report)
    : TutorialRules(std::move(report), FindTutorialScript(kTutorialDay)) {}

TutorialRules::TutorialRules(Report report, const TutorialScriptData* script)
    : report_(std::move(report)), script_(script) {}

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

void TutorialRules::CheckWorkTimes(const std::string& levelFile, const pugi::xml_node& level,
                                   const std::map<std::string, std::string>& workers,
                                   const pugi::xml_node& cfg) {
    if (script_ == nullptr) {
        return;
    }
    const TutorialStep* steps = script_->steps;
    const int count = script_->stepCount;
    // The step that lets the work progress, and the first after it that awaits a finished product.
    int start = 0;
    while (start < count && !Unblocks(steps[start], TUTORIAL_CLIENT_READY)) {
        ++start;
    }
    int awaiting = start + 1;
    while (awaiting < count && steps[awaiting].awaits != TUTORIAL_WORK_FINISHED) {
        ++awaiting;
    }
    if (awaiting >= count || steps[awaiting].unblockObjects[0] == nullptr) {
        return;
    }
    // The step names the table whose product it calls ready by letting the player click it.
    const std::string table = steps[awaiting].unblockObjects[0];
    const std::string awaitedName = "worker" + table.substr(std::min<size_t>(5, table.size()));
    const std::string page = "\"tutorial" + std::to_string(steps[awaiting].showPage) + "\"";
    auto awaited = workers.find(awaitedName);
    if (awaited == workers.end()) {
        report_(levelFile, "object " + Quoted(awaitedName),
                "missing: the tutorial's hint " + page + " calls the product of " + Quoted(table) +
                        " ready");
        return;
    }
    // Each step between runs when the delay of the one before is over: until the last of them has
    // run, a finished product's event finds no step awaiting it and is lost. A step between that
    // awaits an event keeps the script waiting for as long as that event takes.
    float lost = 0.0f;
    for (int step = start + 1; step < awaiting; ++step) {
        if (steps[step].awaits != 0) {
            report_(levelFile, "object " + Quoted(awaitedName),
                    "the tutorial lets the work run from its step " + std::to_string(start) +
                            ", but its step " + std::to_string(step) + " then awaits " +
                            Awaited(steps[step].awaits) +
                            " for as long as it takes: a product finished meanwhile reports its "
                            "event while no step awaits it, so the event is lost and the hint " +
                            page + " never comes");
            return;
        }
        lost += steps[step - 1].delay;
    }
    const DayWorker first = ReadDayWorker(awaited->second, level, cfg);
    const std::string element = "object " + Quoted(awaitedName);
    const std::string which = "the " + first.skin + "'s product at " + Quoted(table) + " (" +
                              Seconds(first.slowest) + ", " + Seconds(first.fastest) +
                              " with the speed upgrade)";
    if (first.fastest < lost + kLead) {
        report_(levelFile, element,
                which + " can be finished within the " + Seconds(lost) +
                        " after the work starts in which the tutorial awaits no event, so its "
                        "event is lost and the hint " +
                        page + " never comes: it must take at least " + Seconds(lost + kLead));
    }
    if (first.slowest * first.tidinessDown >= first.startTidiness) {
        report_(levelFile, element,
                which + " takes the " + first.skin + "'s tidiness from " +
                        Number(first.startTidiness) +
                        " to 0: the worker breaks down before the product the hint " + page +
                        " calls ready");
    }
    for (const auto& [name, skin] : workers) {
        if (name == awaitedName) {
            continue;
        }
        const DayWorker other = ReadDayWorker(skin, level, cfg);
        if (other.fastest < first.slowest + kLead) {
            report_(levelFile, "object " + Quoted(name),
                    "the " + other.skin + "'s product (" + Seconds(other.slowest) + ", " +
                            Seconds(other.fastest) +
                            " with the speed upgrade) can be finished "
                            "before " +
                            which + ", which the hint " + page +
                            " then calls ready: it must take at least " +
                            Seconds(first.slowest + kLead) + " in every case");
        }
    }
}
