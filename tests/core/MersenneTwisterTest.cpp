/*
 * Checks the 31-bit random generator against published numbers and the standard library's MT19937,
 * and checks fraction reduction against a small table. Reference values are masked with 0x7FFFFFFF
 * before comparing, as Next() delivers the low 31 bits. Most generator tests own their instance;
 * the global one is shared state, so its test seeds it before drawing. Comparisons depend on
 * drawing from both generators in step, one reference value for each Next().
 */
#include <gtest/gtest.h>

#include <random>

#include "framework/base/Fraction.h"
#include "framework/base/MersenneTwister.h"

using Dovra::MersenneTwister;

namespace {

// The published MT19937 outputs for seed 5489, cut to 31 bits.
TEST(MersenneTwister, MatchesPublishedOutputsForSeed5489) {
    MersenneTwister mt(5489);
    const uint32_t published[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    for (uint32_t value : published) {
        EXPECT_EQ(static_cast<uint32_t>(mt.Next()), value & 0x7FFFFFFFu);
    }
}

// Across several 624-word blocks the sequence equals the standard library's MT19937, masked.
TEST(MersenneTwister, FollowsReferenceSequenceAcrossBlocks) {
    for (uint32_t seed : {4357u, 5489u, 1u, 0xFFFFFFFFu}) {
        MersenneTwister mt(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(static_cast<uint32_t>(mt.Next()), reference() & 0x7FFFFFFFu)
                    << "seed " << seed << " i " << i;
        }
    }
    // The 10000th output for 5489 is the standard's own check value.
    MersenneTwister mt(5489);
    for (int i = 0; i < 9999; ++i) {
        mt.Next();
    }
    EXPECT_EQ(static_cast<uint32_t>(mt.Next()), 4123659995u & 0x7FFFFFFFu);
}

// One reference draw serves both generators in each round, so drawing it again for the second
// comparison would put the sequences out of step.
TEST(MersenneTwister, ZeroSeedAndDefaultMean4357) {
    MersenneTwister zero(0);
    MersenneTwister fresh;
    std::mt19937 reference(4357);
    for (int i = 0; i < 10; ++i) {
        uint32_t expected = reference() & 0x7FFFFFFFu;
        EXPECT_EQ(static_cast<uint32_t>(zero.Next()), expected);
        EXPECT_EQ(static_cast<uint32_t>(fresh.Next()), expected);
    }
}

TEST(MersenneTwister, GlobalGeneratorReseeds) {
    Dovra::SeedRandom(1234);
    float a = Dovra::RandomUpTo(800.0f);
    float b = Dovra::RandomUpTo(600.0f);
    Dovra::SeedRandom(1234);
    // Exact float equality holds because the same seed, call order and limits repeat the same
    // arithmetic.
    EXPECT_EQ(Dovra::RandomUpTo(800.0f), a);
    EXPECT_EQ(Dovra::RandomUpTo(600.0f), b);
    std::mt19937 reference(1234);
    // The reference's first draw belongs to a. The scaling runs in double and is narrowed to float
    // last; dividing in float could round differently.
    EXPECT_EQ(a, static_cast<float>(800.0 * ((reference() & 0x7FFFFFFFu) / 2147483647.0)));
}

TEST(MersenneTwister, NextFloatStaysWithinLimit) {
    MersenneTwister mt(99);
    for (int i = 0; i < 5000; ++i) {
        float f = mt.NextFloat(1.0f);
        ASSERT_GE(f, 0.0f);
        // The limit itself is allowed, since rounding to float can lift a draw just under it.
        ASSERT_LE(f, 1.0f);
    }
}

struct FractionCase {
    int a, b, numerator, denominator;
};

TEST(Fraction, SetReducedTable) {
    const FractionCase cases[] = {
            {4, 3, 4, 3},     {1920, 1080, 16, 9}, {8, 0, 1, 0},
            {800, 600, 4, 3}, {7, 7, 1, 1},        {0, 5, 0, 1},
    };
    // 1920 and 1080 share the divisor 120, giving 16/9. With one zero the other value is the
    // divisor, so 8/0 becomes 1/0 and 0/5 becomes 0/1.
    for (const auto& c : cases) {
        Dovra::Fraction f;
        f.SetReduced(c.a, c.b);
        EXPECT_EQ(f.numerator, c.numerator) << c.a << "/" << c.b;
        EXPECT_EQ(f.denominator, c.denominator) << c.a << "/" << c.b;
    }
    Dovra::Fraction kept(16, 10);
    kept.SetReduced(0, 0); // both zero: unchanged
    // 8/5 shows that the constructor had already reduced 16/10.
    EXPECT_EQ(kept.numerator, 8);
    EXPECT_EQ(kept.denominator, 5);
    kept.SetReduced(INT32_MIN, -1); // would trap on a plain C remainder
    EXPECT_EQ(kept.denominator, 1);
}

} // namespace
