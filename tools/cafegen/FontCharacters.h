#pragma once
// The characters of the sample's image fonts. Every font holds printable ASCII, the Latin-1
// punctuation and letters and the Latin Extended-A letters (U+00A0..U+017F), the euro sign and
// the ellipsis, so a player's name keeps every letter a European keyboard types: the name entry
// takes only characters its font draws. A font that shows a name or typed text must hold at
// least the name letters (the validator checks the fonts of the name entry, the profile list and
// the texts that show the player's name).

#include <vector>

// Every character a font of the sample holds, in the order of its glyph sheet.
std::vector<char32_t> FontCharacters();
// The characters a font that shows a player's name or typed text must hold: the Latin-1
// punctuation (U+00A1..U+00BF) and the letters U+00C0..U+017F.
std::vector<char32_t> NameCharacters();
