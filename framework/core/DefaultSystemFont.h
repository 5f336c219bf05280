#pragma once
// The face the framework's own dialogs and buttons use when nobody gave them a font, made at the
// given point size and character set. The caller owns the font. Null while the system has no
// font of that face to offer; callers then draw no text.

namespace Dovra {

class Font;

// Character sets, with their Windows values.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;

Font* MakeDefaultSystemFont(int points, int charset);

} // namespace Dovra
