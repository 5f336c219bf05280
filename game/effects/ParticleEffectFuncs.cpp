/*
 * Creates, draws and stops the particle systems an effect carries in its parameter slots, through
 * functions published by name in one table. The two start functions build a descriptor, have the
 * replaceable factory make a system if the slot is empty, and switch its emission on. The draw and
 * stop functions walk the slots and skip empty ones. Each function casts its untyped argument
 * itself, to a frame or to the effect, so the argument kind given in the table has to agree with
 * that cast.
 */
#include "game/effects/ParticleEffectFuncs.h"

#include "engine/base/EngineServices.h"
#include "engine/effects/ParticleRegistry.h"
#include "engine/effects/QCEffect.h"
#include "engine/effects/QCTimer.h"

namespace {

// The sparkles take slots 0 and 1 and the smoke slot 0, yet drawing and stopping cover all four.
constexpr int kSystemSlots = 4; // parameters 258 to 261

ParticleFactory RegistryFactory() {
    return [](const ParticleSystemDesc& descriptor, QCEffect* effect) -> ParticleSystem* {
        // The services are looked up at each creation instead of being captured, so the factory
        // can be built before the engine is there. Until then it answers null and no slot is
        // filled.
        EngineServices* engine = GetServices();
        if (engine == nullptr || !engine->Particles()) {
            return nullptr;
        }
        return engine->Particles()->Create(&descriptor, effect);
    };
}

// The sparkles' shared look: from the screen's centre in every direction.
ParticleSystemDesc SparkleDesc(const char* texture, float speed, float life, double driftY) {
    ParticleSystemDesc d;
    d.textureId = texture;
    d.rate = 30.0f;
    d.speed = speed;
    d.startSize = 0.3f;
    d.endSize = 1.2f;
    d.life = life;
    d.spawnShape = ParticleSpawn::Point;
    d.emitterX = 400.0f;
    d.emitterY = 300.0f;
    d.driftX = 0.0;
    d.driftY = driftY;
    d.direction = 0.0f;
    d.directionSpread = 360.0f;
    d.slowDownTime = 1.3f;
    d.spreadFraction = 0.5f;
    d.spreadFlags = ParticleSpread::StartSize | ParticleSpread::EndSize | ParticleSpread::Speed |
                    ParticleSpread::Life;
    d.colorKeyCount = 3;
    // White throughout, only the alpha moves: it climbs from 1 to 255 between keys 0 and 0.1, then
    // sinks back towards 1 at the last key.
    d.colorKeys[0] = {0.0f, Dovra::RgbaColor(255, 255, 255, 1)};
    d.colorKeys[1] = {0.1f, Dovra::RgbaColor(255, 255, 255, 255)};
    d.colorKeys[2] = {1.01f, Dovra::RgbaColor(255, 255, 255, 1)};
    return d;
}

// Where the smoke leaves a part, by its orientation and mirror flag.
struct SmokeExit {
    const char* orientation;
    bool mirror;
    float direction;
    int dx;
    int dy;
};
// Each pair is matched on both fields. Mirroring negates dx and keeps dy, as in (25, -5) and (-25,
// -5), but the directions are separate values, so an angle changed for one side does not carry
// over to the other.
constexpr SmokeExit kSmokeExits[] = {
        {"tr", false, 228.0f, 25, -5},
        {"br", false, -60.0f, 24, 2},
        {"tr", true, 139.0f, -25, -5},
        {"br", true, 20.0f, -24, 2},
};

// The index must be 0 to 3, as nothing checks it: 4 would reach parameter 262, the Graphics, and
// cast it to a particle system.
ParticleSystem* Slot(QCEffect& effect, int index) {
    return static_cast<ParticleSystem*>(effect.GetParam(EffectParamId::Particles0 + index));
}

// The system in the slot, made from the descriptor when the slot is empty; then emitting.
void StartSystem(QCEffect& effect, int index, const ParticleSystemDesc& descriptor) {
    ParticleSystem* system = Slot(effect, index);
    if (system == nullptr) {
        // The factory must hold a callable, since calling an empty std::function throws. A null
        // result leaves the slot empty, so the next start call tries again.
        system = CafeParticleFactory()(descriptor, &effect);
        if (system == nullptr) {
            return;
        }
        effect.SetParam(EffectParamId::Particles0 + index, system);
    }
    system->emitting = true;
}

int FuncOnGoalExpertPSEffect(void* argument) {
    const auto* frame = static_cast<const EffectFrame*>(argument);
    if (frame == nullptr || frame->effect == nullptr) {
        return 1;
    }
    QCEffect& effect = *frame->effect;
    if (frame->value == 0.0f) {
        StartSystem(effect, 0, GoalSparkleSmallDesc());
        StartSystem(effect, 1, GoalSparkleBigDesc());
    } else if (frame->value == 1.0f) {
        // The slot parameters are not cleared here, so a later begin call that still finds the
        // systems there only sets them emitting again.
        for (int index : {0, 1}) {
            if (ParticleSystem* system = Slot(effect, index)) {
                system->Stop();
            }
        }
    }
    return 1;
}

int FuncOnWorkerWorkingPSEffect(void* argument) {
    auto* effect = static_cast<QCEffect*>(argument);
    if (effect == nullptr) {
        return 1;
    }
    // Orientation and mirror flag are stored as pointers, so the objects behind them must still
    // exist at this call. A missing orientation becomes an empty string, which matches no smoke
    // exit; a missing flag counts as not mirrored.
    const auto* orientation =
            static_cast<const std::string*>(effect->GetParam(EffectParamId::Orientation));
    const auto* mirror = static_cast<const bool*>(effect->GetParam(EffectParamId::Mirror));
    StartSystem(*effect, 0,
                WorkSmokeDesc(static_cast<int>(effect->GetParamInt(EffectParamId::EmitterX)),
                              static_cast<int>(effect->GetParamInt(EffectParamId::EmitterY)),
                              orientation != nullptr ? *orientation : std::string(),
                              mirror != nullptr && *mirror));
    return 1;
}

int RenderPSFunc(void* argument) {
    auto* effect = static_cast<QCEffect*>(argument);
    auto* g = effect != nullptr
                      ? static_cast<Dovra::Graphics*>(effect->GetParam(EffectParamId::Graphics))
                      : nullptr;
    // A null effect also ends here, because g is null in that case, so the loop can dereference
    // the effect.
    if (g == nullptr) {
        return 0;
    }
    for (int index = 0; index < kSystemSlots; ++index) {
        if (ParticleSystem* system = Slot(*effect, index)) {
            system->Render(*g);
        }
    }
    return 1;
}

int StopPSFunc(void* argument) {
    auto* effect = static_cast<QCEffect*>(argument);
    // The Graphics is only tested for presence here; stopping does not use it.
    if (effect == nullptr || effect->GetParam(EffectParamId::Graphics) == nullptr) {
        return 0;
    }
    for (int index = 0; index < kSystemSlots; ++index) {
        if (ParticleSystem* system = Slot(*effect, index)) {
            system->Stop();
        }
    }
    return 1;
}

} // namespace

// Returns the single function-local instance by reference, so assigning to the result replaces the
// factory for later creations. Systems already in slots are unaffected.
ParticleFactory& CafeParticleFactory() {
    static ParticleFactory factory = RegistryFactory();
    return factory;
}

void ResetCafeParticleFactory() { CafeParticleFactory() = RegistryFactory(); }

ParticleSystemDesc GoalSparkleSmallDesc() {
    return SparkleDesc("fx_goal_star_small", 400.0f, 1.0f, 20.0);
}

ParticleSystemDesc GoalSparkleBigDesc() {
    return SparkleDesc("fx_goal_star_big", 300.0f, 0.8f, 50.0);
}

ParticleSystemDesc WorkSmokeDesc(int emitterX, int emitterY, const std::string& orientation,
                                 bool mirror) {
    ParticleSystemDesc d;
    d.textureId = "fx_work_smoke";
    d.rate = 5.0f;
    d.speed = 30.0f;
    d.startSize = 0.5f;
    d.endSize = 1.0f;
    d.life = 1.5f;
    d.spawnShape = ParticleSpawn::Point;
    d.directionSpread = 180.0f;
    d.slowDownTime = 1.5f;
    d.spreadFraction = 0.5f;
    d.spreadFlags = ParticleSpread::EndSize | ParticleSpread::Life;
    d.colorKeyCount = 4;
    // The alpha rises to 255 by key 0.2, holds until 0.8 and then falls towards 1.
    d.colorKeys[0] = {0.0f, Dovra::RgbaColor(255, 255, 255, 1)};
    d.colorKeys[1] = {0.2f, Dovra::RgbaColor(255, 255, 255, 255)};
    d.colorKeys[2] = {0.8f, Dovra::RgbaColor(255, 255, 255, 255)};
    d.colorKeys[3] = {1.01f, Dovra::RgbaColor(255, 255, 255, 1)};
    int dx = 0;
    int dy = 0;
    // For emitter (100, 50), "tr" and mirrored, the third entry gives direction 139 and moves the
    // emitter to (75, 45). Without a match the offset is zero and the descriptor keeps its default
    // direction.
    for (const SmokeExit& exit : kSmokeExits) {
        if (orientation == exit.orientation && mirror == exit.mirror) {
            d.direction = exit.direction;
            dx = exit.dx;
            dy = exit.dy;
            break;
        }
    }
    // Adding in 64 bits keeps an emitter near the int limits from overflowing before the
    // conversion to float.
    d.emitterX = static_cast<float>(static_cast<int64_t>(emitterX) + dx);
    d.emitterY = static_cast<float>(static_cast<int64_t>(emitterY) + dy);
    return d;
}

const std::vector<EffectFunctionEntry>& ParticleEffectFunctions() {
    static const std::vector<EffectFunctionEntry> table = {
            {"FuncOnGoalExpertPSEffect", FuncOnGoalExpertPSEffect, EffectArg::Frame},
            {"FuncOnWorkerWorkingPSEffect", FuncOnWorkerWorkingPSEffect, EffectArg::Effect},
            {"RenderPSFunc", RenderPSFunc, EffectArg::Effect},
            {"StopPSFunc", StopPSFunc, EffectArg::Effect},
    };
    return table;
}
