/*
 * Paints one person with cairo from back to front, so that later parts cover earlier ones: shadow,
 * legs, arms that lie behind, body, head, hair and hat, the remaining arms, then marks of mood.
 * The facing becomes a unit vector whose parts, side and front, shift, narrow or drop features, so
 * one routine serves the eight views. Heights are worked out upwards from the feet to hip,
 * shoulder and head, and the parts are placed from them. PlaceFigure runs the same drawing on a
 * small canvas and paints the result, scaled, onto a scene.
 */
#include "tools/cafegen/FigurePainter.h"

#include <cmath>

namespace {

// The index is the facing number, clockwise in steps of 45 degrees. DirOf counts the same way, so
// another order here would give figures the wrong names.
const char* const FACINGS[8] = {"t", "tr", "r", "br", "b", "bl", "l", "tl"};

struct Dir {
    double x;
    double y;
};

// Screen y grows downwards, hence the minus before the cosine. Facing 0 gives (0, -1), away from
// the viewer, 2 gives (1, 0), 4 gives (0, 1), and 3 gives about (0.71, 0.71).
Dir DirOf(int facing) {
    double angle = facing * M_PI / 4; // clockwise from up
    return {std::sin(angle), -std::cos(angle)};
}

// Strokes the same line twice, first 3 units wider in a shade of the colour and then at its own
// width, which leaves a rim of 1.5 on each side. The round caps let two pieces meet at an elbow
// without a notch.
void Limb(Canvas& c, double x0, double y0, double x1, double y1, double width, Rgb colour,
          double alpha) {
    cairo_t* cr = c.cr();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    c.SetColour(Shade(colour, -0.62), alpha);
    cairo_set_line_width(cr, width + 3);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    c.SetColour(colour, alpha);
    cairo_set_line_width(cr, width);
    // cairo_stroke clears the path, so the line has to be laid out again for the second stroke.
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

void Hand(Canvas& c, double x, double y, Rgb skin, double alpha) {
    c.Ellipse(x, y, 4, 4);
    c.FillRound(skin, x, y, 4, 1.3, alpha);
}

} // namespace

// The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
// again: -1 becomes 7, "tl", and 9 becomes 1, "tr".
const char* FacingName(int facing) { return FACINGS[((facing % 8) + 8) % 8]; }

// Test for -1 before using the result: FacingName and DrawFigure would both take it for the facing
// "tl".
int FacingFromName(const std::string& name) {
    for (int i = 0; i < 8; ++i) {
        if (name == FACINGS[i]) {
            return i;
        }
    }
    return -1;
}

void DrawFigure(Canvas& canvas, const FigureLook& look, int facing, const Pose& pose) {
    cairo_t* cr = canvas.cr();
    Dir dir = DirOf(facing);
    double side = dir.x;  // -1 left .. 1 right
    double front = dir.y; // 1 towards the viewer, -1 away
    double a = pose.alpha;
    Rgb skin = Hex(look.skin);
    Rgb hair = Hex(look.hair);
    Rgb top = Hex(look.top);
    Rgb bottom = Hex(look.bottom);
    // Mixed before any part is drawn, so the face, the hands and the head's outline share the
    // flushed tone.
    if (pose.mood == Mood::Angry) {
        skin = Mix(skin, Hex(0xE8574A), 0.35);
    }

    double cx = FIGURE_WIDTH / 2.0 + pose.shakeX;
    double feet = FIGURE_FEET_Y;
    double scaleH = look.height;
    // The absolute sine peaks twice in a walk cycle, once for each step: phases 0.25 and 0.75 lift
    // the body by 2.5, phases 0 and 0.5 by nothing. A standing figure moves by 0.8 up and down
    // instead.
    double bob = pose.walk >= 0 ? std::fabs(std::sin(pose.walk * 2 * M_PI)) * 2.5
                                : std::sin(pose.breathe * 2 * M_PI) * 0.8;
    double sitDrop = pose.sitting ? 18 : 0;
    // Going up means subtracting. At height 1 without bob the feet are at 116, the hip at 82, the
    // shoulder at 50 and the head's centre at 35. Sitting lowers the last three by 18, and
    // slumping lowers shoulder and head by 3.
    double hip = feet - 34 * scaleH + sitDrop - bob;
    double shoulder = hip - 32 * scaleH + (pose.slumped ? 3 : 0);
    double headY = shoulder - 15 * scaleH;
    // At build 1 the body is 26 wide from the front and 19 in profile.
    double bodyW = (26 - std::fabs(side) * 7) * look.build;

    canvas.FloorShadow(cx, feet, 20, 6, 0.28 * a);

    // Legs: they swing along the facing while walking; seated legs point forward.
    double swing = pose.walk >= 0 ? std::sin(pose.walk * 2 * M_PI) : 0;
    for (int leg = 0; leg < 2; ++leg) {
        double sign = leg == 0 ? -1 : 1;
        double spread = 6.5 * (1 - std::fabs(side) * 0.7);
        double hx = cx + sign * spread;
        double fx = hx + sign * swing * side * 7;
        // Only the leg whose sign matches the swing leaves the ground. Walking right at swing 1,
        // the second foot goes 7 forward and 4 up while the first goes 7 back and stays down.
        double fy = feet - 4 - (pose.walk >= 0 ? std::max(0.0, sign * swing) * 4 : 0);
        if (pose.sitting) {
            fx = hx + side * 10;
            fy = hip + 12 + std::max(0.0, front) * 6;
        }
        Limb(canvas, hx, hip, fx, fy, 8.5, bottom, a);
        canvas.Ellipse(fx + side * 2, fy + 2, 5.5, 3.5);
        canvas.FillShaded(Hex(0x3B2A20), fy - 2, fy + 6, 1.2, a);
    }

    // Arms behind the body when facing away are drawn first.
    auto arms = [&](bool behind) {
        for (int arm = 0; arm < 2; ++arm) {
            double sign = arm == 0 ? -1 : 1; // -1 the figure's left on screen
            // Facing away puts both arms behind; otherwise a sideways facing puts the far one
            // there. Facing 2 hides the arm with sign -1. The margin of -0.1 keeps the tiny
            // rounding error of the cosine in pure side views from counting as facing away.
            bool isBehind = front < -0.1 || (std::fabs(side) > 0.5 && sign * side < 0);
            if (isBehind != behind) {
                continue;
            }
            double sx = cx + sign * (bodyW / 2 + 1);
            double sy = shoulder + 4;
            double hx = sx + sign * 3;
            double hy = sy + 24;
            if (pose.walk >= 0) {
                hx += -sign * swing * side * 6;
                hy -= std::fabs(swing) * 2;
            }
            bool carry = (sign > 0 && pose.carryFirst) || (sign < 0 && pose.carrySecond);
            if (carry) {
                hx = sx + sign * 6 + side * 8;
                hy = sy + 14;
            }
            if (pose.armsCrossed) {
                hx = cx - sign * 6;
                hy = sy + 12;
            }
            if (pose.work >= 0) {
                // The second arm runs half a cycle ahead, so the two hands circle opposite each
                // other.
                hx = cx + sign * 8 + side * 10 + std::sin((pose.work + arm * 0.5) * 2 * M_PI) * 4;
                hy = sy + 16 + std::cos((pose.work + arm * 0.5) * 2 * M_PI) * 3;
            }
            if (pose.eat >= 0 && sign > 0) {
                double lift = std::fabs(std::sin(pose.eat * M_PI));
                hx = cx + 6 + side * 4;
                hy = sy + 18 - lift * 16;
            }
            if (pose.handOnChin && sign > 0) {
                hx = cx + 5 + side * 6;
                hy = headY + 11;
            }
            if (pose.wave >= 0 && sign > 0) {
                hx = sx + 10 + std::sin(pose.wave * 2 * M_PI) * 5;
                hy = headY - 6;
            }
            if (pose.armsUp >= 0) {
                hx = sx + sign * (9 + std::sin(pose.armsUp * 2 * M_PI + arm) * 3);
                hy = headY - 8 + std::cos(pose.armsUp * 2 * M_PI) * 3;
            }
            // The elbow is the midpoint of shoulder and hand, pushed 3 outwards and 2 down, so a
            // straight reach still shows a bend.
            double ex = (sx + hx) / 2 + sign * 3;
            double ey = (sy + hy) / 2 + 2;
            Limb(canvas, sx, sy, ex, ey, 7.5, top, a);
            Limb(canvas, ex, ey, hx, hy, 6.5, top, a);
            Hand(canvas, hx, hy, skin, a);
        }
    };
    arms(true);

    // Body with its shading; an apron in front.
    canvas.RoundRect(cx - bodyW / 2, shoulder, bodyW, hip - shoulder + 6, 9);
    canvas.FillShaded(top, shoulder, hip + 6, 1.8, a);
    // Seen from the front and the sides, facings 2 to 6. As 0 means no apron, a pure black one
    // cannot be asked for.
    if (look.apron && front > -0.3) {
        double w = bodyW * (0.72 - std::fabs(side) * 0.25);
        double ax = cx - w / 2 + side * 4;
        canvas.RoundRect(ax, shoulder + 9, w, hip - shoulder + 4, 4);
        canvas.FillShaded(Hex(look.apron), shoulder + 9, hip + 10, 1.2, a);
        canvas.RoundRect(ax + w * 0.25, hip - 12, w * 0.5, 6, 2);
        canvas.FillShaded(Shade(Hex(look.apron), -0.1), hip - 12, hip - 6, 0.8, a);
    }
    // Collar.
    canvas.Ellipse(cx + side * 2, shoulder + 1.5, 7 - std::fabs(side) * 2, 3);
    canvas.FillShaded(Shade(top, 0.2), shoulder - 2, shoulder + 4, 1.0, a);

    // Head: hair behind, face, features towards the facing, hair in front.
    double hx = cx + side * 2;
    double r = 13;
    if (look.hairStyle == 1) {
        canvas.RoundRect(hx - 14, headY - 8, 28, 28, 10);
        canvas.FillShaded(hair, headY - 8, headY + 20, 1.5, a);
    }
    canvas.Ellipse(hx, headY, r, r * 1.02);
    canvas.FillRound(skin, hx, headY, r, 1.6, a);
    // Leaves the face out for facings 7, 0 and 1. The hair below uses the same limit to cover the
    // whole head, so the two must change together.
    if (front > -0.45) {
        double fx = hx + side * 6.5;
        double fy = headY + 2 + front * 1.5;
        double eyeGap = 5 * (1 - std::fabs(side) * 0.45);
        canvas.SetColour(Hex(0x2B1D14), a);
        for (int e = -1; e <= 1; e += 2) {
            if (std::fabs(side) > 0.8 && e * side < 0) {
                continue;
            }
            double ex = fx + e * eyeGap;
            if (pose.mood == Mood::Happy) {
                cairo_set_line_width(cr, 1.8);
                cairo_arc_negative(cr, ex, fy + 1, 2.4, 0, M_PI);
                cairo_stroke(cr);
            } else {
                canvas.Ellipse(ex, fy, 1.9, pose.mood == Mood::Tired ? 0.9 : 2.4);
                cairo_fill(cr);
            }
            if (pose.mood == Mood::Angry || pose.mood == Mood::Unhappy) {
                cairo_set_line_width(cr, 1.6);
                double tilt = pose.mood == Mood::Angry ? 2.2 : -1.6;
                cairo_move_to(cr, ex - 3, fy - 5 - e * tilt * 0.5);
                cairo_line_to(cr, ex + 3, fy - 5 + e * tilt * 0.5);
                cairo_stroke(cr);
            }
        }
        // Cheeks and mouth.
        canvas.SetColour(Hex(0xE88A7A), 0.45 * a);
        canvas.Ellipse(fx - eyeGap - 1, fy + 5, 2.6, 1.6);
        cairo_fill(cr);
        canvas.Ellipse(fx + eyeGap + 1, fy + 5, 2.6, 1.6);
        cairo_fill(cr);
        canvas.SetColour(Hex(0x7A2E22), a);
        cairo_set_line_width(cr, 1.7);
        double my = fy + 7;
        switch (pose.mood) {
        case Mood::Happy:
        case Mood::Calm:
            // Angles grow clockwise on screen. Going down from 2.6 to 0.55 passes the lowest point
            // and makes a smile; the arc of the unhappy mouth passes the highest point, so its
            // corners hang.
            cairo_arc_negative(cr, fx, my - 3, pose.mood == Mood::Happy ? 4 : 3, 2.6, 0.55);
            cairo_stroke(cr);
            break;
        case Mood::Unhappy:
        case Mood::Tired:
            cairo_arc(cr, fx, my + 3, 3, -2.5, -0.65);
            cairo_stroke(cr);
            break;
        case Mood::Angry:
            canvas.Ellipse(fx, my, 3, 2.2);
            cairo_fill(cr);
            break;
        case Mood::Thinking:
            cairo_move_to(cr, fx - 2.5, my);
            cairo_line_to(cr, fx + 2.5, my - 1);
            cairo_stroke(cr);
            break;
        }
    }
    // Hair on top: a cap of hair that covers the back of the head when facing away.
    double cover = front < -0.45 ? 1.0 : 0.45 - std::max(0.0, front) * 0.1;
    // The clip, a little larger than the head, gives the straight-edged block of hair the head's
    // shape. Only the restore lifts it again; without it the hats would be cut to the head.
    cairo_save(cr);
    canvas.Ellipse(hx, headY, r + 0.8, r * 1.02 + 0.8);
    cairo_clip(cr);
    canvas.RoundRect(hx - r - 2 - side * 3, headY - r - 2, 2 * r + 4, (2 * r + 4) * cover, 6);
    canvas.FillShaded(hair, headY - r, headY + r * cover, 0, a);
    cairo_restore(cr);
    canvas.Ellipse(hx, headY, r, r * 1.02);
    canvas.SetColour(Shade(skin, -0.62), a);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    if (look.hairStyle == 2) {
        for (int i = -2; i <= 2; ++i) {
            canvas.Ellipse(hx + i * 5.5, headY - r + 2 + std::abs(i) * 1.5, 4.2, 4.2);
            canvas.FillRound(hair, hx + i * 5.5, headY - r + 2, 4.2, 1.2, a);
        }
    }
    switch (look.hat) {
    case 1: { // tall cook's hat
        Rgb white = Hex(0xFBF8F2);
        canvas.RoundRect(hx - 10, headY - r - 5, 20, 8, 2);
        canvas.FillShaded(white, headY - r - 5, headY - r + 3, 1.4, a);
        for (int i = -1; i <= 1; ++i) {
            canvas.Ellipse(hx + i * 7, headY - r - 12 - (i == 0 ? 3 : 0), 8, 8);
            canvas.FillRound(white, hx + i * 7, headY - r - 12, 8, 1.4, a);
        }
        break;
    }
    case 2: // cap
        canvas.Ellipse(hx, headY - r + 5, r + 1, 8);
        canvas.FillShaded(Hex(look.apron ? look.apron : 0xD9534F), headY - r - 3, headY - r + 12,
                          1.4, a);
        canvas.Ellipse(hx + side * 10, headY - r + 9 + front * 2, 8, 3);
        canvas.FillShaded(Shade(Hex(look.apron ? look.apron : 0xD9534F), -0.2), headY - r + 6,
                          headY - r + 12, 1.2, a);
        break;
    case 3: // headscarf
        canvas.Ellipse(hx, headY - r + 6, r + 1.5, 9);
        canvas.FillShaded(Hex(0xE9A23B), headY - r - 3, headY - r + 14, 1.4, a);
        break;
    case 4: // bun
        canvas.Ellipse(hx - side * 4, headY - r - 3, 6, 5.5);
        canvas.FillRound(hair, hx, headY - r - 3, 6, 1.4, a);
        break;
    default:
        break;
    }

    // Drawn after the face and hat, so a hand at the chin or mouth is seen in front of them.
    arms(false);

    // A few signs of mood above the head.
    if (pose.mood == Mood::Angry && pose.armsUp >= 0) {
        canvas.SetColour(Hex(0xD7261E), a);
        cairo_set_line_width(cr, 2.2);
        double sx = hx + 12, sy = headY - r - 4;
        for (int i = 0; i < 4; ++i) {
            double ang = i * M_PI / 2 + 0.4;
            cairo_move_to(cr, sx + std::cos(ang) * 2, sy + std::sin(ang) * 2);
            cairo_line_to(cr, sx + std::cos(ang) * 5, sy + std::sin(ang) * 5);
        }
        cairo_stroke(cr);
    }
    if (pose.mood == Mood::Tired || pose.slumped) {
        canvas.SetColour(Hex(0x6FA8DC), 0.9 * a);
        canvas.Ellipse(hx + r - 2, headY - 4, 2, 3.2);
        cairo_fill(cr);
    }
}

void PlaceFigure(Canvas& canvas, const FigureLook& look, int facing, const Pose& pose, double x,
                 double y, double scale) {
    // The small canvas cuts off whatever reaches beyond FIGURE_WIDTH by FIGURE_HEIGHT.
    Canvas person(FIGURE_WIDTH, FIGURE_HEIGHT);
    DrawFigure(person, look, facing, pose);
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    // Moving before scaling keeps x and y in the target's own units: at (20, 20) and scale 1.25
    // the feet land at (70, 165).
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, cairo_get_target(person.cr()), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}
