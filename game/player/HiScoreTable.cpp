/*
 * Keeps a fixed-size score table in descending order and converts it to and from its byte form.
 * Insert relies on that order to find a place; FromBytes does not test it, so IsSound is there to
 * check a table that was read in.
 */
#include "game/player/HiScoreTable.h"

HiScoreTable HiScoreTable::FromBytes(const uint8_t* bytes) {
    HiScoreTable table;
    for (int i = 0; i < pref::SCORE_ENTRIES; ++i) {
        // Entries lie back to back, name first and score after it; the caller must supply room for
        // all SCORE_ENTRIES of them.
        const uint8_t* entry = bytes + pref::SCORE_ENTRY_SIZE * i;
        pref::GetName(entry, table.entries[i].name);
        table.entries[i].score = pref::GetInt(entry + pref::NAME_SIZE);
    }
    return table;
}

void HiScoreTable::ToBytes(uint8_t* bytes) const {
    for (int i = 0; i < pref::SCORE_ENTRIES; ++i) {
        uint8_t* entry = bytes + pref::SCORE_ENTRY_SIZE * i;
        pref::PutName(entry, entries[i].name);
        pref::PutInt(entry + pref::NAME_SIZE, entries[i].score);
    }
}

int HiScoreTable::Insert(const std::u16string& name, int32_t score) {
    if (score <= 0) {
        return NOT_ENTERED;
    }
    // A new score goes above older equal ones.
    int place = 0;
    // With 50, 40, 30 a new 40 stops at place 1.
    while (place < pref::SCORE_ENTRIES && entries[place].score > score) {
        ++place;
    }
    if (place == pref::SCORE_ENTRIES) {
        return NOT_ENTERED;
    }
    // The lowest entry of the same name (exact UTF-16 comparison).
    int same = -1;
    for (int i = pref::SCORE_ENTRIES - 1; i >= 0; --i) {
        if (entries[i].Name() == name) {
            same = i;
            break;
        }
    }
    // The name already stands higher with a better score, so a name keeps its best result.
    if (same >= 0 && same < place) {
        return NOT_ENTERED;
    }
    // Without an entry of that name the last entry drops out; with one, the shift ends on it.
    const int last = same >= 0 ? same : pref::SCORE_ENTRIES - 1;
    // Runs from the bottom up so that each entry is copied before it is overwritten.
    for (int i = last; i > place; --i) {
        entries[i] = entries[i - 1];
    }
    entries[place] = HiScoreEntry{};
    pref::SetNameText(entries[place].name, name);
    entries[place].score = score;
    return place;
}

bool HiScoreTable::IsSound() const {
    for (int i = 0; i < pref::SCORE_ENTRIES; ++i) {
        const HiScoreEntry& entry = entries[i];
        bool terminated = false;
        for (char16_t unit : entry.name) {
            terminated = terminated || unit == 0;
        }
        if (!terminated || (i > 0 && entry.score > entries[i - 1].score)) {
            return false;
        }
    }
    return true;
}
