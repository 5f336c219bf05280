/*
 * Walks the nodes of a path, appends one attribute of each to the names through a callback, then
 * records the reading thread.
 */
#include "engine/ServiceNames.h"

#include "platform/win32/CodePage.h"

namespace {

struct ReadContext {
    ServiceNames* target;
    const char16_t* attribute;
};

bool RecordName(const XmlNode& node, void* context, intptr_t) {
    auto* read = static_cast<ReadContext*>(context);
    // Zeroed, so a node whose attribute yields nothing still adds an entry, an empty name.
    char name[128] = {};
    XmlGetAttrString(node, read->attribute, name, sizeof name, win32::CP_ACP);
    read->target->names.emplace_back(name);
    return true;
}

} // namespace

void ServiceNames::Read(const XmlNode& root, const char16_t* path, const char16_t* attribute) {
    ReadContext context{this, attribute};
    XmlForEachNode(root, path, RecordName, &context, 0);
    readOn = std::this_thread::get_id();
    read = true;
}
