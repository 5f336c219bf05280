#pragma once
// Draws the pictures that differ from day to day and from upgrade to upgrade:
//   "briefing"  a day's briefing photo: the café's colours (cafe=1..3), as many guests and
//               products as the day brings (day=1..59), and a badge with the day's name (text=);
//   "upgrade"   an upgrade's picture: who it is for (object=boss, bonus or a worker's name) and
//               what it brings (name=speed, tidiness or money), with its title (text=) when the
//               picture is a button's face (face="true");
//   "medal"     the medal of what an upgrade brings (name=).

#include "tools/cafegen/UiPainter.h"

// False when the painter is none of the above.
bool PaintDayPicture(Canvas& canvas, const std::string& painter, const UiParams& params);
