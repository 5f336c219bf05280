#pragma once
// What an engine service has read of its document so far: the names of its entries in document
// order and the thread that read them. The audio services keep this until
// they build their real entries, so the engine's start-up can be followed from outside.

#include <string>
#include <thread>
#include <vector>

#include "engine/XmlAccess.h"

struct ServiceNames {
    std::vector<std::string> names;
    std::thread::id readOn;
    bool read = false;

    // Records the narrow attribute `attribute` of every node of `path` under `root`; an empty root
    // (a document that could not be read) records nothing but still counts as a read.
    void Read(const XmlNode& root, const char16_t* path, const char16_t* attribute);
};
