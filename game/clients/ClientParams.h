#pragma once
// The clients' part of "cfg\cfg.xml": one tuning record per client type ("clients/client", by its
// "name") and the client settings (attributes of "clients" itself), with the level overrides that
// the play board applies per level.
//
// Rules kept here:
// - LoadClientsConfig empties the record map, then reads every "clients/client" with a "name" (at
//   most 127 characters): a missing attribute leaves its field at 0; the first record of a name
//   keeps it; elements without a name are skipped. The settings keep their previous value for a
//   missing attribute.
// - The play board applies a level's overrides ("override_clients/client") through the override
//   fields of a record (FindClientOverrideFields, game/base/BoardLinks.h): it saves the overridable
//   values, replaces them and restores them at level unload; the start patience is the
//   override's.
// - Read on the resource-loading thread (configuration) and the level-loading thread (overrides)
//   while play is stopped; used on the main thread.

#include <cstdint>
#include <string>

#include "engine/base/XmlAccess.h"

struct ClientParams {
    int idleStopFrame = 0;
    float idleRestartMin = 0.0f;
    float idleRestartMax = 0.0f;
    float patienceSpeed = 0.0f; // points per second
    float decisionTimeout = 0.0f;
    float eatingTime = 0.0f;
    int money[3] = {0, 0, 0};  // green, yellow, red
    int money2[3] = {0, 0, 0}; // kept and overridable; payment does not use it
    int loss = 0;
    float scandalLevel = 0.0f;
    float scandalTimeout = 0.0f;
    float bonusTimeout = 0.0f; // kept; no behaviour uses it
    float bonusPatience = 0.0f;
    uint8_t overridden = 0;
    // The values an override replaced: the patience speed, then the two money sets and the loss.
    float savedPatienceSpeed = 0.0f;
    int savedMoney[7] = {0, 0, 0, 0, 0, 0, 0};
    float startPatience = 100.0f;

    void Load(const XmlNode& node);
};

// Indexes of the money arrays.
enum class MoneyBand : int { Green = 0, Yellow = 1, Red = 2 };

struct ClientSettings {
    float greenLevel = 0.0f;  // "patience_g_level": above it a client is green
    float yellowLevel = 0.0f; // "patience_y_level"
    float redLevel = 0.0f;    // "patience_r_level": the bar blinks below it
    float scandalEffect = 0.0f;
    float scandalBubbleTime = 0.0f;
    // Read and kept; no behaviour uses them.
    float patienceCritical = 0.0f;
    float jukeBoxEffect = 0.0f;
    float reminderTimeout = 0.0f;
    float alphaBlendTime = 0.0f;
    float juiceCupEffect = 0.0f;
};

ClientSettings& ClientSettingsOf();

// Reads the first "clients" child of the root of "cfg\cfg.xml".
void LoadClientsConfig(const XmlNode& root);
ClientParams* FindClientParams(const std::string& name);
// Empties the record map; the settings stay.
void ClearClientsConfig();
