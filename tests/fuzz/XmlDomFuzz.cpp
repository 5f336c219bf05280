// Loads arbitrary bytes as an engine document (two bytes dropped, the rest UTF-16) through the
// DOM layer, then walks every element with the selections and attribute readers the engine uses.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/XmlAccess.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Threads.h"

namespace {

bool ReadEverything(const XmlNode& node, void*, intptr_t) {
    char narrow[128];
    char16_t wide[16];
    int32_t i = 0;
    float f = 0;
    bool b = false;
    for (const char16_t* name : {u"id", u"name", u"x", u"text"}) {
        XmlGetAttrString(node, name, narrow, sizeof narrow, win32::CP_ACP);
        XmlGetAttrWString(node, name, wide, 16);
        XmlGetAttrInt(node, name, i);
        XmlGetAttrFloat(node, name, f);
        XmlGetAttrBool(node, name, b);
    }
    node.selectSingleNode(u"*[@name=\"a\" and @type=\"qcdialog\"]");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        win32::CoInitialize(nullptr);
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/xml_dom_fuzz_" + std::to_string(getpid()) +
               ".xml";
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
    }
    std::remove(path.c_str());
    return 0;
}
