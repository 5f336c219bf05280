// Drawing an ImageFont: glyphs queued into the shared command pool by draw order, then drawn.
#include <algorithm>
#include <climits>

#include "framework/render/Graphics.h"
#include "framework/render/ImageFont.h"

namespace Dovra {

// Held for a whole RenderTextWithRects call, since queueing and drawing both work on the shared
// pool and buckets.
CriticalSection FontDrawLock;

namespace {

// The pool and the buckets live for the process; every call reuses the pool from its start.
FontRenderCommand CommandPool[ImageFont::kPoolSize];
// Each bucket is a linked list through the pool; keeping its last command lets a new one be
// appended without walking the list.
FontRenderCommand* BucketFirst[256];
FontRenderCommand* BucketLast[256];

// Must round like the Trunc used for measuring, or drawn and measured widths drift apart.
int Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

int Clamp32(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// colour × multiplier ÷ 255 + addend, at most 255.
int Channel(int colour, int multiplier, int addend) {
    // Colour 128 with multiplier 128 and addend 10 gives 16384 / 255 = 64, then 74. The product is
    // 64-bit so that large multipliers cannot overflow.
    const int64_t v = int64_t(colour) * multiplier / 255 + addend;
    return v >= 255 ? 255 : Clamp32(v);
}

} // namespace

void ImageFont::RenderText(Graphics* g, int x, int y, const std::u16string& text,
                           const RgbaColor& color, const IntRect& clip) {
    RenderTextWithRects(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::RenderTextWithRects(Graphics* g, int x, int y, const std::u16string& text,
                                    const RgbaColor& color, const IntRect&,
                                    std::vector<IntRect>* glyphRects, int* width) {
    CriticalSectionLock lock(FontDrawLock);
    // The lists still point at the previous call's commands, which are about to be overwritten.
    std::fill(std::begin(BucketFirst), std::end(BucketFirst), nullptr);
    std::fill(std::begin(BucketLast), std::end(BucketLast), nullptr);
    int used = 0;
    if (glyphRects) glyphRects->clear();
    if (!data.get() || !data->loaded) {
        if (width) *width = 0;
        return;
    }
    EnsureLayersBuilt();
    const bool tinted = g->GetTintImages();
    g->SetTintImages(true);

    int64_t pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : char16_t(0);
        // All layers of a character start at the same pen position. Because end starts there too,
        // negative advances never move the pen left.
        int64_t end = pen;
        for (const auto& active : activeLayers) {
            // This leaves only the layer loop; later characters stop here at once and add no
            // width. With three layers, 1365 characters fit whole and the next gets one glyph.
            if (used == kPoolSize) break; // the rest of this character is not drawn
            const FontLayerDef& L = *active->baseLayer;
            const FontCharData& r = L.Char(c);
            const double f = LayerFactor(L);
            int64_t gx, gy, advance, extra = 0;
            if (f == 1.0) {
                gx = pen + int64_t(r.offsetX) + L.offsetX;
                gy = int64_t(y) - L.ascent + L.offsetY + r.offsetY;
                advance = r.width;
                if (next != 0) extra = int64_t(L.Kerning(c, next)) + L.spacing;
            } else {
                gx = pen + Trunc((double(r.offsetX) + L.offsetX) * f);
                // y is the line the ascent is measured up from. With y 100, ascent 20, offsets 2
                // and 1 and factor 1.5, 25.5 is cut to 25 and the glyph's top is at 75.
                gy = int64_t(y) - Trunc((double(L.ascent) - L.offsetY - r.offsetY) * f);
                advance = Trunc(r.width * f);
                // Kerning is added before the next character here and after the previous one in
                // MeasureCharKerned, but the pairs are the same; the last character gets none.
                if (next != 0) extra = Trunc((double(L.Kerning(c, next)) + L.spacing) * f);
            }
            const RgbaColor glyphColor(Channel(color.red, L.colorMult.red, L.colorAdd.red),
                                       Channel(color.green, L.colorMult.green, L.colorAdd.green),
                                       Channel(color.blue, L.colorMult.blue, L.colorAdd.blue),
                                       Channel(color.alpha, L.colorMult.alpha, L.colorAdd.alpha));
            // Orders outside the range share the end buckets instead of indexing past the array.
            // Order 3 with base order -10 gives bucket 121.
            const int bucket =
                    int(std::clamp<int64_t>(int64_t(r.order) + L.baseOrder + 128, 0, 255));
            FontRenderCommand& cmd = CommandPool[used++];
            cmd.image = active->image;
            cmd.x = Clamp32(gx);
            cmd.y = Clamp32(gy);
            cmd.source = active->Rect(c);
            cmd.drawMode = L.drawMode;
            cmd.color = glyphColor;
            cmd.next = nullptr;
            // Appending at the tail keeps glyphs of equal order in text order, so later ones lie
            // on top.
            if (BucketLast[bucket])
                BucketLast[bucket]->next = &cmd;
            else
                BucketFirst[bucket] = &cmd;
            BucketLast[bucket] = &cmd;
            // Rectangles come in queue order, character by character, not in the order drawn. The
            // source size serves as the destination size because any scaling is already in the
            // sheet.
            if (glyphRects)
                glyphRects->push_back(IntRect(cmd.x, cmd.y, cmd.source.width, cmd.source.height));
            end = std::max(end, pen + advance + extra);
        }
        pen = end;
    }
    if (width) *width = Clamp32(pen - x);

    const RgbaColor savedColor = g->GetColor();
    for (FontRenderCommand* first : BucketFirst) {
        for (FontRenderCommand* cmd = first; cmd; cmd = cmd->next) {
            // The mode is put back after each command so that one with drawMode -1 sees the
            // caller's mode, not the previous glyph's.
            const DrawMode savedMode = g->GetDrawMode();
            if (cmd->drawMode != -1) g->SetDrawMode(DrawMode(cmd->drawMode));
            g->SetColor(cmd->color);
            if (cmd->image) g->DrawImagePart(cmd->image, cmd->x, cmd->y, cmd->source);
            g->SetDrawMode(savedMode);
        }
    }
    g->SetColor(savedColor);
    g->SetTintImages(tinted);
}

} // namespace Dovra
