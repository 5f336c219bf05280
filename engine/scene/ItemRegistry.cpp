/*
 * Turns the object nodes of a scene document into items and runs the play board's walks over them.
 * LoadLevelObjects creates, loads and publishes the items, and ApplyLevelSettingsToItems then
 * decides which are active, a flag that the activate, update and unload walks test. Everything
 * shares one registry: its list owns the items, its name map holds plain pointers to them, so both
 * must be emptied together, as DeleteItems does.
 */
#include "engine/scene/ItemRegistry.h"

#include <set>

#include "engine/scene/ItemClassTable.h"
#include "engine/scene/QCItem.h"
#include "engine/scene/SceneXml.h"
#include "engine/scene/ZOrderManager.h"
#include "platform/win32/DebugOutput.h"

namespace {

void Report(const std::string& line) { win32::OutputDebugStringA((line + "\n").c_str()); }

std::u16string Widened(const std::string& text) {
    // Object names are narrow texts of the system code page: byte n is U+00nn.
    std::u16string wide;
    // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise widen
    // to U+FFE9 instead of U+00E9.
    for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// An XPath string literal of the text: quoted with whichever quote it lacks; null when it holds
// both (no literal can name it).
bool QuoteForPath(const std::u16string& text, std::u16string& literal) {
    const bool hasDouble = text.find(u'"') != std::u16string::npos;
    const bool hasSingle = text.find(u'\'') != std::u16string::npos;
    if (hasDouble && hasSingle) {
        return false;
    }
    const char16_t quote = hasDouble ? u'\'' : u'"';
    literal = quote + text + quote;
    return true;
}

// Publishes the item when its name has a record, it was made by that record's class and no item
// of that name was published in this load.
void Publish(QCItem* item, const std::string& classKey, std::set<std::string>& published) {
    std::string wanted;
    PublishItemFunction publish = nullptr;
    // A record with a null publish function counts as no record and is passed over without a log
    // line.
    if (!FindNamedItem(item->name, wanted, publish) || publish == nullptr) {
        return;
    }
    if (classKey != wanted) {
        Report("Object <" + item->name + "> of class <" + classKey +
               "> is not published: that name needs class <" + wanted + ">");
        return;
    }
    // The name is taken only after the class test, so an object of the wrong class does not use it
    // up and a later one of the right class can still be published.
    if (!published.insert(item->name).second) {
        Report("Object <" + item->name + "> is not published again: the first one keeps the name");
        return;
    }
    publish(item);
}

} // namespace

ItemRegistry& Items() {
    // Made once and never destroyed (see the header).
    static ItemRegistry& registry = *new ItemRegistry;
    return registry;
}

void LoadLevelObjects(const XmlNode& sceneRoot) {
    XmlNodeList nodes = sceneRoot.selectNodes(u"objects/object");
    std::set<std::string> published;
    for (long i = 0; i < nodes.length(); ++i) {
        XmlNode node = nodes.item(i);
        const std::string classKey = SceneAttrText(node, u"class");
        const std::string objectName = SceneAttrText(node, u"name");
        const ItemClassEntry* entry = FindItemClass(classKey);
        if (entry == nullptr || entry->create == nullptr) {
            Report("Object <" + objectName + "> skipped: no class <" + classKey + ">");
            continue;
        }
        std::unique_ptr<QCItem> item = entry->create();
        // Load has to come before the next two steps, since both read the name that it fills in.
        item->Load(node);
        Publish(item.get(), classKey, published);
        // emplace leaves an existing entry alone, which is how the first item keeps the name; a
        // duplicate still joins the list. The pointer is taken here because the move below empties
        // `item`.
        Items().byName.emplace(item->name, item.get());
        Items().items.push_back(std::move(item));
    }
}

void ApplyLevelSettingsToItems(const XmlNode& level) {
    for (auto& item : Items().items) {
        XmlNode node;
        std::u16string literal;
        if (QuoteForPath(Widened(item->name), literal)) {
            // Items that share a name select the same node and so get the same settings.
            node = level.selectSingleNode(u"objects//object[@name=" + literal + u"]");
        }
        if (node) {
            item->ApplyLevelSettings(node);
        } else {
            item->SetVisible(false);
            item->active = false;
        }
    }
}

// The parts of all items are entered first and the order is rebuilt once at the end. Without a
// manager the walk has no effect.
void RegisterItemsZOrder() {
    for (auto& item : Items().items) item->RegisterPartsZOrder();
    if (ZOrderManagerInstance != nullptr) {
        ZOrderManagerInstance->Rebuild();
    }
}

void ActivateItems() {
    for (auto& item : Items().items) {
        if (item->active) item->Activate(true);
    }
}

void DeactivateItems() {
    for (auto& item : Items().items) {
        if (item->active) item->Activate(false);
    }
}

void UpdateItems() {
    for (auto& item : Items().items) {
        // The flag is read when the walk reaches the item, so an item switched off by an earlier
        // one misses this frame. Update must not add or remove registry items, as that would
        // invalidate the loop.
        if (item->active) item->Update();
    }
}

void UnloadLevelItems() {
    for (auto& item : Items().items) {
        if (item->active) item->OnLevelUnload();
    }
}

void DeleteItems() {
    ItemRegistry& registry = Items();
    for (auto& item : registry.items) {
        // Unload runs while the object is still whole, so a derived class's override is reached;
        // from a base destructor it would not be.
        item->Unload();
        item.reset();
    }
    registry.byName.clear();
    registry.items.clear();
}

QCItem* FindItem(const std::string& name) {
    auto it = Items().byName.find(name);
    return it != Items().byName.end() ? it->second : nullptr;
}
