#pragma once
// The sound effects by name ("cfg\cfg.xml", "sounds/sound"). So far it keeps the names in document
// order and the names of the sounds asked to play; the samples come with the audio layer.

#include <string>
#include <vector>

#include "engine/ServiceNames.h"

class SoundBank {
public:
    void Load(const XmlNode& root) { sounds.Read(root, u"sounds/sound", u"name"); }
    // Plays a sound once; an empty or unknown name plays nothing.
    void Play(const std::string& name) { played.push_back(name); }

    ServiceNames sounds;
    std::vector<std::string> played;
};
