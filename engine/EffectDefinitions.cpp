/*
 * Owns the single effect document; pointers handed out go stale once it is freed or loaded again.
 */
#include "engine/EffectDefinitions.h"

#include <memory>

namespace {
std::unique_ptr<XmlDocument> effectDocument;
}

bool LoadEffectDefinitions() {
    effectDocument = XmlOpenFile("cfg\\effect.xml");
    return effectDocument != nullptr;
}

void FreeEffectDefinitions() { effectDocument.reset(); }

XmlDocument* EffectDefinitions() { return effectDocument.get(); }
