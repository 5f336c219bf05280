#include "engine/base/LocTable.h"

#include "engine/base/XmlAccess.h"
#include "platform/win32/CodePage.h"

const std::u16string EmptyLocText;

namespace {

constexpr int ID_SIZE = 128;
constexpr int TEXT_SIZE = 2048;

bool ReadLoc(const XmlNode& node, void* context, intptr_t) {
    auto& texts = *static_cast<std::map<std::string, std::u16string>*>(context);
    char id[ID_SIZE] = {};
    if (!XmlGetAttrString(node, u"id", id, ID_SIZE, win32::CP_ACP)) {
        return true;
    }
    // A text too long for the buffer leaves it untouched, so it starts empty each time and an
    // overlong text reads as empty.
    char16_t text[TEXT_SIZE] = {};
    if (!XmlGetAttrWString(node, u"text", text, TEXT_SIZE) || text[0] == 0) {
        return true;
    }
    texts.emplace(id, text); // a later duplicate leaves the first text in place
    return true;
}

} // namespace

bool LocTable::Load(const char* fileName) {
    std::unique_ptr<XmlDocument> document = XmlOpenFile(fileName);
    if (!document) {
        return true;
    }
    XmlNode root = document->selectSingleNode(u"root");
    XmlForEachNode(root, u"loc", ReadLoc, &texts_, 0);
    return true;
}

const std::u16string& LocTable::Get(const std::string& id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? EmptyLocText : it->second;
}

std::u16string LocalisedAttribute(const XmlNode& element, const char16_t* name,
                                  const LocTable* table) {
    char id[128] = {};
    if (table != nullptr && XmlGetAttrString(element, name, id, sizeof id, win32::CP_ACP)) {
        return table->Get(id);
    }
    return std::u16string();
}
