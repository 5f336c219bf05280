#pragma once
// The sound effects by name ("cfg\cfg.xml", "sounds/sound"). So far it keeps the names in document
// order; the samples come with the audio layer.

#include "engine/ServiceNames.h"

class SoundBank {
public:
    void Load(const XmlNode& root) { sounds.Read(root, u"sounds/sound", u"name"); }

    ServiceNames sounds;
};
