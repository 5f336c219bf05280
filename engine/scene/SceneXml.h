#pragma once
// Attribute reads shared by the scene objects (items, item parts, pick items): narrow texts cut to
// their buffer size and integers with a visible default, both keeping the XML access rules
// (engine/base/XmlAccess.h): a missing attribute gives the default.

#include <string>

#include "engine/base/XmlAccess.h"

// The attribute as narrow text of at most size - 1 characters; empty when missing.
std::string SceneAttrText(const XmlNode& node, const char16_t* attribute, int size = 128);
// The attribute as an integer; `fallback` when missing.
int SceneAttrInt(const XmlNode& node, const char16_t* attribute, int fallback = 0);
// The attribute as a boolean; `fallback` when missing.
bool SceneAttrBool(const XmlNode& node, const char16_t* attribute, bool fallback = false);
