/*
 * Keeps two lookup tables for loading a level: class keys to create functions, and object names to
 * publish records. Both live in function-local statics that the functions below share. Set-up
 * calls come first and lookups follow; nothing here locks, so a change must not run at the same
 * time as a lookup.
 */
#include "engine/scene/ItemClassTable.h"

#include <array>
#include <map>
#include <utility>

#include "engine/scene/QCItem.h"
#include "engine/scene/QCPickItem.h"

namespace {

using ClassTable = std::array<ItemClassEntry, ITEM_CLASS_COUNT>;

// Stays unchanged as the master copy. SetItemClass writes to the copy in Classes(), which lets
// ResetItemClasses put these values back.
constexpr ClassTable kStartTable = {{{"item", CreateItem},
                                     {"pickable", CreatePickItem},
                                     {"boss", nullptr},
                                     {"worker", nullptr},
                                     {"tray", nullptr},
                                     {"status_bubble", nullptr},
                                     {"trash_bin", nullptr},
                                     {"status_hp_worker", nullptr},
                                     {"status_hp_client", nullptr},
                                     {"period_item", nullptr},
                                     {"client", nullptr},
                                     {"client_sit", nullptr},
                                     {"item_bonus", nullptr}}};

ClassTable& Classes() {
    // Copied on the first call, so code that runs during another file's static initialisation can
    // already use the table.
    static ClassTable table = kStartTable;
    return table;
}

struct NamedItem {
    std::string classKey;
    PublishItemFunction publish = nullptr;
};

std::map<std::string, NamedItem>& NamedItems() {
    static std::map<std::string, NamedItem> table;
    return table;
}

} // namespace

std::unique_ptr<QCItem> CreateItem() { return std::make_unique<QCItem>(); }

std::unique_ptr<QCItem> CreatePickItem() { return std::make_unique<QCPickItem>(); }

// The result points into the static table, so it stays valid and shows later SetItemClass calls.
const ItemClassEntry* FindItemClass(const std::string& key) {
    for (const ItemClassEntry& entry : Classes()) {
        if (key == entry.key) {
            return &entry;
        }
    }
    return nullptr;
}

bool SetItemClass(const std::string& key, ItemCreateFunction create) {
    for (ItemClassEntry& entry : Classes()) {
        if (key == entry.key) {
            entry.create = create;
            return true;
        }
    }
    return false;
}

void ResetItemClasses() { Classes() = kStartTable; }

void SetNamedItem(const std::string& name, const std::string& classKey,
                  PublishItemFunction publish) {
    // The last call for a name wins, because operator[] adds a missing record and the assignment
    // overwrites an existing one.
    NamedItems()[name] = NamedItem{classKey, publish};
}

void ClearNamedItems() { NamedItems().clear(); }

// On false both output arguments keep what the caller had in them.
bool FindNamedItem(const std::string& name, std::string& classKey, PublishItemFunction& publish) {
    auto it = NamedItems().find(name);
    if (it == NamedItems().end()) {
        return false;
    }
    classKey = it->second.classKey;
    publish = it->second.publish;
    return true;
}
