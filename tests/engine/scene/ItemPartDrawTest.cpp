// How item parts draw: repeats, scale about the scale point, alpha and tint, mirroring, the
// highlight of hovered items, text mode and trail ghosts; each family also as a golden picture
// (tests/data/engine/part_*.png; TOVINA_UPDATE_GOLDEN=1 writes them again).
#include <gtest/gtest.h>

#include "engine/media/QCFont.h"
#include "engine/scene/ItemRegistry.h"
#include "engine/scene/QCItem.h"
#include "framework/render/Graphics.h"
#include "tests/core/BlockFont.h"
#include "tests/engine/media/EngineTestSupport.h"
#include "tests/engine/scene/SceneTestKit.h"
#include "tests/engine/widgets/WidgetTestKit.h"

using namespace enginetest;

namespace {

// Draws item parts straight through QCItemPart::Draw and reads the result back pixel by pixel. A
// test collects items with Add, builds the scene from them with Load, changes fields of the loaded
// parts, then calls Draw for a picture and picks out pixels with At. Add and Load share the two
// member lists, so every Add has to come before Load. Four of the tests also compare the whole
// picture with a golden one, which covers pixels that have no assertion of their own.
constexpr uint32_t kBlack = 0xFF000000u;

class PartDrawing : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SaveTestSet("body", {SheetAnimation("bodyidle", 4, 10, 0)});
        // The "big" in the path makes SceneEngine paint 40 x 40 frames, while body gets 20 x 20
        // ones.
        SaveTestSet("giant", {SheetAnimation("giantidle", 2, 10, 0, "images\\big.png")});
        SaveTestSet("checkmark", {SheetAnimation("checkmarkidle", 2, 10, 0)});
    }
    // One item per entry "<name>:<part>@x,y" of the list, all playing idle.
    void Add(const std::string& name, const std::string& part, int x, int y) {
        objects += u"<object class=\"item\" name=\"" + Wide(name) + u"\" pos_x=\"" +
                   Wide(std::to_string(x)) + u"\" pos_y=\"" + Wide(std::to_string(y)) +
                   u"\"><part name=\"" + Wide(part) + u"\"/></object>";
        names.push_back(name);
    }
    // Names each collected item again in the level text with the animation "idle". A test that
    // fills objects by hand must fill names too, or its item gets no level entry.
    void Load() {
        std::u16string level;
        for (const std::string& name : names)
            level += u"<object name=\"" + Wide(name) + u"\" anim=\"idle\"/>";
        LoadScene(u"<root><objects>" + objects + u"</objects></root>",
                  u"<level><objects>" + level + u"</objects></level>");
        ActivateItems();
    }
    // Borrowed pointer to the item's first part; the item keeps ownership. Nothing is checked, so
    // the name must belong to a loaded item with at least one part.
    QCItemPart* Part(const std::string& item) { return FindItem(item)->parts[0].get(); }
    std::unique_ptr<Dovra::MemoryImage> Draw(int width, int height) {
        auto canvas = Canvas(width, height);
        Dovra::Graphics g(canvas.get());
        // Registry order, then part order, decides what lies on top. Each call starts on a new
        // canvas, so a second Draw shows only the state at that moment.
        for (auto& item : Items().items)
            for (auto& part : item->parts) part->Draw(g);
        return canvas;
    }
    static uint32_t At(Dovra::MemoryImage& image, int x, int y) {
        // Pixels are stored row by row as 0xAARRGGBB. There is no bounds check, so x and y must
        // lie inside the canvas.
        return image.GetPixels()[size_t(y) * size_t(image.width) + size_t(x)];
    }

    std::u16string objects;
    std::vector<std::string> names;
};

// Frames of the sheet sit at offset (2, 3) on a canvas 10 pixels wider than the frame.
TEST_F(PartDrawing, RepeatsAndMirroring) {
    Add("row", "body", 0, 0);
    Add("flipped", "body", 0, 40);
    Add("never", "checkmark", 40, 40);
    Load();
    // The count includes the first drawing: copies start at x = 0, 25 and 50. A frame covers x = 2
    // to 21 of its copy, so neighbours do not overlap.
    Part("row")->repeatCount = 3;
    Part("row")->repeatStepX = 25;
    Part("flipped")->SetOrientation("mr", false);
    Part("never")->SetOrientation("mr", false);
    auto canvas = Draw(100, 70);
    for (int copy = 0; copy < 3; ++copy) {
        EXPECT_PRED2(SamePixel, At(*canvas, 2 + copy * 25, 3), 0xFFFFFFFFu)
                << "mark of copy " << copy;
        EXPECT_PRED2(SamePixel, At(*canvas, 12 + copy * 25, 12), SheetColor(0)) << "copy " << copy;
    }
    // Mirrored: x = canvas width (30) - offset (2) - frame width (20) = 8, the mark on the right.
    EXPECT_EQ(At(*canvas, 7, 43), kBlack);
    EXPECT_PRED2(SamePixel, At(*canvas, 27, 43), 0xFFFFFFFFu);
    // The unmirrored mark covers x = 42 to 46. Mirrored, the frame would start at 40 + 8 = 48 and
    // leave this pixel black.
    EXPECT_PRED2(SamePixel, At(*canvas, 42, 43), 0xFFFFFFFFu) << "a checkmark is never mirrored";
    CompareGolden("part_repeat_mirror", *canvas);
}

TEST_F(PartDrawing, ScaleIsAboutTheScalePointWithTruncatedCoordinates) {
    // The 40 x 40 frame lands at (100, 100): position (98, 97) plus the frame offset (2, 3).
    Add("half", "giant", 98, 97);
    Add("shifted", "giant", 20, 20);
    Load();
    // The scale point counts from the frame's corner: 100 + 10 - 10 * 0.5 = 105. The 40 pixels
    // shrink to 20, so the frame covers 105 to 124 both ways, which the black pixels at 104 and
    // 125 confirm.
    Part("half")->scale = 0.5f;
    Part("half")->scalePoint = Dovra::IntPoint(10, 10);
    // 5 * 1.5 = 7.5 is not whole, so truncating and rounding give different places. No single
    // pixel of this item is asserted; the golden picture alone covers it.
    Part("shifted")->scale = 1.5f;
    Part("shifted")->scalePoint = Dovra::IntPoint(5, 5);
    Part("shifted")->scaleShift = Dovra::IntPoint(3, -2);
    auto canvas = Draw(160, 160);
    EXPECT_EQ(At(*canvas, 104, 104), kBlack);
    EXPECT_PRED2(SamePixel, At(*canvas, 105, 105), 0xFFFFFFFFu) << "the mark, now 2 pixels wide";
    EXPECT_PRED2(SamePixel, At(*canvas, 115, 115), SheetColor(0));
    // The sheet's last 4 columns are half transparent and end up here, blended with black, so the
    // test asks only for something other than black.
    EXPECT_NE(At(*canvas, 124, 124), kBlack);
    EXPECT_EQ(At(*canvas, 125, 124), kBlack);
    EXPECT_EQ(At(*canvas, 124, 125), kBlack);
    CompareGolden("part_scale", *canvas);
}

TEST_F(PartDrawing, AlphaAndTintMultiply) {
    Add("faded", "body", 0, 0);
    Add("tinted", "body", 30, 0);
    Add("both", "body", 60, 0);
    Load();
    Part("faded")->alpha = 0.5f;
    Part("tinted")->color = 0xFFFF0000u;
    Part("both")->color = 0xFFFF0000u;
    Part("both")->alpha = 0.5f;
    auto canvas = Draw(90, 30);
    // alpha 0.5 without a tint is the colour (255, 255, 255, 127).
    const uint32_t c = SheetColor(0);
    auto half = [](uint32_t channel) { return channel * 127 / 255; };
    const uint32_t got = At(*canvas, 12, 12);
    // SheetColor(0) has red 40 and green 200, so about 19 and 99 are expected; the tolerance of 1
    // allows for rounding in the blend.
    EXPECT_NEAR(int((got >> 16) & 255), int(half((c >> 16) & 255)), 1);
    EXPECT_NEAR(int((got >> 8) & 255), int(half((c >> 8) & 255)), 1);
    EXPECT_EQ(At(*canvas, 42, 12) & 0x0000FFFFu, 0u) << "a red tint keeps only red";
    // Tint alone leaves red at 40; with the alpha it drops to about 19.
    EXPECT_LT((At(*canvas, 72, 12) >> 16) & 255, (At(*canvas, 42, 12) >> 16) & 255);
    CompareGolden("part_alpha_tint", *canvas);
}

TEST_F(PartDrawing, HoveredItemsAreDrawnAgainAdditivelyAndEveryRepeatAlike) {
    Add("plain", "body", 0, 0);
    Add("hovered", "body", 0, 30);
    Load();
    for (const char* name : {"plain", "hovered"}) {
        Part(name)->repeatCount = 2;
        Part(name)->repeatStepX = 30;
        Part(name)->alpha = 0.5f;
    }
    FindItem("hovered")->SetHovered(Dovra::IntPoint(5, 35), true);
    auto canvas = Draw(70, 60);
    // Both pixels are the same spot of the frame, 30 rows apart. Blue is 60 in the sheet and about
    // 29 at half alpha, which leaves room below 255 for the additive pass to show.
    EXPECT_GT(At(*canvas, 12, 42) & 0xFF, At(*canvas, 12, 12) & 0xFF) << "brighter";
    EXPECT_EQ(At(*canvas, 42, 42), At(*canvas, 12, 42)) << "the second repeat like the first";
    EXPECT_EQ(At(*canvas, 42, 12), At(*canvas, 12, 12));
    CompareGolden("part_highlight", *canvas);
    FindItem("hovered")->SetVisible(false);
    EXPECT_FALSE(FindItem("hovered")->IsHovered()) << "hiding ends the hover";
}

TEST_F(PartDrawing, TextModeDrawsTheTextImageInsteadOfTheAnimation) {
    engine->fonts->Add("block", std::make_unique<widgettest::BlockFont>(8, 12, 16));
    // Written by hand because Add gives a part only its name and this one needs font attributes.
    // The font "block" is registered before the scene loads, so the name can be found; the unknown
    // sub_font ends as null.
    objects = u"<object class=\"item\" name=\"money\" pos_x=\"4\" pos_y=\"2\">"
              u"<part name=\"body\" font=\"block\" sub_font=\"nosuch\"/></object>";
    names = {"money"};
    Load();
    QCItemPart* part = Part("money");
    EXPECT_EQ(part->subFont, nullptr);
    part->textColor = 0x00FF00FFu; // green, opaque (0xRRGGBBAA)
    part->SetText(u"$1", 40, 20);
    auto canvas = Draw(50, 30);
    // Centred in the 40-pixel box: two 8-pixel glyphs from x = 4 + 12.
    EXPECT_PRED2(SamePixel, At(*canvas, 17, 5), 0xFF00FF00u);
    EXPECT_EQ(At(*canvas, 23, 5), kBlack) << "one pixel between glyphs";
    // The frame would start at x = 4 + 2 = 6, y = 2 + 3 = 5, so its white mark would cover this
    // pixel if it were still drawn.
    EXPECT_EQ(At(*canvas, 10, 5), kBlack) << "no animation frame behind the text";
    part->SetText(u"", 0, 0);
    auto back = Draw(50, 30);
    EXPECT_PRED2(SamePixel, At(*back, 6, 5), 0xFFFFFFFFu) << "the animation again, with its mark";
}

TEST_F(PartDrawing, TrailGhostsFadeAtTheCallersRate) {
    Add("runner", "body", 0, 0);
    Load();
    QCItemPart* part = Part("runner");
    part->AddTrailGhost();
    // The ghost keeps the place where it was added. Moving the item by 40 separates the two: the
    // ghost covers x = 2 to 21, the part 42 to 61.
    FindItem("runner")->posX = 40;
    ASSERT_EQ(part->Trail().size(), 1u);
    EXPECT_EQ(part->Trail()[0].life, QCItemPart::TRAIL_LIFE);
    auto canvas = Draw(80, 30);
    // The ghost at the old place with alpha 70 / 255 over black.
    const uint32_t ghost = At(*canvas, 12, 12);
    EXPECT_NEAR(int((ghost >> 16) & 255), int(((SheetColor(0) >> 16) & 255) * 70 / 255), 1);
    EXPECT_PRED2(SamePixel, At(*canvas, 52, 12), SheetColor(0));
    // Ageing subtracts the caller's amount from the life: after 69 the ghost is still there, and 1
    // more uses up the 70 and removes it.
    part->AgeTrailGhosts(69.0f);
    EXPECT_EQ(part->Trail().size(), 1u);
    part->AgeTrailGhosts(1.0f);
    EXPECT_TRUE(part->Trail().empty());
}

} // namespace
