/*
 * Gathers the effect function families into one table and enters it, with the particle functions,
 * into the engine's name registry. It also owns the random sources, which effect functions fetch
 * on each call, so a replacement works at once.
 */
#include "game/effects/EffectFuncs.h"

#include "engine/base/EngineHelpers.h"
#include "framework/base/MersenneTwister.h"
#include "game/effects/EffectFuncsFamilies.h"
#include "game/effects/ParticleEffectFuncs.h"

namespace {

EffectRandom DefaultRandom() {
    return EffectRandom{[](float limit) { return Dovra::RandomUpTo(limit); },
                        [](float a, float b) { return RandomFloat(a, b); }};
}

} // namespace

EffectRandom& CafeEffectRandom() {
    static EffectRandom random = DefaultRandom();
    return random;
}

// Assigns into the same static object, so references obtained earlier stay valid.
void ResetCafeEffectRandom() { CafeEffectRandom() = DefaultRandom(); }

const std::vector<EffectFunctionEntry>& CafeEffectFunctions() {
    static const std::vector<EffectFunctionEntry> table = [] {
        std::vector<EffectFunctionEntry> entries;
        AddOwnerEffectFunctions(entries);
        AddWidgetEffectFunctions(entries);
        AddPartEffectFunctions(entries);
        return entries;
    }();
    return table;
}

void RegisterCafeEffectFunctions() {
    // Pointers are listed because a braced list of vectors would copy both tables.
    for (const std::vector<EffectFunctionEntry>* table :
         {&CafeEffectFunctions(), &ParticleEffectFunctions()}) {
        for (const EffectFunctionEntry& entry : *table) {
            RegisterEffectFunction(entry.name, entry.function, entry.argument);
        }
    }
}
