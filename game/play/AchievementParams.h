#pragma once
// What a career day asks for its achievements, read from the level's "achparams" element: the
// number of freeze, clean and candy (happy) chains each achievement needs, whether the day has the
// achievement of a day without breakdowns, and what the debriefing pays for them. A missing
// attribute, or a missing element, takes the default written beside each field.

#include <cstdint>

#include "engine/base/XmlAccess.h"

struct AchievementParams {
    int32_t freeze = 5;
    int32_t clean = 5;
    int32_t candy = 5;
    // 1: the day has the achievement for a day without a worker breakdown.
    int32_t noBroke = 1;
    int32_t bonusCash = 50;
    int32_t bonusSuper = 4;
    int32_t bonusSuperCash = 100;

    // The defaults, then the attributes of `achparams` that are present.
    void Load(const XmlNode& achparams);
};

// The achievements of a career day, in the order of their HUD widgets ("ach_1" .. "ach_4").
enum Achievement : int32_t {
    ACHIEVEMENT_FREEZE = 1,
    ACHIEVEMENT_CLEAN = 2,
    ACHIEVEMENT_CANDY = 3,
    ACHIEVEMENT_NO_BREAKDOWN = 4,
};

// The counters of the current career day, zeroed when it starts.
struct AchievementCounters {
    int32_t freezeChains = 0;
    int32_t cleanChains = 0;
    int32_t candyChains = 0;
    int32_t workerBreakdowns = 0;
};
