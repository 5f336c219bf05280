/*
 * Keeps particle systems in a multimap keyed by effect pointer and passes updates, resets and
 * removal on to them. Each method that touches the map takes the same non-recursive mutex, so
 * nothing a system does inside Update or Reset may call back into the registry.
 */
#include "engine/effects/ParticleRegistry.h"

#include <vector>

ParticleRegistry::~ParticleRegistry() {
    std::lock_guard<std::mutex> hold(lock_);
    systems_.clear();
}

ParticleSystem* ParticleRegistry::Create(const ParticleSystemDesc* descriptor, QCEffect* effect) {
    auto system = std::make_unique<ParticleSystem>(descriptor, effect);
    // The raw pointer is taken before the move, which leaves `system` null.
    ParticleSystem* made = system.get();
    Register(effect, std::move(system));
    return made;
}

void ParticleRegistry::Register(QCEffect* effect, std::unique_ptr<ParticleSystem> system) {
    if (!system) {
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    systems_.emplace(effect, std::move(system)); // after the effect's earlier systems
}

void ParticleRegistry::UpdateOwner(QCEffect* effect, float seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    auto [first, last] = systems_.equal_range(effect);
    for (auto at = first; at != last; ++at) at->second->Update(seconds);
}

void ParticleRegistry::UpdateAll(float seconds) {
    std::lock_guard<std::mutex> hold(lock_);
    // Effects come in the order of their addresses; only systems of one effect keep registration
    // order.
    for (auto& entry : systems_) entry.second->Update(seconds);
}

void ParticleRegistry::ResetAll() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& entry : systems_) entry.second->Reset();
}

void ParticleRegistry::RemoveOwner(QCEffect* effect) {
    // The systems are deleted outside the lock: their textures go back to the image registry.
    std::vector<std::unique_ptr<ParticleSystem>> removed;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto [first, last] = systems_.equal_range(effect);
        // Moving leaves null pointers in the map; erase drops those entries, and the systems die
        // with `removed`, after the inner block has released the lock.
        for (auto at = first; at != last; ++at) removed.push_back(std::move(at->second));
        systems_.erase(first, last);
    }
}

size_t ParticleRegistry::Count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return systems_.size();
}

size_t ParticleRegistry::CountOwnedBy(QCEffect* effect) const {
    std::lock_guard<std::mutex> hold(lock_);
    return systems_.count(effect);
}
