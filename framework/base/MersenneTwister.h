#pragma once
// The framework's random generator: MT19937 with the reference seeding, its output cut to 31 bits.
// One global instance, seeded with 4357 before anything runs; only the main thread uses it.

#include <cstdint>

namespace Dovra {

class MersenneTwister {
public:
    static constexpr int N = 624;
    static constexpr int M = 397;

    constexpr MersenneTwister() { Seed(4357); }
    constexpr explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    // A seed of 0 counts as 4357.
    constexpr void Seed(uint32_t seed) {
        if (seed == 0) {
            seed = 4357;
        }
        state[0] = seed;
        for (int i = 1; i < N; ++i) {
            state[i] =
                    1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
        }
        index = N;
    }

    // 0 .. 2^31 - 1.
    int Next();

    // limit * Next() / (2^31 - 1): in [0, limit], both ends reachable.
    float NextFloat(float limit);

private:
    void Generate();

    uint32_t state[N] = {};
    int index = N;
};

// The global generator.
extern MersenneTwister gMersenneTwister;

// NextFloat(limit) of the global generator.
float RandomUpTo(float limit);

// Seed(seed) of the global generator.
void SeedRandom(uint32_t seed);

// A seed for another generator of the run: the run's seed and the number of that generator's
// stream (a thread's job, say) mixed so that a change of either, however small, gives an
// unrelated seed. The same two give the same seed everywhere.
uint32_t DerivedSeed(uint32_t runSeed, uint32_t stream);

} // namespace Dovra
