#pragma once
// Every text the player sees, by narrow id (compared byte by byte, case-sensitive), read once
// from "cfg\loc.xml" before any other thread starts and only read afterwards.
//
// The document: "root" with "loc" children; "id" is narrow text of up to 127 characters, "text"
// wide text of 1 to 2047 characters. An element without an id, without a text, with an empty text
// or with a text of 2048 characters or more is skipped; of two elements with the same id the first
// one counts. An id the table does not hold gives the shared empty text.

#include <map>
#include <string>

#include "engine/base/XmlAccess.h"

class LocTable {
public:
    static constexpr const char* DEFAULT_FILE = "cfg\\loc.xml";

    // Reads the document; a missing or unreadable file leaves the table as it was. Always true.
    bool Load(const char* fileName = DEFAULT_FILE);
    const std::u16string& Get(const std::string& id) const;
    size_t Count() const { return texts_.size(); }

private:
    std::map<std::string, std::u16string> texts_;
};

// The text returned for ids the table does not hold.
extern const std::u16string EmptyLocText;

// The localised text named by an element's attribute (an id of up to 127 bytes); empty when the
// attribute is missing or there is no table.
std::u16string LocalisedAttribute(const XmlNode& element, const char16_t* name,
                                  const LocTable* table);
