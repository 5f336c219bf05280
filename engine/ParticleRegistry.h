#pragma once
// The particle systems of the engine by their owning effect; empty until effects start systems.

class QCEffect;

class ParticleRegistry {
public:
    int Count() const { return 0; }
    // Advances the systems that the effect started.
    void UpdateOwner(QCEffect*, float) {}
};
