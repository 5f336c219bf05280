/*
 * Keeps the upgrade entries read from XML and ties each to a byte in a levels record held
 * elsewhere. Load builds the lists, then ApplyUpgrades must resolve them before GetLevel, SetLevel
 * or ListOffered can see a real level, since those work through the stored slot pointer. A later
 * ApplyUpgrades with another record moves all the entries over to it. The records are held by
 * unique_ptr, so pointers handed out by ListOffered survive growth of the lists but not Clear.
 */
#include "game/play/UpgradeCatalogue.h"

#include <algorithm>
#include <memory>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "game/base/BoardLinks.h"
#include "platform/win32/CodePage.h"

namespace {

// Narrow attributes of the catalogue hold up to 127 characters.
constexpr int TEXT_SIZE = 128;

std::string ReadText(const XmlNode& node, const char16_t* name) {
    char buffer[TEXT_SIZE] = {};
    XmlGetAttrString(node, name, buffer, sizeof buffer, win32::CP_ACP);
    return buffer;
}

using RecordList = std::vector<std::unique_ptr<UpgradeRecord>>;

// Levels missing from the element stay 0. A visual entry with min_level 0 then gets no byte, and
// an entry with max_level 0 is not offered in café 1 or above.
std::unique_ptr<UpgradeRecord> ReadRecord(const XmlNode& node, int32_t kind) {
    auto record = std::make_unique<UpgradeRecord>();
    record->kind = kind;
    record->name = ReadText(node, u"name");
    record->object = ReadText(node, u"object");
    XmlGetAttrInt(node, u"min_level", record->minLevel);
    XmlGetAttrInt(node, u"max_level", record->maxLevel);
    return record;
}

bool AddFunctional(const XmlNode& node, void* context, intptr_t) {
    static_cast<RecordList*>(context)->push_back(ReadRecord(node, UPGRADE_FUNCTIONAL));
    return true;
}

bool AddItemName(const XmlNode& node, void* context, intptr_t) {
    char buffer[TEXT_SIZE] = {};
    if (XmlGetAttrString(node, u"name", buffer, sizeof buffer, win32::CP_ACP)) {
        static_cast<UpgradeRecord*>(context)->itemNames.emplace_back(buffer);
    }
    return true;
}

bool AddVisual(const XmlNode& node, void* context, intptr_t) {
    std::unique_ptr<UpgradeRecord> record = ReadRecord(node, UPGRADE_VISUAL);
    // Reads the child elements called "object", which are separate from the attribute of the same
    // name that ReadRecord took as the row prefix.
    XmlForEachNode(node, u"object", AddItemName, record.get(), 0);
    static_cast<RecordList*>(context)->push_back(std::move(record));
    return true;
}

bool InCafe(const UpgradeRecord& record, int cafe) {
    return record.minLevel <= cafe && cafe <= record.maxLevel;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The offset of a visual entry's byte from 5 × min_level, by the start of its object; 0 for
// none. The order of the tests is part of the rule ("bar" before "client_table" and so on).
int VisualOffset(const std::string& object) {
    static const struct {
        const char* prefix;
        int offset;
    } kRows[] = {
            {"floor", 9}, {"bar", 11}, {"client_table", 13}, {"worker_table", 10}, {"decor", 12}};
    for (const auto& row : kRows) {
        if (StartsWith(object, row.prefix)) {
            return row.offset;
        }
    }
    // Free to mean "no match" because the smallest real offset is 9.
    return 0;
}

} // namespace

UpgradeCatalogue::UpgradeCatalogue() : findItem(FindItem), findWorker(FindUpgradeWorker) {}

// Appends without emptying the lists, so loading twice without Clear between doubles the entries.
void UpgradeCatalogue::Load(const XmlNode& root) {
    if (!root) {
        return;
    }
    XmlForEachNode(root, u"upgrade/functional", AddFunctional, &functional, 0);
    XmlForEachNode(root, u"upgrade/visual", AddVisual, &visual, 0);
}

void UpgradeCatalogue::Clear() {
    functional.clear();
    visual.clear();
}

int UpgradeCatalogue::SlotOf(UpgradeRecord& record) {
    // Dropped first so that an entry which no longer finds its worker does not keep the one from
    // an earlier resolution.
    record.target = nullptr;
    if (record.kind == UPGRADE_VISUAL) {
        int offset = VisualOffset(record.object);
        if (offset == 0 || record.minLevel < 1 || record.minLevel > VISUAL_ROWS) {
            return NO_SLOT;
        }
        // Each min_level owns five bytes in a row: 1 gives 14 to 18, 2 gives 19 to 23, 3 gives 24
        // to 28. A "floor" entry of level 1 lands on 5 + 9 = 14, right after the money bonus. The
        // name plays no part, so entries with the same min_level and prefix share a byte and are
        // bought together.
        return 5 * record.minLevel + offset;
    }
    if (record.object == "bonus") {
        return record.name == "money" ? BONUS_MONEY : NO_SLOT;
    }
    if (record.object == "boss") {
        return record.name == "speed" ? BOSS_SPEED : NO_SLOT;
    }
    UpgradeWorkerLink link;
    if (!findWorker || !findWorker(record.object, link)) {
        return NO_SLOT;
    }
    record.target = link.worker;
    if (link.number < 1 || link.number > WORKER_TYPES) {
        return NO_SLOT;
    }
    if (record.name == "speed") {
        // Worker numbers start at 1: number 3 gives 6 + 3 - 1 = 8 for speed and 0 + 3 - 1 = 2 for
        // tidiness.
        return SPEED_FIRST + link.number - 1;
    }
    if (record.name == "tidiness") {
        return TIDINESS_FIRST + link.number - 1;
    }
    return NO_SLOT;
}

uint8_t UpgradeCatalogue::ResolveSlot(UpgradeRecord& record, UpgradeLevels& levels) {
    const int index = SlotOf(record);
    // Keeps a raw pointer into the caller's record; the range test also turns NO_SLOT into null.
    record.slot = index >= 0 && index < UpgradeLevels::COUNT ? &levels.levels[index] : nullptr;
    return LevelOf(record);
}

uint8_t UpgradeCatalogue::LevelOf(const UpgradeRecord& record) {
    return record.slot != nullptr ? *record.slot : 0;
}

void UpgradeCatalogue::ApplyUpgrades(UpgradeLevels& levels, int cafe,
                                     const std::string& upgradeSkin) {
    for (auto& record : functional) ResolveSlot(*record, levels);
    for (auto& record : visual) {
        // ResolveSlot has to stay first in the condition: entries of other cafés need their slot
        // too, and testing the café first would skip them.
        if (ResolveSlot(*record, levels) == 0 || !InCafe(*record, cafe)) {
            continue;
        }
        for (const std::string& itemName : record->itemNames) {
            if (QCItem* item = findItem ? findItem(itemName) : nullptr) {
                item->ApplyUpgrade(upgradeSkin);
            }
        }
    }
}

void UpgradeCatalogue::SetLevel(UpgradeRecord& record, uint8_t level,
                                const std::string& upgradeSkin, const std::string& defaultSkin) {
    // Written before the worker is told below, because the worker reads its levels again at that
    // moment.
    if (record.slot != nullptr) {
        *record.slot = level;
    }
    if (record.kind == UPGRADE_VISUAL) {
        for (const std::string& itemName : record.itemNames) {
            QCItem* item = findItem ? findItem(itemName) : nullptr;
            if (item == nullptr) {
                continue;
            }
            item->ApplyUpgrade(level != 0 ? upgradeSkin : defaultSkin);
            item->SendEvent(level != 0 ? "on_upgrade" : "on_downgrade");
        }
    } else if (record.target != nullptr) {
        // The worker reads its levels again when told of an upgrade.
        record.target->ApplyUpgrade(std::string());
    }
}

uint8_t UpgradeCatalogue::GetLevel(const std::string& object, const std::string& name) const {
    for (const auto* list : {&functional, &visual}) {
        for (const auto& record : *list) {
            // The first match decides, even when its level is 0; later entries with the same
            // object and name are not looked at.
            if (record->object == object && record->name == name) {
                return LevelOf(*record);
            }
        }
    }
    return 0;
}

int UpgradeCatalogue::ListOffered(int32_t kind, int cafe, std::vector<UpgradeRecord*>& offered) {
    offered.clear();
    RecordList* list = kind == UPGRADE_FUNCTIONAL ? &functional
                       : kind == UPGRADE_VISUAL   ? &visual
                                                  : nullptr;
    if (list == nullptr) {
        return 0;
    }
    for (auto& record : *list) {
        if (static_cast<int>(offered.size()) >= MAX_OFFERED) {
            break;
        }
        // A null slot means the entry has no byte or has not been resolved yet. Levels above 0
        // count as bought.
        if (record->slot != nullptr && *record->slot == 0 && InCafe(*record, cafe)) {
            offered.push_back(record.get());
        }
    }
    return static_cast<int>(offered.size());
}

int32_t UpgradeCatalogue::TakeOfferKind(bool survival, std::vector<int32_t>& pending,
                                        int32_t dayKind) {
    int32_t kind = dayKind;
    if (survival) {
        if (pending.empty()) {
            return UPGRADE_NONE;
        }
        kind = pending.front();
        // The kind is used up even if it turns out to be unknown and UPGRADE_NONE is returned.
        // With {2, 1} pending, survival gets 2 and leaves {1}; a career day leaves the list alone.
        pending.erase(pending.begin());
    }
    return kind == UPGRADE_FUNCTIONAL || kind == UPGRADE_VISUAL ? kind : UPGRADE_NONE;
}
