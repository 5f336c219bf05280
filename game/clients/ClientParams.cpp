/*
 * Holds the client tuning records by name, together with one set of client settings, and fills
 * both from the configuration. LoadClientsConfig replaces the records; FindClientParams then hands
 * out pointers into the map. The override functions give the same records as sets of field
 * pointers, so that code which changes values for a level can work without knowing ClientParams.
 * Pointers of either kind end with the next load or ClearClientsConfig.
 */
#include "game/clients/ClientParams.h"

#include <map>

#include "engine/scene/SceneXml.h"
#include "game/base/BoardLinks.h"
#include "game/clients/ConfigRecords.h"

namespace {

// A map keeps its elements in place when others are added, so a pointer to a record stays good
// until the map is cleared.
std::map<std::string, ClientParams>& Records() {
    static std::map<std::string, ClientParams> records;
    return records;
}

// Leaves value as it was when the attribute cannot be read, so the caller's default survives.
void ReadInt(const XmlNode& node, const char16_t* attribute, int& value) {
    int32_t read = 0;
    if (XmlGetAttrInt(node, attribute, read)) {
        value = read;
    }
}

// The order green, yellow, red matches the MoneyBand indexes; changing it would pay the wrong
// band.
const char16_t* const kMoney01[3] = {u"client_money01_g", u"client_money01_y", u"client_money01_r"};
const char16_t* const kMoney02[3] = {u"client_money02_g", u"client_money02_y", u"client_money02_r"};

} // namespace

// The reset comes first so that a missing attribute leaves the default and not a value from an
// earlier load. It also clears the override mark and the saved values, and sets startPatience back
// to 100.
void ClientParams::Load(const XmlNode& node) {
    *this = ClientParams{};
    ReadInt(node, u"idle_stop_frame", idleStopFrame);
    for (int i = 0; i < 3; ++i) {
        ReadInt(node, kMoney01[i], money[i]);
        ReadInt(node, kMoney02[i], money2[i]);
    }
    ReadInt(node, u"client_losses_money", loss);
    ReadFloatAttributes(node, {{u"idle_restart_time_min", &idleRestartMin},
                               {u"idle_restart_time_max", &idleRestartMax},
                               {u"client_patience_speed", &patienceSpeed},
                               {u"client_decision_timeout", &decisionTimeout},
                               {u"client_eating_time", &eatingTime},
                               {u"client_scandal_level", &scandalLevel},
                               {u"client_scandal_timeout", &scandalTimeout},
                               {u"client_bonus_timeout", &bonusTimeout},
                               {u"client_bonus_time_effect", &bonusPatience}});
}

ClientSettings& ClientSettingsOf() {
    static ClientSettings settings;
    return settings;
}

void LoadClientsConfig(const XmlNode& root) {
    XmlNode clients = root ? root.selectSingleNode(u"clients") : XmlNode();
    if (clients) {
        ClientSettings& s = ClientSettingsOf();
        ReadFloatAttributes(clients, {{u"patience_g_level", &s.greenLevel},
                                      {u"patience_y_level", &s.yellowLevel},
                                      {u"patience_r_level", &s.redLevel},
                                      {u"scandal_effect", &s.scandalEffect},
                                      {u"client_scandal_bubble_present", &s.scandalBubbleTime},
                                      {u"patience_critical", &s.patienceCritical},
                                      {u"client_juke_box_effect", &s.jukeBoxEffect},
                                      {u"client_reminder_timeout", &s.reminderTimeout},
                                      {u"client_alpha_blend_time", &s.alphaBlendTime},
                                      {u"juice_cup_effect", &s.juiceCupEffect}});
    }
    // Runs even without a "clients" element, so a configuration that lacks it leaves no old
    // records behind.
    ClearClientsConfig();
    if (!clients) {
        return;
    }
    ReadNamedRecords(clients.selectNodes(u"client"), Records());
}

ClientParams* FindClientParams(const std::string& name) {
    auto found = Records().find(name);
    return found == Records().end() ? nullptr : &found->second;
}

void ClearClientsConfig() { Records().clear(); }

namespace {

// Copies no values: each pointer leads into the record itself, so a write through the fields
// changes what FindClientParams returns.
ClientOverrideFields FieldsOf(ClientParams& record) {
    ClientOverrideFields fields;
    fields.overridden = &record.overridden;
    fields.patienceSpeed = &record.patienceSpeed;
    fields.savedPatienceSpeed = &record.savedPatienceSpeed;
    // This order fixes which savedMoney slot belongs to which value: index 4 is money2[1], saved
    // in savedMoney[4], and the loss is last at index 6. Saving and restoring both rely on it.
    int32_t* values[CLIENT_MONEY_VALUES] = {&record.money[0],  &record.money[1],  &record.money[2],
                                            &record.money2[0], &record.money2[1], &record.money2[2],
                                            &record.loss};
    for (int i = 0; i < CLIENT_MONEY_VALUES; ++i) {
        fields.money[i] = values[i];
        fields.savedMoney[i] = &record.savedMoney[i];
    }
    fields.startPatience = &record.startPatience;
    return fields;
}

} // namespace

// Writes fields only when the name is known; on false the caller's fields are unchanged.
bool FindClientOverrideFields(const std::string& name, ClientOverrideFields& fields) {
    ClientParams* record = FindClientParams(name);
    if (record == nullptr) {
        return false;
    }
    fields = FieldsOf(*record);
    return true;
}

// Visits the records in name order. The visitor may change values through the pointers but must
// not clear the records, which would break the running loop.
void ForEachClientOverrideFields(const std::function<void(ClientOverrideFields&)>& visit) {
    for (auto& [name, record] : Records()) {
        ClientOverrideFields fields = FieldsOf(record);
        visit(fields);
    }
}
