#pragma once
// The chain bonus amounts every level shares, read once from the element "level" of the game
// configuration. Every value starts at 0 and a missing attribute leaves it as it was (there are no
// defaults). The file has one duration attribute for both timed bonuses: "bonus_iceagetimeout" is
// read into the ice duration and again into the speed duration, so equal chains last equally long.

#include <cstdint>

#include "engine/base/XmlAccess.h"

struct LevelBonusSettings {
    // Money per unit of a coin chain, without and with the "bonus"/"money" upgrade.
    int32_t bonusCash = 0;
    int32_t bonusCashUpgrade = 0;
    // Tidiness given to every worker per unit of a clean chain.
    float bonusWorkerStamina = 0.0f;
    // Patience given to every client per unit of a happy chain.
    float bonusClientStamina = 0.0f;
    // Seconds of freeze / of speed per unit of an ice / a speed chain.
    float iceDuration = 0.0f;
    float speedDuration = 0.0f;
    // Read here, used by the clients: the pause before a client that left may come again.
    float clientPause = 0.0f;

    // Reads the attributes of `level` (the "level" element); an empty node changes nothing.
    void Load(const XmlNode& level);
};

// The one process-wide record (filled by the play board's game configuration).
extern LevelBonusSettings BonusSettings;
