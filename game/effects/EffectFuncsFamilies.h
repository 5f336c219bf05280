#pragma once
// The families of the game's effect functions, each adding its entries to the name table
// (game/effects/EffectFuncs.h gathers them).

#include <vector>

#include "game/effects/EffectFuncs.h"

// Fades, show and hide, scale curves, stamp, typing and blink of the effect's owner.
void AddOwnerEffectFunctions(std::vector<EffectFunctionEntry>& table);
// Offsets, scale point and rotation of the target widget.
void AddWidgetEffectFunctions(std::vector<EffectFunctionEntry>& table);
// Scale, alpha, offsets and colours of an item's part blocks, and the input lock.
void AddPartEffectFunctions(std::vector<EffectFunctionEntry>& table);
