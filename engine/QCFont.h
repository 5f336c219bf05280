#pragma once
// The engine's fonts by name ("cfg\ui.xml", "font"). So far it keeps the names in document order
// and finds no font; the fonts themselves come with the engine's font module.

#include <string>

#include "engine/ServiceNames.h"

namespace Dovra {
class Font;
}

class QCEngine;

class QCFont {
public:
    explicit QCFont(QCEngine* owner) : engine(owner) {}
    void Load(const XmlNode& root) { fonts.Read(root, u"font", u"name"); }
    // The font of that name, or null when none was loaded.
    Dovra::Font* Find(const std::string&) const { return nullptr; }

    QCEngine* engine;
    ServiceNames fonts;
};
