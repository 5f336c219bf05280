/*
 * Fetches the start-up fonts and the ground image from the resource manager into global slots, and
 * translates between ids, manifest names, slots and current values. A constant table ties each id
 * to its global, and the public functions that take an id check its range before indexing it.
 * Every function here that changes a slot also marks the value-to-id map stale, and the next
 * lookup by value rebuilds it.
 */
#include "engine/app/InitResources.h"

#include <map>

#include "framework/core/ResourceManager.h"

Dovra::Font* FONT_ARIAL10 = nullptr;
Dovra::Font* FONT_DEFAULT = nullptr;
Dovra::Font* FONT_ARIAL8 = nullptr;
Dovra::Font* FONT_ARIAL6 = nullptr;
Dovra::SharedImageHandle* GFX_GAME_GROUND = nullptr;

namespace {

enum class Kind { Font, Image };

// One slot: a font slot or an image slot, each written through its own type.
struct InitResource {
    // An id is the index of its row, so the rows of kResources must stay in the order of the INIT_
    // constants.
    const char* manifestId;
    Kind kind;
    Dovra::Font** font;
    Dovra::SharedImageHandle** image;

    // Only the pointer that matches the kind may be followed; the other one is null in the table.
    void* Get() const { return kind == Kind::Font ? static_cast<void*>(*font) : *image; }
    // Writes the global and nothing else; the caller has to set valueMapStale.
    void Set(void* value) const {
        if (kind == Kind::Font) {
            *font = static_cast<Dovra::Font*>(value);
        } else {
            *image = static_cast<Dovra::SharedImageHandle*>(value);
        }
    }
    void* Address() const { return kind == Kind::Font ? static_cast<void*>(font) : image; }
};

// By id.
const InitResource kResources[INIT_RESOURCE_COUNT] = {
        {"FONT_ARIAL10", Kind::Font, &FONT_ARIAL10, nullptr},
        {"FONT_DEFAULT", Kind::Font, &FONT_DEFAULT, nullptr},
        {"FONT_ARIAL8", Kind::Font, &FONT_ARIAL8, nullptr},
        {"FONT_ARIAL6", Kind::Font, &FONT_ARIAL6, nullptr},
        {"GFX_GAME_GROUND", Kind::Image, nullptr, &GFX_GAME_GROUND},
};

// The order in which an extraction fetches the slots.
const int kExtractionOrder[INIT_RESOURCE_COUNT] = {INIT_FONT_ARIAL10, INIT_FONT_ARIAL6,
                                                   INIT_FONT_ARIAL8, INIT_FONT_DEFAULT,
                                                   INIT_GFX_GAME_GROUND};

std::map<const void*, int> valueToId;
// Starts true so that the first lookup by value builds the map.
bool valueMapStale = true;

bool InRange(int id) { return id >= 0 && id < INIT_RESOURCE_COUNT; }

// The id's resource from the manager, or null (the failure stored by the manager) when it has
// none loaded.
void* Fetch(Dovra::ResourceManager* manager, int id) {
    // The index is not checked here; callers pass an id already known to be in range.
    const InitResource& resource = kResources[id];
    try {
        if (resource.kind == Kind::Font) {
            return manager->FontOrThrow(resource.manifestId);
        }
        // Only a loaded image passes; the slot then names the manager's own handle of it.
        manager->ImageOrThrow(resource.manifestId);
        return manager->ImageRecordHandle(resource.manifestId);
    } catch (const Dovra::ResourceManagerException&) {
        // Turns the manager's exception into null, so callers test one value and a failed fetch
        // never reaches a slot.
        return nullptr;
    }
}

bool SameWithoutCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        // Folds only the letters A to Z, independent of the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    // Both strings must end together: "Ini" against "Init" stops at i = 3 with 't' left over and
    // does not match.
    return i == a.size() && b[i] == '\0';
}

} // namespace

bool ExtractInitResources(Dovra::ResourceManager* manager) {
    // Set before the first fetch, because an extraction that fails halfway has already changed
    // some slots.
    valueMapStale = true;
    if (manager == nullptr) {
        return false;
    }
    for (int id : kExtractionOrder) {
        void* value = Fetch(manager, id);
        if (value == nullptr) {
            // Slots filled so far keep their new values and the rest keep their old ones: if
            // FONT_ARIAL8 fails, FONT_DEFAULT and the ground image are not touched.
            return false;
        }
        kResources[id].Set(value);
    }
    return true;
}

bool ExtractResourcesByName(Dovra::ResourceManager* manager, const std::string& group) {
    // Any other group name returns false before a slot is touched.
    return SameWithoutCase(group, "Init") && ExtractInitResources(manager);
}

void ClearInitResources() {
    for (const InitResource& resource : kResources) {
        // Only forgets the pointers; nothing is deleted here.
        resource.Set(nullptr);
    }
    valueMapStale = true;
}

std::string InitResourceManifestId(int id) { return InRange(id) ? kResources[id].manifestId : ""; }

int InitResourceIdOf(const std::string& manifestId) {
    // Built once, on the first call, from the constant table. Unlike the group name, a manifest id
    // must match in case; an unknown one gives INIT_RESOURCE_COUNT.
    static const std::map<std::string, int> byName = [] {
        std::map<std::string, int> map;
        for (int id = 0; id < INIT_RESOURCE_COUNT; ++id) {
            map.emplace(kResources[id].manifestId, id);
        }
        return map;
    }();
    auto found = byName.find(manifestId);
    return found != byName.end() ? found->second : INIT_RESOURCE_COUNT;
}

void* InitResourceValue(int id) { return InRange(id) ? kResources[id].Get() : nullptr; }

void* InitResourceSlot(int id) { return InRange(id) ? kResources[id].Address() : nullptr; }

int InitResourceIdOfValue(const void* value) {
    if (valueMapStale) {
        valueToId.clear();
        for (int id = 0; id < INIT_RESOURCE_COUNT; ++id) {
            if (kResources[id].Get() != nullptr) {
                // emplace keeps the first entry, so when two slots hold the same pointer the lower
                // id is returned.
                valueToId.emplace(kResources[id].Get(), id);
            }
        }
        valueMapStale = false;
    }
    // Null never names a resource, even while some slots are empty.
    auto found = value != nullptr ? valueToId.find(value) : valueToId.end();
    return found != valueToId.end() ? found->second : INIT_RESOURCE_COUNT;
}

bool RefetchInitResource(Dovra::ResourceManager* manager, int id) {
    if (manager == nullptr || !InRange(id)) {
        return false;
    }
    void* value = Fetch(manager, id);
    if (value == nullptr) {
        // A failed fetch leaves the slot with its previous value and the map valid.
        return false;
    }
    kResources[id].Set(value);
    valueMapStale = true;
    return true;
}

bool ReplaceInitImage(Dovra::ResourceManager* manager, int id, Dovra::MemoryImage* image) {
    if (manager == nullptr || !InRange(id) || kResources[id].kind != Kind::Image) {
        return false;
    }
    if (!manager->SubstituteImage(kResources[id].manifestId, image)) {
        return false;
    }
    // The handle is read again after the substitution, so the slot follows whatever the manager's
    // record now holds.
    kResources[id].Set(manager->ImageRecordHandle(kResources[id].manifestId));
    valueMapStale = true;
    return true;
}
