#pragma once
// A font whose glyphs are cut from images, as a font descriptor describes (FontData). The font is
// a stack of layers (for example shadow, outline and fill) drawn together; which of the
// descriptor's layers take part depends on the point size and the font's tags, and a layer made
// for another size is drawn from a copy of its sheet scaled by
//   factor = point size × scale ÷ layer point size   (scale alone for a layer of point size 0).
// Positions, advances, kerning and metrics are multiplied by the same factor and truncated, in
// measuring and drawing alike.
//
// Drawing queues one command per glyph and layer into a process-wide pool of 4096 commands, in
// 256 buckets by draw order (glyph order + layer base order + 128), and then draws the buckets in
// order: every shadow of a string goes down before any fill. Glyph draws beyond the pool's 4096
// per call are neither drawn nor counted in the width. The pool is guarded by FontDrawLock.
//
// Tags are kept upper-cased and compared without regard to case.

#include <memory>
#include <string>
#include <vector>

#include "framework/base/CriticalSection.h"
#include "framework/render/ActiveFontLayer.h"
#include "framework/render/Font.h"
#include "framework/render/FontData.h"

namespace Dovra {

class FontHost;

// The lock of the draw-command pool.
extern CriticalSection FontDrawLock;

struct FontRenderCommand {
    Image* image = nullptr;
    int x = 0;
    int y = 0;
    IntRect source;
    int drawMode = -1; // −1 keeps the Graphics' mode
    RgbaColor color;
    FontRenderCommand* next = nullptr;
};

class ImageFont : public Font {
public:
    static constexpr int kPoolSize = 4096;

    FontDataRef data;
    int pointSize = 0;
    std::vector<std::string> tags;
    bool layersBuilt = false;
    std::vector<std::unique_ptr<ActiveFontLayer>> activeLayers;
    double scale = 1.0;
    bool whitenLayers = false;

    // Loads the descriptor; a descriptor that fails leaves a font without layers (data->loaded
    // tells).
    ImageFont(FontHost* app, const std::string& path);
    // Shares the data; owned scaled sheets are copied.
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int MeasureString(const std::u16string& text) override;
    int MeasureChar(char16_t c) override;
    int MeasureCharKerned(char16_t c, char16_t previous) override;
    void RenderText(Graphics* g, int x, int y, const std::u16string& text, const RgbaColor& color,
                    const IntRect& clip) override;
    Font* Clone() override;

    virtual void BuildActiveLayers();
    // glyphRects (when given) receives each queued glyph's destination; width the pen advance.
    virtual void RenderTextWithRects(Graphics* g, int x, int y, const std::u16string& text,
                                     const RgbaColor& color, const IntRect& clip,
                                     std::vector<IntRect>* glyphRects, int* width);
    virtual void SetPointSize(int size);
    virtual int GetPointSize();
    virtual void SetScale(double s);
    virtual int GetDefaultPointSize();
    virtual bool InsertTag(const std::string& tag);
    virtual bool EraseTag(const std::string& tag);
    virtual bool ContainsTag(const std::string& tag);
    virtual std::u16string LookupDefine(const std::u16string& name);
    virtual void EnsureLayersBuilt();

    // The layer factor (see above).
    double LayerFactor(const FontLayerDef& layer) const;

private:
    bool LayerWanted(const FontLayerDef& layer) const;
    std::unique_ptr<MemoryImage> ScaledSheet(const FontLayerDef& layer, double factor,
                                             ActiveFontLayer& active) const;
};

} // namespace Dovra
