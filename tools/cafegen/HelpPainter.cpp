/*
 * Paints one of four explaining pictures on the caller's canvas, chosen by a word.
 * PaintHelpPicture draws the frame first and hands the canvas to the matching scene, which joins
 * figures, products and bonus items from other painters with shapes of its own. Most places are
 * fixed numbers, while the frame and a few parts follow the canvas size, so a canvas of another
 * size needs the scenes checked.
 */
#include "tools/cafegen/HelpPainter.h"

#include <cmath>

#include "tools/cafegen/BonusPainter.h"
#include "tools/cafegen/FigurePainter.h"
#include "tools/cafegen/PropPainter.h"

namespace {

// The paper-coloured frame every help picture sits in, like a photo on the page.
void Frame(Canvas& c) {
    c.RoundRect(2, 2, c.Width() - 4, c.Height() - 4, 10);
    c.FillShaded(Hex(0xF6E7CC), 2, c.Height() - 2, 2.0);
}

// The tip is at (x, y). The scale is undone before the fill, so it applies to the shape alone and
// the shading range is given in canvas units: 23 * 1.6 is about 36.
void Pointer(Canvas& c, double x, double y) {
    cairo_t* cr = c.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1.6, 1.6);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 20);
    cairo_line_to(cr, 5, 15);
    cairo_line_to(cr, 9, 23);
    cairo_line_to(cr, 12, 21);
    cairo_line_to(cr, 8, 14);
    cairo_line_to(cr, 15, 14);
    cairo_close_path(cr);
    cairo_restore(cr);
    c.FillShaded(Hex(0xF2C14E), y, y + 36, 1.8);
}

void Serve(Canvas& c) {
    FigureLook guest;
    guest.top = 0x5B9BD5;
    Pose pose;
    pose.mood = Mood::Thinking;
    // Facing 4 looks at the viewer. The figure's feet land at (70, 165) and its body around x 70,
    // where the pointer's tip at (80, 110) meets it.
    PlaceFigure(c, guest, 4, pose, 20, 20, 1.25);
    // The order in a bubble over the guest's head.
    c.Ellipse(170, 60, 52, 38);
    c.FillShaded(Hex(0xFFFFFF), 22, 98, 1.6);
    c.Ellipse(118, 100, 8, 6);
    c.FillShaded(Hex(0xFFFFFF), 94, 106, 1.2);
    PaintProduct(c, "0010", 170, 62, 0.9);
    Pointer(c, 80, 110);
}

void Products(Canvas& c) {
    const char* masks[] = {"1000", "0100", "0010", "0001"};
    for (int i = 0; i < 4; ++i) {
        PaintProduct(c, masks[i], 45 + (i % 2) * 75, 60 + (i / 2) * 65, 1.5);
    }
    FigureLook boss;
    boss.top = 0xFFFFFF;
    boss.apron = 0xE8D8C0;
    boss.hat = 1;
    Pose pose;
    pose.carryFirst = true;
    pose.carrySecond = true;
    PlaceFigure(c, boss, 4, pose, 158, 36, 1.0);
}

void Clean(Canvas& c) {
    const double w = c.Width();
    c.RoundRect(30, 90, w - 110, 30, 6);
    c.FillShaded(Hex(0xA86B3C), 90, 120, 1.8);
    c.RoundRect(45, 120, 12, 40, 3);
    c.FillShaded(Hex(0x7A4A28), 120, 160, 1.4);
    // Both legs stand 15 in from the table's ends, the right end being at w - 80.
    c.RoundRect(w - 107, 120, 12, 40, 3);
    c.FillShaded(Hex(0x7A4A28), 120, 160, 1.4);
    for (int i = 0; i < 3; ++i) {
        c.Ellipse(60 + i * 35, 96 + (i % 2) * 6, 10, 4);
        c.SetColour(Hex(0x5A3A22), 0.6);
        cairo_fill(c.cr());
    }
    PaintProduct(c, "wash", w - 45, 115, 1.0);
    Pointer(c, w - 60, 120);
}

// The row as it plays: three coins side by side pay together, under a bracket; below, every kind
// of item the row can bring, in the order the page's text names them (BONUS_ROW_KINDS).
void Chain(Canvas& c) {
    // The bracket below is drawn for coins at places 1 to 3, which span x 53 to 187. Moving the
    // coins or changing the step of 45 means moving the bracket as well.
    const char* row[] = {"ice", "coin", "coin", "coin", "speed"};
    for (int i = 0; i < 5; ++i) {
        Canvas item(44, 44);
        PaintBonusItem(item, row[i], false);
        cairo_set_source_surface(c.cr(), cairo_get_target(item.cr()), 8 + i * 45, 40);
        cairo_paint(c.cr());
    }
    cairo_t* cr = c.cr();
    c.SetColour(Hex(0xC2455A));
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 55, 32);
    cairo_line_to(cr, 55, 22);
    cairo_line_to(cr, 185, 22);
    cairo_line_to(cr, 185, 32);
    cairo_stroke(cr);
    // The legend: each kind once on a strip of its own.
    c.RoundRect(8, 108, c.Width() - 16, 56, 8);
    c.SetColour(Hex(0xE8D3AE), 0.8);
    cairo_fill(cr);
    int i = 0;
    for (const char* kind : BONUS_ROW_KINDS) {
        Canvas item(44, 44);
        PaintBonusItem(item, kind, false);
        // Each kind takes 44 of the strip, so n kinds end at 14 + 44 * n, which has to stay left
        // of the strip's end at the width less 8.
        cairo_set_source_surface(cr, cairo_get_target(item.cr()), 14 + i * 44, 114);
        cairo_paint(cr);
        ++i;
    }
    Pointer(c, 30, 66);
}

} // namespace

// The frame is already painted when an unknown kind returns false.
bool PaintHelpPicture(Canvas& canvas, const std::string& kind) {
    Frame(canvas);
    if (kind == "serve") {
        Serve(canvas);
    } else if (kind == "products") {
        Products(canvas);
    } else if (kind == "clean") {
        Clean(canvas);
    } else if (kind == "chain") {
        Chain(canvas);
    } else {
        return false;
    }
    return true;
}
