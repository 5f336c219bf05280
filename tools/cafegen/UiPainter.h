#pragma once
// Draws the pictures of the screens: panels, book pages, buttons in their states, bars, icons,
// cursors, the splash and load screens, photos of the café and the menu background. A painter
// gets the picture's size and the catalogue element's attributes (colour, state, text, ...).

#include <map>
#include <string>

#include "tools/cafegen/Canvas.h"

using UiParams = std::map<std::string, std::string>;

// False when the painter is unknown.
bool PaintUi(Canvas& canvas, const std::string& painter, const UiParams& params);
