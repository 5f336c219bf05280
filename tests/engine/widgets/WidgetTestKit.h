#pragma once
// What the engine widget tests share: an engine object (never initialised: no window, no
// threads) whose services the widgets reach, a block font with fixed metrics, images of one
// colour made in memory for any registered id, a UI document from text, and drawing a widget tree
// into an 800 × 600 picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/QCEngine.h"
#include "engine/base/XmlAccess.h"
#include "engine/widgets/QCCandyWidget.h"
#include "framework/render/MemoryImage.h"
#include "tests/core/BlockFont.h"
#include "tests/engine/effects/EffectRecorder.h"

namespace enginetest {

// Glyphs 8 pixels wide (7 drawn), ascent 12, height 16; the character U+2603 has no glyph.
class TestFont : public widgettest::BlockFont {
public:
    static constexpr char16_t kNoGlyph = 0x2603;
    TestFont() : BlockFont(8, 12, 16) {}
    int MeasureString(const std::u16string& text) override {
        int w = 0;
        for (char16_t c : text) w += MeasureChar(c);
        return w;
    }
    int MeasureChar(char16_t c) override { return c == kNoGlyph ? 0 : glyph; }
    Dovra::Font* Clone() override { return new TestFont(*this); }
};

class TestEngine : public QCEngine {
public:
    TestEngine() { windowedMode = true; }
};

// The engine and the documents of one test.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Parses a UI document (UTF-16 written to the scratch folder) and returns its "root".
    XmlNode LoadUi(const std::u16string& text);
    // Registers an image id whose picture is `width` × `height` of one colour (0xAARRGGBB).
    void AddImage(const std::string& id, uint32_t color, int width = 16, int height = 16);
    // Draws the widget (with its children) at its place into a black 800 × 600 picture.
    void DrawTree(QCCandyWidget* widget, Dovra::MemoryImage& screen);
    static uint32_t Pixel(Dovra::MemoryImage& image, int x, int y);
    // Cursor images for the modes "normal", "active" and "text".
    void LoadCursors();
    // Runs update walks of the widget manager (only widgets that joined it update).
    void Tick(int updates = 1);
    // A top-level widget joins the widget manager, which deletes it with the engine.
    void Join(QCCandyWidget* board);

    std::unique_ptr<TestEngine> engine;
    EffectRecorder recorder;
    TestFont* font = nullptr; // owned by the engine's font table
    std::unique_ptr<XmlDocument> document;
};

// Pixels compare with one step of tolerance per channel: tinted drawing of the memory images
// comes out one step low in places.
bool SamePixel(uint32_t got, uint32_t expected);
#define EXPECT_PIXEL(image, x, y, expected)                                                        \
    EXPECT_PRED2(::enginetest::SamePixel, Pixel(image, x, y), (expected))                          \
            << "at " << (x) << "," << (y)

// The effect document every widget test loads (effects "fade", "instant", "render", "change").
extern const char16_t* const kWidgetEffects;

} // namespace enginetest
