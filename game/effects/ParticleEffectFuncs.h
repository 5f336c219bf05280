#pragma once
// The effect functions that tie particle systems to effects: the sparkles of a reached goal,
// the smoke of a working worker, and drawing and stopping every system of an effect.
//
// Rules kept here:
// - The systems sit in the effect's parameters 258 to 261 (the registry owns them); a system is
//   set up only when it is made, so later calls only switch its emission on again and the smoke
//   keeps the place and direction it was made with.
// - The sparkles start at their begin call (value exactly 0) and stop at their end call (exactly
//   1); the values between do nothing.
// - The smoke starts at the part's emitter (parameters 263, 264) moved by its orientation
//   (parameter 265) and mirror flag (parameter 266).
// - Drawing and stopping need the Graphics of the draw in progress (parameter 262); without it
//   they answer 0 and do nothing.
// - Systems are made through a replaceable factory: the engine's particle registry, or a test's.

#include <functional>
#include <string>
#include <vector>

#include "engine/effects/ParticleSystem.h"
#include "game/effects/EffectFuncs.h"

class QCEffect;

// Makes (and keeps) a system of the descriptor for the effect; null when none can be made.
using ParticleFactory = std::function<ParticleSystem*(const ParticleSystemDesc&, QCEffect*)>;

// The factory the functions use; main thread only.
ParticleFactory& CafeParticleFactory();
// Back to the engine's particle registry.
void ResetCafeParticleFactory();

// The looks of the game's particles.
ParticleSystemDesc GoalSparkleSmallDesc();
ParticleSystemDesc GoalSparkleBigDesc();
// The smoke of a part at emitter (x, y) facing `orientation`, mirrored or not.
ParticleSystemDesc WorkSmokeDesc(int emitterX, int emitterY, const std::string& orientation,
                                 bool mirror);

// FuncOnGoalExpertPSEffect, FuncOnWorkerWorkingPSEffect, RenderPSFunc, StopPSFunc.
const std::vector<EffectFunctionEntry>& ParticleEffectFunctions();
