/*
 * Keeps one parsed effect document and its "effects" node in variables shared by all the functions
 * here; a new load replaces both, and a failed one leaves both empty.
 */
#include "engine/effects/EffectDefinitions.h"

#include <memory>

namespace {
std::unique_ptr<XmlDocument> effectDocument;
XmlNode effectsElement;
} // namespace

bool LoadEffectDefinitions(const char* fileName) {
    effectsElement = XmlNode();
    effectDocument = XmlOpenFile(fileName);
    if (effectDocument == nullptr) {
        return false;
    }
    effectsElement = effectDocument->selectSingleNode(u"effects");
    return true;
}

void FreeEffectDefinitions() {
    // The node is dropped before the document it came from.
    effectsElement = XmlNode();
    effectDocument.reset();
}

XmlDocument* EffectDefinitions() { return effectDocument.get(); }

XmlNode EffectDefinitionsRoot() { return effectsElement; }
