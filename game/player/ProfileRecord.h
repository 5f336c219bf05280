#pragma once
// One player profile of "pref.dat" (912 bytes): the name and the career's progress.
//
//   0    256  name, up to 127 UTF-16 characters and the terminator
//   256  4    reserved int, 0 when the profile is created, never read
//   260  29   upgrade levels, one byte per upgrade: 0 not bought, 1 bought
//   289  3    padding
//   292  4    career day reached (1 to 59)
//   296  240  int[60]: best money per career day, indexed by day
//   536  16   reserved, cleared with the progress, never read
//   552  60   byte[60]: 1 when the expert goal of that day was reached
//   612  300  byte[300]: achievement flags, 5 per day, day d at 612 + 5 × d
//
// Every byte is kept as read, padding and reserved bytes too, so a record moved or written back
// unchanged stays byte for byte the same.

#include <cstdint>
#include <string>

#include "game/player/PrefLayout.h"

// The bought upgrades, by index: 0-5 "tidiness" of worker 1-6, 6-11 "speed" of worker 1-6, 12
// "speed" of the boss, 13 "money" of the bonus, 14-28 the visual upgrades (5 × level + 9 + kind).
struct UpgradeLevels {
    static constexpr int COUNT = 29;
    uint8_t levels[COUNT] = {};
};

struct ProfileRecord {
    static constexpr int DAYS = 60;
    static constexpr int LAST_CAREER_DAY = 59;
    static constexpr int ACHIEVEMENTS_PER_DAY = 5;

    char16_t name[pref::NAME_UNITS] = {};
    int32_t reserved = 0;
    UpgradeLevels upgrades;
    uint8_t padding[3] = {};
    int32_t careerDay = 0;
    int32_t bestMoney[DAYS] = {};
    uint8_t reservedProgress[16] = {};
    uint8_t expertReached[DAYS] = {};
    uint8_t achievements[DAYS * ACHIEVEMENTS_PER_DAY] = {};

    static ProfileRecord FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;

    std::u16string Name() const { return pref::NameText(name); }

    // The career day as an index the per-day arrays can take: the stored day held to 1 to 59
    // (a damaged or hand-edited file may hold any number there).
    int CareerDayInRange() const;
};
