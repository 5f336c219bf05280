/*
 * Paints one item of the bonus row, centred on a canvas of whatever size the caller made.
 * PaintBonusItem works out a centre and a radius, lays a glow under the item when it is hovered,
 * and hands over to the painter that matches the kind. The painters express their shapes as
 * multiples of that radius, so an item scales with its canvas, while most outline widths are
 * fixed. The order of drawing matters throughout, since later shapes cover earlier ones.
 */
#include "tools/cafegen/BonusPainter.h"

#include <algorithm>
#include <cmath>

namespace {

void Coin(Canvas& c, double cx, double cy, double r) {
    c.Ellipse(cx, cy, r, r);
    c.FillRound(Hex(0xF2C14E), cx, cy, r, 1.8);
    c.Ellipse(cx, cy, r * 0.74, r * 0.74);
    c.SetColour(Hex(0xB8862A));
    cairo_set_line_width(c.cr(), 1.4);
    cairo_stroke(c.cr());
    cairo_t* cr = c.cr();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, r * 1.15);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "$", &ext);
    c.SetColour(Hex(0x8A5A12));
    // Cairo places text by its origin, not by its ink, so the bearings are taken off to centre the
    // visible sign. With a width of 10 and an x bearing of 1 the origin is cx - 6 and the ink runs
    // from cx - 5 to cx + 5.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, "$");
}

void Sponge(Canvas& c, double cx, double cy, double r) {
    // The foam goes down before the body so that the sponge hides the lower bubbles. Steps of 1.3
    // radians end at 5.2, short of a full turn, so no two bubbles coincide; their radii alternate
    // between 0.22 and 0.27 of r.
    for (int i = 0; i < 5; ++i) {
        const double a = i * 1.3;
        const double br = r * (0.22 + 0.05 * (i % 2));
        c.Ellipse(cx + std::cos(a) * r * 0.75, cy - r * 0.35 + std::sin(a) * r * 0.35, br, br);
        c.FillRound(Hex(0xDDF3FF), cx, cy - r, br, 1.0, 0.9);
    }
    c.RoundRect(cx - r * 0.8, cy - r * 0.2, r * 1.6, r * 0.9, r * 0.25);
    c.FillShaded(Hex(0xF6D84A), cy - r * 0.2, cy + r * 0.7, 1.6);
    // Both blocks end at cy + 0.7 r, so the green layer sits flush with the bottom of the yellow
    // one.
    c.RoundRect(cx - r * 0.8, cy + r * 0.35, r * 1.6, r * 0.35, r * 0.15);
    c.FillShaded(Hex(0x6BAA4B), cy + r * 0.35, cy + r * 0.7, 1.2);
}

void Snowflake(Canvas& c, double cx, double cy, double r) {
    c.Ellipse(cx, cy, r, r);
    c.FillRound(Hex(0xBFE6F7), cx, cy, r, 1.4, 0.9);
    cairo_t* cr = c.cr();
    c.SetColour(Hex(0xFFFFFF));
    cairo_set_line_width(cr, std::max(2.0, r * 0.14));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Arms and side twigs are gathered as separate pieces of one path, which the single stroke
    // after the loop draws. Arms stand 60 degrees apart; twigs leave at half of r, about 29
    // degrees to either side.
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        const double ex = cx + std::cos(a) * r * 0.8, ey = cy + std::sin(a) * r * 0.8;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, ex, ey);
        for (double side : {-0.5, 0.5}) {
            const double mx = cx + std::cos(a) * r * 0.5, my = cy + std::sin(a) * r * 0.5;
            cairo_move_to(cr, mx, my);
            cairo_line_to(cr, mx + std::cos(a + side) * r * 0.25,
                          my + std::sin(a + side) * r * 0.25);
        }
    }
    cairo_stroke(cr);
}

void Heart(Canvas& c, double cx, double cy, double r) {
    cairo_t* cr = c.cr();
    // The outline starts at the bottom tip, and its two mirrored curves meet in the notch at cy -
    // 0.35 r; a change to one side needs the same change on the other.
    cairo_move_to(cr, cx, cy + r * 0.85);
    cairo_curve_to(cr, cx - r * 1.25, cy, cx - r * 0.8, cy - r * 0.95, cx, cy - r * 0.35);
    cairo_curve_to(cr, cx + r * 0.8, cy - r * 0.95, cx + r * 1.25, cy, cx, cy + r * 0.85);
    cairo_close_path(cr);
    c.FillShaded(Hex(0xE0507A), cy - r, cy + r, 1.8);
    c.Ellipse(cx - r * 0.35, cy - r * 0.3, r * 0.16, r * 0.1);
    c.SetColour(Hex(0xFFFFFF), 0.8);
    cairo_fill(cr);
}

void Bolt(Canvas& c, double cx, double cy, double r) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, cx + r * 0.25, cy - r);
    cairo_line_to(cr, cx - r * 0.55, cy + r * 0.1);
    cairo_line_to(cr, cx - r * 0.05, cy + r * 0.1);
    cairo_line_to(cr, cx - r * 0.3, cy + r);
    cairo_line_to(cr, cx + r * 0.6, cy - r * 0.2);
    cairo_line_to(cr, cx + r * 0.08, cy - r * 0.2);
    cairo_close_path(cr);
    c.FillShaded(Hex(0xF28C28), cy - r, cy + r, 1.8);
}

} // namespace

bool PaintBonusItem(Canvas& canvas, const std::string& kind, bool hover) {
    const double w = canvas.Width(), h = canvas.Height();
    // The margin of 3 pixels leaves room for outlines and for the glow, which is 2 wider than the
    // item: a 64 by 64 canvas gives r = 29 and a glow of 31 within the half size of 32.
    const double cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 3;
    if (hover) {
        canvas.Ellipse(cx, cy, r + 2, r + 2);
        canvas.SetColour(Hex(0xFFF3C0), 0.55);
        cairo_fill(canvas.cr());
    }
    if (kind == "coin") {
        Coin(canvas, cx, cy, r);
    } else if (kind == "clean") {
        Sponge(canvas, cx, cy, r);
    } else if (kind == "ice") {
        Snowflake(canvas, cx, cy, r);
    } else if (kind == "happy") {
        Heart(canvas, cx, cy, r);
    } else if (kind == "speed") {
        Bolt(canvas, cx, cy, r);
    } else {
        return false;
    }
    return true;
}
