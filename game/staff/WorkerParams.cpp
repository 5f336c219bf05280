/*
 * Keeps one process-wide table of worker records, filled from the configuration's XML, and hands
 * out pointers into it instead of copies. LoadWorkersConfig has to run before the lookups can find
 * anything; after that callers bind workers and write overrides straight into the records. A
 * binding stays until it is replaced, ClearWorkerLinks runs or the table is emptied. Emptying the
 * table also ends every pointer taken from it.
 */
#include "game/staff/WorkerParams.h"

#include <map>

#include "engine/scene/SceneXml.h"
#include "game/base/BoardLinks.h"
#include "game/clients/ConfigRecords.h"
#include "game/staff/QCWorker.h"

namespace {

std::map<std::string, WorkerParams>& Records() {
    static std::map<std::string, WorkerParams> records;
    return records;
}

// The number of the next record kept, over every read of the process.
int& NextNumber() {
    // Emptying the records does not reset this: two records read twice with no ClearWorkersConfig
    // between get 1 and 2, then 3 and 4.
    static int next = 1;
    return next;
}

} // namespace

WorkerSettings& GetWorkerSettings() {
    static WorkerSettings settings;
    return settings;
}

// The whole record is reset first, so its number, binding and override go too; the number has to
// be given after this call.
void WorkerParams::Load(const XmlNode& node) {
    *this = WorkerParams{};
    name = SceneAttrText(node, u"name");
    ReadFloatAttributes(node, {{u"work_time", &workTime},
                               {u"tidiness_up", &tidinessUp},
                               {u"tidiness_down", &tidinessDown},
                               {u"direct_character_break_time", &directBreakTime},
                               {u"upgrade_tidiness_down", &upgradeTidinessDown},
                               {u"upgrade_work_speed", &upgradeWorkSpeed},
                               {u"idle_rastart_time_min", &idleRestartMin},
                               {u"idle_rastart_time_max", &idleRestartMax}});
    directBreakFrame = SceneAttrInt(node, u"direct_character_break_frame");
    idleStopFrame = SceneAttrInt(node, u"idle_stop_frame");
    beginSound = SceneAttrText(node, u"snd_worker_begin");
    product = SceneAttrText(node, u"product");
    productType = SceneAttrText(node, u"product_type");
}

void LoadWorkersConfig(const XmlNode& root) {
    XmlNode workers = root ? root.selectSingleNode(u"workers") : XmlNode();
    if (!workers) {
        // Without the element no record remains, but the settings keep their last values.
        Records().clear();
        return;
    }
    WorkerSettings& settings = GetWorkerSettings();
    ReadFloatAttributes(workers, {{u"tidiness_g_level", &settings.tidinessGreenLevel},
                                  {u"tidiness_y_level", &settings.tidinessYellowLevel},
                                  {u"tidiness_r_level", &settings.tidinessRedLevel},
                                  {u"cleanser_effect", &settings.cleanserEffect},
                                  {u"brush_effect", &settings.brushEffect},
                                  {u"worker_alpha_blend_time", &settings.alphaBlendTime}});

    // From here on every record pointer and override field given out earlier is dangling, so
    // nobody may still hold one.
    Records().clear();
    ReadNamedRecords<WorkerParams>(workers.selectNodes(u"worker"), Records(),
                                   [](WorkerParams& record) {
                                       // Refused before a number is taken, so a nameless record
                                       // leaves no gap in the numbering.
                                       if (record.name.empty()) {
                                           return false;
                                       }
                                       record.number = NextNumber()++;
                                       return true;
                                   });
}

void ClearWorkersConfig() {
    Records().clear();
    NextNumber() = 1;
}

// With a null worker this only looks up and leaves an earlier binding in place; another worker
// replaces it. std::map does not move its nodes, so the pointer stays valid while other records
// are added.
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

// The fields are addresses inside the record, so a write through them changes the record itself.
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

// The visitor must not reload or clear the records, because the loop is still walking them.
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
