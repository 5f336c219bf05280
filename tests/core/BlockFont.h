#pragma once
// A font for tests: fixed metrics, glyphs drawn as solid blocks one pixel apart (so text shows in
// pixels without a font file), and a log of every text it drew with the position on the
// destination and the colour.
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"

#include <memory>
#include <string>
#include <vector>

namespace widgettest {

struct TextDraw {
    std::u16string text;
    int x; // destination pixels of the pen position; y is the baseline
    int y;
    Dovra::RgbaColor color;
};

class BlockFont : public Dovra::Font {
public:
    BlockFont(int glyphWidth, int glyphAscent, int fontHeight, int padding = 0, int spacing = 0)
        : glyph(glyphWidth), draws(std::make_shared<std::vector<TextDraw>>()) {
        ascent = glyphAscent;
        height = fontHeight;
        ascentPadding = padding;
        lineSpacingOffset = spacing;
    }
    int MeasureString(const std::u16string& text) override {
        return static_cast<int>(text.size()) * glyph;
    }
    void RenderText(Dovra::Graphics* g, int x, int y, const std::u16string& text,
                    const Dovra::RgbaColor& color, const Dovra::IntRect&) override {
        draws->push_back({text, g->DestX(float(x)), g->DestY(float(y)), color});
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != u' ')
                g->FillRectangle(x + int(i) * glyph, y - ascent, glyph - 1, ascent);
    }
    // Clones share the log.
    Dovra::Font* Clone() override { return new BlockFont(*this); }

    int glyph;
    std::shared_ptr<std::vector<TextDraw>> draws;
};

} // namespace widgettest
