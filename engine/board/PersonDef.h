#pragma once
// The person definitions of the game's configuration ("perses/pers"): each walker's speed and its
// table of orientation settings, found by the walker's item name.
//
// Rules kept here:
// - "pers": "name", "move_speed" (pixels per second of game time, 0 when absent) and repeated
//   "orientations" children ("orientation", "actual_orientation", "ofs_x", "ofs_y"); an entry
//   without an orientation is ignored.
// - The first person of a name counts, and within a person the first entry of an orientation.
// - Filled once from the configuration before any level starts; read on the main thread.

#include <map>
#include <string>

#include "engine/base/XmlAccess.h"

struct PersonOrientation {
    std::string orientation;
    std::string actualOrientation;
    int ofsX = 0;
    int ofsY = 0;

    void Load(const XmlNode& node);
};

struct PersonDef {
    std::string name;
    float moveSpeed = 0.0f;
    std::map<std::string, PersonOrientation> orientations;

    void Load(const XmlNode& node);
};

// Empties the person map, then one definition per "perses/pers" below the root.
void LoadPersonDefs(const XmlNode& root);
void ClearPersonDefs();
// The definition of that name, or null.
const PersonDef* FindPersonDef(const std::string& name);
// The same definition for a change that is put back later (a level's speed override); only while
// no level plays or on the level-loading thread.
PersonDef* FindPersonDefToChange(const std::string& name);
