#pragma once
// Draws the café's things: the room, counters, tables, machines, trays, the trash bin, the
// products on their plates, status bubbles and bars, click marks and coins. Each painter draws
// one frame of one animation of a thing on a canvas of the size the catalogue gives it.

#include <string>

#include "tools/cafegen/Canvas.h"

struct PropFrame {
    std::string painter; // what to draw ("coffeemachine", "bubble", ...)
    std::string variant; // the animation's short name or content ("idle", "1100", ...)
    int frame = 0;
    int frameCount = 1;
    int segments = 1; // bars: how many segments a full bar has
    int look = 1;     // the café whose colours the room and furniture take (CafeLooks.h)
    double Phase() const { return frameCount > 1 ? static_cast<double>(frame) / frameCount : 0; }
};

// False when the painter is unknown.
bool PaintProp(Canvas& canvas, const PropFrame& what);

// The products of a mask ("1100") on a plate centred at (cx, cy); "0000" is the empty plate,
// "wash" a bucket with a sponge.
void PaintProduct(Canvas& canvas, const std::string& mask, double cx, double cy, double scale);
