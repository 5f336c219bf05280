#pragma once
// The engine's fonts by name ("cfg\ui.xml", "font" elements), made once on the loading thread and
// then only read. The rules kept here:
// - "type" is "System" (a GDI font: "face", "size", "bold", "italic", "underline") or "Image" (a
//   bitmap font: "face" names its descriptor file, "scale" defaults to 1.0), compared exactly; any
//   other type, or an element without a name, is skipped.
// - A System font without "size" is 10 points; missing style flags are off.
// - A later element of the same name replaces the earlier font. Names compare byte by byte.
// - The table owns its fonts and deletes them with itself.

#include <map>
#include <memory>
#include <string>

#include "engine/base/XmlAccess.h"
#include "framework/render/Font.h"

class EngineServices;

class QCFont {
public:
    static constexpr int kDefaultSystemSize = 10;

    explicit QCFont(EngineServices* owner) : engine(owner) {}
    QCFont(const QCFont&) = delete;
    QCFont& operator=(const QCFont&) = delete;
    virtual ~QCFont();

    void Load(const XmlNode& root);
    // The font of that name, or null.
    Dovra::Font* Find(const std::string& name) const;
    // Stores a font under the name, replacing (and deleting) one of the same name.
    void Add(const std::string& name, std::unique_ptr<Dovra::Font> font);
    size_t Count() const { return fonts.size(); }

    EngineServices* engine;

private:
    std::map<std::string, std::unique_ptr<Dovra::Font>> fonts;
};
