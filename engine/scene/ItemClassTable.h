#pragma once
// The classes of scene objects by their key in scene documents ("class"), and the objects that
// the game publishes by name.
//
// Rules kept here:
// - The 13 keys are fixed, in this order: "item", "pickable", "boss", "worker", "tray",
//   "status_bubble", "trash_bin", "status_hp_worker", "status_hp_client", "period_item",
//   "client", "client_sit", "item_bonus". The engine creates "item" (QCItem) and "pickable"
//   (QCPickItem); the game enters the create functions of the others at start-up. A key is
//   matched exactly (bytes, case-sensitive); an unknown key, or one whose create function has not
//   been entered, creates nothing.
// - Named objects: the game enters records {object name, class key, publish function}. The level
//   loader publishes the first object of that name, and only when it was made by that class
//   (the game reads the published pointer as that class); any other object of the name is not
//   published and the debugger log says why.
// - Filled at start-up, read by the level-loading thread afterwards.

#include <memory>
#include <string>

class QCItem;

using ItemCreateFunction = std::unique_ptr<QCItem> (*)();

struct ItemClassEntry {
    const char* key;
    ItemCreateFunction create;
};

constexpr int ITEM_CLASS_COUNT = 13;

// The entry of that key, or null when no key matches.
const ItemClassEntry* FindItemClass(const std::string& key);
// Enters the create function of a key; false for a key the table lacks.
bool SetItemClass(const std::string& key, ItemCreateFunction create);
// The table as the engine starts it: only "item" and "pickable" create anything.
void ResetItemClasses();

std::unique_ptr<QCItem> CreateItem();
std::unique_ptr<QCItem> CreatePickItem();

using PublishItemFunction = void (*)(QCItem* item);

// Enters (or replaces) the named-object record of an object name.
void SetNamedItem(const std::string& name, const std::string& classKey,
                  PublishItemFunction publish);
void ClearNamedItems();
// The publisher and class key for an object name; false when the name has no record.
bool FindNamedItem(const std::string& name, std::string& classKey, PublishItemFunction& publish);
