#include "tools/cafegen/DayPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tools/cafegen/BonusPainter.h"
#include "tools/cafegen/FigurePainter.h"
#include "tools/cafegen/PropPainter.h"

namespace {

std::string Param(const UiParams& p, const std::string& key, const std::string& fallback = "") {
    auto found = p.find(key);
    return found == p.end() ? fallback : found->second;
}

int IntParam(const UiParams& p, const std::string& key, int fallback) {
    const std::string text = Param(p, key);
    return text.empty() ? fallback : std::atoi(text.c_str());
}

// Each café's wall, floor and trim; café 0 is no café of the three (a picture shown in every
// café, such as the current day's): plain paper greys and slate.
struct CafeColours {
    uint32_t wall;
    uint32_t floor;
    uint32_t trim;
};
CafeColours ColoursOf(int cafe) {
    switch (cafe) {
    case 0:
        return {0xE4E0D8, 0x8A8680, 0x4F6272};
    case 2:
        return {0xBFE3DC, 0x6F8F8A, 0x2F7F78};
    case 3:
        return {0xDCCDEB, 0x7A6A8C, 0x6A4C93};
    default:
        return {0xF6E1C3, 0x9C6B45, 0xC2455A};
    }
}

FigureLook BossLook() {
    FigureLook boss;
    boss.top = 0xFFFFFF;
    boss.apron = 0xE8D8C0;
    boss.hat = 1;
    boss.hair = 0x4A2C1A;
    return boss;
}

FigureLook WorkerLook(const std::string& worker) {
    static const std::map<std::string, FigureLook> looks = {
            {"baker", {0xF2C9A0, 0x8A4B2A, 0xF2C14E, 0x5A4A3A, 0xFFFFFF, 1, 0, 1.1, 1.0}},
            {"cook", {0xD9A47E, 0x2A1A10, 0x6BAA4B, 0x3F4A6B, 0xFFFFFF, 2, 0, 1.0, 1.0}},
            {"juicer", {0xF2C9A0, 0xC2455A, 0xF28C38, 0x3F4A6B, 0xFFF3DA, 3, 1, 0.95, 0.97}},
    };
    auto found = looks.find(worker);
    return found != looks.end() ? found->second : FigureLook{};
}

// Guests of a day: their coats and hair vary with their place in the queue.
FigureLook GuestLook(int n) {
    static const uint32_t tops[] = {0x5B9BD5, 0xC2455A, 0x6BAA4B, 0x8E6BB5, 0xE0A030, 0x3FA7A0};
    static const uint32_t hairs[] = {0x8A4B2A, 0x2A1A10, 0xD8B060, 0x5A3A22};
    FigureLook guest;
    guest.top = tops[n % 6];
    guest.hair = hairs[(n * 3 + 1) % 4];
    guest.hairStyle = n % 3;
    guest.height = 0.94 + 0.03 * (n % 3);
    return guest;
}

// The products a day serves: more kinds as the career goes on.
std::vector<std::string> DayProducts(int day) {
    static const char* const kinds[] = {"1000", "0100", "0010", "0001", "1100", "0011", "1010"};
    const int count = std::clamp(1 + day / 8, 1, 7);
    return std::vector<std::string>(kinds, kinds + count);
}

void Briefing(Canvas& c, const UiParams& p) {
    const double w = c.Width(), h = c.Height();
    const int day = std::max(1, IntParam(p, "day", 1));
    const CafeColours colours = ColoursOf(IntParam(p, "cafe", 0));
    cairo_t* cr = c.cr();
    // Wall with stripes, floor, a window with the time of day.
    cairo_rectangle(cr, 0, 0, w, h * 0.62);
    c.FillShaded(Hex(colours.wall), 0, h * 0.62, 0);
    c.SetColour(Shade(Hex(colours.wall), -0.08));
    for (double x = (day % 3) * 6.0; x < w; x += 24) {
        cairo_rectangle(cr, x, 0, 9, h * 0.62);
    }
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h * 0.62, w, h * 0.38);
    c.FillShaded(Hex(colours.floor), h * 0.62, h, 0);
    c.RoundRect(w * 0.62, h * 0.1, w * 0.3, h * 0.3, 6);
    const double evening = (day % 5) / 5.0;
    c.FillShaded(Mix(Hex(0x9FD4F2), Hex(0xF2A65A), evening), h * 0.1, h * 0.4, 2);
    // The counter with the day's products.
    c.RoundRect(w * 0.04, h * 0.52, w * 0.92, h * 0.16, 4);
    c.FillShaded(Hex(colours.trim), h * 0.52, h * 0.68, 1.5);
    const std::vector<std::string> products = DayProducts(day);
    for (size_t i = 0; i < products.size(); ++i) {
        PaintProduct(c, products[i], w * (0.12 + 0.125 * static_cast<double>(i)), h * 0.5,
                     h / 600.0 * 1.4);
    }
    // The boss and the day's guests, more of them as the days go by.
    Pose boss;
    boss.mood = Mood::Happy;
    boss.carryFirst = true;
    const double scale = h / 190.0;
    PlaceFigure(c, BossLook(), 4, boss, w * 0.02, h * 0.3, scale);
    // A longer queue stands closer together, so its last guest stays whole inside the picture
    // (a figure is drawn about 0.24 of the picture's width right of where it is placed).
    const int guests = 1 + std::min(4, day / 12 + day % 3);
    const double step = guests > 1 ? std::min(0.14, 0.44 / (guests - 1)) : 0;
    for (int g = 0; g < guests; ++g) {
        Pose pose;
        pose.mood = g % 2 ? Mood::Thinking : Mood::Happy;
        pose.wave = g == 0 ? 0.3 : -1;
        PlaceFigure(c, GuestLook(day + g), g % 2 ? 5 : 3, pose, w * (0.3 + step * g), h * 0.33,
                    scale * 0.92);
    }
    // The day's badge.
    const std::string text = Param(p, "text");
    c.RoundRect(6, 6, w * 0.5, h * 0.17, 8);
    c.FillShaded(Hex(colours.trim), 6, 6 + h * 0.17, 1.5);
    c.OutlinedText(text, 6 + w * 0.25, 6 + h * 0.125, h * 0.1, Hex(0xFFF3DA), true, "DejaVu Sans",
                   false);
}

// What an upgrade brings, drawn as a sign around (cx, cy).
void Sign(Canvas& c, const std::string& name, double cx, double cy, double size) {
    cairo_t* cr = c.cr();
    if (name == "speed") {
        // Motion lines and a lightning bolt.
        c.SetColour(Hex(0xF2C14E));
        cairo_move_to(cr, cx + size * 0.15, cy - size * 0.5);
        cairo_line_to(cr, cx - size * 0.25, cy + size * 0.05);
        cairo_line_to(cr, cx + size * 0.02, cy + size * 0.05);
        cairo_line_to(cr, cx - size * 0.15, cy + size * 0.5);
        cairo_line_to(cr, cx + size * 0.3, cy - size * 0.1);
        cairo_line_to(cr, cx + size * 0.03, cy - size * 0.1);
        cairo_close_path(cr);
        c.FillShaded(Hex(0xF2C14E), cy - size * 0.5, cy + size * 0.5, size / 20);
    } else if (name == "tidiness") {
        // Sparkles of a clean table.
        for (int k = 0; k < 3; ++k) {
            const double sx = cx + (k - 1) * size * 0.32, sy = cy + (k == 1 ? -0.2 : 0.15) * size;
            const double r = size * (k == 1 ? 0.32 : 0.2);
            cairo_move_to(cr, sx, sy - r);
            cairo_curve_to(cr, sx, sy, sx, sy, sx + r, sy);
            cairo_curve_to(cr, sx, sy, sx, sy, sx, sy + r);
            cairo_curve_to(cr, sx, sy, sx, sy, sx - r, sy);
            cairo_curve_to(cr, sx, sy, sx, sy, sx, sy - r);
            c.FillShaded(Hex(0x9FE0F2), sy - r, sy + r, size / 30);
        }
    } else {
        // A stack of coins with the dollar sign.
        for (int k = 2; k >= 0; --k) {
            c.Ellipse(cx, cy + size * (0.18 * k - 0.05), size * 0.4, size * 0.16);
            c.FillRound(Hex(0xE8B830), cx, cy, size * 0.4, size / 30);
        }
        c.OutlinedText("$", cx, cy + size * 0.02, size * 0.36, Hex(0xFFF3DA), true, "DejaVu Sans",
                       false);
    }
}

void Upgrade(Canvas& c, const UiParams& p) {
    const double w = c.Width(), h = c.Height();
    const std::string object = Param(p, "object");
    const std::string name = Param(p, "name");
    const bool face = Param(p, "face") == "true";
    cairo_t* cr = c.cr();
    c.RoundRect(1, 1, w - 2, h - 2, std::min(w, h) / 8);
    c.FillShaded(object == "boss"    ? Hex(0xF6E1C3)
                 : object == "bonus" ? Hex(0xFCEFC0)
                                     : Hex(0xD8EAD0),
                 0, h, 2);
    const double figureScale = face ? h / 150.0 : h / 130.0;
    const double figureX = face ? w * 0.02 : w * 0.1;
    if (object == "bonus") {
        Canvas coin(64, 64);
        PaintBonusItem(coin, "coin", false);
        for (int k = 0; k < 3; ++k) {
            cairo_save(cr);
            cairo_translate(cr, figureX + k * h * 0.12, h * (0.25 + 0.1 * k));
            cairo_scale(cr, h / 130.0, h / 130.0);
            cairo_set_source_surface(cr, cairo_get_target(coin.cr()), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    } else {
        Pose pose;
        pose.mood = Mood::Happy;
        pose.walk = name == "speed" ? 0.25 : -1;
        pose.work = name == "tidiness" ? 0.5 : -1;
        PlaceFigure(c, object == "boss" ? BossLook() : WorkerLook(object), name == "speed" ? 2 : 4,
                    pose, figureX, h * 0.02, figureScale);
    }
    // A photo shared by several upgrades of one object names none: it shows no upgrade's sign.
    if (!name.empty()) {
        Sign(c, name, face ? w * 0.78 : w * 0.72, face ? h * 0.36 : h * 0.45,
             face ? h * 0.5 : h * 0.45);
    }
    if (face) {
        // The title on a band along the bottom.
        c.RoundRect(4, h * 0.7, w - 8, h * 0.26, 5);
        c.FillShaded(Hex(0xC2455A), h * 0.7, h * 0.96, 1);
        c.OutlinedText(Param(p, "text"), w / 2, h * 0.9, h * 0.17, Hex(0xFFF3DA), true,
                       "DejaVu Sans", false);
    }
}

void Medal(Canvas& c, const UiParams& p) {
    const double w = c.Width(), h = c.Height();
    cairo_t* cr = c.cr();
    // Ribbon, then the disc with its sign.
    cairo_move_to(cr, w * 0.3, 0);
    cairo_line_to(cr, w * 0.45, h * 0.45);
    cairo_line_to(cr, w * 0.55, h * 0.45);
    cairo_line_to(cr, w * 0.7, 0);
    cairo_close_path(cr);
    c.FillShaded(Hex(0xC2455A), 0, h * 0.45, 1);
    const double r = std::min(w, h) * 0.32;
    c.Ellipse(w / 2, h - r - 2, r, r);
    c.FillRound(Hex(0xE8B830), w / 2, h - r - 2, r, 1.5);
    Sign(c, Param(p, "name"), w / 2, h - r - 2, r * 1.1);
}

} // namespace

bool PaintDayPicture(Canvas& canvas, const std::string& painter, const UiParams& params) {
    if (painter == "briefing") {
        Briefing(canvas, params);
    } else if (painter == "upgrade") {
        Upgrade(canvas, params);
    } else if (painter == "medal") {
        Medal(canvas, params);
    } else {
        return false;
    }
    return true;
}
