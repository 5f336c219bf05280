#pragma once
// The persons parameters of the game's configuration ("perses/pers" of cfg\cfg.xml): what the boss
// needs beyond its walking definition (engine/board/PersonDef.h): the time a wash keeps it busy,
// the factor of its speed upgrade and its idle restart settings. Found by the walker's item name.
//
// Rules kept here:
// - Every "pers" with a non-empty "name" (at most 127 characters) makes a record; the first record
//   of a name keeps it. A missing attribute leaves its field at 0.
// - The level override of the boss's speed (the play board) marks the record and keeps the
//   walker's configured speed in it; the reader clears both.
// - Filled once from the configuration on the loading thread before any level starts; read on
//   the main thread.

#include <cstdint>
#include <string>

#include "engine/base/XmlAccess.h"

struct PersParams {
    std::string name;
    float washTime = 0.0f;       // "wash_time", seconds
    float speedBonus = 0.0f;     // "speed_bonus", factor of the speed upgrade
    float idleRestartMin = 0.0f; // "idle_rastart_time_min", seconds
    float idleRestartMax = 0.0f; // "idle_rastart_time_max", seconds
    int idleStopFrame = 0;       // "idle_stop_frame"
    uint8_t overridden = 0;      // 1 while a level overrides the walker's speed
    float savedMoveSpeed = 0.0f; // the configured speed kept by that override

    void Load(const XmlNode& node);
};

// Empties the records, then one record per "perses/pers" below the root.
void LoadPersParams(const XmlNode& root);
void ClearPersParams();
// The record of that name, or null.
PersParams* FindPersParams(const std::string& name);
