// Saturation tables: which ones have the plain form min(i, top) that the surface row loops compute,
// and a display whose tables are written again between draws is drawn with the new ones.
#include <gtest/gtest.h>

#include <vector>

#include "framework/render/BlitKernels.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/SaturationTable.h"
#include "tests/render/DDImageTestUtil.h"

using namespace ddtest;

namespace {

TEST(SaturationTableForm, OnlyMinOfIndexAndTopIsPlain) {
    struct Case {
        const char* name;
        std::vector<int> values;
        int plainTop;
    } const cases[] = {
            {"5-bit table", Clamp(5), 31},
            {"8-bit table", Clamp(8), 255},
            {"one entry", {0}, 0},
            {"top below the last index", {0, 1, 1, 1}, 1},
            {"identity", {0, 1, 2, 3}, 3},
            {"empty", {}, -1},
            {"top past the last index", {0, 1, 5}, -1},
            {"negative top", {0, 0, -1}, -1},
            {"a wrong entry in the middle", {0, 1, 3, 3, 3}, -1},
            {"wraps instead of saturating", {0, 1, 2, 3, 0, 1, 3}, -1},
    };
    for (const Case& c : cases) {
        SaturationTable t(c.values);
        EXPECT_EQ(t.PlainTop(), c.plainTop) << c.name;
        EXPECT_EQ(t.size(), c.values.size()) << c.name;
        // Assigning over a table works the form out again.
        SaturationTable u(Clamp(4));
        u = c.values;
        EXPECT_EQ(u.PlainTop(), c.plainTop) << c.name;
    }
}

class SaturationRewrite : public SurfaceWorld {
protected:
    void TearDown() override {
        ForceBlitLevel(BestBlitLevel());
        SurfaceWorld::TearDown();
    }
};

// Additive draws read the tables. A table that wraps must be drawn by the plain loops; a
// verdict kept from the plain tables the display had before would send it to the row loops,
// which compute min(i, top) and draw other pixels.
TEST_F(SaturationRewrite, TablesWrittenBetweenDrawsAreUsedAtEveryLevel) {
    const int w = 37, h = 5;
    std::vector<uint32_t> spx(size_t(w) * h);
    for (size_t i = 0; i < spx.size(); ++i) spx[i] = 0xFF000000u | uint32_t(i * 0x0A1B2C3u);
    for (const Layout& layout : {Layouts()[0], Layouts()[4]}) {
        StartWith(layout);
        const auto wrapping = [](const SaturationTable& plain) {
            std::vector<int> t(plain.size());
            const int top = plain[plain.size() - 1];
            for (size_t i = 0; i < t.size(); ++i) t[i] = int(i) & top;
            return t;
        };
        const SaturationTable plain[3] = {display->redClamp, display->greenClamp,
                                          display->blueClamp};
        const std::vector<int> wrap[3] = {wrapping(plain[0]), wrapping(plain[1]),
                                          wrapping(plain[2])};
        std::vector<uint32_t> expected;
        for (BlitLevel level : {BlitLevel::Plain, BlitLevel::Sse2, BlitLevel::Avx2}) {
            ForceBlitLevel(level);
            MemoryImage source(&app);
            source.SetPixels(spx.data(), w, h, true);
            DDImage* target = SurfaceImage(w, h, layout.bits == 16 ? 0x7BEFu : 0x7F7F7Fu);
            const IntRect part(0, 0, w, h), clip(0, 0, w, h);
            for (int round = 0; round < 2; ++round) {
                display->redClamp = plain[0];
                display->greenClamp = plain[1];
                display->blueClamp = plain[2];
                target->DrawImage(&source, 0, 0, part, RgbaColor::White, DrawMode::Additive);
                display->redClamp = wrap[0];
                display->greenClamp = wrap[1];
                display->blueClamp = wrap[2];
                target->DrawImage(&source, 0, 0, part, RgbaColor::White, DrawMode::Additive);
                target->DrawImageScaled(&source, IntRect(1, 0, w - 3, h), part, clip,
                                        RgbaColor(200, 90, 40, 180), DrawMode::Additive, false);
            }
            const std::vector<uint32_t> values = AllOf(*target);
            images.clear();
            if (level == BlitLevel::Plain)
                expected = values;
            else
                ASSERT_EQ(values, expected) << layout.name << ", level " << int(level);
        }
    }
}

} // namespace
