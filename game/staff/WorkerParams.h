#pragma once
// The worker types of the game's configuration (the "worker" children of "workers" in
// cfg\cfg.xml) and the settings of that element. A worker finds its record by its skin.
//
// Rules kept here:
// - LoadWorkersConfig reads the six settings of "workers" (a missing one keeps its value), then
//   empties the records and makes one per "worker" child with a non-empty "name" (at most 127
//   characters); the first record of a name keeps it. Missing attributes leave numbers at 0 and
//   texts empty.
// - Each kept record gets a number, counted from 1 in reading order over every read since the
//   last ClearWorkersConfig (the upgrade catalogue places worker upgrades by it).
// - A level may override a record's work time and tidiness rates (the play board saves the
//   configured values in it and puts them back at level unload) and its start tidiness.
// - A worker binds itself into its record at level settings; ClearWorkerLinks unbinds every
//   record at level unload.
// - Filled on the loading thread before any level starts; read on the main thread.

#include <cstdint>
#include <string>

#include "engine/base/XmlAccess.h"

class QCWorker;

struct WorkerParams {
    std::string name;
    float workTime = 0.0f;            // "work_time", seconds
    float tidinessUp = 0.0f;          // "tidiness_up", points per second
    float tidinessDown = 0.0f;        // "tidiness_down", points per second
    int directBreakFrame = 0;         // "direct_character_break_frame"
    float directBreakTime = 0.0f;     // "direct_character_break_time" (kept, unused)
    float upgradeTidinessDown = 0.0f; // "upgrade_tidiness_down", factor
    float upgradeWorkSpeed = 0.0f;    // "upgrade_work_speed", factor
    uint8_t overridden = 0;           // 1 while a level override is in force
    float saved[3] = {};              // work time, tidiness up and down kept by the override
    float startTidiness = 100.0f;     // "worker_start_stamina" of the override
    float idleRestartMin = 0.0f;      // "idle_rastart_time_min"
    float idleRestartMax = 0.0f;      // "idle_rastart_time_max"
    int idleStopFrame = 0;            // "idle_stop_frame"
    std::string beginSound;           // "snd_worker_begin"
    std::string product;              // "product": the mask the worker makes
    std::string productType;          // "product_type": the bubble's animation when ready
    int number = 0;                   // reading position, from 1
    QCWorker* boundWorker = nullptr;  // the worker that bound the record

    void Load(const XmlNode& node);
};

// The settings of the "workers" element; 0 until read.
struct WorkerSettings {
    float tidinessGreenLevel = 0.0f;  // "tidiness_g_level"
    float tidinessYellowLevel = 0.0f; // "tidiness_y_level"
    float tidinessRedLevel = 0.0f;    // "tidiness_r_level"
    float cleanserEffect = 0.0f;      // "cleanser_effect" (kept, unused)
    float brushEffect = 0.0f;         // "brush_effect" (kept, unused)
    float alphaBlendTime = 0.0f;      // "worker_alpha_blend_time" (kept, unused)
};

WorkerSettings& GetWorkerSettings();

// Reads the "workers" element of the configuration's root.
void LoadWorkersConfig(const XmlNode& root);
void ClearWorkersConfig();
// The record of that name, or null; a given worker is bound into the record.
WorkerParams* FindWorkerParams(const std::string& name, QCWorker* worker);
// Unbinds the worker of every record.
void ClearWorkerLinks();
