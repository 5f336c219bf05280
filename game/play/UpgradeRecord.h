#pragma once
// One entry of the upgrade catalogue ("upgrade/functional" and "upgrade/visual" of the game
// configuration). The play board keeps the two lists; the slot points at the entry's byte of the
// UpgradeLevels record in use (the profile's for a career day, the board's for a survival run).

#include <cstdint>
#include <string>
#include <vector>

class QCIUpgrade;

// What a day or a survival stage offers, and the kind of a catalogue entry.
enum UpgradeKind : int32_t {
    UPGRADE_NONE = 0,
    UPGRADE_FUNCTIONAL = 1,
    UPGRADE_VISUAL = 2,
};

struct UpgradeRecord {
    // What is upgraded ("speed", "tidiness", "money"; free text for visual entries).
    std::string name;
    // Whose upgrade it is ("boss", "bonus", a worker's name; visual: a prefix selecting the row).
    std::string object;
    // Functional entries of a worker: the worker linked at the last resolution; not owned.
    QCIUpgrade* target = nullptr;
    // Visual entries: the scene items that change skin, in document order.
    std::vector<std::string> itemNames;
    int32_t kind = UPGRADE_NONE;
    int32_t minLevel = 0;
    int32_t maxLevel = 0;
    // The entry's byte of the levels record in use, or null when it has none.
    uint8_t* slot = nullptr;
};
