#pragma once
// A small emitter of textured sprites (sparkles, smoke) that belongs to an effect: particles are
// born at a rate, move, change colour and size with their age and die at the end of their life.
//
// Rules kept here:
// - Setup copies the descriptor and checks its colour keys: none, or 2 to 8 with the first at an
//   age not above 0 and the last above 1; a failed check goes to the trace and leaves the system
//   without a pool, so it never emits. A rate x life that is negative or not a number fails too.
//   At most ceil(rate x life) particles live at once; they come from a pool of that many + 1.
// - Update ages every particle; one whose age passed its life dies (the last particle takes its
//   place). The others slow down, move (self speed, then the constant drift), take the colour
//   between the two keys around their normalised age (opaque white without keys) and their size
//   between start and end. Then, while emitting, trunc(emission time / period) particles are born,
//   aged 0, period, 2 x period, ... in that order, the period and quotient taken in double.
// - Directions in degrees: 0 moves down the screen, 90 left, 180 up, 270 right.
// - A slow-down time of 0 or below leaves no self speed (the particles only drift).
// - Randomness comes from the engine's 15-bit generator (win32::rand); the spread of v is
//   v + (2r / 32767 - 1) x spread fraction x v.
// - Main thread only.

#include <string>
#include <vector>

#include "engine/effects/BlockPool.h"
#include "engine/media/ImageRegistry.h"
#include "framework/base/RgbaColor.h"

namespace Dovra {
class Graphics;
}
class QCEffect;

struct ParticleColorKey {
    float age = 0.0f; // of the particle's life, 0..1
    Dovra::RgbaColor color;
};

namespace ParticleSpawn {
enum : int { Point = 0, Rectangle = 1, HalfDisc = 2 };
}

namespace ParticleSpread {
enum : int { StartSize = 1, EndSize = 2, Speed = 4, Life = 8 };
}

struct ParticleSystemDesc {
    static constexpr int MAX_KEYS = 8;
    static constexpr size_t MAX_TEXTURE_ID = 127;

    std::string textureId; // an image id of the image registry; empty: no texture
    int colorKeyCount = 0;
    ParticleColorKey colorKeys[MAX_KEYS];
    float rate = 0.0f;  // particles per second
    float speed = 0.0f; // pixels per second at birth
    float startSize = 0.0f;
    float endSize = 0.0f;
    float life = 0.0f; // seconds
    int spawnShape = ParticleSpawn::Point;
    float rectWidth = 0.0f;
    float rectHeight = 0.0f;
    float radius = 0.0f;
    float emitterX = 0.0f;
    float emitterY = 0.0f;
    double driftX = 0.0; // pixels per second
    double driftY = 0.0;
    float direction = 0.0f; // degrees
    float directionSpread = 0.0f;
    float slowDownTime = 0.0f;
    float spreadFraction = 0.0f;
    int spreadFlags = 0;
    int maxParticles = 0; // written by Setup
};

struct Particle {
    double x = 0.0;
    double y = 0.0;
    float age = 0.0f;
    Dovra::RgbaColor color;
    float size = 0.0f;
    int keyIndex = 0;
    float startSize = 0.0f;
    float endSize = 0.0f;
    float life = 0.0f;
    double directionX = 0.0;
    double directionY = 0.0;
    float speed = 0.0f;
    float slowDownLeft = 0.0f;
};

class ParticleSystem {
public:
    // Empty, then Setup (descriptor); not emitting. The registry makes and owns systems
    // (ParticleRegistry::Create).
    ParticleSystem(const ParticleSystemDesc* descriptor, QCEffect* owner);
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Null: true and nothing changes. Otherwise see the rules above.
    bool Setup(const ParticleSystemDesc* descriptor);
    void Update(float seconds);
    void Render(Dovra::Graphics& g);
    // Emission off; live particles go on to the end of their life.
    void Stop();
    // Emission off and every particle gone; pool and texture stay.
    void Reset();
    // Every particle back to the pool, then the pool and the texture let go.
    void FreeParticles();

    const std::vector<Particle*>& Particles() const { return particles; }
    const ParticleSystemDesc& Descriptor() const { return desc; }
    const BlockPool* Pool() const { return pool.get(); }
    QCEffect* Owner() const { return owner; }
    float EmissionTime() const { return emissionTime; }

    // Systems alive in the process.
    static int LiveCount();

    bool emitting = false;

private:
    void Emit();
    void ReturnParticles();
    float Spread(float value, int flag) const;

    QCEffect* owner;
    std::vector<Particle*> particles;
    std::unique_ptr<BlockPool> pool;
    ParticleSystemDesc desc;
    float emissionTime = 0.0f;
    ImageRef texture;
};
