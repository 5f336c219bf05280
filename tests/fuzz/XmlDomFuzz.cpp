// Loads arbitrary bytes as an engine document (two bytes dropped, the rest UTF-16) through the
// DOM layer, then walks every element with the selections, the attribute readers and the rest of
// the XML helpers (counts, walks by node type, node strings, flag lists, a written attribute).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/XmlAccess.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Threads.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

const XmlFlagName kFlags[] = {{"bold", 1}, {"italic", 2}, {"", 4}, {"a,b", 8}};
const XmlFlagNameW kFlagsW[] = {{u"bold", 1}, {u"italic", 2}, {u"", 4}, {u"a,b", 8}};

// A node's name, text and value, narrow and wide, into small buffers.
void ReadNode(const XmlNode& node) {
    char narrow[8];
    char16_t wide[8];
    for (XmlNodePart part : {XmlNodePart::Name, XmlNodePart::Text, XmlNodePart::Value}) {
        XmlGetNodeString(node, part, narrow, sizeof narrow, win32::CP_ACP);
        XmlGetNodeWString(node, part, wide, 8);
    }
}

bool ReadAttribute(const XmlNode& attribute, void*, intptr_t) {
    ReadNode(attribute);
    return true;
}

bool ReadChild(const XmlNode& child, void*, intptr_t) {
    ReadNode(child);
    return true;
}

bool ReadEverything(const XmlNode& node, void*, intptr_t) {
    char narrow[128];
    char16_t wide[16];
    int32_t i = 0;
    float f = 0;
    bool b = false;
    int flags = 0;
    for (const char16_t* name : {u"id", u"name", u"x", u"text"}) {
        XmlGetAttrString(node, name, narrow, sizeof narrow, win32::CP_ACP);
        XmlGetAttrWString(node, name, wide, 16);
        XmlGetAttrInt(node, name, i);
        XmlGetAttrFloat(node, name, f);
        XmlGetAttrBool(node, name, b);
        XmlGetAttrFlags(node, name, kFlags, 4, flags);
        XmlGetAttrFlagsW(node, name, kFlagsW, 4, flags);
    }
    node.selectSingleNode(u"*[@name=\"a\" and @type=\"qcdialog\"]");
    ReadNode(node);
    XmlCountNodes(node, u"*");
    XmlCountNodes(node, u"@*");
    for (XmlNodeType type : {XmlNodeType::Element, XmlNodeType::Text, XmlNodeType::Comment,
                             XmlNodeType::CData, XmlNodeType::ProcessingInstruction}) {
        XmlCountChildrenOfType(node, type);
        XmlForEachChildOfType(node, type, ReadChild, nullptr, 0);
    }
    XmlForEachAttribute(node, ReadAttribute, nullptr, 0);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        win32::CoInitialize(nullptr);
        return fuzzfolder::File("xml_dom_fuzz", "input.xml");
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::unique_ptr<XmlDocument> document = XmlOpenFile(path.c_str());
    if (document) {
        XmlNode top = document->documentElement();
        if (!top) {
            std::abort(); // a loaded document always has its top element
        }
        XmlForEachNode(document->node(), u"//*", ReadEverything, nullptr, 0);
        XmlCreateChildElement(top, u"points", XmlNode());
        XmlForEachNode(top, u"points", ReadEverything, nullptr, 0);
        // Written attributes read back as written; a name that is none is refused.
        char narrow[16] = {};
        if (!XmlSetAttrFormat(top, u"written", "%d", static_cast<int>(size)) ||
            !XmlGetAttrString(top, u"written", narrow, sizeof narrow, win32::CP_ACP) ||
            std::to_string(size) != narrow || XmlSetAttrFormat(top, u"1x", "%s", "no")) {
            std::abort();
        }
        ReadEverything(top, nullptr, 0);
    }
    std::remove(path.c_str());
    return 0;
}
