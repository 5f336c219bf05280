/*
 * Simulates and draws one emitter's particles. Setup validates a copied descriptor and sizes the
 * block pool from it; Update ages and moves the live particles, then lets Emit add new ones from
 * the accumulated emission time; Render draws what is left. The pool's presence is the sign of a
 * successful Setup, and Emit and the clean-up methods test it first. Particles are built by
 * placement new in pool blocks, so each must be destroyed and freed by hand before the pool goes.
 */
#include "engine/effects/ParticleSystem.h"

#include <atomic>
#include <cmath>
#include <new>

#include "engine/base/EngineHelpers.h"
#include "engine/base/EngineServices.h"
#include "framework/render/Graphics.h"
#include "framework/render/PixelMath.h"
#include "platform/win32/CRandom.h"

namespace {

std::atomic<int> liveSystems{0};

constexpr float kRandomMax = float(win32::CRT_RAND_MAX);
constexpr double kDegreesToRadians = 0.017453292;
constexpr double kPi = 3.14159265358979323846;

// Both ends are possible: 0 gives 0 and the generator's maximum gives 1.
float RandomUnit() { return float(win32::rand()) / kRandomMax; }

// The colour between keys a and b at f, each channel truncated.
Dovra::RgbaColor Between(const Dovra::RgbaColor& a, const Dovra::RgbaColor& b, float f) {
    auto channel = [f](int from, int to) {
        // Channels 0 and 255 at f 0.5 give 127.5, stored as 127.
        return Dovra::pixel::Trunc(float(from) + float(to - from) * f);
    };
    return Dovra::RgbaColor(channel(a.red, b.red), channel(a.green, b.green),
                            channel(a.blue, b.blue), channel(a.alpha, b.alpha));
}

} // namespace

ParticleSystem::ParticleSystem(const ParticleSystemDesc* descriptor, QCEffect* effect)
    : owner(effect) {
    ++liveSystems;
    // The result is dropped: a system with a rejected descriptor still exists and counts as live,
    // but has no pool and never emits.
    Setup(descriptor);
}

ParticleSystem::~ParticleSystem() {
    FreeParticles();
    --liveSystems;
}

int ParticleSystem::LiveCount() { return liveSystems; }

// Draws a random number only when the flag is set, so the flags also change which numbers later
// draws receive. A value of 10 with fraction 0.2 lands between 8 and 12.
float ParticleSystem::Spread(float value, int flag) const {
    if ((desc.spreadFlags & flag) == 0) {
        return value;
    }
    return value + (2.0f * RandomUnit() - 1.0f) * desc.spreadFraction * value;
}

bool ParticleSystem::Setup(const ParticleSystemDesc* descriptor) {
    if (descriptor == nullptr) {
        return true;
    }
    // The old pool goes before any check, so a failed Setup cannot leave particles running under
    // the new descriptor.
    FreeParticles();
    emissionTime = 0.0f;
    desc = *descriptor;
    desc.maxParticles = 0;
    if (desc.textureId.size() > ParticleSystemDesc::MAX_TEXTURE_ID) {
        desc.textureId.resize(ParticleSystemDesc::MAX_TEXTURE_ID);
    }
    const int keys = desc.colorKeyCount;
    if (keys != 0) {
        if (keys < 2) {
            EngineTrace("ERROR: [PS: ] age color count less than 2 !..");
            return false;
        }
        if (keys > ParticleSystemDesc::MAX_KEYS) {
            EngineTrace("ERROR: [PS: ] age color count greater than 8 !..");
            return false;
        }
        // Together with the check on the last key, this makes sure that any normalised age from 0
        // to 1 lies between two keys, which the search in Update relies on.
        if (desc.colorKeys[0].age > 0.0f) {
            EngineTrace("ERROR: [PS: ] first color age must be equal to 0!..");
            return false;
        }
        if (!(desc.colorKeys[keys - 1].age > 1.0f)) {
            EngineTrace("ERROR: [PS: ] last color age must be greater than 1!..");
            return false;
        }
    }
    const double most = std::ceil(double(desc.rate) * double(desc.life));
    // Written as a negated comparison so that a NaN product fails too. A rate of 12.5 with a life
    // of 0.5 gives 6.25, rounded up to 7 particles.
    if (!(most >= 0.0) || most >= double(INT32_MAX)) {
        EngineTrace("ERROR: [PS: ] rate and life give no particle count!..");
        return false;
    }
    desc.maxParticles = int(most);
    // Emit stops at maxParticles, so the vector does not reallocate during play.
    particles.reserve(size_t(desc.maxParticles));
    pool = std::make_unique<BlockPool>(unsigned(sizeof(Particle)), unsigned(desc.maxParticles) + 1);
    if (!desc.textureId.empty()) {
        if (EngineServices* engine = GetServices(); engine != nullptr && engine->Images()) {
            texture = engine->Images()->Find(desc.textureId);
        }
    }
    return true;
}

// Uses the pool unchecked; callers test it first. The pool itself stays ready for new particles.
void ParticleSystem::ReturnParticles() {
    for (Particle* particle : particles) {
        particle->~Particle();
        pool->Free(particle);
    }
    particles.clear();
}

void ParticleSystem::FreeParticles() {
    if (pool) {
        ReturnParticles();
    }
    pool.reset();
    texture.Reset();
}

void ParticleSystem::Stop() {
    emitting = false;
    emissionTime = 0.0f;
}

void ParticleSystem::Reset() {
    Stop();
    if (pool) {
        ReturnParticles();
    }
}

void ParticleSystem::Update(float dt) {
    const int keys = desc.colorKeyCount;
    const float slowDownTime = desc.slowDownTime;
    for (size_t i = 0; i < particles.size();) {
        Particle& p = *particles[i];
        p.age += dt;
        // `p` refers to the particle and not to its slot, so it stays valid after the slot is
        // overwritten. Skipping the increment lets the particle moved into slot i be aged in this
        // same pass.
        if (p.life < p.age) {
            // The last particle takes the dead one's slot and is processed next.
            particles[i] = particles.back();
            particles.pop_back();
            p.~Particle();
            pool->Free(&p);
            continue;
        }
        p.slowDownLeft = std::max(p.slowDownLeft - dt, 0.0f);
        const float u = p.age / p.life;
        // Self speed fades linearly from full to none over the slow-down time. With a time of 2
        // and 1.5 left, k is 0.75, so a speed of 100 moves the particle 37.5 pixels in 0.5
        // seconds.
        const float k = slowDownTime > 0.0f ? p.slowDownLeft / slowDownTime : 0.0f;
        p.x += dt * p.speed * k * p.directionX;
        p.x += dt * desc.driftX;
        p.y += dt * p.speed * k * p.directionY;
        p.y += dt * desc.driftY;
        if (keys == 0) {
            p.color = Dovra::RgbaColor(255, 255, 255, 255);
        } else {
            // Age normally only grows, so the search resumes at the key found last time. With keys
            // at 0, 0.5 and 1.1, an age of 0.25 stops at key 1 and blends keys 0 and 1 half and
            // half.
            int key = p.keyIndex;
            while (key < keys && !(desc.colorKeys[key].age > u)) ++key;
            if (key == 0 || key == keys) {
                // Outside the keys (only a particle whose age went backwards): the nearest key.
                p.color = desc.colorKeys[key == 0 ? 0 : keys - 1].color;
            } else {
                p.keyIndex = key;
                const ParticleColorKey& a = desc.colorKeys[key - 1];
                const ParticleColorKey& b = desc.colorKeys[key];
                p.color = Between(a.color, b.color, (u - a.age) / (b.age - a.age));
            }
        }
        p.size = p.startSize + (p.endSize - p.startSize) * u;
        ++i;
    }
    // Emission follows the ageing loop, so newborn particles are not aged by this dt.
    if (emitting) {
        emissionTime += dt;
        Emit();
    }
}

void ParticleSystem::Emit() {
    if (!pool) {
        return;
    }
    const double period = 1.0 / double(desc.rate);
    const double quotient = double(emissionTime) / period;
    // Less than one period has built up; the time is kept for the next update. A rate of 0 makes
    // the period infinite and the quotient 0, so it ends here as well.
    if (!(quotient >= 1.0)) {
        return;
    }
    const long long count = quotient >= double(INT32_MAX) ? INT32_MAX : (long long)quotient;
    double ageOffset = 0.0;
    for (long long n = 0; n < count; ++n) {
        // A full system leaves the unspent emission time in place, so those births are tried again
        // on later updates.
        if (int(particles.size()) >= desc.maxParticles || !pool->HasFreeBlock()) {
            break;
        }
        Particle* p = new (pool->Allocate()) Particle();
        p->speed = Spread(desc.speed, ParticleSpread::Speed);
        p->x = Dovra::pixel::Trunc(desc.emitterX);
        p->y = Dovra::pixel::Trunc(desc.emitterY);
        p->age = float(ageOffset);
        p->slowDownLeft = desc.slowDownTime;
        // Until its first Update a particle is fully transparent and has size 0.
        p->color = Dovra::RgbaColor(0, 0, 0, 0);
        p->size = 0.0f;
        p->keyIndex = 0;
        p->startSize = Spread(desc.startSize, ParticleSpread::StartSize);
        p->endSize = Spread(desc.endSize, ParticleSpread::EndSize);
        p->life = Spread(desc.life, ParticleSpread::Life);
        if (desc.spawnShape == ParticleSpawn::Rectangle) {
            const float w = desc.rectWidth;
            const float h = desc.rectHeight;
            // The offset is w / 2 plus or minus the spread: a width of 100 and a fraction of 0.5
            // give 0 to 100, measured from the emitter.
            const float spreadW = w + (2.0f * RandomUnit() - 1.0f) * desc.spreadFraction * w;
            p->x += Dovra::pixel::Trunc(spreadW - w / 2.0f);
            const float spreadH = h + (2.0f * RandomUnit() - 1.0f) * desc.spreadFraction * h;
            p->y += Dovra::pixel::Trunc(spreadH - h / 2.0f);
        } else if (desc.spawnShape == ParticleSpawn::HalfDisc) {
            // Angles from 0 to pi have a sine of at least 0, so births fall level with or below
            // the emitter. The evenly drawn distance packs them more densely near the centre.
            const double angle = double(win32::rand()) * kPi / double(kRandomMax);
            const double rho = double(win32::rand()) * double(desc.radius) / double(kRandomMax);
            p->x += Dovra::pixel::Trunc(rho * std::cos(angle));
            p->y += Dovra::pixel::Trunc(rho * std::sin(angle));
        }
        // The spread is the full width of the fan: direction 90 with spread 40 gives 70 to 110
        // degrees.
        const double theta = ((double(win32::rand()) / double(kRandomMax)) - 0.5) *
                                     double(desc.directionSpread) +
                             double(desc.direction);
        const double radians = theta * kDegreesToRadians;
        p->directionX = -std::sin(radians);
        p->directionY = std::cos(radians);
        particles.push_back(p);
        ageOffset += period;
        // Each birth pays for one period. At a rate of 20, an emission time of 0.12 yields two
        // particles aged 0 and 0.05 and leaves about 0.02.
        emissionTime = float(double(emissionTime) - period);
    }
}

void ParticleSystem::Render(Dovra::Graphics& g) {
    if (particles.empty() || texture.IsEmpty()) {
        return;
    }
    Dovra::Image* image = texture.GetImage();
    if (image == nullptr) {
        return;
    }
    const Dovra::IntRect source(0, 0, image->width, image->height);
    const bool oldTint = g.GetTintImages();
    for (const Particle* p : particles) {
        // The sprite is scaled about its centre: a 32-pixel image at size 0.5 is 16 wide, and at x
        // 100 its left edge is 92.
        const int w = Dovra::pixel::Trunc(double(image->width) * p->size);
        const int h = Dovra::pixel::Trunc(double(image->height) * p->size);
        const Dovra::IntRect dest(Dovra::pixel::Trunc(p->x - w * 0.5),
                                  Dovra::pixel::Trunc(p->y - h * 0.5), w, h);
        g.SetColor(p->color);
        g.SetTintImages(true);
        g.DrawImageScaledPart(image, dest, source);
        g.SetTintImages(oldTint);
    }
}
