#pragma once
// Reading the game configuration's sections: the tables kept by name (client types, workers,
// persons) and the float settings of a section.
//
// Rules kept here:
// - ReadFloatAttributes reads each listed attribute into its field; a missing or unreadable
//   attribute leaves the field as it was.
// - ReadNamedRecords reads the elements in document order. An element without a "name"
//   attribute is skipped, and so is one whose name (at most 127 characters) is kept already: the
//   first element of a name keeps it. Any other element is loaded into a fresh record
//   (`Record::Load`) and kept when `accept` (if given) agrees; `accept` may also fill in what
//   the element does not say.

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "engine/base/XmlAccess.h"
#include "engine/scene/SceneXml.h"

struct FloatAttribute {
    const char16_t* name;
    float* value;
};

inline void ReadFloatAttributes(const XmlNode& node,
                                std::initializer_list<FloatAttribute> attributes) {
    for (const FloatAttribute& attribute : attributes) {
        XmlGetAttrFloat(node, attribute.name, *attribute.value);
    }
}

template <typename Record>
void ReadNamedRecords(const XmlNodeList& elements, std::map<std::string, Record>& records,
                      const std::function<bool(Record&)>& accept = nullptr) {
    for (long i = 0; i < elements.length(); ++i) {
        const XmlNode element = elements.item(i);
        if (!XmlGetAttributeNode(element, u"name")) {
            continue;
        }
        std::string name = SceneAttrText(element, u"name");
        if (records.count(name) != 0) {
            continue;
        }
        Record record;
        record.Load(element);
        if (!accept || accept(record)) {
            records.emplace(std::move(name), std::move(record));
        }
    }
}
