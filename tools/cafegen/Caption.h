#pragma once
// The caption along the bottom of a café picture (the comic pages, the splash): cream letters on a
// dark band of their own, so the words read as well over the light floor of café 1 as over the
// marble of café 3. The painter draws it and the validator measures it in the finished picture,
// both from the place reckoned here.

#include <string>

#include "tools/cafegen/Canvas.h"

// The caption's letters and the band behind them.
inline constexpr uint32_t CAPTION_TEXT_COLOUR = 0xFFF3DA;
inline constexpr uint32_t CAPTION_BAND_COLOUR = 0x3A2418;
// The least contrast of the letters against what lies around them (WCAG 2.1's rule for text).
inline constexpr double CAPTION_MIN_CONTRAST = 4.5;

struct CaptionPlace {
    // The box of the letters' ink, in pixels of the picture.
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    // Where the text is drawn from (its left end on the baseline) and its size.
    double left = 0;
    double baseline = 0;
    double size = 0;
    // The band behind the letters.
    double bandX = 0;
    double bandY = 0;
    double bandW = 0;
    double bandH = 0;
};

// Where `text` lies on a picture of `width` x `height`: centred, its baseline at nine tenths of
// the height.
CaptionPlace PlaceCaption(int width, int height, const std::string& text);

// Draws the band and the caption; nothing for an empty text.
void PaintCaption(Canvas& canvas, const std::string& text);
