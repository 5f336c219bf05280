#pragma once
// The items of the current level: by name (the first item of a name keeps it) and in creation
// order (the list owns the items), with the walks the play board runs over them.
//
// Rules kept here:
// - LoadLevelObjects creates every "objects/object" of a scene document through the class table
//   (engine/scene/ItemClassTable.h), in document order. An object whose class creates nothing is
//   skipped with a line in the debugger log. Named objects are published as the class table says.
// - ApplyLevelSettingsToItems gives each item its node "objects//object[@name=...]" of the level
//   document; an item without one is hidden and inactive. The name is quoted with whichever quote
//   it lacks, so a quote in a name cannot change the selection (a name with both has no node). An inactive item stays in both maps,
//   is never updated, activated or unloaded by the walks, and is deleted with the others.
// - One registry per process. The level-loading thread fills it; the main thread uses it only
//   after the play board has taken the level over.
// - The registry is never destroyed. A process that ends through `exit` with a level alive
//   (ExitNow after a fatal failure in play) leaves the items to the process's end, as it leaves
//   the application object: their destructors and deactivation reach name tables and registries
//   of other files that the static destruction may already have taken.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/XmlAccess.h"

class QCItem;

struct ItemRegistry {
    std::map<std::string, QCItem*> byName;
    std::vector<std::unique_ptr<QCItem>> items;
};

ItemRegistry& Items();

void LoadLevelObjects(const XmlNode& sceneRoot);
void ApplyLevelSettingsToItems(const XmlNode& level);
// Every item's parts to ZOrderManagerInstance in list order, then its Rebuild.
void RegisterItemsZOrder();
void ActivateItems();
void DeactivateItems();
void UpdateItems();
void UnloadLevelItems();
void DeleteItems();
QCItem* FindItem(const std::string& name);
