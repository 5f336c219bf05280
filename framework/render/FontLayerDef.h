#pragma once
// What a font descriptor says about one layer of an image font and about each character in it.
// Plain records, filled by FontData's commands and read by ImageFont.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/FontHost.h"

namespace Dovra {

class FontData;

struct FontCharData {
    IntRect imageRect; // the glyph's cell in the layer's sheet
    int offsetX = 0;   // cell position relative to the pen and the line top
    int offsetY = 0;
    std::map<char16_t, int8_t> kerning; // extra advance when the keyed character follows
    int width = 0;                      // advance
    int order = 0;                      // draw order
};

struct FontLayerDef {
    FontData* owner = nullptr;
    std::vector<std::string> requiredTags; // upper case
    std::vector<std::string> excludedTags; // upper case
    std::map<char16_t, FontCharData> characters;
    RgbaColor colorMult{255, 255, 255, 255};
    RgbaColor colorAdd{0, 0, 0, 0};
    FontSheet image;   // the glyph sheet
    int drawMode = -1; // −1 keeps the Graphics' mode
    int offsetX = 0;
    int offsetY = 0;
    int spacing = 0;
    int minPointSize = -1;
    int maxPointSize = -1; // −1: no maximum
    int pointSize = 0;     // the size the layer was drawn for; 0: any
    int ascent = 0;
    int ascentPadding = 0;
    int height = 0; // 0: use defaultHeight
    int defaultHeight = 0;
    int lineSpacingOffset = 0;
    int baseOrder = 0;

    // The character's record; an all-zero record for a character the layer does not describe.
    const FontCharData& Char(char16_t c) const {
        static const FontCharData none;
        auto it = characters.find(c);
        return it == characters.end() ? none : it->second;
    }
    // The kerning of a followed by b (0 when not described).
    int Kerning(char16_t a, char16_t b) const {
        auto it = characters.find(a);
        if (it == characters.end()) return 0;
        auto k = it->second.kerning.find(b);
        return k == it->second.kerning.end() ? 0 : k->second;
    }
};

} // namespace Dovra
