/*
 * Fills a map from person name to parameters and hands out pointers into it, both to whole records
 * and to the two fields a level override uses. Writes through those pointers change the stored
 * record itself. LoadPersParams starts by clearing the map, so pointers taken earlier must be
 * looked up again after a reload.
 */
#include "game/staff/PersParams.h"

#include <map>

#include "engine/scene/SceneXml.h"
#include "game/base/BoardLinks.h"
#include "game/clients/ConfigRecords.h"

namespace {

// A function-local static is built on first use, so an early call does not depend on the order in
// which globals are initialised.
std::map<std::string, PersParams>& Records() {
    static std::map<std::string, PersParams> records;
    return records;
}

} // namespace

void PersParams::Load(const XmlNode& node) {
    *this = PersParams{};
    name = SceneAttrText(node, u"name");
    XmlGetAttrFloat(node, u"wash_time", washTime);
    XmlGetAttrFloat(node, u"speed_bonus", speedBonus);
    XmlGetAttrFloat(node, u"idle_rastart_time_min", idleRestartMin);
    XmlGetAttrFloat(node, u"idle_rastart_time_max", idleRestartMax);
    idleStopFrame = SceneAttrInt(node, u"idle_stop_frame");
}

void LoadPersParams(const XmlNode& root) {
    // Clearing comes before the root check, so a missing configuration leaves no records instead
    // of the old ones.
    ClearPersParams();
    if (!root) {
        return;
    }
    ReadNamedRecords<PersParams>(root.selectNodes(u"perses/pers"), Records(),
                                 [](PersParams& record) { return !record.name.empty(); });
}

void ClearPersParams() { Records().clear(); }

PersParams* FindPersParams(const std::string& name) {
    auto found = Records().find(name);
    return found == Records().end() ? nullptr : &found->second;
}

bool FindPersOverrideFields(const std::string& name, BossOverrideFields& fields) {
    PersParams* record = FindPersParams(name);
    if (record == nullptr) {
        return false;
    }
    fields = BossOverrideFields{&record->overridden, &record->savedMoveSpeed};
    return true;
}

void ForEachPersOverrideFields(
        const std::function<void(const std::string& name, BossOverrideFields&)>& visit) {
    for (auto& [name, record] : Records()) {
        BossOverrideFields fields{&record.overridden, &record.savedMoveSpeed};
        visit(name, fields);
    }
}
