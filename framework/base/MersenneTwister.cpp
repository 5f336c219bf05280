#include "framework/base/MersenneTwister.h"

namespace Dovra {

// Constant-initialised, so it is seeded before any other global constructor can use it.
constinit MersenneTwister gMersenneTwister;

void MersenneTwister::Generate() {
    constexpr uint32_t upper = 0x80000000u;
    constexpr uint32_t lower = 0x7FFFFFFFu;
    constexpr uint32_t matrix = 0x9908B0DFu;
    for (int k = 0; k < N; ++k) {
        uint32_t y = (state[k] & upper) | (state[(k + 1) % N] & lower);
        state[k] = state[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    }
    index = 0;
}

int MersenneTwister::Next() {
    if (index >= N) {
        Generate();
    }
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return static_cast<int>(y & 0x7FFFFFFFu);
}

float MersenneTwister::NextFloat(float limit) {
    return static_cast<float>(static_cast<double>(limit) * (Next() / 2147483647.0));
}

float RandomUpTo(float limit) { return gMersenneTwister.NextFloat(limit); }

void SeedRandom(uint32_t seed) { gMersenneTwister.Seed(seed); }

uint32_t DerivedSeed(uint32_t runSeed, uint32_t stream) {
    // The stream steps by the golden ratio's odd constant, then a 32-bit avalanche mix.
    uint32_t x = runSeed + (stream + 1u) * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

} // namespace Dovra
