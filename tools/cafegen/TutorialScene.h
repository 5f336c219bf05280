#pragma once
// The café of the tutorial's day (career day 1), "cfg\scene_tutorial.xml", made from café 1's
// scene: the tutorial's script lets the player click only what its current step needs, and it
// knows nine objects (the three counter places, the trash bin, the tray, the wash stand and the
// three worker tables). The day's café holds no other object a click can reach, so it leaves out
// the coffee machine and the seated table with its guest, bubble and bar, their walk points and
// the edges to them; everything else, names and places, is café 1's.

#include <string>

#include "tools/cafegen/SampleFiles.h"

// The member the tutorial's level names as its scene ("cfg\scene_tutorial.xml").
std::string TutorialSceneMember();

// Makes the tutorial's café from café 1's scene (UTF-8 source text) into the data archive; false
// with a message naming the file when the source lacks what it leaves out.
bool BuildTutorialScene(const std::string& sceneText, SampleFiles& out, std::string& error);
