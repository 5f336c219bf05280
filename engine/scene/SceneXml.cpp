/*
 * Turns the XML reads that fill a caller's variable or buffer into functions that return the
 * value.
 */
#include "engine/scene/SceneXml.h"

#include <vector>

#include "platform/win32/CodePage.h"

std::string SceneAttrText(const XmlNode& node, const char16_t* attribute, int size) {
    std::vector<char> text(static_cast<size_t>(size), '\0');
    XmlGetAttrString(node, attribute, text.data(), size, win32::CP_ACP);
    return text.data();
}

int SceneAttrInt(const XmlNode& node, const char16_t* attribute, int fallback) {
    // Seeded with the fallback, which is returned when the read leaves the variable alone.
    int32_t value = fallback;
    XmlGetAttrInt(node, attribute, value);
    return value;
}

bool SceneAttrBool(const XmlNode& node, const char16_t* attribute, bool fallback) {
    bool value = fallback;
    XmlGetAttrBool(node, attribute, value);
    return value;
}
