#pragma once
// The particle systems of the engine by their owning effect; empty until effects start systems.

class ParticleRegistry {
public:
    int Count() const { return 0; }
};
