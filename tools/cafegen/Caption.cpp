/*
 * Reckons where a caption and its band lie from the picture's size and the text alone, then paints
 * them from that reckoning. Measuring and painting choose the font through the same helper, so the
 * band fits the letters drawn on it.
 */
#include "tools/cafegen/Caption.h"

#include <algorithm>

namespace {

constexpr const char* CAPTION_FAMILY = "DejaVu Serif";

void SelectFont(cairo_t* cr, double size) {
    cairo_select_font_face(cr, CAPTION_FAMILY, CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
}

} // namespace

CaptionPlace PlaceCaption(int width, int height, const std::string& text) {
    // Measured on a surface of its own: the place depends on the text and the size alone.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    CaptionPlace place;
    place.size = height / 22.0;
    SelectFont(cr, place.size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    place.baseline = height * 0.9;
    // The bearing is the gap between the pen's start and the ink; taking it off here and adding it
    // back below centres the ink.
    place.left = width / 2.0 - ext.width / 2 - ext.x_bearing;
    place.x = place.left + ext.x_bearing;
    // The bearing is negative for ink above the baseline, so this is the top of the letters.
    place.y = place.baseline + ext.y_bearing;
    place.w = ext.width;
    place.h = ext.height;
    // The band keeps a margin of most of a letter around the words, inside the picture.
    const double padX = place.size * 0.8, padY = place.size * 0.5;
    place.bandX = std::max(0.0, place.x - padX);
    place.bandW = std::min(static_cast<double>(width), place.x + place.w + padX) - place.bandX;
    // At height 440 the size is 20 and the baseline 396, so the band runs from 372 to 413, 41
    // high. Its height follows the font size, not the ink, so it is the same for every text.
    place.bandY = std::max(0.0, place.baseline - place.size - padY * 0.4);
    place.bandH = std::min(static_cast<double>(height), place.baseline + place.size * 0.35 + padY) -
                  place.bandY;
    return place;
}

void PaintCaption(Canvas& canvas, const std::string& text) {
    if (text.empty()) {
        return;
    }
    const CaptionPlace place = PlaceCaption(canvas.Width(), canvas.Height(), text);
    cairo_t* cr = canvas.cr();
    canvas.RoundRect(place.bandX, place.bandY, place.bandW, place.bandH, place.bandH / 3);
    canvas.SetColour(Hex(CAPTION_BAND_COLOUR), 1.0);
    // Keeps the band's path so that the border follows the same edge.
    cairo_fill_preserve(cr);
    canvas.SetColour(Hex(0xC2455A), 1.0);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    SelectFont(cr, place.size);
    cairo_move_to(cr, place.left, place.baseline);
    canvas.SetColour(Hex(CAPTION_TEXT_COLOUR), 1.0);
    cairo_show_text(cr, text.c_str());
}
