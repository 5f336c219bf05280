/*
 * Paints the pictures of the user interface with cairo, each by a small function chosen by name.
 * PaintUi looks the name up in a table and hands the canvas and the text parameters to that
 * function; a name not in the table goes on to PaintDayPicture. The painters read their settings
 * through Param, with a default for what is absent, and most of their measures follow from the
 * canvas size. The canvas keeps one cairo context, so a dash, fill rule or scale set along the way
 * has to be undone before later drawing.
 */
#include "tools/cafegen/UiPainter.h"

#include <cmath>
#include <cstdlib>

#include "tools/cafegen/BonusPainter.h"
#include "tools/cafegen/Caption.h"
#include "tools/cafegen/DayPainter.h"
#include "tools/cafegen/FigurePainter.h"
#include "tools/cafegen/HelpPainter.h"
#include "tools/cafegen/PropPainter.h"

namespace {

// The fallback stands in only for an absent key; a key present with an empty value gives the empty
// text.
std::string Param(const UiParams& p, const std::string& key, const std::string& fallback = "") {
    auto found = p.find(key);
    return found == p.end() ? fallback : found->second;
}

// The text is read as hexadecimal, so "F2C14E" gives 0xF2C14E. An empty value counts as absent,
// but text that does not begin as a hexadecimal number makes std::stoul throw.
Rgb ColourParam(const UiParams& p, const std::string& key, uint32_t fallback) {
    std::string text = Param(p, key);
    return text.empty() ? Hex(fallback) : Hex(static_cast<uint32_t>(std::stoul(text, nullptr, 16)));
}

void Title(Canvas& c, const std::string& text, double x, double y, double size, Rgb colour,
           bool centred = true) {
    c.OutlinedText(text, x, y, size, colour, centred, "DejaVu Serif", true);
}

void Panel(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    Rgb base = ColourParam(p, "colour", 0xF6E7C8);
    // The corner radius shrinks on low panels: at a height of 30 it is 10 instead of 18, so the
    // corners never meet.
    c.RoundRect(2, 2, w - 4, h - 4, std::min(18.0, h / 3));
    c.FillShaded(base, 0, h, 3);
    c.RoundRect(9, 9, w - 18, h - 18, std::min(12.0, h / 4));
    c.SetColour(Shade(base, -0.25), 0.6);
    cairo_set_line_width(c.cr(), 1.5);
    cairo_set_dash(c.cr(), (const double[]){6, 4}, 2, 0);
    cairo_stroke(c.cr());
    // The dash belongs to the cairo context, so it is cleared here or later strokes would be
    // dashed as well.
    cairo_set_dash(c.cr(), nullptr, 0, 0);
    Title(c, Param(p, "text"), w / 2, 40, 26, Hex(0xF2C14E));
}

void Page(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    bool left = Param(p, "side", "left") == "left";
    cairo_t* cr = c.cr();
    c.RoundRect(0, 0, w, h, 10);
    // The gradient starts at the edge next to the spine: the right edge of a left page, the left
    // edge of a right one. The dark tone there fades out over the first 8% of the width, 32 pixels
    // on a page 400 wide.
    cairo_pattern_t* g = cairo_pattern_create_linear(left ? w : 0, 0, left ? 0 : w, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.86, 0.78, 0.62);
    cairo_pattern_add_color_stop_rgb(g, 0.08, 0.98, 0.94, 0.85);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.9, 0.78);
    cairo_set_source(cr, g);
    // The path is preserved because the stroke below draws the page's outline along it.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    c.SetColour(Hex(0x8A6A45));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The ruled lines stop 30 pixels above the bottom: a page 200 high gets them at 60, 88, 116
    // and 144.
    for (double y = 60; y < h - 30; y += 28) {
        c.SetColour(Hex(0xC9B48F), 0.35);
        cairo_move_to(cr, 30, y);
        cairo_line_to(cr, w - 30, y);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    Title(c, Param(p, "text"), w / 2, 46, 28, Hex(0xC2455A));
}

// The open book: a leather cover with a paper page on each half (each page 10 pixels inside
// its half) and the spine between them. "frame" = "1" draws the cover and the spine only, with
// the pages left clear: the overlay that stays above pages while they turn.
void Book(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    const bool frame = Param(p, "frame") == "1";
    cairo_t* cr = c.cr();
    // For a book 800 wide each page is 387 wide, at 10 to 397 and 403 to 790, which leaves exactly
    // the 6 pixels of the spine between them.
    const double pageW = w / 2 - 13;
    const double pageLeft[2] = {10, w / 2 + 3};
    c.RoundRect(0, 0, w, h, 18);
    // The page outlines join the cover's in one path. Under the even-odd rule a point inside two
    // outlines is not filled, so the pages become holes in the cover.
    if (frame) {
        for (double x : pageLeft) {
            c.RoundRect(x, 10, pageW, h - 20, 10);
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    }
    c.FillShaded(Hex(0x7A3B2E), 0, h, 3);
    // The usual rule is put back at once, as it would otherwise apply to every later fill on this
    // canvas.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (!frame) {
        for (double x : pageLeft) {
            c.RoundRect(x, 10, pageW, h - 20, 10);
            c.FillShaded(Hex(0xF8EFD9), 10, h - 10, 2);
        }
    }
    c.RoundRect(w / 2 - 3, 6, 6, h - 12, 3);
    c.FillShaded(Hex(0x5A2A20), 6, h - 6, 1);
}

// The sheet that sweeps over the book while a page turns: a band of lifted paper ending at the
// fold in the middle of the picture, with the fold's shadow beyond it. "side" = "right" for a
// forward turn (the paper lies left of the fold), "left" for a backward one (mirrored).
void Sheet(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    const bool forward = Param(p, "side", "right") == "right";
    cairo_t* cr = c.cr();
    const double fold = w / 2;
    const double paper = w * 0.3;
    const double shadow = w * 0.2;
    // The direction from the fold towards the paper. In a picture 1000 wide, a forward turn has
    // its paper from 200 to 500 and its shadow from 500 to 700; a backward one has them at 500 to
    // 800 and 300 to 500.
    const double dir = forward ? -1 : 1;
    auto band = [&](double from, double to, double a0, double a1, double r, double g, double b) {
        cairo_pattern_t* grad = cairo_pattern_create_linear(from, 0, to, 0);
        cairo_pattern_add_color_stop_rgba(grad, 0, r, g, b, a0);
        cairo_pattern_add_color_stop_rgba(grad, 1, r, g, b, a1);
        // `from` may lie right of `to`, so the rectangle is taken from the smaller one with a
        // positive width, while the gradient keeps its direction from `from` to `to`.
        cairo_rectangle(cr, std::min(from, to), 10, std::fabs(to - from), h - 20);
        cairo_set_source(cr, grad);
        cairo_fill(cr);
        cairo_pattern_destroy(grad);
    };
    // The lifted paper, brightest at the fold.
    band(fold + dir * paper, fold, 0.0, 0.95, 0.99, 0.96, 0.88);
    // The fold's shadow on the page beyond it.
    band(fold, fold - dir * shadow, 0.35, 0.0, 0.23, 0.14, 0.08);
    c.SetColour(Hex(0x8A6A45), 0.8);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, fold, 10);
    cairo_line_to(cr, fold, h - 10);
    cairo_stroke(cr);
}

// A button's colour in its state (lighter when the pointer is over it, darker and pressed by
// `depth` pixels when held down, greyed when disabled).
Rgb StateColour(Rgb base, const std::string& state, double depth, double& press) {
    // Set first, so the caller gets 0 in every state but "down". A state not named here gives the
    // plain base colour.
    press = 0;
    if (state == "over") {
        return Shade(base, 0.2);
    }
    if (state == "down") {
        press = depth;
        return Shade(base, -0.15);
    }
    if (state == "disabled") {
        return Mix(base, Hex(0xB0B0B0), 0.75);
    }
    return base;
}

void Button(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    std::string state = Param(p, "state", "normal");
    double press = 0;
    Rgb base = StateColour(ColourParam(p, "colour", 0x3FA7A0), state, 2, press);
    // The shadow ignores `press` and stays put, so a pressed face sinks onto it. At a height of 47
    // the shadow spans 5 to 45, the face 2 to 42, and the pressed face 4 to 44.
    c.RoundRect(3, 5, w - 6, h - 7, h / 2.4);
    c.SetColour(Hex(0x000000), 0.25);
    cairo_fill(c.cr());
    c.RoundRect(2, 2 + press, w - 4, h - 7, h / 2.4);
    c.FillShaded(base, 2 + press, h - 5 + press, 2);
    // A pale gloss over the upper 38% of the face; it moves with the press and is fainter on a
    // disabled button.
    c.RoundRect(8, 5 + press, w - 16, (h - 7) * 0.38, h / 5);
    c.SetColour(Hex(0xFFFFFF), state == "disabled" ? 0.15 : 0.3);
    cairo_fill(c.cr());
}

// The parts of a list's scroll bar in the book's colours: "up" and "down" are round berry buttons
// with a cream arrow, "slider" a berry thumb with grip lines, each in its state (normal, over,
// down, disabled); "track" is the groove the thumb runs in, at the right edge of the picture
// ("track_width" pixels wide), the rest left clear for the list's lines.
void ScrollPart(Canvas& c, const UiParams& p) {
    const double w = c.Width(), h = c.Height();
    const std::string kind = Param(p, "kind", "up");
    const std::string state = Param(p, "state", "normal");
    cairo_t* cr = c.cr();
    if (kind == "track") {
        const double tw = std::atof(Param(p, "track_width", "24").c_str());
        // The groove is inset by 4 pixels on both sides of the track: with a width of 24 it is 16
        // wide, from w - 20 to w - 4. The track width must therefore be more than 8.
        c.RoundRect(w - tw + 4, 2, tw - 8, h - 4, (tw - 8) / 2);
        c.FillShaded(Hex(0xE6D5B0), 2, h - 2, 1.2);
        c.SetColour(Hex(0x8A6A45), 0.35);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, w - tw / 2, 8);
        cairo_line_to(cr, w - tw / 2, h - 8);
        cairo_stroke(cr);
        return;
    }
    double press = 0;
    const Rgb base = StateColour(ColourParam(p, "colour", 0xC2455A), state, 1, press);
    const Rgb mark = state == "disabled" ? Hex(0xE8E0D0) : Hex(0xFFF3DA);
    if (kind == "slider") {
        // Pressed by 1, the thumb ends exactly at the bottom edge of the picture; a deeper press
        // would be cut off.
        c.RoundRect(3, 1 + press, w - 6, h - 2, (w - 6) / 2);
        c.FillShaded(base, 1, h - 1, 1.5);
        c.SetColour(mark, 0.8);
        cairo_set_line_width(cr, 1.5);
        // The three grip lines are gathered in one path and drawn by the single stroke after the
        // loop.
        for (double dy : {-4.0, 0.0, 4.0}) {
            cairo_move_to(cr, w * 0.32, h / 2 + dy + press);
            cairo_line_to(cr, w * 0.68, h / 2 + dy + press);
        }
        cairo_stroke(cr);
        return;
    }
    c.Ellipse(w / 2, h / 2 + 1, w / 2 - 1, h / 2 - 1);
    c.SetColour(Hex(0x000000), 0.2);
    cairo_fill(cr);
    c.Ellipse(w / 2, h / 2 + press, w / 2 - 2, h / 2 - 2);
    c.FillShaded(base, 2 + press, h - 2 + press, 1.5);
    // `dir` points the way the arrow does; a kind other than "up" gives the down arrow. In a 50 by
    // 50 "up" button at rest, the centre is at y 24, the arrow's base at 30 and its tip at 16.
    const double dir = kind == "up" ? -1 : 1;
    const double cx = w / 2, cy = h / 2 + press + dir;
    cairo_move_to(cr, cx - w * 0.24, cy - dir * h * 0.12);
    cairo_line_to(cr, cx + w * 0.24, cy - dir * h * 0.12);
    cairo_line_to(cr, cx, cy + dir * h * 0.16);
    cairo_close_path(cr);
    c.SetColour(mark);
    cairo_fill(cr);
}

void Check(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    std::string state = Param(p, "state", "normal");
    // The box is a square made from the height alone, at the left edge; the rest of a wider
    // picture stays clear.
    c.RoundRect(2, 2, h - 4, h - 4, 5);
    c.FillShaded(state == "over" ? Hex(0xFFF8E8) : Hex(0xF6E7C8), 2, h - 2, 2);
    if (Param(p, "checked") == "1") {
        cairo_t* cr = c.cr();
        c.SetColour(Hex(0x2E8B57));
        cairo_set_line_width(cr, 3.5);
        // The corners of the tick are shares of the height: at 50 it runs from (11, 25) through
        // (21, 36) to (40, 11).
        cairo_move_to(cr, h * 0.22, h * 0.5);
        cairo_line_to(cr, h * 0.42, h * 0.72);
        cairo_line_to(cr, h * 0.8, h * 0.22);
        cairo_stroke(cr);
    }
    (void)w;
}

// The shapes have fixed pixel places and do not scale: the arrow reaches to (17, 25) and the hand
// to (24, 25), so a smaller picture cuts them off. Any kind but "text" and "hand" gives the arrow.
void Cursor(Canvas& c, const UiParams& p) {
    std::string kind = Param(p, "kind", "arrow");
    cairo_t* cr = c.cr();
    if (kind == "text") {
        c.SetColour(Hex(0x3B2A20));
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 4, 2);
        cairo_line_to(cr, 12, 2);
        cairo_move_to(cr, 8, 2);
        cairo_line_to(cr, 8, 22);
        cairo_move_to(cr, 4, 22);
        cairo_line_to(cr, 12, 22);
        cairo_stroke(cr);
        return;
    }
    if (kind == "hand") {
        c.RoundRect(9, 1, 7, 16, 3.5);
        c.FillShaded(Hex(0xFBE3C8), 1, 17, 1.5);
        // The palm is drawn after the finger and covers its lower 6 pixels, from 11 to 17, so the
        // two join as one hand.
        c.RoundRect(5, 11, 19, 14, 6);
        c.FillShaded(Hex(0xFBE3C8), 11, 25, 1.5);
        return;
    }
    cairo_move_to(cr, 2, 2);
    cairo_line_to(cr, 2, 22);
    cairo_line_to(cr, 7, 17);
    cairo_line_to(cr, 11, 25);
    cairo_line_to(cr, 14, 23);
    cairo_line_to(cr, 10, 16);
    cairo_line_to(cr, 17, 16);
    cairo_close_path(cr);
    c.FillShaded(Hex(0xF2C14E), 2, 25, 1.8);
}

// A picture of the café: the room with its people, used for splash, load screens and photos.
void CafeScene(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    cairo_t* cr = c.cr();
    cairo_save(cr);
    // Everything up to the matching restore is placed in an 800 by 600 room and scaled to the
    // picture: at 400 by 300 all of it is halved. Another shape of picture stretches the scene.
    cairo_scale(cr, w / 800.0, h / 600.0);
    const std::string title = Param(p, "text");
    Canvas room(800, 600);
    PropFrame roomFrame{"room", title.empty() ? "idle" : "titled", 0, 1};
    roomFrame.look = std::atoi(Param(p, "look", "1").c_str());
    PaintProp(room, roomFrame);
    // The target still belongs to the room's canvas and is only borrowed, so it is not destroyed
    // here.
    cairo_surface_t* surface = cairo_get_target(room.cr());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    FigureLook boss;
    boss.top = 0xFFFFFF;
    boss.apron = 0xE8D8C0;
    boss.hat = 1;
    boss.hair = 0x4A2C1A;
    int tint = std::atoi(Param(p, "seed", "0").c_str());
    FigureLook guest;
    // Odd and even seeds give two colours for the guest's top, and both guests wear the same one.
    guest.top = tint % 2 ? 0x5B9BD5 : 0xC2455A;
    guest.hairStyle = 1;
    guest.hair = 0x8A4B2A;
    for (int i = 0; i < 3; ++i) {
        Canvas person(FIGURE_WIDTH, FIGURE_HEIGHT);
        Pose pose;
        pose.mood = Mood::Happy;
        if (i == 0) {
            pose.carryFirst = true;
            DrawFigure(person, boss, 4, pose);
        } else {
            pose.wave = 0.25 * i;
            DrawFigure(person, guest, i == 1 ? 3 : 5, pose);
        }
        // Saved for each figure, since translations and scales add up: without it the second
        // figure would be drawn at 2.2 * 2.2 = 4.84 times its size. The figures stand at x 250,
        // 390 and 530.
        cairo_save(cr);
        cairo_translate(cr, 250 + i * 140, 240);
        cairo_scale(cr, 2.2, 2.2);
        cairo_set_source_surface(cr, cairo_get_target(person.cr()), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Back to the picture's own pixels, in which the title and its ribbon are measured.
    cairo_restore(cr);
    std::string shade = Param(p, "shade");
    // The shade covers the room and its people but comes before the title, which keeps its full
    // brightness.
    if (!shade.empty()) {
        c.SetColour(Hex(0x2A1A10), std::atof(shade.c_str()));
        cairo_paint(cr);
    }
    const double baseline = h * 0.16;
    if (!title.empty()) {
        // The title sits on a berry ribbon across the wall, over the room's own sign.
        cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
        // The text is measured at the size Title is given below, so that the ribbon fits it. At a
        // height of 600 the baseline is 96, and the ribbon spans about 27 to 113 and is 100 wider
        // than the text.
        cairo_set_font_size(cr, h / 9);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, title.c_str(), &ext);
        const double ribbonW = ext.width + h / 6, ribbonH = h / 7;
        const double top = baseline - ribbonH * 0.8;
        c.RoundRect(w / 2 - ribbonW / 2, top, ribbonW, ribbonH, ribbonH / 3);
        c.FillShaded(Hex(0xC2455A), top, top + ribbonH, 2.5);
    }
    Title(c, title, w / 2, baseline, h / 9, Hex(0xF2C14E));
    PaintCaption(c, Param(p, "subtext"));
}

void Icon(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    std::string kind = Param(p, "kind", "info");
    // A warning is red like a deletion, with the exclamation mark.
    Rgb base = kind == "delete" || kind == "warning" ? Hex(0xC2455A)
               : kind == "up"                        ? Hex(0x6BAA4B)
                                                     : Hex(0x3FA7A0);
    c.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2);
    c.FillRound(base, w / 2, h / 2, w / 2 - 2, 2);
    cairo_t* cr = c.cr();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.6);
    // A kind without a mark of its own, such as "info" or "warning", gets "!", so only the colour
    // tells those two apart.
    std::string mark = kind == "delete" ? "x" : kind == "up" ? "+" : kind == "question" ? "?" : "!";
    cairo_text_extents_t ext;
    cairo_text_extents(cr, mark.c_str(), &ext);
    c.SetColour(Hex(0xFFFFFF));
    // The mark is centred by its inked box, not by its advance. With a height of 100, an extent 44
    // high and a y_bearing of -44, the baseline is 50 - 22 + 44 = 72, and the ink spans 28 to 72.
    cairo_move_to(cr, w / 2 - ext.width / 2 - ext.x_bearing,
                  h / 2 - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, mark.c_str());
}

void Product(Canvas& c, const UiParams& p) {
    PaintProduct(c, Param(p, "mask", "1000"), c.Width() / 2.0, c.Height() / 2.0,
                 std::atof(Param(p, "scale", "1").c_str()));
}

void Solid(Canvas& c, const UiParams& p) {
    // An alpha that is not a number reads as 0, which leaves the canvas as it was.
    c.SetColour(ColourParam(p, "colour", 0x000000), std::atof(Param(p, "alpha", "1").c_str()));
    cairo_paint(c.cr());
}

void Clock(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    double share = std::atof(Param(p, "share", "0").c_str());
    double r = std::min(w, h) / 2 - 3;
    c.Ellipse(w / 2, h / 2, r, r);
    c.FillRound(Hex(0xF6E7C8), w / 2, h / 2, r, 2.5);
    cairo_t* cr = c.cr();
    // With a share of 0 there is no slice, only the hand pointing straight up.
    if (share > 0) {
        cairo_move_to(cr, w / 2, h / 2);
        // The angle -pi/2 is twelve o'clock and, as y grows downwards, larger angles run
        // clockwise: a share of 0.25 ends at angle 0, three o'clock. The hand below uses the same
        // end angle, so it lies on the edge of the slice.
        cairo_arc(cr, w / 2, h / 2, r - 4, -M_PI / 2, -M_PI / 2 + share * 2 * M_PI);
        cairo_close_path(cr);
        c.SetColour(ColourParam(p, "colour", 0xC2455A), 0.8);
        cairo_fill(cr);
    }
    c.SetColour(Hex(0x3B2A20));
    cairo_set_line_width(cr, 3);
    double ang = -M_PI / 2 + share * 2 * M_PI;
    cairo_move_to(cr, w / 2, h / 2);
    cairo_line_to(cr, w / 2 + std::cos(ang) * (r - 6), h / 2 + std::sin(ang) * (r - 6));
    cairo_stroke(cr);
}

// A five-pointed star of the given size centred on (cx, cy).
void StarAt(Canvas& c, double cx, double cy, double size, Rgb colour) {
    cairo_t* cr = c.cr();
    // Ten corners 36 degrees apart, starting at the top, take turns between the full radius and
    // 0.4 of it. A size of 44 gives 20 and 8.
    for (int i = 0; i < 10; ++i) {
        double r = (i % 2 ? 0.4 : 1.0) * (size / 2 - 2);
        double ang = i * M_PI / 5 - M_PI / 2;
        double x = cx + std::cos(ang) * r, y = cy + std::sin(ang) * r;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    c.FillShaded(colour, cy - size / 2, cy + size / 2, 2);
}

void Star(Canvas& c, const UiParams& p) {
    double w = c.Width(), h = c.Height();
    StarAt(c, w / 2, h / 2, std::min(w, h), ColourParam(p, "colour", 0xF2C14E));
}

// A row of `of` stars side by side, the first `count` gold and the rest grey: one picture per
// number of lives left, so the HUD shows exactly one of them.
void Stars(Canvas& c, const UiParams& p) {
    const double w = c.Width(), h = c.Height();
    // At least one star, as the width is divided by this number below.
    const int of = std::max(1, std::atoi(Param(p, "of", "3").c_str()));
    const int count = std::atoi(Param(p, "count", "0").c_str());
    // The stars are as large as both sides allow and start at the left: in 150 by 40, three of
    // them are 40 wide with centres at 20, 60 and 100, and the last 30 pixels stay clear.
    const double size = std::min(h, w / of);
    // A count of `of` or more turns every star gold; 0 or less leaves them all grey.
    for (int i = 0; i < of; ++i) {
        StarAt(c, size * (i + 0.5), h / 2, size, i < count ? Hex(0xF2C14E) : Hex(0xB0A898));
    }
}

void Help(Canvas& c, const UiParams& p) { PaintHelpPicture(c, Param(p, "kind", "serve")); }

void Bonus(Canvas& c, const UiParams& p) {
    PaintBonusItem(c, Param(p, "kind", "coin"), Param(p, "state") == "hover");
}

} // namespace

bool PaintUi(Canvas& canvas, const std::string& painter, const UiParams& params) {
    using Fn = void (*)(Canvas&, const UiParams&);
    // Built once, on the first call. The names are matched exactly, and each painter must have the
    // signature of Fn to be listed.
    static const std::map<std::string, Fn> painters = {
            {"panel", Panel},       {"page", Page},       {"book", Book},     {"button", Button},
            {"sheet", Sheet},       {"check", Check},     {"cursor", Cursor}, {"cafe", CafeScene},
            {"icon", Icon},         {"product", Product}, {"solid", Solid},   {"clock", Clock},
            {"star", Star},         {"stars", Stars},     {"bonus", Bonus},   {"help", Help},
            {"scroll", ScrollPart},
    };
    auto found = painters.find(painter);
    if (found == painters.end()) {
        // The answer is passed straight back: BuildImage reports false as an unknown painter.
        return PaintDayPicture(canvas, painter, params);
    }
    found->second(canvas, params);
    return true;
}
