/*
 * Wraps one Cairo image surface and its context, so that painters lay down a path with the shape
 * helpers and then hand it to a fill helper, which uses it up. The context carries the path, the
 * colour source and the line width from call to call, so the path has to come first and the fill
 * second. Finished pixels leave as a tightly packed copy, and the PNG functions turn such copies
 * into file bytes, or file bytes into a surface, through Cairo's stream callbacks.
 */
#include "tools/cafegen/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Each byte becomes a fraction of 255: 0xC2455A has red 0xC2 = 194, so r is about 0.76.
Rgb Hex(uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A negative amount is turned positive for the blend towards black: -0.62 leaves 38% of each
// channel.
Rgb Shade(Rgb colour, double amount) {
    return amount >= 0 ? Mix(colour, Rgb{1, 1, 1}, amount) : Mix(colour, Rgb{0, 0, 0}, -amount);
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
    // Kept by the context for later strokes; with round joins the thick outlines grow no spikes at
    // sharp corners, as in letters.
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

std::vector<uint32_t> Canvas::Pixels() const {
    // Cairo may still hold drawing back; the flush writes it to the memory that is read directly
    // below.
    cairo_surface_flush(surface_);
    std::vector<uint32_t> out(static_cast<size_t>(width_) * height_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    // Copied row by row because Cairo chooses the stride, while the result has exactly `width_`
    // pixels to a row.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(&out[static_cast<size_t>(y) * width_], data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width_) * 4);
    }
    return out;
}

std::vector<uint8_t> Canvas::Png() const { return EncodePng(Pixels(), width_, height_); }

void Canvas::SetColour(Rgb colour, double alpha) {
    cairo_set_source_rgba(cr_, colour.r, colour.g, colour.b, alpha);
}

void Canvas::RoundRect(double x, double y, double w, double h, double radius) {
    // At most half the shorter side, or the corner arcs would overlap: a 100 x 20 box asked for
    // radius 30 gets 10.
    double r = std::min(radius, std::min(w, h) / 2);
    // Without a new sub-path the first arc would be joined by a line to wherever the last path
    // ended.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry) {
    // A scale of zero cannot be inverted and would put the context in an error state that stops
    // all later drawing.
    if (rx <= 0 || ry <= 0) {
        return;
    }
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape when the scale is undone, and a later stroke then has an even width
    // all round instead of a stretched one.
    cairo_restore(cr_);
}

void Canvas::FillShaded(Rgb base, double top, double bottom, double outline, double alpha) {
    FillWith(cairo_pattern_create_linear(0, top, 0, bottom), base, 0.28, -0.18, outline, alpha);
}

void Canvas::FillRound(Rgb base, double cx, double cy, double radius, double outline,
                       double alpha) {
    // The small light circle lies up and to the left, inside the large one, which reaches 10% past
    // the edge so the rim stops just short of the darkest shade.
    FillWith(cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.4, radius * 0.1, cx,
                                         cy, radius * 1.1),
             base, 0.35, -0.2, outline, alpha);
}

void Canvas::FillWith(cairo_pattern_t* gradient, Rgb base, double light, double dark,
                      double outline, double alpha) {
    Rgb from = Shade(base, light);
    Rgb to = Shade(base, dark);
    cairo_pattern_add_color_stop_rgba(gradient, 0, from.r, from.g, from.b, alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1, to.r, to.g, to.b, alpha);
    cairo_set_source(cr_, gradient);
    // The path is preserved for the outline below.
    cairo_fill_preserve(cr_);
    // The context holds its own reference to the pattern, so the one handed in can be released
    // here.
    cairo_pattern_destroy(gradient);
    if (outline > 0) {
        SetColour(Shade(base, -0.62), alpha);
        cairo_set_line_width(cr_, outline);
        cairo_stroke_preserve(cr_);
    }
    // Both calls above keep the path; without this the next shape would be added to it and painted
    // again.
    cairo_new_path(cr_);
}

void Canvas::FloorShadow(double cx, double cy, double rx, double ry, double alpha) {
    cairo_pattern_t* gradient = cairo_pattern_create_radial(cx, cy, 0, cx, cy, rx);
    cairo_pattern_add_color_stop_rgba(gradient, 0, 0.1, 0.05, 0.02, alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 0.1, 0.05, 0.02, 0);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    // Squashes a round gradient of radius rx into the ellipse, about its centre. The source is set
    // after this, so the gradient is squashed along with the shape; rx must not be 0.
    cairo_scale(cr_, 1, ry / rx);
    cairo_translate(cr_, -cx, -cy);
    cairo_set_source(cr_, gradient);
    cairo_arc(cr_, cx, cy, rx, 0, 2 * M_PI);
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_pattern_destroy(gradient);
}

namespace {

// Cairo calls this repeatedly with pieces of the file, so each is appended.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* source = static_cast<PngSource*>(closure);
    // Compares with what is left, as `at` never passes the size; a file cut short ends in a read
    // error, which the surface then carries.
    if (source->bytes->size() - source->at < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

cairo_surface_t* DecodePng(const std::vector<uint8_t>& png) {
    PngSource source{&png};
    return cairo_image_surface_create_from_png_stream(ReadBytes, &source);
}

// `pixels` must hold at least width * height entries, and both sizes must be above 0.
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& pixels, int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        std::memcpy(data + static_cast<size_t>(y) * stride, &pixels[static_cast<size_t>(y) * width],
                    static_cast<size_t>(width) * 4);
    }
    // Tells Cairo that its memory was changed directly, so that it uses the new pixels.
    cairo_surface_mark_dirty(surface);
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(surface, AppendBytes, &out);
    cairo_surface_destroy(surface);
    return out;
}

void Canvas::OutlinedText(const std::string& text, double x, double y, double size, Rgb colour,
                          bool centred, const char* family, bool italic) {
    if (text.empty()) {
        return;
    }
    cairo_select_font_face(cr_, family, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, text.c_str(), &ext);
    // Taking off the bearing centres the ink itself rather than the pen's start; y is the baseline
    // in both cases.
    cairo_move_to(cr_, centred ? x - ext.width / 2 - ext.x_bearing : x, y);
    cairo_text_path(cr_, text.c_str());
    SetColour(Shade(colour, -0.7), 1.0);
    // The stroke straddles the letter's edge and the fill then covers its inner half: at size 32
    // the line is 4 wide and 2 of it shows.
    cairo_set_line_width(cr_, size / 8);
    cairo_stroke_preserve(cr_);
    SetColour(colour, 1.0);
    cairo_fill(cr_);
}
