/*
 * Converts a profile between its 912 stored bytes and a struct. FromBytes and ToBytes walk the
 * same offsets in the same order, so a field changed in one must change in the other. Stored
 * numbers pass through unchecked; CareerDayInRange bounds the career day for use as an index.
 */
#include "game/player/ProfileRecord.h"

#include <cstring>

namespace {

constexpr size_t RESERVED_AT = 256;
constexpr size_t UPGRADES_AT = 260;
// 260 + 29 upgrade bytes end at 289; three more bring the next integer to 292, a multiple of 4.
constexpr size_t PADDING_AT = 289;
constexpr size_t CAREER_DAY_AT = 292;
constexpr size_t BEST_MONEY_AT = 296;
constexpr size_t RESERVED_PROGRESS_AT = 536;
constexpr size_t EXPERT_AT = 552;
constexpr size_t ACHIEVEMENTS_AT = 612;

// 612 + 60 × 5 = 912: the last field must end exactly where the record does.
static_assert(ACHIEVEMENTS_AT + ProfileRecord::DAYS * ProfileRecord::ACHIEVEMENTS_PER_DAY ==
              pref::PROFILE_SIZE);

} // namespace

ProfileRecord ProfileRecord::FromBytes(const uint8_t* bytes) {
    ProfileRecord record;
    pref::GetName(bytes, record.name);
    record.reserved = pref::GetInt(bytes + RESERVED_AT);
    std::memcpy(record.upgrades.levels, bytes + UPGRADES_AT, UpgradeLevels::COUNT);
    std::memcpy(record.padding, bytes + PADDING_AT, sizeof record.padding);
    record.careerDay = pref::GetInt(bytes + CAREER_DAY_AT);
    for (int day = 0; day < DAYS; ++day) {
        // Day 59 is read at 296 + 236 = 532 and ends at 536, where the reserved bytes start.
        record.bestMoney[day] = pref::GetInt(bytes + BEST_MONEY_AT + 4 * day);
    }
    std::memcpy(record.reservedProgress, bytes + RESERVED_PROGRESS_AT,
                sizeof record.reservedProgress);
    std::memcpy(record.expertReached, bytes + EXPERT_AT, sizeof record.expertReached);
    std::memcpy(record.achievements, bytes + ACHIEVEMENTS_AT, sizeof record.achievements);
    return record;
}

// Needs no clearing of the buffer first, as the fields together cover all 912 bytes.
void ProfileRecord::ToBytes(uint8_t* bytes) const {
    pref::PutName(bytes, name);
    pref::PutInt(bytes + RESERVED_AT, reserved);
    std::memcpy(bytes + UPGRADES_AT, upgrades.levels, UpgradeLevels::COUNT);
    std::memcpy(bytes + PADDING_AT, padding, sizeof padding);
    pref::PutInt(bytes + CAREER_DAY_AT, careerDay);
    for (int day = 0; day < DAYS; ++day) {
        pref::PutInt(bytes + BEST_MONEY_AT + 4 * day, bestMoney[day]);
    }
    std::memcpy(bytes + RESERVED_PROGRESS_AT, reservedProgress, sizeof reservedProgress);
    std::memcpy(bytes + EXPERT_AT, expertReached, sizeof expertReached);
    std::memcpy(bytes + ACHIEVEMENTS_AT, achievements, sizeof achievements);
}

// A stored 0 gives 1 and a stored 75 gives 59; careerDay itself is left alone, so writing the
// record back keeps the stored number.
int ProfileRecord::CareerDayInRange() const {
    if (careerDay < 1) {
        return 1;
    }
    return careerDay > LAST_CAREER_DAY ? LAST_CAREER_DAY : careerDay;
}
