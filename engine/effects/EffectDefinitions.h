#pragma once
// The effect document "cfg\effect.xml": opened once at start-up on the main thread, read by every
// effect created afterwards (from any loading thread, never changed), released when the engine
// goes. Its top element "effects" holds one "effect" element per definition.

#include "engine/base/XmlAccess.h"

// Opens the document and keeps its "effects" element; false (and no document) when it cannot be
// read. A document without "effects" stays open but defines nothing.
bool LoadEffectDefinitions(const char* fileName = "cfg\\effect.xml");
void FreeEffectDefinitions();
// The open document, or null.
XmlDocument* EffectDefinitions();
// Its "effects" element, or an empty node.
XmlNode EffectDefinitionsRoot();
