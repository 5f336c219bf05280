// Every blit level draws the same pixels: each fast row loop (SSE2, AVX2) against the plain loops,
// over random sizes, positions, clips, colours, alphas and modes, bit for bit, on memory images
// and on surfaces of every layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "framework/render/BlitKernels.h"
#include "framework/render/FilteredStretch.h"
#include "framework/render/MemoryImage.h"
#include "tests/render/DDImageTestUtil.h"

using namespace ddtest;

namespace {

const BlitLevel kFastLevels[] = {BlitLevel::Sse2, BlitLevel::Avx2};

// A picture with runs of transparent, opaque and translucent pixels, as sprites have; with few
// colours it can be made palettised.
std::vector<uint32_t> RandomPicture(std::mt19937& rng, int w, int h, bool fewColours) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    std::uniform_int_distribution<uint32_t> any;
    std::vector<uint32_t> colours;
    for (int i = 0; i < 12; ++i) colours.push_back(any(rng));
    size_t i = 0;
    while (i < px.size()) {
        const size_t run = 1 + any(rng) % 9;
        const uint32_t kind = any(rng) % 4;
        for (size_t k = 0; k < run && i < px.size(); ++k, ++i) {
            uint32_t p = fewColours ? colours[any(rng) % colours.size()] : any(rng);
            const uint32_t a = kind == 0 ? 0 : (kind == 1 ? 255 : (p >> 24));
            if (fewColours)
                p = (p & 0xFFFFFF) |
                    (kind == 0 ? 0 : (kind == 1 ? 0xFF000000u : (p & 0xFF000000u)));
            else
                p = (p & 0xFFFFFF) | (a << 24);
            px[i] = p;
        }
    }
    return px;
}

RgbaColor RandomColour(std::mt19937& rng) {
    std::uniform_int_distribution<int> c(0, 255);
    switch (c(rng) % 4) {
    case 0:
        return RgbaColor::White;
    case 1: {
        const int g = c(rng);
        return RgbaColor(g, g, g, c(rng));
    }
    case 2:
        return RgbaColor(c(rng), c(rng), c(rng), 255);
    default:
        return RgbaColor(c(rng), c(rng), c(rng), c(rng));
    }
}

IntRect RandomRect(std::mt19937& rng, int w, int h) {
    std::uniform_int_distribution<int> x(-w / 2, w), y(-h / 2, h), sw(0, w + 8), sh(0, h + 8);
    return IntRect(x(rng), y(rng), sw(rng), sh(rng));
}

// One random draw, the same whatever the level.
struct Draw {
    enum Kind { Blit, Nearest, Filtered, Rotated, Mirrored, NearestMirrored } kind;
    int x, y;
    IntRect part, dest, clip;
    RgbaColor colour;
    DrawMode mode;
    double angle;
    float cx, cy;

    static Draw Random(std::mt19937& rng, int srcW, int srcH, int dstW, int dstH, bool surface) {
        std::uniform_int_distribution<int> any(0, 1 << 20);
        Draw d;
        d.kind = Kind(any(rng) % (surface ? 6 : 4));
        d.x = any(rng) % (dstW + 10) - 5;
        d.y = any(rng) % (dstH + 10) - 5;
        d.part = IntRect(0, 0, srcW, srcH);
        if (any(rng) % 2) {
            const int px = any(rng) % srcW, py = any(rng) % srcH;
            d.part = IntRect(px, py, 1 + any(rng) % (srcW - px), 1 + any(rng) % (srcH - py));
        }
        d.dest = RandomRect(rng, dstW, dstH);
        d.clip = any(rng) % 3 ? IntRect(0, 0, dstW, dstH) : RandomRect(rng, dstW, dstH);
        d.colour = RandomColour(rng);
        d.mode = any(rng) % 3 ? DrawMode::Normal : DrawMode::Additive;
        d.angle = (any(rng) % 628) / 100.0;
        d.cx = float(any(rng) % (srcW + 1));
        d.cy = float(any(rng) % (srcH + 1));
        return d;
    }

    void On(Image& target, Image* source) const {
        switch (kind) {
        case Blit:
            target.DrawImage(source, x, y, part, colour, mode);
            break;
        case Nearest:
        case Filtered:
            target.DrawImageScaled(source, dest, part, clip, colour, mode, kind == Nearest);
            break;
        case Rotated:
            target.DrawImageRotated(source, float(x) + 0.25f, float(y) + 0.5f, part, clip, colour,
                                    mode, angle, cx, cy);
            break;
        case Mirrored:
            target.DrawImageMirrored(source, x, y, part, colour, mode);
            break;
        case NearestMirrored:
            target.DrawImageScaledMirrored(source, dest, part, clip, colour, mode, true);
            break;
        }
    }
    std::string Name() const {
        static const char* names[] = {"blit",    "nearest",  "filtered",
                                      "rotated", "mirrored", "nearest mirrored"};
        return std::string(names[kind]) + (mode == DrawMode::Additive ? " additive" : "") +
               " colour " + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
               std::to_string(colour.blue) + "," + std::to_string(colour.alpha);
    }
};

// The pixels of a memory image, row by row.
std::vector<uint32_t> PixelsOf(MemoryImage& image) {
    const uint32_t* got = image.GetPixels();
    return std::vector<uint32_t>(got, got + size_t(image.width) * size_t(image.height));
}

class BlitAgreement : public SurfaceWorld {
protected:
    void TearDown() override {
        ForceBlitLevel(BestBlitLevel());
        SurfaceWorld::TearDown();
    }

    // Draws a case at the plain level, then at each fast level, and expects every fast level to
    // leave the plain level's values: `draw` draws at the level in force and returns what it left.
    // `what` names the case in a failure.
    void ExpectEveryLevelAgrees(const std::function<std::vector<uint32_t>()>& draw,
                                const std::string& what) {
        std::vector<uint32_t> expected;
        for (int level = 0; level < 3; ++level) {
            ForceBlitLevel(level == 0 ? BlitLevel::Plain : kFastLevels[level - 1]);
            std::vector<uint32_t> values = draw();
            if (HasFatalFailure()) return;
            if (level == 0)
                expected = std::move(values);
            else
                ASSERT_EQ(values, expected) << what << ", level " << level;
        }
    }
};

TEST_F(BlitAgreement, FastLevelsDrawMemoryImagesLikeThePlainLoops) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> any(0, 1 << 20);
    // The last trials draw opaque sources (no alpha to weigh: the rules' other branches).
    for (int trial = 0; trial < 1800; ++trial) {
        const int sw = 1 + any(rng) % 40, sh = 1 + any(rng) % 30;
        const int dw = 1 + any(rng) % 70, dh = 1 + any(rng) % 40;
        const bool few = any(rng) % 4 == 0;
        const bool opaqueSource = trial >= 1500;
        MemoryImage source;
        std::vector<uint32_t> spx = RandomPicture(rng, sw, sh, few);
        if (opaqueSource)
            for (uint32_t& p : spx) p |= 0xFF000000u;
        source.SetPixels(spx.data(), sw, sh, true);
        if (few) source.ConvertToPalette();
        // Opaque destinations (the screen) most of the time, translucent ones too.
        std::vector<uint32_t> dpx = RandomPicture(rng, dw, dh, false);
        const bool opaque = any(rng) % 4 != 0;
        if (opaque)
            for (uint32_t& p : dpx) p |= 0xFF000000u;
        const Draw draw = Draw::Random(rng, sw, sh, dw, dh, false);

        const std::string what = "trial " + std::to_string(trial) + ", " + draw.Name() +
                                 ", source " + std::to_string(sw) + "x" + std::to_string(sh) +
                                 (few ? " palettised" : "") + (opaqueSource ? " opaque" : "") +
                                 ", destination " + std::to_string(dw) + "x" + std::to_string(dh) +
                                 (opaque ? " opaque" : "");
        ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                [&] {
                    MemoryImage target;
                    target.SetPixels(dpx.data(), dw, dh, true);
                    draw.On(target, &source);
                    return PixelsOf(target);
                },
                what));
    }
}

TEST_F(BlitAgreement, FastLevelsDrawSurfacesLikeThePlainLoops) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> any(0, 1 << 20);
    for (const Layout& layout : Layouts()) {
        StartWith(layout);
        for (int trial = 0; trial < 300; ++trial) {
            const int sw = 1 + any(rng) % 40, sh = 1 + any(rng) % 30;
            const int dw = 1 + any(rng) % 70, dh = 1 + any(rng) % 40;
            const bool few = any(rng) % 5 == 0;
            const std::vector<uint32_t> spx = RandomPicture(rng, sw, sh, few);
            std::vector<uint32_t> dvalues(size_t(dw) * size_t(dh));
            for (uint32_t& v : dvalues)
                v = uint32_t(any(rng)) * 2654435761u & (layout.bits == 16 ? 0xFFFFu : 0xFFFFFFu);
            const Draw draw = Draw::Random(rng, sw, sh, dw, dh, true);

            // The destination's values are written as they are, in the layout's width.
            auto paint = [&](DDImage& target) {
                DDSURFACEDESC desc;
                ASSERT_EQ(target.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
                for (int y = 0; y < dh; ++y) {
                    auto* row = static_cast<uint8_t*>(desc.lpSurface) + int64_t(y) * desc.lPitch;
                    for (int x = 0; x < dw; ++x) {
                        const uint32_t v = dvalues[size_t(y) * size_t(dw) + size_t(x)];
                        if (layout.bits == 16)
                            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
                        else
                            reinterpret_cast<uint32_t*>(row)[x] = v;
                    }
                }
                target.surface->Unlock(nullptr);
            };
            const std::string what = std::string(layout.name) + " trial " + std::to_string(trial) +
                                     ", " + draw.Name() + ", source " + std::to_string(sw) + "x" +
                                     std::to_string(sh) + (few ? " palettised" : "") +
                                     ", destination " + std::to_string(dw) + "x" +
                                     std::to_string(dh);
            ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                    [&] {
                        MemoryImage source(&app);
                        source.SetPixels(spx.data(), sw, sh, true);
                        if (few) source.ConvertToPalette();
                        DDImage* target = SurfaceImage(dw, dh, 0);
                        paint(*target);
                        draw.On(*target, &source);
                        const std::vector<uint32_t> values = AllOf(*target);
                        images.clear();
                        return values;
                    },
                    what));
        }
    }
}

// The plain level is the reference only while the others are used: the best level is the one in
// force unless a test forces another.
TEST_F(BlitAgreement, LevelSwitchFallsBackToWhatTheProcessorHas) {
    EXPECT_EQ(CurrentBlitLevel(), BestBlitLevel());
    ForceBlitLevel(BlitLevel::Plain);
    EXPECT_EQ(CurrentBlitLevel(), BlitLevel::Plain);
    EXPECT_EQ(FastBlitKernels(), nullptr);
    ForceBlitLevel(BlitLevel::Avx2);
    EXPECT_EQ(CurrentBlitLevel(), Avx2BlitKernels() ? BlitLevel::Avx2 : BlitLevel::Sse2);
    EXPECT_NE(FastBlitKernels(), nullptr);
}

// Long rows cross many whole vectors: every pixel of an 800-pixel row agrees, for each family.
TEST_F(BlitAgreement, LongRowsAgreeAcrossWholeVectors) {
    std::mt19937 rng(7);
    const int w = 803, h = 3;
    const std::vector<uint32_t> spx = RandomPicture(rng, w, h, false);
    std::vector<uint32_t> dpx = RandomPicture(rng, w, h, false);
    for (uint32_t& p : dpx) p |= 0xFF000000u;
    const RgbaColor tints[] = {RgbaColor::White, RgbaColor(255, 128, 64, 200),
                               RgbaColor(90, 90, 90, 255)};
    for (const RgbaColor& tint : tints) {
        for (DrawMode mode : {DrawMode::Normal, DrawMode::Additive}) {
            ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                    [&] {
                        MemoryImage source, target;
                        source.SetPixels(spx.data(), w, h, true);
                        target.SetPixels(dpx.data(), w, h, true);
                        target.DrawImage(&source, 0, 0, IntRect(0, 0, w, h), tint, mode);
                        target.DrawImageScaled(&source, IntRect(-3, 0, w + 40, h),
                                               IntRect(0, 0, w, h), IntRect(0, 0, w, h), tint, mode,
                                               true);
                        target.DrawImageScaled(&source, IntRect(0, 0, w - 100, h),
                                               IntRect(0, 0, w, h), IntRect(0, 0, w, h), tint, mode,
                                               false);
                        return PixelsOf(target);
                    },
                    "long row"));
        }
    }
}

// Stretches and rotations of long rows at many scales: the columns a vector of destination pixels
// reads lie within one vector, within two, or further apart, rise or fall (mirrored), and the
// last ones end at the source row's end. Every level draws what the plain loops draw, on memory and on every layout.
struct LongCase {
    const char* name;
    int sourceWidth; // the source is sourceWidth x 4, drawn over a destination 803 x 5
    IntRect dest;
    bool nearest;
    double angle;  // a rotated draw when not 0
    bool mirrored; // a mirrored nearest stretch (surfaces only)
};

const LongCase kLongCases[] = {
        {"up 2x", 402, IntRect(-3, 0, 804, 5), false, 0, false},
        {"up 1.37x", 590, IntRect(0, -1, 808, 7), false, 0, false},
        {"down 0.7x", 803, IntRect(5, 0, 562, 5), false, 0, false},
        {"down 0.3x", 803, IntRect(0, 0, 241, 5), false, 0, false},
        {"nearest up 2x", 402, IntRect(-3, 0, 804, 5), true, 0, false},
        {"nearest down 0.7x", 803, IntRect(1, 0, 562, 5), true, 0, false},
        {"nearest down 0.1x", 803, IntRect(0, 0, 80, 5), true, 0, false},
        {"nearest mirrored up 2x", 402, IntRect(-3, 0, 804, 5), true, 0, true},
        {"nearest mirrored down 0.7x", 803, IntRect(1, 0, 562, 5), true, 0, true},
        {"rotated slightly", 803, IntRect(), false, 0.004, false},
        {"rotated a quarter turn back", 803, IntRect(), false, -1.5, false},
};

void DrawLongCase(Image& target, Image* source, const LongCase& c, const RgbaColor& tint,
                  DrawMode mode) {
    const IntRect part(0, 0, c.sourceWidth, 4), clip(0, 0, 803, 5);
    if (c.mirrored)
        target.DrawImageScaledMirrored(source, c.dest, part, clip, tint, mode, true);
    else if (c.angle != 0)
        target.DrawImageRotated(source, -0.25f, 0.5f, part, clip, tint, mode, c.angle, 401.0f,
                                2.0f);
    else
        target.DrawImageScaled(source, c.dest, part, clip, tint, mode, c.nearest);
}

TEST_F(BlitAgreement, LongStretchesAndRotationsAgreeAtEveryScale) {
    std::mt19937 rng(11);
    const std::vector<uint32_t> dpx = RandomPicture(rng, 803, 5, false);
    const std::vector<RgbaColor> tintList = {RgbaColor::White, RgbaColor(255, 128, 64, 200)};
    for (const LongCase& c : kLongCases) {
        const std::vector<uint32_t> spx = RandomPicture(rng, c.sourceWidth, 4, false);
        for (const RgbaColor& tint : c.mirrored ? std::vector<RgbaColor>{} : tintList)
            for (DrawMode mode : {DrawMode::Normal, DrawMode::Additive}) {
                ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                        [&] {
                            MemoryImage source, target;
                            source.SetPixels(spx.data(), c.sourceWidth, 4, true);
                            target.SetPixels(dpx.data(), 803, 5, true);
                            DrawLongCase(target, &source, c, tint, mode);
                            return PixelsOf(target);
                        },
                        c.name));
            }
        for (const Layout& layout : Layouts()) {
            StartWith(layout);
            ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                    [&] {
                        MemoryImage source(&app);
                        source.SetPixels(spx.data(), c.sourceWidth, 4, true);
                        DDImage* target =
                                SurfaceImage(803, 5, layout.bits == 16 ? 0x5A5Au : 0x123456u);
                        for (const RgbaColor& tint : tintList)
                            for (DrawMode mode : {DrawMode::Normal, DrawMode::Additive})
                                DrawLongCase(*target, &source, c, tint, mode);
                        const std::vector<uint32_t> values = AllOf(*target);
                        images.clear();
                        return values;
                    },
                    std::string(layout.name) + ", " + c.name));
        }
    }
}

} // namespace

// Many small filtered draws whose sizes repeat, as particles make: the weights worked out for a
// size are kept and used again, also for another source of the same size, and more sizes than
// are kept come and go. Sources shorter than a vector's reach (8 pixels) and longer ones, whole
// or palettised, on memory images and every layout, at every level alike.
TEST_F(BlitAgreement, RepeatedSmallFilteredDrawsAgree) {
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> any(0, 1 << 20);
    struct Source {
        int w, h;
        bool few;
        std::vector<uint32_t> px;
    };
    std::vector<Source> sources;
    for (const auto& [w, h, few] : {std::tuple{8, 8, false}, std::tuple{8, 8, true},
                                    std::tuple{3, 5, false}, std::tuple{70, 9, false}})
        sources.push_back({w, h, few, RandomPicture(rng, w, h, few)});
    // A pool of 20 shapes (more than are kept): widths and heights from a few values, so that
    // shapes share a width or a height, and a part of the source or all of it.
    struct Shape {
        int w, h;
        bool whole;
    };
    std::vector<Shape> shapes;
    for (int i = 0; i < 20; ++i)
        shapes.push_back({1 + any(rng) % 6 * 4, 1 + any(rng) % 6 * 4, i % 3 != 0});
    struct Sprite {
        size_t source;
        IntRect dest, part;
        RgbaColor colour;
        DrawMode mode;
    };
    std::vector<Sprite> sprites;
    for (int i = 0; i < 400; ++i) {
        const Shape& shape = shapes[size_t(any(rng)) % shapes.size()];
        const size_t source = size_t(any(rng)) % sources.size();
        const Source& s = sources[source];
        const IntRect part = shape.whole ? IntRect(0, 0, s.w, s.h)
                                         : IntRect(s.w / 4, 0, s.w - s.w / 4, s.h / 2 + 1);
        sprites.push_back(
                {source, IntRect(any(rng) % 90 - 10, any(rng) % 50 - 10, shape.w, shape.h), part,
                 RandomColour(rng), any(rng) % 3 ? DrawMode::Normal : DrawMode::Additive});
    }
    auto drawAll = [&](Image& target, std::vector<std::unique_ptr<MemoryImage>>& images) {
        for (const Sprite& s : sprites)
            target.DrawImageScaled(images[s.source].get(), s.dest, s.part, IntRect(0, 0, 80, 40),
                                   s.colour, s.mode, false);
    };
    auto makeSources = [&](DovraAppBase* owner) {
        std::vector<std::unique_ptr<MemoryImage>> images;
        for (const Source& s : sources) {
            auto image =
                    owner ? std::make_unique<MemoryImage>(owner) : std::make_unique<MemoryImage>();
            image->SetPixels(s.px.data(), s.w, s.h, true);
            if (s.few) image->ConvertToPalette();
            images.push_back(std::move(image));
        }
        return images;
    };
    std::vector<uint32_t> dpx = RandomPicture(rng, 80, 40, false);
    for (uint32_t& p : dpx) p |= 0xFF000000u;
    ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
            [&] {
                auto images = makeSources(nullptr);
                MemoryImage target;
                target.SetPixels(dpx.data(), 80, 40, true);
                drawAll(target, images);
                return PixelsOf(target);
            },
            "memory"));
    for (const Layout& layout : Layouts()) {
        StartWith(layout);
        ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                [&] {
                    auto images = makeSources(&app);
                    DDImage* target = SurfaceImage(80, 40, layout.bits == 16 ? 0x5A5Au : 0x123456u);
                    drawAll(*target, images);
                    const std::vector<uint32_t> values = AllOf(*target);
                    images.clear();
                    this->images.clear();
                    return values;
                },
                layout.name));
    }
}

// A large filtered stretch drawn again with the same picture, part, size and colour is drawn from
// the stretched picture the destination kept; each step here is drawn on the kept destination and
// on a fresh copy of it (which draws the stretch afresh), in every layout: the first draw, the
// second (which makes the picture), the third (which uses it), the same size elsewhere, a source
// whose pixels changed, another colour and the additive mode, and a draw too small to keep.
TEST_F(BlitAgreement, AStretchDrawnAgainFromAKeptPictureIsTheStretchDrawnAfresh) {
    struct Step {
        IntRect dest;
        RgbaColor colour;
        DrawMode mode;
        bool newPixels;
    };
    const RgbaColor tint(200, 120, 60, 180);
    const Step steps[] = {
            {IntRect(5, 4, 170, 130), RgbaColor::White, DrawMode::Normal, false},
            {IntRect(5, 4, 170, 130), RgbaColor::White, DrawMode::Normal, false},
            {IntRect(5, 4, 170, 130), RgbaColor::White, DrawMode::Normal, false},
            {IntRect(11, 9, 170, 130), RgbaColor::White, DrawMode::Normal, false},
            {IntRect(11, 9, 170, 130), RgbaColor::White, DrawMode::Normal, true},
            {IntRect(11, 9, 170, 130), RgbaColor::White, DrawMode::Normal, false},
            {IntRect(0, 0, 170, 130), tint, DrawMode::Additive, false},
            {IntRect(0, 0, 170, 130), tint, DrawMode::Additive, false},
            {IntRect(0, 0, 170, 130), tint, DrawMode::Normal, false},
            {IntRect(0, 0, 60, 40), RgbaColor::White, DrawMode::Normal, false},
            {IntRect(0, 0, 60, 40), RgbaColor::White, DrawMode::Normal, false},
    };
    constexpr int kW = 190, kH = 150;
    auto values = [](DDImage& im) {
        DDSURFACEDESC d;
        std::vector<uint32_t> out;
        EXPECT_EQ(im.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < im.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(d.lpSurface) + int64_t(y) * d.lPitch;
            for (int x = 0; x < im.width; ++x)
                out.push_back(d.ddpfPixelFormat.dwRGBBitCount == 16
                                      ? reinterpret_cast<const uint16_t*>(row)[x]
                                      : reinterpret_cast<const uint32_t*>(row)[x]);
        }
        im.surface->Unlock(nullptr);
        return out;
    };
    auto setValues = [](DDImage& im, const std::vector<uint32_t>& v) {
        DDSURFACEDESC d;
        ASSERT_EQ(im.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < im.height; ++y) {
            auto* row = static_cast<uint8_t*>(d.lpSurface) + int64_t(y) * d.lPitch;
            for (int x = 0; x < im.width; ++x) {
                const uint32_t p = v[size_t(y) * size_t(im.width) + size_t(x)];
                if (d.ddpfPixelFormat.dwRGBBitCount == 16)
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(p);
                else
                    reinterpret_cast<uint32_t*>(row)[x] = p;
            }
        }
        im.surface->Unlock(nullptr);
    };
    std::mt19937 rng(5150);
    for (const Layout& layout : Layouts()) {
        StartWith(layout);
        MemoryImage source(&app);
        std::vector<uint32_t> spx = RandomPicture(rng, 90, 70, false);
        source.SetPixels(spx.data(), 90, 70, true);
        DDImage* kept = SurfaceImage(kW, kH, 0);
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& s = steps[i];
            if (s.newPixels) {
                spx = RandomPicture(rng, 90, 70, false);
                source.SetPixels(spx.data(), 90, 70, true);
            }
            DDImage* fresh = SurfaceImage(kW, kH, 0);
            setValues(*fresh, values(*kept));
            const IntRect part(3, 2, 80, 60), clip(0, 0, kW, kH);
            fresh->DrawImageScaled(&source, s.dest, part, clip, s.colour, s.mode, false);
            kept->DrawImageScaled(&source, s.dest, part, clip, s.colour, s.mode, false);
            ASSERT_EQ(values(*kept), values(*fresh)) << layout.name << " step " << i;
        }
        images.clear();
    }
}

// Which filtered stretches take each destination pixel from exactly one source pixel: scale 1
// both ways, whole source pixels, all inside the source. Anything else is filtered.
TEST(FilteredStretchAtScaleOne, OnlyWholePixelsAtScaleOneInsideTheSourceAreFound) {
    struct Case {
        IntRect dest;
        DoubleRect part;
        bool unit;
    };
    const Case cases[] = {
            {IntRect(0, 0, 20, 10), DoubleRect(0, 0, 20, 10), true},
            {IntRect(-5, 7, 20, 10), DoubleRect(3, 4, 20, 10), true},
            {IntRect(0, 0, 1, 1), DoubleRect(39, 29, 1, 1), true},
            {IntRect(0, 0, 40, 30), DoubleRect(0, 0, 40, 30), true},
            {IntRect(0, 0, 20, 10), DoubleRect(0.5, 0, 20, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, 0.25, 20, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, 0, 19.5, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, 0, 20, 10.5), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, 0, 21, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, 0, 20, 5), false},
            {IntRect(0, 0, 20, 10), DoubleRect(-1, 0, 20, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, -1, 20, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(21, 0, 20, 10), false},
            {IntRect(0, 0, 20, 10), DoubleRect(0, 21, 20, 10), false},
            {IntRect(0, 0, 41, 10), DoubleRect(0, 0, 41, 10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtUnitScale(c.dest, c.part, 40, 30), c.unit)
                << "part " << c.part.x << "," << c.part.y << " " << c.part.width << "x"
                << c.part.height << " onto " << c.dest.width << "x" << c.dest.height;
}

// Filtered draws at scale 1 on whole pixels (the scene's sprites) against the plain loops' filter,
// bit for bit, at every level, on memory images (opaque and translucent) and on every layout:
// widths around whole vectors, source parts at offsets, clips on every side, destinations partly
// outside, source alphas across the range and at their edges, white, grey, tinted, translucent
// and clear colours, the additive mode, and the near misses (one pixel more or less, a part past
// the source's edge, a half-pixel offset of the clip's cut at scale 2) that go through the filter.
TEST_F(BlitAgreement, FilteredDrawsAtScaleOneAgreeWithTheFilter) {
    constexpr int kSrcW = 70, kSrcH = 24, kDstW = 90, kDstH = 40;
    std::mt19937 rng(4242);
    // Every alpha on the first row, the edge alphas on random colours below it, runs after that.
    std::vector<uint32_t> spx = RandomPicture(rng, kSrcW, kSrcH, false);
    const uint32_t edges[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::uniform_int_distribution<uint32_t> any;
    for (int x = 0; x < kSrcW; ++x) {
        spx[size_t(x)] = (uint32_t(x * 255 / (kSrcW - 1)) << 24) | (any(rng) & 0xFFFFFFu);
        spx[size_t(kSrcW + x)] = (edges[size_t(x) % std::size(edges)] << 24) | 0xFFFFFFu;
        spx[size_t(2 * kSrcW + x)] =
                (edges[size_t(x) % std::size(edges)] << 24) | (any(rng) & 0xFFFFFFu);
    }
    struct Case {
        IntRect dest, part, clip;
    };
    const IntRect all(0, 0, kDstW, kDstH);
    std::vector<Case> cases;
    for (int w : {1, 3, 7, 8, 9, 17, 33, 70})
        cases.push_back({IntRect(2, 1, w, 3), IntRect(0, 0, w, 3), all});
    const Case more[] = {
            {IntRect(5, 3, 40, 20), IntRect(11, 2, 40, 20), all},
            {IntRect(-7, -3, 40, 20), IntRect(0, 0, 40, 20), all},
            {IntRect(70, 30, 40, 20), IntRect(0, 0, 40, 20), all},
            {IntRect(5, 3, 40, 20), IntRect(0, 0, 40, 20), IntRect(9, 0, kDstW, kDstH)},
            {IntRect(5, 3, 40, 20), IntRect(0, 0, 40, 20), IntRect(0, 6, kDstW, kDstH)},
            {IntRect(5, 3, 40, 20), IntRect(0, 0, 40, 20), IntRect(0, 0, 37, 17)},
            {IntRect(5, 3, 40, 20), IntRect(0, 0, 40, 20), IntRect(13, 7, 9, 5)},
            {IntRect(0, 0, kSrcW, kSrcH), IntRect(0, 0, kSrcW, kSrcH), all},
            // Not at scale 1: through the filter.
            {IntRect(5, 3, 41, 20), IntRect(0, 0, 40, 20), all},
            {IntRect(5, 3, 39, 20), IntRect(0, 0, 40, 20), all},
            {IntRect(5, 3, 40, 21), IntRect(0, 0, 40, 20), all},
            {IntRect(5, 3, 40, 20), IntRect(50, 2, 40, 20), all},
            {IntRect(5, 3, 40, 20), IntRect(10, 10, 40, 20), all},
            {IntRect(5, 3, 80, 40), IntRect(0, 0, 40, 20), IntRect(6, 4, kDstW, kDstH)},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    const std::tuple<RgbaColor, DrawMode> looks[] = {
            {RgbaColor::White, DrawMode::Normal},
            {RgbaColor(255, 255, 255, 128), DrawMode::Normal},
            {RgbaColor(90, 90, 90, 255), DrawMode::Normal},
            {RgbaColor(200, 120, 60, 180), DrawMode::Normal},
            {RgbaColor(200, 120, 60, 0), DrawMode::Normal},
            {RgbaColor::White, DrawMode::Additive},
            {RgbaColor(200, 120, 60, 180), DrawMode::Additive},
    };
    auto name = [&](size_t c, size_t l) {
        const Case& k = cases[c];
        const RgbaColor& colour = std::get<0>(looks[l]);
        return "case " + std::to_string(c) + " (" + std::to_string(k.dest.width) + "x" +
               std::to_string(k.dest.height) + " at " + std::to_string(k.dest.x) + "," +
               std::to_string(k.dest.y) + "), colour " + std::to_string(colour.red) + "," +
               std::to_string(colour.green) + "," + std::to_string(colour.blue) + "," +
               std::to_string(colour.alpha) +
               (std::get<1>(looks[l]) == DrawMode::Additive ? " additive" : "");
    };
    for (bool opaque : {true, false}) {
        std::vector<uint32_t> dpx = RandomPicture(rng, kDstW, kDstH, false);
        if (opaque)
            for (uint32_t& p : dpx) p |= 0xFF000000u;
        for (size_t c = 0; c < cases.size(); ++c)
            for (size_t l = 0; l < std::size(looks); ++l) {
                ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                        [&] {
                            MemoryImage source;
                            source.SetPixels(spx.data(), kSrcW, kSrcH, true);
                            MemoryImage target;
                            target.SetPixels(dpx.data(), kDstW, kDstH, true);
                            target.DrawImageScaled(&source, cases[c].dest, cases[c].part,
                                                   cases[c].clip, std::get<0>(looks[l]),
                                                   std::get<1>(looks[l]), false);
                            return PixelsOf(target);
                        },
                        std::string("memory") + (opaque ? "" : " translucent") + ", " +
                                name(c, l)));
            }
    }
    // Surfaces start with values of every channel (hashes of the position).
    auto paint = [](DDImage& im) {
        DDSURFACEDESC d;
        ASSERT_EQ(im.surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < im.height; ++y) {
            auto* row = static_cast<uint8_t*>(d.lpSurface) + int64_t(y) * d.lPitch;
            for (int x = 0; x < im.width; ++x) {
                const uint32_t v = uint32_t(y * im.width + x + 1) * 2654435761u;
                if (d.ddpfPixelFormat.dwRGBBitCount == 16)
                    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v >> 16);
                else
                    reinterpret_cast<uint32_t*>(row)[x] = v & 0xFFFFFFu;
            }
        }
        im.surface->Unlock(nullptr);
    };
    for (const Layout& layout : Layouts()) {
        StartWith(layout);
        for (size_t c = 0; c < cases.size(); ++c)
            for (size_t l = 0; l < std::size(looks); ++l) {
                ASSERT_NO_FATAL_FAILURE(ExpectEveryLevelAgrees(
                        [&] {
                            MemoryImage source(&app);
                            source.SetPixels(spx.data(), kSrcW, kSrcH, true);
                            DDImage* target = SurfaceImage(kDstW, kDstH, 0);
                            paint(*target);
                            target->DrawImageScaled(&source, cases[c].dest, cases[c].part,
                                                    cases[c].clip, std::get<0>(looks[l]),
                                                    std::get<1>(looks[l]), false);
                            const std::vector<uint32_t> values = AllOf(*target);
                            images.clear();
                            return values;
                        },
                        std::string(layout.name) + ", " + name(c, l)));
            }
    }
}
