#pragma once
// The effect document "cfg\effect.xml": opened once at start-up on the main thread, read by every
// effect created afterwards (from any loading thread, never changed), released when the engine
// goes.

#include "engine/XmlAccess.h"

// Opens the document; false (and no document) when it cannot be read.
bool LoadEffectDefinitions();
void FreeEffectDefinitions();
// The open document, or null.
XmlDocument* EffectDefinitions();
