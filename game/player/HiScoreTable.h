#pragma once
// A top-ten table of "pref.dat" (2600 bytes): ten entries of a player name and a score, best first.
// A name holds a place in the table once: a new score of a name already listed replaces its entry
// when it is at least as good, and is refused when the listed one is better.

#include <cstdint>
#include <string>

#include "game/player/PrefLayout.h"

struct HiScoreEntry {
    char16_t name[pref::NAME_UNITS] = {};
    int32_t score = 0;

    std::u16string Name() const { return pref::NameText(name); }
};

struct HiScoreTable {
    // The place given back for a score that was not entered.
    static constexpr int NOT_ENTERED = pref::SCORE_ENTRIES;

    HiScoreEntry entries[pref::SCORE_ENTRIES];

    static HiScoreTable FromBytes(const uint8_t* bytes);
    void ToBytes(uint8_t* bytes) const;

    // Enters the score and gives its place, 0 to 9, or NOT_ENTERED: for a score of 0 or less, one
    // that every entry beats, or a name that already holds a better place.
    int Insert(const std::u16string& name, int32_t score);

    // Every name field is terminated and the scores never increase from one entry to the next: what
    // a table this program wrote looks like.
    bool IsSound() const;
};
