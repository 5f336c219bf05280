#pragma once
// The items of the chain mini-game's row, each drawn as what it does so a player knows it at a
// glance: a gold coin with its sign (money), a sponge in foam (the workers' tables clean), a
// snowflake (the clients' patience frozen), a heart sweet (the clients happier) and a lightning
// bolt (the boss faster). "hover" draws the item lit, as the row shows it under the pointer.

#include <string>

#include "tools/cafegen/Canvas.h"

// Every kind of item the row brings, in the order of its type number in the game (the level's
// weights "bonus01xx" .. "bonus05xx").
inline constexpr const char* BONUS_ROW_KINDS[] = {"coin", "clean", "ice", "happy", "speed"};

// kind: "coin", "clean", "ice", "happy" or "speed"; false for any other kind.
bool PaintBonusItem(Canvas& canvas, const std::string& kind, bool hover);
