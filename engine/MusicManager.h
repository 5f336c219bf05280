#pragma once
// The music streams by name ("cfg\cfg.xml", "music/stream"). So far it keeps the names in document
// order; the streams come with the audio layer.

#include "engine/ServiceNames.h"

class MusicManager {
public:
    void Load(const XmlNode& root) { streams.Read(root, u"music/stream", u"name"); }

    ServiceNames streams;
};
