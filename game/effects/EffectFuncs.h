#pragma once
// The game's effect functions: the slides, fades, scalings, blinks and shakes that the effect
// definitions of "cfg\effect.xml" name, and the particle functions
// (game/effects/ParticleEffectFuncs.h). RegisterCafeEffectFunctions enters every one of them into
// the engine's name table (engine/effects/EffectFunctions.h) before any effect loads.
//
// Rules kept here:
// - Every function turns the value it is handed into a change of its effect's owner, of the
//   target widget (parameters 3, 5 and 6) or of the item's part blocks (parameter 256), and
//   returns 1. A function whose parameter is absent does nothing; nothing is remembered between
//   calls except what the targets store.
// - Formulas run in single-precision floats; a float becomes an int by truncation toward zero,
//   halves of integers are integer divisions.
// - The two random draws come from replaceable sources: the framework's generator for
//   `SparklingStar`, the engine's 15-bit generator for `EffectShake`. Tests put their own in.

#include <functional>
#include <string>
#include <vector>

#include "engine/effects/EffectFunctions.h"

struct EffectFunctionEntry {
    const char* name;
    EffectFunction function;
    EffectArg argument;
};

// The random sources of the effect functions.
struct EffectRandom {
    // A value in [0, limit] (the framework's generator).
    std::function<float(float limit)> upTo;
    // A value in [a, b] (the engine's 15-bit generator).
    std::function<float(float a, float b)> between;
};

// The sources the functions draw from; main thread only.
EffectRandom& CafeEffectRandom();
// Back to the framework's and the engine's generators.
void ResetCafeEffectRandom();

// The functions of the widgets, items and parts (Dlg*, Effect*, Window*, Widgets*), by name.
const std::vector<EffectFunctionEntry>& CafeEffectFunctions();
// Enters every effect function of the game, the particle functions included.
void RegisterCafeEffectFunctions();
