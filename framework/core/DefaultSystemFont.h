#pragma once
// The face the framework's own dialogs and buttons use when nobody gave them a font: a system font
// of "Arial Unicode MS" at the given point size and character set, sized for the application's
// window. The caller owns the font.

#include "platform/gdi/GdiTypes.h"

namespace Dovra {

class Font;

Font* MakeDefaultSystemFont(int points, int charset);

} // namespace Dovra
