/*
 * Draws the café's props as vector shapes with cairo. PaintProp looks up the painter's name in the
 * table held by Painters and runs the function found there, which reads the variant, the frame or
 * phase and, for themed props, the CafeLook picked by f.look. A shape call leaves a path on the
 * canvas's cairo context and the next fill or stroke uses it up, so props are built from back to
 * front and the order of calls matters. PaintProduct draws the plates of food and is shared by
 * several painters. Apart from the constant table, nothing is kept from one call to the next.
 */
#include "tools/cafegen/PropPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "tools/cafegen/CafeLooks.h"

namespace {

// Colours that stay the same in every café. Parts that follow a café's theme take theirs from
// CafeLookOf(f.look) instead.
const Rgb WOOD = Hex(0xB77B4B);
const Rgb WOOD_DARK = Hex(0x7E4E2C);
const Rgb CREAM = Hex(0xF6E7C8);
const Rgb STEEL = Hex(0xB9C2C9);
const Rgb TEAL = Hex(0x3FA7A0);
const Rgb BERRY = Hex(0xC2455A);
const Rgb GOLD = Hex(0xF2C14E);
const Rgb LEAF = Hex(0x6BAA4B);

double W(const Canvas& c) { return c.Width(); }
double H(const Canvas& c) { return c.Height(); }

// A four-pointed star made of four curves. Both control points of a curve sit at the same spot,
// 0.15 of the size from the centre, which pulls the sides inwards and leaves the tips sharp.
void Sparkle(Canvas& c, double x, double y, double size, double alpha) {
    cairo_t* cr = c.cr();
    c.SetColour(Hex(0xFFF7D6), alpha);
    cairo_move_to(cr, x, y - size);
    cairo_curve_to(cr, x + size * 0.15, y - size * 0.15, x + size * 0.15, y - size * 0.15, x + size,
                   y);
    cairo_curve_to(cr, x + size * 0.15, y + size * 0.15, x + size * 0.15, y + size * 0.15, x,
                   y + size);
    cairo_curve_to(cr, x - size * 0.15, y + size * 0.15, x - size * 0.15, y + size * 0.15, x - size,
                   y);
    cairo_curve_to(cr, x - size * 0.15, y - size * 0.15, x - size * 0.15, y - size * 0.15, x,
                   y - size);
    cairo_fill(cr);
}

// Three puffs run the same cycle a third apart: with phase 0.5 they stand at t 0.5, 0.83 and 0.17.
// Over a cycle a puff rises 26 pixels, widens from radius 4 to 11 and fades from 0.55 to nothing,
// so it is invisible by the time it jumps back to the start.
void Steam(Canvas& c, double x, double y, double phase) {
    for (int i = 0; i < 3; ++i) {
        double t = std::fmod(phase + i / 3.0, 1.0);
        double r = 4 + t * 7;
        c.Ellipse(x + std::sin((t + i) * 5) * 4, y - t * 26, r, r * 0.8);
        c.SetColour(Hex(0xFFFFFF), 0.55 * (1 - t));
        cairo_fill(c.cr());
    }
}

// The floor of a café: checked tiles, planks or marble set diagonally.
void Floor(Canvas& c, const CafeLook& look) {
    cairo_t* cr = c.cr();
    if (look.floorPattern == 1) {
        // Planks of 30 pixels with staggered joints.
        for (int row = 0; row < 15; ++row) {
            // Fifteen rows of 30 pixels cover y 150 to 600, the floor area below the wall.
            const double y = 150 + row * 30;
            c.SetColour(Hex(row % 2 ? look.floorA : look.floorB));
            cairo_rectangle(cr, 0, y, 800, 30);
            cairo_fill(cr);
            c.SetColour(Shade(Hex(look.floorB), -0.35), 0.6);
            cairo_set_line_width(cr, 1.5);
            // The offset is half the line width, so the 1.5 pixel joint lies wholly inside its own
            // plank and the next row's fill can't cut into it.
            cairo_move_to(cr, 0, y + 0.75);
            cairo_line_to(cr, 800, y + 0.75);
            // The upright joints start at 0, 70 or 140 depending on the row and repeat every 210
            // pixels, so they line up again only after three rows. Row 1 has them at 70, 280, 490
            // and 700.
            for (double x = (row % 3) * 70.0; x < 800; x += 210) {
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x, y + 30);
            }
            cairo_stroke(cr);
        }
        return;
    }
    if (look.floorPattern == 2) {
        // Marble diamonds of two colours with a thin gold joint.
        c.SetColour(Hex(look.floorA));
        // The ground colour has to be laid first: the diamonds touch only at their tips, and the
        // gaps between them are where floorA shows.
        cairo_rectangle(cr, 0, 150, 800, 450);
        cairo_fill(cr);
        for (int row = 0; row < 12; ++row) {
            for (int col = 0; col < 12; ++col) {
                // Odd rows shift by half a diamond. Row 0 is centred on y 150, so its upper halves
                // reach up to y 130; Room hides them by painting the wall after the floor.
                const double cx = col * 80 + (row % 2) * 40, cy = 150 + row * 40;
                cairo_move_to(cr, cx, cy - 20);
                cairo_line_to(cr, cx + 40, cy);
                cairo_line_to(cr, cx, cy + 20);
                cairo_line_to(cr, cx - 40, cy);
                cairo_close_path(cr);
                c.SetColour(Hex(look.floorB));
                // The path is kept for the joint's stroke below. A plain cairo_fill would clear it
                // and the stroke would draw nothing.
                cairo_fill_preserve(cr);
                c.SetColour(Hex(look.wallStripe), 0.6);
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
            }
        }
        return;
    }
    // Any other floorPattern value ends up here. A step to the side or down changes the parity of
    // x + y, so tiles that share an edge differ in colour.
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 20; ++x) {
            Rgb tile = ((x + y) % 2) ? Hex(look.floorA) : Hex(look.floorB);
            c.SetColour(tile);
            cairo_rectangle(cr, x * 40, 150 + y * 40, 40, 40);
            cairo_fill(cr);
        }
    }
}

// What a window shows: the sky of a day (café 1), a garden (café 2), the city at night (café 3).
void WindowView(Canvas& c, const CafeLook& look, double wx) {
    cairo_t* cr = c.cr();
    c.RoundRect(wx, 20, 100, 80, 8);
    c.FillShaded(Hex(look.glass), 20, 100, 3);
    // The hills and houses reach past the window's edges, so they are clipped to a shape 2 pixels
    // inside the frame. A cairo clip can only be narrowed by further clips; the restore below is
    // what lifts it for the rest of the room.
    cairo_save(cr);
    c.RoundRect(wx + 2, 22, 96, 76, 7);
    cairo_clip(cr);
    if (look.cafe == 2) {
        c.Ellipse(wx + 30, 104, 60, 34);
        c.SetColour(Hex(0x7DBE5A));
        cairo_fill(cr);
        c.Ellipse(wx + 86, 108, 50, 30);
        c.SetColour(Hex(0x5E9E45));
        cairo_fill(cr);
        c.Ellipse(wx + 64, 52, 16, 18);
        c.FillShaded(Hex(0x3F7F3A), 34, 70, 1.0);
        c.RoundRect(wx + 61, 66, 6, 16, 2);
        c.FillShaded(Hex(0x7E4E2C), 66, 82, 0.8);
    } else if (look.cafe == 3) {
        for (int b = 0; b < 5; ++b) {
            // A fixed formula gives an uneven skyline without random numbers: for b from 0 to 4
            // the roofs are at y 50, 64, 78, 57 and 71.
            const double bx = wx + b * 21, top = 50 + ((b * 37) % 5) * 7;
            c.RoundRect(bx, top, 18, 100 - top, 1);
            c.SetColour(Hex(0x151B33));
            cairo_fill(cr);
            for (double ly = top + 5; ly < 94; ly += 9) {
                for (double lx = bx + 3; lx < bx + 15; lx += 6) {
                    // Whether a light is on depends on its position alone, so the pattern is the
                    // same in every render. The cast covers the sum and the division by 3 is a
                    // whole-number one: at lx 73, ly 55 the sum 128 gives 42, which divides by 3,
                    // so that light stays dark; at lx 79 it gives 44 and the light is on.
                    if ((static_cast<int>(lx + ly) / 3) % 3 != 0) {
                        c.SetColour(Hex(0xF2D27A), 0.9);
                        cairo_rectangle(cr, lx, ly, 3, 4);
                        cairo_fill(cr);
                    }
                }
            }
        }
        c.Ellipse(wx + 80, 34, 7, 7);
        c.SetColour(Hex(0xFFF3C4));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    c.SetColour(Hex(0xFFFFFF), look.cafe == 3 ? 0.2 : 0.5);
    cairo_move_to(cr, wx + 14, 90);
    cairo_line_to(cr, wx + 40, 30);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
}

// Uses fixed coordinates for a picture 800 wide instead of measuring the canvas as the smaller
// props do. The order is back to front: floor, light, wall, windows, sign and shelves, lamps,
// plants, rug. A change that moves the floor after the wall would bring its overhanging tiles into
// view.
void Room(Canvas& c, const PropFrame& f) {
    cairo_t* cr = c.cr();
    const CafeLook& look = CafeLookOf(f.look);
    // Floor with a soft light in the middle.
    Floor(c, look);
    // Warm light at the centre turns into a dark brown veil towards the edges. The farthest floor
    // corner is about 461 pixels from the centre, inside the outer radius of 520, so the veil is
    // still deepening when it gets there.
    cairo_pattern_t* light = cairo_pattern_create_radial(400, 380, 40, 400, 380, 520);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 0.95, 0.8, 0.25);
    cairo_pattern_add_color_stop_rgba(light, 1, 0.3, 0.15, 0.05, 0.35);
    cairo_set_source(cr, light);
    cairo_rectangle(cr, 0, 150, 800, 450);
    cairo_fill(cr);
    // cairo_set_source took a reference of its own, so this gives back only the one from the
    // creation. Without it a pattern would leak with each room painted.
    cairo_pattern_destroy(light);
    // Back wall with stripes (café 2: a lattice), a skirting board and two windows.
    c.RoundRect(0, 0, 800, 160, 0);
    c.FillShaded(Hex(look.wall), 0, 160, 0);
    if (look.cafe == 2) {
        c.SetColour(Hex(look.wallStripe), 0.55);
        cairo_set_line_width(cr, 3);
        // The lines lean 150 pixels sideways over the wall's height, so the loop starts at -160 to
        // have the left edge crossed as densely as the middle.
        for (int x = -160; x < 960; x += 40) {
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x + 150, 150);
            cairo_move_to(cr, x + 150, 0);
            cairo_line_to(cr, x, 150);
        }
        // The whole lattice is stroked at once. At 0.55 opacity, separate strokes would show
        // darker spots wherever two lines cross.
        cairo_stroke(cr);
    } else {
        const double width = look.cafe == 3 ? 3 : 14;
        for (int x = 0; x < 800; x += 32) {
            c.SetColour(Hex(look.wallStripe), 0.7);
            cairo_rectangle(cr, x, 0, width, 150);
            cairo_fill(cr);
        }
    }
    // The stripes and the lattice stop at y 150 while the wall goes on to 160; the skirting board
    // spans 146 to 160 and hides that edge.
    c.RoundRect(0, 146, 800, 14, 0);
    c.FillShaded(Hex(look.skirting), 146, 160, 1.5);
    for (double wx : {70.0, 630.0}) {
        WindowView(c, look, wx);
        c.RoundRect(wx - 6, 98, 112, 8, 3);
        c.FillShaded(Hex(look.wood), 98, 106, 1.5);
        // Awning over the window.
        for (int s = 0; s < 5; ++s) {
            // Five strips of 21.6 make 108 pixels, 4 more than the window on either side. They
            // cover its top edge at y 20 and so must come after WindowView.
            c.RoundRect(wx - 4 + s * 21.6, 10, 21.6, 18, 4);
            c.FillShaded(s % 2 ? Hex(look.awningB) : Hex(look.awningA), 10, 28, 1.2);
        }
    }
    // The café's sign in the middle of the wall and a shelf of jars on each side of it, below the
    // HUD's bar (y 0 to 56) and the mini-game's row that runs along it (to y 95), above the
    // workers' heads: the café in play shows them whole. A picture with a title of its own leaves
    // them out, as its title lies over the wall.
    if (f.variant != "titled") {
        c.RoundRect(280, 95, 240, 32, 9);
        c.FillShaded(Hex(look.signBoard), 95, 127, 2);
        cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 24);
        cairo_text_extents_t sign;
        // The extents depend on the font and size set just above, so they have to be measured
        // after those calls.
        cairo_text_extents(cr, look.sign, &sign);
        c.SetColour(Hex(look.signText));
        // Centres the inked box of the text on (400, 111), the middle of the board. The bearings
        // are the offset from the pen position to that box, so they are taken off: a text 18 high
        // with a y bearing of -17 gets its baseline at 111 - 9 + 17 = 119.
        cairo_move_to(cr, 400 - sign.width / 2 - sign.x_bearing,
                      111 - sign.height / 2 - sign.y_bearing);
        cairo_show_text(cr, look.sign);
        // The shelves are 72 wide, which leaves 8 pixels between each of them and the sign board
        // that runs from x 280 to 520.
        for (double shelf : {200.0, 528.0}) {
            c.RoundRect(shelf, 120, 72, 7, 3);
            c.FillShaded(Hex(look.wood), 120, 127, 1.5);
            for (int j = 0; j < 3; ++j) {
                const double x = shelf + 3 + j * 23;
                // The right shelf starts one kind further on, so the left one shows kinds 0, 1, 2
                // and the right one 1, 2, 0.
                const int kind = (j + (shelf > 400 ? 1 : 0)) % 3;
                if (look.cafe == 3) {
                    // Wine bottles.
                    Rgb glass = kind == 0 ? Hex(0x2F5E3A) : (kind == 1 ? Hex(0x5A1E2E) : GOLD);
                    c.RoundRect(x + 4, 104, 12, 17, 4);
                    c.FillShaded(glass, 104, 121, 1.2);
                    c.RoundRect(x + 8, 96, 4, 10, 1.5);
                    c.FillShaded(glass, 96, 106, 1.0);
                    continue;
                }
                Rgb colour = kind == 0 ? BERRY : (kind == 1 ? GOLD : LEAF);
                c.RoundRect(x, 101, 20, 20, 5);
                c.FillShaded(colour, 101, 121, 1.4);
                c.RoundRect(x + 2, 98, 16, 6, 2);
                c.FillShaded(CREAM, 98, 104, 1.0);
            }
        }
    }
    if (look.cafe == 3) {
        // Two pendant lamps glowing over the room.
        for (double lx : {240.0, 560.0}) {
            c.SetColour(Hex(0x1E1A2E));
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, lx, 0);
            cairo_line_to(cr, lx, 62);
            cairo_stroke(cr);
            // The outer stop has the same colour with zero opacity, and its radius equals that of
            // the circle filled below, so the glow ends without a visible rim. It goes before the
            // shade, which must lie on top.
            cairo_pattern_t* glow = cairo_pattern_create_radial(lx, 78, 4, lx, 78, 70);
            cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.9, 0.6, 0.55);
            cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.6, 0);
            cairo_set_source(cr, glow);
            cairo_arc(cr, lx, 78, 70, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
            cairo_move_to(cr, lx - 22, 80);
            cairo_line_to(cr, lx - 8, 60);
            cairo_line_to(cr, lx + 8, 60);
            cairo_line_to(cr, lx + 22, 80);
            cairo_close_path(cr);
            c.FillShaded(Hex(0xC9A25A), 60, 80, 1.4);
        }
    }
    // Plants in the corners.
    for (double px : {22.0, 778.0}) {
        c.RoundRect(px - 14, 130, 28, 26, 5);
        c.FillShaded(look.cafe == 3 ? Hex(0x3A2230) : Hex(0xC96F3B), 130, 156, 1.6);
        for (int l = 0; l < 5; ++l) {
            // The leaves fan out around straight up, which is -pi/2 because y grows downwards, in
            // steps of 0.5 radians. The middle leaf, l = 2, is centred at y 106.
            double ang = -M_PI / 2 + (l - 2) * 0.5;
            c.Ellipse(px + std::cos(ang) * 14, 122 + std::sin(ang) * 16, 9, 6);
            c.FillShaded(LEAF, 100, 130, 1.2);
        }
    }
    // A rug in the walking area: café 2 a round green one, café 3 a long runner.
    if (look.cafe == 2) {
        c.Ellipse(400, 365, 230, 72);
        c.FillShaded(Hex(look.rug), 293, 437, 2, 0.5);
        c.Ellipse(400, 365, 206, 58);
    } else if (look.cafe == 3) {
        c.RoundRect(110, 320, 580, 90, 6);
        c.FillShaded(Hex(look.rug), 320, 410, 2, 0.7);
        c.RoundRect(122, 330, 556, 70, 4);
    } else {
        c.RoundRect(150, 290, 500, 150, 40);
        c.FillShaded(Hex(look.rug), 290, 440, 2, 0.55);
        c.RoundRect(166, 304, 468, 122, 32);
    }
    // Every branch above leaves a second, smaller outline on the path without filling it, and this
    // stroke draws it as the rug's border. A new rug shape has to end the same way.
    c.SetColour(look.cafe == 3 ? Hex(look.wallStripe) : CREAM, 0.35);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// Heights are shares of the canvas height. The top spans 0.22 to 0.42 and is painted last, so it
// covers the upper edge of the body, which begins at 0.35.
void WorkTable(Canvas& c, const PropFrame& f) {
    const CafeLook& look = CafeLookOf(f.look);
    double w = W(c), h = H(c);
    c.FloorShadow(w / 2, h - 6, w / 2 - 4, 8);
    c.RoundRect(6, h * 0.35, w - 12, h * 0.6, 6);
    c.FillShaded(Hex(look.woodDark), h * 0.35, h - 4, 1.8);
    for (int p = 0; p < 3; ++p) {
        // The panels are set (w - 28) / 3 apart but are only (w - 40) / 3 wide, which leaves 4
        // pixels between them. On a canvas 100 wide they are 20 wide and start at 14, 38 and 62.
        c.RoundRect(14 + p * (w - 28) / 3, h * 0.5, (w - 40) / 3, h * 0.36, 4);
        c.FillShaded(Shade(Hex(look.woodDark), 0.12), h * 0.5, h * 0.86, 1.0);
    }
    c.RoundRect(2, h * 0.22, w - 4, h * 0.2, 6);
    c.FillShaded(Hex(look.tableTop), h * 0.22, h * 0.42, 1.8);
}

void Stains(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    // Seeding from the painter's name gives the same stains each time on a canvas of the same
    // size, so they don't jump between frames. The exact places depend on the standard library's
    // hash.
    unsigned seed = static_cast<unsigned>(std::hash<std::string>{}(f.painter)) & 0xFFFF;
    for (int i = 0; i < 5; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat quickly, so they are shifted out before
        // the remainder is taken. The lower bound of 1 avoids a remainder by zero on a canvas 20
        // pixels wide or less. With w 60, x falls between 10 and 49.
        double x = 10 + (seed >> 8) % static_cast<unsigned>(std::max(1.0, w - 20));
        seed = seed * 1103515245u + 12345u;
        double y = 6 + (seed >> 8) % static_cast<unsigned>(std::max(1.0, h - 12));
        c.Ellipse(x, y, 8 + i * 1.5, 4 + i);
        c.SetColour(Hex(0x6B4A2B), 0.55);
        cairo_fill(c.cr());
    }
}

// The idle variant leaves the canvas untouched. Otherwise six sparkles spread from 0.15 to 0.85 of
// the width and bounce between 0.3 and 0.7 of the height, the absolute sine keeping them from
// going above 0.3.
void Cleaning(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    if (f.variant == "idle") {
        return;
    }
    double t = f.Phase();
    for (int i = 0; i < 6; ++i) {
        double x = w * (0.15 + 0.14 * i);
        double y = h * (0.3 + 0.4 * std::fabs(std::sin(i * 1.7 + t * 6)));
        // The offset of 0.17 per sparkle staggers them. The half sine takes the size from 4 up to
        // 10 and back within a cycle.
        Sparkle(c, x, y, 4 + 6 * std::sin(M_PI * std::fmod(t + i * 0.17, 1.0)), 0.95);
    }
}

// The activation variant turns the lamp green and adds steam; any other variant shows a red lamp
// and no steam. The steam is painted after the cup so that it drifts in front of it.
void CoffeeMachine(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    cairo_t* cr = c.cr();
    c.FloorShadow(w / 2, h - 5, w / 2 - 2, 7);
    c.RoundRect(8, h * 0.45, w - 16, h * 0.5, 6);
    c.FillShaded(WOOD, h * 0.45, h - 4, 1.8);
    c.RoundRect(14, 6, w - 28, h * 0.5, 10);
    c.FillShaded(STEEL, 6, h * 0.56, 2);
    c.RoundRect(20, 14, w - 40, 14, 5);
    c.FillShaded(Hex(0x2E3A44), 14, 28, 1.2);
    c.Ellipse(w - 28, 21, 3, 3);
    c.SetColour(f.variant == "activation" ? Hex(0x7CFC7C) : Hex(0xE24C3C));
    cairo_fill(cr);
    c.RoundRect(w / 2 - 6, 30, 12, 12, 3);
    c.FillShaded(Hex(0x555E66), 30, 42, 1.2);
    // The mask 0100 sets only the second place, which PaintProduct draws as a cup on a plate.
    PaintProduct(c, "0100", w / 2, h * 0.5, 0.9);
    if (f.variant == "activation") {
        Steam(c, w / 2, h * 0.42, f.Phase());
    }
}

void WashStand(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    c.FloorShadow(w / 2, h - 5, w / 2 - 2, 7);
    c.RoundRect(8, h * 0.35, w - 16, h * 0.6, 8);
    c.FillShaded(Hex(0x8DC6D8), h * 0.35, h - 4, 1.8);
    c.Ellipse(w / 2, h * 0.38, w / 2 - 10, 10);
    c.FillShaded(Hex(0xDDEFF5), h * 0.3, h * 0.46, 1.6);
    c.RoundRect(w / 2 - 3, 6, 6, h * 0.3, 3);
    c.FillShaded(STEEL, 6, h * 0.36, 1.4);
    c.RoundRect(w / 2 - 3, 6, 16, 6, 3);
    c.FillShaded(STEEL, 6, 12, 1.4);
    PaintProduct(c, "wash", w * 0.72, h * 0.78, 0.8);
    // Outside activation the phase is held at 0, so the bubbles don't vanish but rest at staggered
    // heights: 0, 4.5, 9 and 13.5 pixels above the water line.
    double t = f.variant == "activation" ? f.Phase() : 0;
    for (int i = 0; i < 4; ++i) {
        double bx = w * (0.3 + 0.13 * i), by = h * 0.36 - std::fmod(t + i * 0.25, 1.0) * 18;
        c.Ellipse(bx, by, 3 + i % 2, 3 + i % 2);
        c.SetColour(Hex(0xFFFFFF), 0.8);
        cairo_set_line_width(c.cr(), 1.2);
        cairo_stroke(c.cr());
    }
}

void TrashBin(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    // Half a sine wave: the lid is shut at phase 0, 10 pixels up at 0.5 and shut again at 1, so
    // the loop closes without a jump.
    double lift = f.variant == "activation" ? std::sin(f.Phase() * M_PI) * 10 : 0;
    c.FloorShadow(w / 2, h - 4, w / 2 - 2, 6);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 8, 16);
    cairo_line_to(cr, w - 8, 16);
    cairo_line_to(cr, w - 12, h - 4);
    cairo_line_to(cr, 12, h - 4);
    cairo_close_path(cr);
    c.FillShaded(LEAF, 16, h, 1.8);
    for (int i = 1; i < 4; ++i) {
        c.SetColour(Shade(LEAF, -0.3), 0.6);
        // The ribs are spaced a little closer at the bottom than at the top, so they lean inwards
        // like the bin's sides.
        cairo_move_to(cr, 8 + i * (w - 16) / 4.0, 22);
        cairo_line_to(cr, 10 + i * (w - 20) / 4.0, h - 8);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    c.RoundRect(4, 8 - lift, w - 8, 10, 4);
    // The shading range follows the lid: 8 - lift to 18 - lift is just where the rectangle above
    // lies. Move one and the other has to move with it.
    c.FillShaded(Shade(LEAF, -0.15), 8 - lift, 18 - lift, 1.6);
    c.RoundRect(w / 2 - 6, 3 - lift, 12, 6, 3);
    c.FillShaded(Shade(LEAF, -0.3), 3 - lift, 9 - lift, 1.2);
}

void TrayStack(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    c.FloorShadow(w / 2, h - 4, w / 2 - 2, 6);
    c.RoundRect(6, h * 0.4, w - 12, h * 0.55, 5);
    c.FillShaded(WOOD, h * 0.4, h - 3, 1.8);
    // During activation odd frames show two trays and even frames three, so the top tray seems to
    // be taken and put back.
    int count = f.variant == "activation" ? 3 - (f.frame % 2) : 3;
    for (int i = 0; i < count; ++i) {
        // Trays are painted from the bottom up, 5 pixels apart though 7 high, so each one overlaps
        // the one beneath.
        double y = h * 0.38 - i * 5;
        c.RoundRect(10, y, w - 20, 7, 3);
        c.FillShaded(i % 2 ? TEAL : Shade(TEAL, 0.2), y, y + 7, 1.4);
    }
}

void Counter(Canvas& c, const PropFrame& f) {
    const CafeLook& look = CafeLookOf(f.look);
    double w = W(c), h = H(c);
    c.FloorShadow(w / 2, h - 4, w / 2, 7);
    c.RoundRect(2, h * 0.3, w - 4, h * 0.66, 6);
    c.FillShaded(Hex(look.counterFront), h * 0.3, h - 3, 1.8);
    // Painted after the front because the two overlap between 0.3 and 0.38 of the height, where
    // the top has to win.
    c.RoundRect(0, h * 0.18, w, h * 0.2, 6);
    c.FillShaded(Hex(look.counterTop), h * 0.18, h * 0.38, 1.8);
    for (int i = 0; i < 3; ++i) {
        c.RoundRect(10 + i * (w - 20) / 3.0, h * 0.48, (w - 32) / 3.0, h * 0.36, 4);
        c.FillShaded(Hex(look.counterPanel), h * 0.48, h * 0.84, 1.0);
    }
}

// Idle gives a flat, slightly transparent tray and pack a paper bag with a folded top. Any other
// variant falls through to the larger, lighter tray at the end.
void OrderTray(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    if (f.variant == "idle") {
        c.RoundRect(6, h * 0.4, w - 12, h * 0.3, 4);
        c.FillShaded(TEAL, h * 0.4, h * 0.7, 1.4, 0.9);
        return;
    }
    if (f.variant == "pack") {
        c.RoundRect(w / 2 - 14, 4, 28, h - 8, 4);
        c.FillShaded(Hex(0xD9B483), 4, h - 4, 1.6);
        c.RoundRect(w / 2 - 14, 4, 28, 8, 3);
        c.FillShaded(Hex(0xC39A66), 4, 12, 1.2);
        return;
    }
    c.RoundRect(4, h * 0.35, w - 8, h * 0.35, 5);
    c.FillShaded(Shade(TEAL, 0.15), h * 0.35, h * 0.7, 1.6);
}

void Coins(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    // During activation the coins climb 10 pixels and fade to 0.4 opacity as the phase nears 1;
    // the sparkle uses the same two values and so moves with them.
    double rise = f.variant == "activation" ? f.Phase() * 10 : 0;
    double alpha = f.variant == "activation" ? 1 - f.Phase() * 0.6 : 1;
    for (int i = 0; i < 3; ++i) {
        double x = w / 2 + (i - 1) * 8, y = h - 8 - i * 3 - rise;
        c.Ellipse(x, y, 7, 4);
        c.FillShaded(GOLD, y - 4, y + 4, 1.4, alpha);
    }
    if (f.variant == "activation") {
        Sparkle(c, w / 2 + 10, h / 2 - rise, 5, alpha);
    }
}

// The leg starts at 0.45 of the height, inside the cloth that spans 0.26 to 0.58, and is painted
// first so that the cloth hides its upper end.
void SitTable(Canvas& c, const PropFrame& f) {
    const CafeLook& look = CafeLookOf(f.look);
    double w = W(c), h = H(c);
    c.FloorShadow(w / 2, h * 0.78, w / 2 - 6, 12);
    c.RoundRect(w / 2 - 5, h * 0.45, 10, h * 0.35, 3);
    c.FillShaded(Hex(look.woodDark), h * 0.45, h * 0.8, 1.4);
    c.Ellipse(w / 2, h * 0.42, w / 2 - 8, h * 0.16);
    c.FillShaded(Hex(look.cloth), h * 0.26, h * 0.58, 2);
    c.Ellipse(w / 2, h * 0.42, w / 2 - 20, h * 0.1);
    c.SetColour(Hex(look.seat), 0.25);
    cairo_fill(c.cr());
    c.Ellipse(w * 0.3, h * 0.38, 4, 6);
    c.FillShaded(Hex(0xE96D7B), h * 0.3, h * 0.44, 1.0);
}

void Chair(Canvas& c, const PropFrame& f) {
    const CafeLook& look = CafeLookOf(f.look);
    double w = W(c), h = H(c);
    c.FloorShadow(w / 2, h - 6, w / 2 - 4, 6);
    c.RoundRect(8, 4, w - 16, h * 0.55, 8);
    c.FillShaded(Hex(look.seat), 4, h * 0.6, 1.8);
    c.RoundRect(4, h * 0.5, w - 8, h * 0.2, 5);
    c.FillShaded(Shade(Hex(look.seat), 0.1), h * 0.5, h * 0.7, 1.6);
    // The legs are 4 wide, so starting at 10 and at w - 14 leaves the same 10 pixels on both
    // sides.
    for (double x : {10.0, w - 14}) {
        c.RoundRect(x, h * 0.68, 4, h * 0.28, 2);
        c.FillShaded(Hex(look.woodDark), h * 0.68, h - 4, 1.0);
    }
}

void Checkmark(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    double pulse = 1 + 0.12 * std::sin(f.Phase() * 2 * M_PI);
    cairo_t* cr = c.cr();
    // The origin moves to the centre so that the pulse, between 0.88 and 1.12, grows the mark
    // evenly in all directions. Content calls this on its own canvas too, so the transform has to
    // be undone at the end.
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    cairo_scale(cr, pulse, pulse);
    c.Ellipse(0, 0, w / 2 - 3, h / 2 - 3);
    c.FillRound(Hex(0x5CB85C), 0, 0, w / 2 - 3, 1.6);
    c.SetColour(Hex(0xFFFFFF));
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, -w * 0.22, 0);
    cairo_line_to(cr, -w * 0.05, h * 0.17);
    cairo_line_to(cr, w * 0.24, -h * 0.18);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The variant itself is the mask handed to PaintProduct, so it may be a row of 0 and 1 or the word
// wash.
void Product(Canvas& c, const PropFrame& f) { PaintProduct(c, f.variant, W(c) / 2, H(c) / 2, 1); }

// Status bubbles: a rounded speech bubble with a tail; "_active" glows.
void Bubble(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    std::string style = f.variant;
    // The length test comes first because the subtraction would wrap round on a shorter name, and
    // it keeps a bare "_active" from ending up as an empty style. With "aggro_active" the glow is
    // switched on and "aggro" is left to pick the colour.
    bool active = style.size() > 7 && style.compare(style.size() - 7, 7, "_active") == 0;
    if (active) {
        style.resize(style.size() - 7);
    }
    Rgb fill = CREAM;
    if (style == "aggro") {
        fill = Hex(0xF7B2A8);
    } else if (style == "broken") {
        fill = Hex(0xD8D8D8);
    } else if (style == "worker") {
        fill = Hex(0xDFF1E0);
    }
    double bw = style == "small" ? w * 0.7 : w - 6;
    double bh = style == "small" ? h * 0.6 : h - 16;
    double x0 = (w - bw) / 2;
    cairo_t* cr = c.cr();
    if (active) {
        // The glow is a larger shape painted under the bubble, so only a 3 pixel rim shows. Its
        // opacity swings between 0.4 and 1.
        c.RoundRect(x0 - 3, 0, bw + 6, bh + 6, 16);
        c.SetColour(GOLD, 0.7 - 0.3 * std::sin(f.Phase() * 2 * M_PI));
        cairo_fill(cr);
    }
    c.RoundRect(x0, 3, bw, bh, 14);
    // The tail joins the path of the body before anything is filled, so a single shading runs
    // through both.
    cairo_move_to(cr, w / 2 - 8, bh + 1);
    cairo_line_to(cr, w / 2, h - 2);
    cairo_line_to(cr, w / 2 + 8, bh + 1);
    cairo_close_path(cr);
    c.FillShaded(fill, 3, h, 2);
    if (style == "multi_client") {
        for (int i = 0; i < 3; ++i) {
            c.Ellipse(x0 + bw - 10, 10 + i * 6, 2, 2);
            c.SetColour(BERRY);
            cairo_fill(cr);
        }
    }
}

void Content(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    cairo_t* cr = c.cr();
    const std::string& v = f.variant;
    // Four characters made only of 0 and 1 are a product mask and are tested first. The words
    // below pick an icon, and a variant that matches none of them draws nothing.
    if (v.size() == 4 && v.find_first_not_of("01") == std::string::npos) {
        PaintProduct(c, v, w / 2, h / 2, 0.9);
    } else if (v == "think") {
        for (int i = 0; i < 3; ++i) {
            // Dots light up one after another: frame 0 lights the first, frame 1 two and frame 2
            // all three, then it starts over.
            double on = (f.frame % 3) >= i ? 1 : 0.3;
            c.Ellipse(w / 2 + (i - 1) * 10, h / 2, 3.5, 3.5);
            c.SetColour(Hex(0x6B4A2B), on);
            cairo_fill(cr);
        }
    } else if (v == "scandal") {
        c.SetColour(Hex(0xD7261E));
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 24);
        // Odd frames shift the text 2 pixels to the right, which makes it shake.
        cairo_move_to(cr, w / 2 - 14 + (f.frame % 2) * 2, h / 2 + 9);
        cairo_show_text(cr, "#!");
    } else if (v == "broken") {
        c.SetColour(Hex(0x555555));
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, w / 2 - 10, h / 2 - 10);
        cairo_line_to(cr, w / 2 + 10, h / 2 + 10);
        cairo_stroke(cr);
        c.Ellipse(w / 2 - 10, h / 2 - 10, 5, 5);
        c.FillRound(STEEL, w / 2 - 10, h / 2 - 10, 5, 1.4);
        // The opacity is 0 on even frames, so the sparkle blinks.
        Sparkle(c, w / 2 + 8, h / 2 - 8, 5, 0.9 * (f.frame % 2));
    } else if (v == "ready") {
        // Frame and frame count are passed on so that the mark pulses along with this content.
        // Checkmark reads nothing else but the phase.
        PropFrame mark{"checkmark", "idle", f.frame, f.frameCount};
        Checkmark(c, mark);
    } else if (v == "working") {
        // A clock face that fills as the work goes on.
        double share = f.frameCount > 1 ? static_cast<double>(f.frame + 1) / f.frameCount : 1;
        c.Ellipse(w / 2, h / 2, 11, 11);
        c.FillRound(Hex(0xFFFFFF), w / 2, h / 2, 11, 1.6);
        // Starting at the centre makes the arc a wedge; without this move it would be filled as a
        // segment cut off by a straight line. It begins at twelve o'clock and runs clockwise, as y
        // grows downwards. With four frames it covers a quarter, a half, three quarters and the
        // full circle; with a single frame it is full.
        cairo_move_to(cr, w / 2, h / 2);
        cairo_arc(cr, w / 2, h / 2, 9, -M_PI / 2, -M_PI / 2 + share * 2 * M_PI);
        cairo_close_path(cr);
        c.SetColour(TEAL);
        cairo_fill(cr);
    } else if (v == "cake") {
        // The four names become masks with one place set, in the order PaintProduct reads them:
        // cake, coffee, sandwich, juice.
        PaintProduct(c, "1000", w / 2, h / 2, 0.9);
    } else if (v == "sandwich") {
        PaintProduct(c, "0010", w / 2, h / 2, 0.9);
    } else if (v == "juice") {
        PaintProduct(c, "0001", w / 2, h / 2, 0.9);
    } else if (v == "coffee") {
        PaintProduct(c, "0100", w / 2, h / 2, 0.9);
    }
}

// Bars: white segments tinted by the game; the back is a dark rounded frame.
void BarFill(Canvas& c, const PropFrame& f) {
    // variant "pointNNidle" or "point0Nidle": NN filled segments out of the painter's count.
    double w = W(c), h = H(c);
    // Skips the five letters of "point"; atoi then stops at the first character that isn't a
    // digit, so "point07idle" gives 7.
    int filled = std::atoi(f.variant.c_str() + 5);
    // At least one segment, as the width below is divided by this number.
    int total = std::max(1, f.segments);
    double seg = (w - 4) / total;
    for (int i = 0; i < filled; ++i) {
        // Each segment is drawn 1 pixel narrower than its share, half a pixel on either side. With
        // w 104 and 10 segments the share is 10, so they are 9 wide and start at 2.5, 12.5 and so
        // on.
        c.RoundRect(2 + i * seg + 0.5, 2, seg - 1, h - 4, 2);
        c.FillShaded(Hex(0xFFFFFF), 2, h - 2, 0);
    }
}

void BarBack(Canvas& c, const PropFrame&) {
    double w = W(c), h = H(c);
    // A corner radius of half the height rounds the ends completely. The variant isn't read, so
    // the frame looks the same for all of them.
    c.RoundRect(0.5, 0.5, w - 1, h - 1, h / 2);
    c.FillShaded(Hex(0x4A3426), 0, h, 1.2, 0.85);
}

// The variant sets both colour and mouth: green smiles, red frowns, and yellow and the blue used
// for any other name get a straight line.
void Face(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    Rgb colour = f.variant == "greenidle"    ? Hex(0x70F044)
                 : f.variant == "yellowidle" ? Hex(0xF9EF4D)
                 : f.variant == "redidle"    ? Hex(0xFB2626)
                                             : Hex(0x47D6FF);
    double r = std::min(w, h) / 2 - 1.5;
    c.Ellipse(w / 2, h / 2, r, r);
    c.FillRound(colour, w / 2, h / 2, r, 1.4);
    cairo_t* cr = c.cr();
    c.SetColour(Hex(0x2B1D14));
    c.Ellipse(w / 2 - r * 0.35, h / 2 - r * 0.2, 1.4, 1.8);
    cairo_fill(cr);
    c.Ellipse(w / 2 + r * 0.35, h / 2 - r * 0.2, 1.4, 1.8);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.4);
    if (f.variant == "greenidle") {
        // Angles grow towards the bottom of the canvas, so going backwards from 2.6 to 0.55 passes
        // through the lowest point and gives a smile. Plain cairo_arc with these angles would go
        // round the other way, over the top.
        cairo_arc_negative(cr, w / 2, h / 2, r * 0.5, 2.6, 0.55);
    } else if (f.variant == "redidle") {
        // The frown is the upper part of a circle centred lower on the face, as the range from
        // -2.5 to -0.65 passes through -pi/2.
        cairo_arc(cr, w / 2, h / 2 + r * 0.6, r * 0.4, -2.5, -0.65);
    } else {
        cairo_move_to(cr, w / 2 - r * 0.35, h / 2 + r * 0.35);
        cairo_line_to(cr, w / 2 + r * 0.35, h / 2 + r * 0.35);
    }
    cairo_stroke(cr);
}

// Listed in the table so that "empty" counts as a known painter: PaintProp returns true and the
// canvas stays as it was.
void Empty(Canvas&, const PropFrame&) {}

// Upgrade decorations on a worker: a ribbon and a little star.
void Ribbon(Canvas& c, const PropFrame&) {
    double w = W(c);
    c.RoundRect(w / 2 - 12, 4, 24, 8, 3);
    c.FillShaded(GOLD, 4, 12, 1.2);
}

void Star(Canvas& c, const PropFrame& f) {
    double w = W(c), h = H(c);
    cairo_t* cr = c.cr();
    // One loop turns the star by only a fifth of a circle. A five-pointed star looks the same
    // after that turn, so the last frame runs on into the first.
    double spin = f.Phase() * 2 * M_PI / 5;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart take turns between the outer radius 9 and the inner radius
        // 4. Corner 0 points straight up when the phase is 0.
        double r = i % 2 ? 4.0 : 9.0;
        double ang = spin + i * M_PI / 5 - M_PI / 2;
        double x = w / 2 + std::cos(ang) * r, y = h / 2 + std::sin(ang) * r;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    c.FillShaded(GOLD, 0, h, 1.4);
}

using Painter = void (*)(Canvas&, const PropFrame&);

// The table is built on the first call and lives until the program ends, so the reference and
// iterators into it stay valid. The keys are the names PropFrame::painter has to carry; a new
// painter can't be reached until it is listed here.
const std::map<std::string, Painter>& Painters() {
    static const std::map<std::string, Painter> painters = {
            {"room", Room},
            {"work_table", WorkTable},
            {"stains", Stains},
            {"cleaning", Cleaning},
            {"coffeemachine", CoffeeMachine},
            {"wash_stand", WashStand},
            {"trash_bin", TrashBin},
            {"tray_stack", TrayStack},
            {"counter", Counter},
            {"order_tray", OrderTray},
            {"coins", Coins},
            {"sit_table", SitTable},
            {"chair", Chair},
            {"checkmark", Checkmark},
            {"product", Product},
            {"bubble", Bubble},
            {"content", Content},
            {"bar_fill", BarFill},
            {"bar_back", BarBack},
            {"face", Face},
            {"empty", Empty},
            {"ribbon", Ribbon},
            {"star", Star},
    };
    return painters;
}

// The four product icons share one scheme: x and y mark a point a little above the base, and s
// scales offsets and line widths alike. The handle here is a stroked ring whose inner part
// overlaps the cup's wall.
void Cup(Canvas& c, double x, double y, double s) {
    c.RoundRect(x - 7 * s, y - 7 * s, 14 * s, 12 * s, 3 * s);
    c.FillShaded(Hex(0xFFFFFF), y - 7 * s, y + 5 * s, 1.3);
    c.Ellipse(x, y - 6 * s, 6 * s, 2 * s);
    c.SetColour(Hex(0x6F4326));
    cairo_fill(c.cr());
    c.Ellipse(x + 8 * s, y - 1 * s, 3 * s, 3 * s);
    c.SetColour(Hex(0x8A7F78));
    cairo_set_line_width(c.cr(), 1.6 * s);
    cairo_stroke(c.cr());
}

void Cake(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - 9 * s, y + 4 * s);
    cairo_line_to(cr, x + 9 * s, y + 4 * s);
    cairo_line_to(cr, x + 5 * s, y - 8 * s);
    cairo_close_path(cr);
    c.FillShaded(Hex(0xF7C6D0), y - 8 * s, y + 4 * s, 1.3);
    // The berry is centred near the slice's tip at (x + 5s, y - 8s) and painted last so that it
    // covers it.
    c.Ellipse(x + 4 * s, y - 9 * s, 2.8 * s, 2.8 * s);
    c.FillRound(Hex(0xD7263D), x + 4 * s, y - 9 * s, 2.8 * s, 1.0);
}

// Lower bread, filling and upper bread are painted from the bottom up and overlap by 1 * s, so no
// background shows between the layers.
void Sandwich(Canvas& c, double x, double y, double s) {
    c.RoundRect(x - 10 * s, y - 2 * s, 20 * s, 6 * s, 3 * s);
    c.FillShaded(Hex(0xE8B86D), y - 2 * s, y + 4 * s, 1.2);
    c.RoundRect(x - 11 * s, y - 5 * s, 22 * s, 4 * s, 2 * s);
    c.FillShaded(LEAF, y - 5 * s, y - 1 * s, 1.0);
    c.RoundRect(x - 10 * s, y - 10 * s, 20 * s, 6 * s, 3 * s);
    c.FillShaded(Hex(0xEFC57E), y - 10 * s, y - 4 * s, 1.2);
}

void Juice(Canvas& c, double x, double y, double s) {
    cairo_t* cr = c.cr();
    cairo_move_to(cr, x - 6 * s, y - 10 * s);
    cairo_line_to(cr, x + 6 * s, y - 10 * s);
    cairo_line_to(cr, x + 4.5 * s, y + 5 * s);
    cairo_line_to(cr, x - 4.5 * s, y + 5 * s);
    cairo_close_path(cr);
    c.FillShaded(Hex(0xF6A623), y - 10 * s, y + 5 * s, 1.3);
    c.SetColour(Hex(0xFFFFFF), 0.5);
    cairo_rectangle(cr, x - 3.5 * s, y - 7 * s, 2 * s, 9 * s);
    cairo_fill(cr);
    c.SetColour(Hex(0xE0424C));
    cairo_set_line_width(cr, 1.8 * s);
    // The straw starts 2 * s below the rim, over the finished glass, and ends at y - 15 * s,
    // higher than any other product reaches.
    cairo_move_to(cr, x + 2 * s, y - 8 * s);
    cairo_line_to(cr, x + 5 * s, y - 15 * s);
    cairo_stroke(cr);
}

} // namespace

// False means that the name isn't in the table and nothing was drawn. True only says that a
// painter ran; it may still have left the canvas empty, as Cleaning does when idle.
bool PaintProp(Canvas& canvas, const PropFrame& what) {
    auto found = Painters().find(what.painter);
    if (found == Painters().end()) {
        return false;
    }
    found->second(canvas, what);
    return true;
}

void PaintProduct(Canvas& c, const std::string& mask, double cx, double cy, double scale) {
    cairo_t* cr = c.cr();
    // Has to come before the places are counted. Any character other than 0 counts as set, so the
    // word would otherwise be drawn as all four products.
    if (mask == "wash") {
        c.RoundRect(cx - 9 * scale, cy - 6 * scale, 18 * scale, 14 * scale, 3 * scale);
        c.FillShaded(Hex(0x5B9BD5), cy - 6 * scale, cy + 8 * scale, 1.4);
        c.RoundRect(cx - 7 * scale, cy - 12 * scale, 14 * scale, 7 * scale, 3 * scale);
        c.FillShaded(Hex(0xF5E663), cy - 12 * scale, cy - 5 * scale, 1.2);
        c.SetColour(Hex(0xFFFFFF), 0.85);
        for (int i = 0; i < 3; ++i) {
            c.Ellipse(cx + (i - 1) * 6 * scale, cy - 13 * scale, 2.5 * scale, 2.5 * scale);
            cairo_fill(cr);
        }
        return;
    }
    // The plate.
    c.Ellipse(cx, cy + 5 * scale, 16 * scale, 5.5 * scale);
    c.FillShaded(Hex(0xFDFBF7), cy, cy + 10 * scale, 1.4);
    c.Ellipse(cx, cy + 5 * scale, 10 * scale, 3 * scale);
    c.SetColour(Hex(0xD8E4EC), 0.8);
    cairo_fill(cr);
    int count = 0;
    for (char bit : mask) {
        count += bit != '0';
    }
    // A mask of zeros leaves just the empty plate.
    if (count == 0) {
        return;
    }
    // The products share a span of 20 units around cx, and a single one stays at cx, which also
    // avoids dividing by zero. Three or more are drawn smaller to fit. For the mask 1011 the step
    // is 10: cake at cx - 10, sandwich at cx and juice at cx + 10, times the scale.
    double step = count > 1 ? 20.0 / (count - 1) : 0;
    double x = cx - (count > 1 ? 10 : 0) * scale;
    double s = count > 2 ? 0.7 * scale : 0.85 * scale;
    for (size_t i = 0; i < mask.size() && i < 4; ++i) {
        if (mask[i] == '0') {
            continue;
        }
        // The place in the mask decides the product. The small downward offsets make up for the
        // icons' different bases, so that they all stand on the plate centred at cy + 5 * scale.
        switch (i) {
        case 0:
            Cake(c, x, cy + 1 * scale, s);
            break;
        case 1:
            Cup(c, x, cy + 2 * scale, s);
            break;
        case 2:
            Sandwich(c, x, cy + 2 * scale, s);
            break;
        default:
            Juice(c, x, cy + 1 * scale, s);
            break;
        }
        // Reached only for a product that was drawn, so places set to 0 leave no gap in the row.
        x += step * scale;
    }
}
