#pragma once
// The upgrade catalogue of the play board: the functional and visual entries of "cfg\cfg.xml",
// each tied to one byte of the bought levels (UpgradeLevels, 29 bytes), applied to the scene at
// every level configuration and offered for sale by the upgrade screen.
//
// Rules kept here:
// - Bytes: 0-5 "tidiness" and 6-11 "speed" of the worker with running number 1-6; 12 "boss" /
//   "speed"; 13 "bonus" / "money"; visual entries 5 × min_level + 9 ("floor"), + 10
//   ("worker_table"), + 11 ("bar"), + 12 ("decor"), + 13 ("client_table"), the prefix of the
//   object tested in the order floor, bar, client_table, worker_table, decor.
// - Every byte is checked against the record before it is used: a visual entry whose min_level
//   is not 1 to 3, or a worker whose running number is not 1 to 6, has no byte (it would land on
//   another upgrade's byte or outside the record). Entries without a byte are neither offered
//   nor applied and read as level 0.
// - Resolution points every entry at a byte of one record: the survival run's or the profile's.
//   The record must outlive the next resolution; an entry reads 0 before its first one.
// - Reading a missing or damaged document leaves the catalogue as it was; a missing attribute
//   gives the empty text or 0.
// - Loaded on the resource-loading thread before play; resolved on the level-loading thread;
//   everything else on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"
#include "game/base/BoardLinks.h"
#include "game/play/UpgradeRecord.h"
#include "game/player/ProfileRecord.h"

class QCItem;

class UpgradeCatalogue {
public:
    static constexpr int TIDINESS_FIRST = 0;
    static constexpr int SPEED_FIRST = 6;
    static constexpr int WORKER_TYPES = 6;
    static constexpr int BOSS_SPEED = 12;
    static constexpr int BONUS_MONEY = 13;
    static constexpr int VISUAL_ROWS = 3;
    // SlotOf's answer for an entry without a byte.
    static constexpr int NO_SLOT = -1;
    // The most entries the upgrade screen offers at once.
    static constexpr int MAX_OFFERED = 4;

    // The scene item of a name, or null; by default the level's items (FindItem).
    using ItemLookup = std::function<QCItem*(const std::string& name)>;
    // Fills the link of the worker parameters of that name; false when there are none. By default
    // FindUpgradeWorker (game/base/BoardLinks.h).
    using WorkerLookup = std::function<bool(const std::string& name, UpgradeWorkerLink& link)>;

    UpgradeCatalogue();

    // Appends every "upgrade/functional" and "upgrade/visual" element of the configuration root.
    void Load(const XmlNode& root);
    void Clear();

    // Points the record at its byte of `levels` (and a worker entry at its worker) and returns the
    // byte's value; 0 without a byte.
    uint8_t ResolveSlot(UpgradeRecord& record, UpgradeLevels& levels);
    // Resolves every entry into `levels`; visual entries bought and of this café put their items
    // in the upgrade skin.
    void ApplyUpgrades(UpgradeLevels& levels, int cafe, const std::string& upgradeSkin);
    // Buys (level 1) or returns (0) an entry: the byte is written; a visual entry's items change
    // to the upgrade or the default skin and get "on_upgrade" / "on_downgrade"; a worker entry's
    // worker reads its levels again.
    void SetLevel(UpgradeRecord& record, uint8_t level, const std::string& upgradeSkin,
                  const std::string& defaultSkin);
    // The level of the first functional, then visual, entry of exactly that object and name.
    uint8_t GetLevel(const std::string& object, const std::string& name) const;
    // Up to MAX_OFFERED entries of the kind with a byte, not bought and of this café, in
    // catalogue order; the list is emptied first. Returns the count.
    int ListOffered(int32_t kind, int cafe, std::vector<UpgradeRecord*>& offered);

    // The kind the upgrade screen offers now: survival takes the first pending kind off the list
    // (UPGRADE_NONE when nothing waits); a career day offers its own kind.
    static int32_t TakeOfferKind(bool survival, std::vector<int32_t>& pending, int32_t dayKind);
    // The index of the entry's byte in the bought levels, or NO_SLOT; a worker entry's target
    // becomes its worker.
    int SlotOf(UpgradeRecord& record);

    using RecordList = std::vector<std::unique_ptr<UpgradeRecord>>;
    RecordList& Functional() { return functional; }
    RecordList& Visual() { return visual; }

    ItemLookup findItem;
    WorkerLookup findWorker;

private:
    static uint8_t LevelOf(const UpgradeRecord& record);

    RecordList functional;
    RecordList visual;
};
