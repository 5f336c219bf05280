#pragma once
// The three text layers of the engine's text widgets and how "textattr" elements fill them.
//
// Rules kept here:
// - Layer 0 is "shadow", 1 "stroke", 2 "normal"; all three draw at the same place, shadow first,
//   normal last. The normal layer's font also measures the text. A layer without a font is not
//   drawn.
// - "color", "hcolor" and "dcolor" are hexadecimal numbers (an optional "0x"), packed 0xAARRGGBB
//   with alpha first: six digits give alpha 0, which draws nothing. "hcolor" and "dcolor" default
//   to "color"; an element without "color" gives opaque black.
// - "font" names a font of the engine (FindFont); an unknown name gives no font.

#include <cstdint>

#include "engine/base/XmlAccess.h"
#include "framework/base/RgbaColor.h"

namespace Dovra {
class Font;
}

struct TextLayer {
    Dovra::Font* font = nullptr;
    Dovra::RgbaColor color{0, 0, 0, 255};
    Dovra::RgbaColor hoverColor{0, 0, 0, 255};
    Dovra::RgbaColor disabledColor{0, 0, 0, 255};
};

namespace TextLayerIndex {
enum : int { Shadow = 0, Stroke = 1, Normal = 2, Count = 3 };
}

// Reads a hexadecimal attribute as packed 0xAARRGGBB; false (value unchanged) when absent.
bool ReadHexColor(const XmlNode& node, const char16_t* attribute, Dovra::RgbaColor& color);
// Parses hexadecimal text: blanks, an optional "0x", digits up to the first other character;
// too many digits give 0xFFFFFFFF.
uint32_t ParseHexNumber(const char* text);

// Reads the "textattr" child of that "id" ("normal", "stroke" or "shadow"); false when absent.
bool ReadTextAttr(const XmlNode& element, const char* id, TextLayer& layer);

// The layer that "textattr" id fills, in the order widgets read them: normal, stroke, shadow.
struct TextAttrId {
    const char* id;
    int layer;
};
inline constexpr TextAttrId kTextAttrIds[3] = {
        {"normal", TextLayerIndex::Normal},
        {"stroke", TextLayerIndex::Stroke},
        {"shadow", TextLayerIndex::Shadow},
};
