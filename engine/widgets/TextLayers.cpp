/*
 * Fills a text layer from its XML element in three steps: ReadTextAttr finds the element,
 * ReadHexColor fetches each colour attribute as text, and ParseHexNumber turns that text into the
 * packed number. An absent element or colour attribute is reported by false and leaves the
 * caller's value as it was.
 */
#include "engine/widgets/TextLayers.h"

#include "engine/base/EngineServices.h"
#include "framework/base/StringHelpers.h"
#include "platform/win32/CodePage.h"

uint32_t ParseHexNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    }
    uint64_t value = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (*p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else if (*p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        } else {
            break;
        }
        // Holds at most 0xFFFFFFFF before each step, so the product fits in 64 bits and the check
        // below sees the overflow before anything wraps. "1F" goes 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull) {
            return 0xFFFFFFFFu;
        }
    }
    return static_cast<uint32_t>(value);
}

bool ReadHexColor(const XmlNode& node, const char16_t* attribute, Dovra::RgbaColor& color) {
    char text[128] = {};
    if (!XmlGetAttrString(node, attribute, text, sizeof text, win32::CP_ACP)) {
        return false;
    }
    color = Dovra::RgbaColor(ParseHexNumber(text));
    return true;
}

bool ReadTextAttr(const XmlNode& element, const char* id, TextLayer& layer) {
    std::u16string path = Dovra::FormatWideText(u"textattr[@id=\"%S\"]", id);
    XmlNode node = element.selectSingleNode(path);
    if (!node) {
        return false;
    }
    Dovra::RgbaColor color(0, 0, 0, 255);
    ReadHexColor(node, u"color", color);
    layer.color = color;
    // Both variants start from the base colour, so the reads below replace it only where their own
    // attribute is present.
    layer.hoverColor = color;
    layer.disabledColor = color;
    ReadHexColor(node, u"hcolor", layer.hoverColor);
    ReadHexColor(node, u"dcolor", layer.disabledColor);
    char font[128] = {};
    XmlGetAttrString(node, u"font", font, sizeof font, win32::CP_ACP);
    layer.font = FindFont(font);
    return true;
}
