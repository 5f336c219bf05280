// The span kernels of the software Direct3D device: the rounding rule against exact arithmetic,
// worked blend values, and every SIMD set equal to the scalar reference on random spans.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ddraw/SpanKernels.h"

using namespace ddraw::raster;

namespace {

std::vector<const Kernels*> FastSets() {
    std::vector<const Kernels*> sets{&Sse2Kernels()};
    if (const Kernels* wide = Avx2Kernels()) sets.push_back(wide);
    return sets;
}

uint32_t Random32(std::mt19937& rng) { return uint32_t(rng()); }

// Pixels with the alphas that matter most (0, 255) often, the rest spread.
uint32_t RandomPixel(std::mt19937& rng) {
    uint32_t p = Random32(rng);
    switch (rng() % 4) {
    case 0:
        return p | 0xFF000000u;
    case 1:
        return p & 0x00FFFFFFu;
    default:
        return p;
    }
}

} // namespace

TEST(D3DSpanKernels, Div255IsExactRoundingOverTheWholeProductRange) {
    for (uint32_t x = 0; x <= 255u * 255u; ++x) {
        const uint32_t exact = (2 * x + 255) / 510; // round(x / 255); 255 is odd, so no ties
        ASSERT_EQ(Div255(x), exact) << x;
    }
}

TEST(D3DSpanKernels, WorkedBlendValues) {
    struct Case {
        BlendKind kind;
        uint32_t src, dst, expected;
    };
    const Case cases[] = {
            // SRCALPHA/INVSRCALPHA: red at alpha 0x80 over blue → (128, 0, 127).
            {BlendKind::Alpha, 0x80FF0000, 0xFF0000FF, 0xFF80007F},
            // Alpha 0 keeps, alpha 255 replaces, exactly.
            {BlendKind::Alpha, 0x00123456, 0xFF654321, 0xFF654321},
            {BlendKind::Alpha, 0xFF123456, 0xFF654321, 0xFF123456},
            // ONE/ONE saturates per channel.
            {BlendKind::Add, 0xFF404040, 0xFF404040, 0xFF808080},
            {BlendKind::Add, 0x00F08010, 0xFF20A0F8, 0xFFFFFFFF},
            // SRCALPHA/ONE: 0x80 at alpha 0x80 adds 0x40.
            {BlendKind::AlphaAdd, 0x80808080, 0xFF404040, 0xFF808080},
            // Blending off stores the colour; the top byte is always 0xFF.
            {BlendKind::Copy, 0x12345678, 0x00000000, 0xFF345678},
            {BlendKind::Keep, 0xFFFFFFFF, 0x00102030, 0xFF102030},
    };
    for (const Kernels* set : {&ScalarKernels(), &Sse2Kernels(), Avx2Kernels()}) {
        if (!set) continue;
        for (const Case& c : cases) {
            uint32_t d = c.dst;
            set->blend(&d, &c.src, 1, c.kind);
            EXPECT_EQ(d, c.expected)
                    << set->name << " kind " << int(c.kind) << " src " << std::hex << c.src;
        }
    }
    // The general blend with the same factors gives the same colour channels.
    EXPECT_EQ(BlendGeneral(0x80FF0000, 0xFF0000FF, Factor::SrcAlpha, Factor::InvSrcAlpha) &
                      0xFFFFFF,
              0x80007Fu);
    EXPECT_EQ(BlendGeneral(0x40FF8000, 0x20102030, Factor::Zero, Factor::SrcAlpha), 0x0804080Cu);
}

TEST(D3DSpanKernels, SimdSetsEqualTheScalarRulesOnRandomSpans) {
    std::mt19937 rng(1234);
    const Kernels& ref = ScalarKernels();
    const BlendKind kinds[] = {BlendKind::Copy, BlendKind::Alpha, BlendKind::AlphaAdd,
                               BlendKind::Add, BlendKind::Keep};
    for (const Kernels* set : FastSets()) {
        for (int round = 0; round < 300; ++round) {
            const int n = 1 + int(rng() % 41);
            std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n)),
                    colors(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                src[size_t(i)] = RandomPixel(rng);
                dst[size_t(i)] = Random32(rng);
                colors[size_t(i)] = RandomPixel(rng);
            }
            for (BlendKind kind : kinds) {
                std::vector<uint32_t> a = dst, b = dst;
                ref.blend(a.data(), src.data(), n, kind);
                set->blend(b.data(), src.data(), n, kind);
                ASSERT_EQ(a, b) << set->name << " blend " << int(kind);
                a = dst;
                b = dst;
                ref.blendConst(a.data(), src[0], n, kind);
                set->blendConst(b.data(), src[0], n, kind);
                ASSERT_EQ(a, b) << set->name << " blendConst " << int(kind);
            }
            std::vector<uint32_t> a = src, b = src;
            ref.modulate(a.data(), n, colors[0]);
            set->modulate(b.data(), n, colors[0]);
            ASSERT_EQ(a, b) << set->name << " modulate";
            a = src;
            b = src;
            ref.modulateVarying(a.data(), colors.data(), n);
            set->modulateVarying(b.data(), colors.data(), n);
            ASSERT_EQ(a, b) << set->name << " modulateVarying";
        }
    }
}

TEST(D3DSpanKernels, SimdBilinearEqualsTheScalarSampleEverywhere) {
    std::mt19937 rng(99);
    for (const Kernels* set : FastSets()) {
        for (int round = 0; round < 200; ++round) {
            const int w = 1 + int(rng() % 9), h = 1 + int(rng() % 9);
            const int pitch = w + int(rng() % 3);
            std::vector<uint32_t> texels(size_t(pitch) * size_t(h));
            for (uint32_t& t : texels) t = RandomPixel(rng);
            const TexView tex{texels.data(), pitch, w, h};
            // Start anywhere around the texture (outside it too), step any way.
            const int32_t s = int32_t(rng() % (24u << 16)) - (8 << 16);
            const int32_t t = int32_t(rng() % (24u << 16)) - (8 << 16);
            const int32_t ds = int32_t(rng() % (4u << 16)) - (2 << 16);
            const int32_t dt = int32_t(rng() % (2u << 16)) - (1 << 16);
            const int n = 1 + int(rng() % 37);
            std::vector<uint32_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
            ScalarKernels().sampleLinear(a.data(), n, tex, s, t, ds, dt);
            set->sampleLinear(b.data(), n, tex, s, t, ds, dt);
            ASSERT_EQ(a, b) << set->name << " round " << round;
        }
    }
}

TEST(D3DSpanKernels, BilinearOnATexelCentreIsThatTexelAndHalfwayMixesEvenly) {
    const uint32_t texels[4] = {0xFF000000, 0xFFFFFFFF, 0x00FF0000, 0x800000FF};
    const TexView tex{texels, 2, 2, 2};
    // Texel centres are at .5: (0.5, 0.5) is texel (0, 0), (1.5, 1.5) texel (1, 1).
    EXPECT_EQ(SampleLinearAt(tex, 0x8000, 0x8000), 0xFF000000u);
    EXPECT_EQ(SampleLinearAt(tex, 0x18000, 0x18000), 0x800000FFu);
    // Halfway between the top two: (0 · 128 + 255 · 128 + 128) >> 8 = 128.
    EXPECT_EQ(SampleLinearAt(tex, 0x10000, 0x8000), 0xFF808080u);
    // Outside the texture the edge texels are kept (clamp addressing).
    EXPECT_EQ(SampleLinearAt(tex, -(5 << 16), -(5 << 16)), 0xFF000000u);
    EXPECT_EQ(SamplePointAt(tex, 9 << 16, 1 << 16), 0x800000FFu);
    EXPECT_EQ(SamplePointAt(tex, 0xFFFF, 0x10000), 0x00FF0000u);
}

// The fused textured span against the reference's three steps (sample, modulate, blend), over
// random textures (1 x 1 up: the smallest take the sets' other reading of the neighbours), start
// points in and around the texture, steps any way, white and other colours, every blend kind the
// fused pass takes and spans that end inside a vector.
TEST(D3DSpanKernels, FusedBilinearBlendEqualsSampleModulateAndBlend) {
    std::mt19937 rng(4242);
    const BlendKind kinds[] = {BlendKind::Copy, BlendKind::Alpha, BlendKind::AlphaAdd,
                               BlendKind::Add};
    for (const Kernels* set : {&ScalarKernels(), &Sse2Kernels(), Avx2Kernels()}) {
        if (!set) continue;
        for (int round = 0; round < 400; ++round) {
            const int w = 1 + int(rng() % 12), h = 1 + int(rng() % 12);
            const int pitch = w + int(rng() % 3);
            std::vector<uint32_t> texels(size_t(pitch) * size_t(h));
            for (uint32_t& t : texels) t = RandomPixel(rng);
            const TexView tex{texels.data(), pitch, w, h};
            const int32_t s = int32_t(rng() % (28u << 16)) - (8 << 16);
            const int32_t t = int32_t(rng() % (28u << 16)) - (8 << 16);
            const int32_t ds = int32_t(rng() % (4u << 16)) - (2 << 16);
            const int32_t dt = int32_t(rng() % (2u << 16)) - (1 << 16);
            const int n = 1 + int(rng() % 300);
            const uint32_t color = rng() % 2 ? 0xFFFFFFFFu : RandomPixel(rng);
            const BlendKind kind = kinds[rng() % 4];
            std::vector<uint32_t> dst(static_cast<size_t>(n));
            for (uint32_t& d : dst) d = Random32(rng);
            std::vector<uint32_t> expected = dst, got = dst;
            std::vector<uint32_t> samples(static_cast<size_t>(n));
            ScalarKernels().sampleLinear(samples.data(), n, tex, s, t, ds, dt);
            if (color != 0xFFFFFFFFu) ScalarKernels().modulate(samples.data(), n, color);
            ScalarKernels().blend(expected.data(), samples.data(), n, kind);
            set->linearBlend(got.data(), n, tex, s, t, ds, dt, color, kind);
            ASSERT_EQ(expected, got) << set->name << " round " << round << " kind " << int(kind);
        }
    }
}
