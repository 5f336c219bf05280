#pragma once
// The makers behind the art catalogue's elements. Each takes one element of
// "art/catalogue.xml", puts what it makes into the data archive and returns false with a message
// naming the element when the element cannot be made.
//
//   <people part= kind="boss|worker|client|client_sit"> <look skin= .../>... </people>
//     every animation of that kind of person, for each look (skin) and all eight facings
//   <held part= masks="0000 1000 ... wash"/>
//     what the boss carries: each mask for each hand, walking and standing, in eight facings
//   <prop part= painter= width= height= anims="name[:frames[:fps[:mode]]] ..."
//         skins="a b" orients="t b" look=/>
//     a thing: its animations for every skin and orientation listed (none when absent); the room
//     and the furniture take the colours of café `look` (1 to 3, CafeLooks.h)
//   <image file= painter= width= height= .../>   one picture of the screens
//   <font name= family= size= bold= colour= colour2= outline= outline_width= fallback=/>
//     an image font: a glyph sheet "fonts\<name>.png" drawn from the installed family and its
//     descriptor "fonts\<name>.txt"; a letter the family lacks comes from the first family of
//     `fallback` (a comma list, "DejaVu Sans" when absent) that has it
//   <sound file= recipe= .../>   a synthesised sound: WAV, or Ogg Vorbis for a ".ogg" name

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "tools/cafegen/SampleFiles.h"

bool BuildPeopleSet(const pugi::xml_node& node, SampleFiles& out, std::string& error);
bool BuildHeldSet(const pugi::xml_node& node, SampleFiles& out, std::string& error);
bool BuildPropSet(const pugi::xml_node& node, SampleFiles& out, std::string& error);
bool BuildImage(const pugi::xml_node& node, SampleFiles& out, std::string& error);
bool BuildFont(const pugi::xml_node& node, SampleFiles& out, std::string& error);
bool BuildSound(const pugi::xml_node& node, SampleFiles& out, std::string& error,
                const std::string& encoder);

// Splits a text at spaces.
std::vector<std::string> Words(const std::string& text);
