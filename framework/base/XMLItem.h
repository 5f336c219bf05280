#pragma once
// One item of an XML document as XMLParser hands it out.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/XMLSection.h"

namespace Dovra {

enum XMLItemType : int {
    XMLItemNone = 0,
    XMLItemStartTag = 1,
    XMLItemEndTag = 2,
    XMLItemText = 3,
    XMLItemInstruction = 4,
    XMLItemComment = 5,
};

struct XMLItem {
    XMLItemType type = XMLItemNone;
    // The open elements when the item began; its text is their names joined by '/'. Shared
    // with the parser, so taking it costs the same at any depth.
    XMLSection section;
    // Tag name, text, instruction target, or "!--" for a comment.
    std::u16string value;
    // Body of an instruction or a comment.
    std::u16string instruction;
    std::map<std::u16string, std::u16string> attributes;
    // The attributes in the order they were stored (one stored twice is listed twice).
    std::vector<std::pair<std::u16string, std::u16string>> attributeOrder;
};

} // namespace Dovra
