#pragma once
// The particle systems of the engine by their owning effect, in registration order per effect.
// The registry owns the systems; the effect's parameters only point at them.
//
// Rules kept here:
// - The effect is a key that is only compared, never followed.
// - An effect's systems go with it: QCEffect's destructor calls RemoveOwner, so a level's systems
//   do not outlive the level and a new effect at a freed effect's address starts with none.
// - The owners' updates (widgets, item parts) run on the main thread, while a level-loading
//   thread may create or delete effects: the table is guarded by a lock.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "engine/effects/ParticleSystem.h"

class QCEffect;

class ParticleRegistry {
public:
    ParticleRegistry() = default;
    ~ParticleRegistry();
    ParticleRegistry(const ParticleRegistry&) = delete;
    ParticleRegistry& operator=(const ParticleRegistry&) = delete;

    // A new system of the descriptor, registered under the effect; the registry owns it.
    ParticleSystem* Create(const ParticleSystemDesc* descriptor, QCEffect* effect);
    void Register(QCEffect* effect, std::unique_ptr<ParticleSystem> system);
    // Update on every system of the effect, in registration order.
    void UpdateOwner(QCEffect* effect, float seconds);
    // Update on every system.
    void UpdateAll(float seconds);
    // Reset on every system (the play board's level reset).
    void ResetAll();
    // Deletes every system of the effect.
    void RemoveOwner(QCEffect* effect);

    size_t Count() const;
    size_t CountOwnedBy(QCEffect* effect) const;

private:
    mutable std::mutex lock_;
    std::multimap<QCEffect*, std::unique_ptr<ParticleSystem>> systems_;
};
