/*
 * Keeps one parameter record per worker name, read from the "workers" node, and lends out pointers
 * into those records. LoadWorkersConfig fills the table, FindWorkerParams looks a record up and
 * may bind a worker to it, and the single-name override and upgrade queries build on that lookup.
 * Clearing or reloading the table leaves pointers lent earlier dangling.
 */
#include "game/WorkerParams.h"

#include <map>

#include "engine/SceneXml.h"
#include "game/BoardLinks.h"
#include "game/QCWorker.h"
#include "game/UpgradeCatalogue.h"

namespace {

// Built on first use. Map entries stay put when others are inserted, so record pointers hold until
// the table is cleared.
std::map<std::string, WorkerParams>& Records() {
    static std::map<std::string, WorkerParams> records;
    return records;
}

// The number of the next record kept, over every read of the process.
int& NextNumber() {
    static int next = 1;
    return next;
}

} // namespace

WorkerSettings& GetWorkerSettings() {
    static WorkerSettings settings;
    return settings;
}

// The reset also returns number and boundWorker to their defaults, so LoadWorkersConfig assigns
// the number only after this call.
void WorkerParams::Load(const XmlNode& node) {
    *this = WorkerParams{};
    name = SceneAttrText(node, u"name");
    XmlGetAttrFloat(node, u"work_time", workTime);
    XmlGetAttrFloat(node, u"tidiness_up", tidinessUp);
    XmlGetAttrFloat(node, u"tidiness_down", tidinessDown);
    directBreakFrame = SceneAttrInt(node, u"direct_character_break_frame");
    XmlGetAttrFloat(node, u"direct_character_break_time", directBreakTime);
    XmlGetAttrFloat(node, u"upgrade_tidiness_down", upgradeTidinessDown);
    XmlGetAttrFloat(node, u"upgrade_work_speed", upgradeWorkSpeed);
    XmlGetAttrFloat(node, u"idle_rastart_time_min", idleRestartMin);
    XmlGetAttrFloat(node, u"idle_rastart_time_max", idleRestartMax);
    idleStopFrame = SceneAttrInt(node, u"idle_stop_frame");
    beginSound = SceneAttrText(node, u"snd_worker_begin");
    product = SceneAttrText(node, u"product");
    productType = SceneAttrText(node, u"product_type");
}

// Without a "workers" node the table ends up empty, while the shared settings and the number
// counter keep their values.
void LoadWorkersConfig(const XmlNode& root) {
    XmlNode workers = root ? root.selectSingleNode(u"workers") : XmlNode();
    if (!workers) {
        Records().clear();
        return;
    }
    WorkerSettings& settings = GetWorkerSettings();
    XmlGetAttrFloat(workers, u"tidiness_g_level", settings.tidinessGreenLevel);
    XmlGetAttrFloat(workers, u"tidiness_y_level", settings.tidinessYellowLevel);
    XmlGetAttrFloat(workers, u"tidiness_r_level", settings.tidinessRedLevel);
    XmlGetAttrFloat(workers, u"cleanser_effect", settings.cleanserEffect);
    XmlGetAttrFloat(workers, u"brush_effect", settings.brushEffect);
    XmlGetAttrFloat(workers, u"worker_alpha_blend_time", settings.alphaBlendTime);

    Records().clear();
    XmlNodeList nodes = workers.selectNodes(u"worker");
    for (long i = 0; i < nodes.length(); ++i) {
        WorkerParams record;
        record.Load(nodes.item(i));
        // The first record of a name wins, and skipped ones use up no number: names a, a, b from a
        // fresh counter give a 1 and b 2.
        if (record.name.empty() || Records().count(record.name) != 0) {
            continue;
        }
        // A reload without ClearWorkersConfig counts on: two records numbered 1 and 2 come back as
        // 3 and 4.
        record.number = NextNumber()++;
        Records().emplace(record.name, record);
    }
}

void ClearWorkersConfig() {
    Records().clear();
    NextNumber() = 1;
}

// A null worker makes this a pure lookup that leaves the binding alone; ClearWorkerLinks is what
// unbinds.
WorkerParams* FindWorkerParams(const std::string& name, QCWorker* worker) {
    auto found = Records().find(name);
    if (found == Records().end()) {
        return nullptr;
    }
    if (worker != nullptr) {
        found->second.boundWorker = worker;
    }
    return &found->second;
}

void ClearWorkerLinks() {
    for (auto& [name, record] : Records()) record.boundWorker = nullptr;
}

namespace {

WorkerOverrideFields OverrideFieldsOf(WorkerParams& record) {
    return WorkerOverrideFields{&record.overridden,   &record.workTime, &record.tidinessUp,
                                &record.tidinessDown, record.saved,     &record.startTidiness};
}

} // namespace

bool FindWorkerOverrideFields(const std::string& name, WorkerOverrideFields& fields) {
    WorkerParams* record = FindWorkerParams(name, nullptr);
    if (record == nullptr) {
        return false;
    }
    fields = OverrideFieldsOf(*record);
    return true;
}

// The visitor writes straight into the records; it must not clear or reload the table during the
// walk.
void ForEachWorkerOverrideFields(const std::function<void(WorkerOverrideFields&)>& visit) {
    for (auto& [name, record] : Records()) {
        WorkerOverrideFields fields = OverrideFieldsOf(record);
        visit(fields);
    }
}

bool FindUpgradeWorker(const std::string& name, UpgradeWorkerLink& link) {
    const WorkerParams* record = FindWorkerParams(name, nullptr);
    if (record == nullptr) {
        return false;
    }
    link.number = record->number;
    link.worker = record->boundWorker;
    return true;
}
