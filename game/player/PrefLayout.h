#pragma once
// The byte layout of the player data file "pref.dat". Every integer is little-endian and 32-bit
// signed unless a field says otherwise; texts are UTF-16 little-endian, zero-terminated and
// zero-padded. Records are read and written field by field at these offsets, never as a memory
// image of a struct, so the file is the same on every machine.
//
//   offset 0      the header (PrefHeader, 40 bytes)
//   offset 40     the survival top-ten table (HiScoreTable, 2600 bytes)
//   offset 2640   the career top-ten table (HiScoreTable, 2600 bytes)
//   offset 5240   the player profiles (ProfileRecord, 912 bytes each), profile i at 5240 + 912 × i
//
// Only whole profile records count; bytes after the last whole record are ignored by readers and
// overwritten by the next profile appended.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace pref {

constexpr size_t HEADER_SIZE = 40;
constexpr size_t SCORE_ENTRY_SIZE = 260;
constexpr int SCORE_ENTRIES = 10;
constexpr size_t SCORE_TABLE_SIZE = SCORE_ENTRY_SIZE * SCORE_ENTRIES;
constexpr size_t SURVIVAL_TABLE_OFFSET = HEADER_SIZE;
constexpr size_t CAREER_TABLE_OFFSET = SURVIVAL_TABLE_OFFSET + SCORE_TABLE_SIZE;
constexpr size_t PROFILES_OFFSET = CAREER_TABLE_OFFSET + SCORE_TABLE_SIZE;
constexpr size_t PROFILE_SIZE = 912;

constexpr int32_t VERSION = 15;
constexpr uint8_t SIGNATURE[16] = {0xC3, 0x65, 0xC5, 0xBB, 0x90, 0x46, 0xA6, 0x43,
                                   0xB3, 0xD3, 0xFD, 0xDD, 0xAE, 0x48, 0x89, 0xD9};

// A player name field: 128 UTF-16 units (256 bytes), at most 127 characters and the terminator.
constexpr size_t NAME_UNITS = 128;
constexpr size_t NAME_SIZE = NAME_UNITS * 2;
constexpr size_t NAME_MAX_CHARACTERS = NAME_UNITS - 1;

// The profile offset of record index i.
constexpr size_t ProfileOffset(size_t index) { return PROFILES_OFFSET + PROFILE_SIZE * index; }

// The number of whole profile records in a file of that size.
constexpr size_t WholeProfiles(size_t fileSize) {
    return fileSize < PROFILES_OFFSET ? 0 : (fileSize - PROFILES_OFFSET) / PROFILE_SIZE;
}

inline int32_t GetInt(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

inline void PutInt(uint8_t* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// A name field's units as stored (kept exactly, so a record read and written back is unchanged).
inline void GetName(const uint8_t* p, char16_t (&name)[NAME_UNITS]) {
    for (size_t i = 0; i < NAME_UNITS; ++i) {
        name[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    }
}

inline void PutName(uint8_t* p, const char16_t (&name)[NAME_UNITS]) {
    for (size_t i = 0; i < NAME_UNITS; ++i) {
        p[2 * i] = uint8_t(name[i]);
        p[2 * i + 1] = uint8_t(name[i] >> 8);
    }
}

// The text of a name field: up to the first zero, and never more than 127 characters even when
// a damaged field holds no terminator.
inline std::u16string NameText(const char16_t (&name)[NAME_UNITS]) {
    size_t length = 0;
    while (length < NAME_MAX_CHARACTERS && name[length] != 0) {
        ++length;
    }
    return std::u16string(name, length);
}

// Clears the field and stores the text, cut to 127 characters.
inline void SetNameText(char16_t (&name)[NAME_UNITS], const std::u16string& text) {
    std::memset(name, 0, sizeof name);
    size_t length = text.size() < NAME_MAX_CHARACTERS ? text.size() : NAME_MAX_CHARACTERS;
    std::memcpy(name, text.data(), length * sizeof(char16_t));
}

} // namespace pref
