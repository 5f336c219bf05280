/*
 * Builds a table of named fonts from XML and looks them up for callers. Load walks the font
 * elements, and the callback makes a system or image font from each and passes it to Add. A
 * pointer from Find is good until Add replaces that name or the table is destroyed.
 */
#include "engine/media/QCFont.h"

#include <cstring>

#include "engine/base/EngineServices.h"
#include "framework/render/ImageFont.h"
#include "framework/render/SysFont.h"
#include "platform/win32/CodePage.h"

QCFont::~QCFont() = default;

namespace {

bool LoadFont(const XmlNode& node, void* context, intptr_t) {
    auto* table = static_cast<QCFont*>(context);
    char name[128] = {};
    char type[128] = {};
    char face[128] = {};
    if (!XmlGetAttrString(node, u"name", name, sizeof name, win32::CP_ACP)) {
        // Returning true keeps the walk going, so one unusable element does not cost the fonts
        // after it.
        return true;
    }
    // A missing type leaves the buffer empty, which matches neither kind below.
    XmlGetAttrString(node, u"type", type, sizeof type, win32::CP_ACP);
    XmlGetAttrString(node, u"face", face, sizeof face, win32::CP_ACP);
    std::unique_ptr<Dovra::Font> font;
    if (std::strcmp(type, "System") == 0) {
        int size = QCFont::kDefaultSystemSize;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        XmlGetAttrInt(node, u"size", size);
        XmlGetAttrBool(node, u"bold", bold);
        XmlGetAttrBool(node, u"italic", italic);
        XmlGetAttrBool(node, u"underline", underline);
        font = std::make_unique<Dovra::SysFont>(face, size, bold, italic, underline);
    } else if (std::strcmp(type, "Image") == 0) {
        auto imageFont = std::make_unique<Dovra::ImageFont>(table->engine, face);
        float scale = 1.0f;
        XmlGetAttrFloat(node, u"scale", scale);
        imageFont->SetScale(scale);
        // The layers are built after the scale is set and before the table can hand the font out.
        imageFont->EnsureLayersBuilt();
        font = std::move(imageFont);
    } else {
        return true;
    }
    table->Add(name, std::move(font));
    return true;
}

} // namespace

void QCFont::Load(const XmlNode& root) { XmlForEachNode(root, u"font", LoadFont, this, 0); }

Dovra::Font* QCFont::Find(const std::string& name) const {
    auto it = fonts.find(name);
    return it != fonts.end() ? it->second.get() : nullptr;
}

void QCFont::Add(const std::string& name, std::unique_ptr<Dovra::Font> font) {
    fonts[name] = std::move(font);
}
