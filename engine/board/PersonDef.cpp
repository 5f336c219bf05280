/*
 * Keeps the person definitions in one map shared by the whole program and hands out pointers into
 * it. LoadPersonDefs refills the map from XML and the find functions look a name up in it. Each
 * definition sits behind its own unique_ptr, so a pointer to it stays good while others are added,
 * but ClearPersonDefs ends them all, and LoadPersonDefs starts with that call.
 */
#include "engine/board/PersonDef.h"

#include <memory>

#include "engine/scene/SceneXml.h"

namespace {

std::map<std::string, std::unique_ptr<PersonDef>>& Persons() {
    static std::map<std::string, std::unique_ptr<PersonDef>> persons;
    return persons;
}

} // namespace

void PersonOrientation::Load(const XmlNode& node) {
    orientation = SceneAttrText(node, u"orientation");
    actualOrientation = SceneAttrText(node, u"actual_orientation");
    ofsX = SceneAttrInt(node, u"ofs_x");
    ofsY = SceneAttrInt(node, u"ofs_y");
}

void PersonDef::Load(const XmlNode& node) {
    name = SceneAttrText(node, u"name");
    moveSpeed = 0.0f;
    XmlGetAttrFloat(node, u"move_speed", moveSpeed);
    orientations.clear();
    XmlNodeList entries = node.selectNodes(u"orientations");
    for (long i = 0; i < entries.length(); ++i) {
        PersonOrientation entry;
        entry.Load(entries.item(i));
        if (!entry.orientation.empty()) {
            orientations.emplace(entry.orientation, entry);
        }
    }
}

void LoadPersonDefs(const XmlNode& root) {
    ClearPersonDefs();
    // The old definitions are already gone here, so an empty root leaves the map empty.
    if (!root) {
        return;
    }
    XmlNodeList nodes = root.selectNodes(u"perses/pers");
    for (long i = 0; i < nodes.length(); ++i) {
        auto person = std::make_unique<PersonDef>();
        person->Load(nodes.item(i));
        const std::string name = person->name;
        // For a repeated name emplace keeps the stored definition, and the later one is destroyed.
        Persons().emplace(name, std::move(person));
    }
}

void ClearPersonDefs() { Persons().clear(); }

const PersonDef* FindPersonDef(const std::string& name) {
    auto found = Persons().find(name);
    return found == Persons().end() ? nullptr : found->second.get();
}

PersonDef* FindPersonDefToChange(const std::string& name) {
    auto found = Persons().find(name);
    return found == Persons().end() ? nullptr : found->second.get();
}
